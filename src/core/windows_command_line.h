#pragma once

#include <string>
#include <vector>

namespace tarvo {

// The one command line that Windows programs split back into exactly `argv`, by the rules of
// CommandLineToArgvW and the C runtime: an argument with a blank, a tab or a quote in it, or
// an empty one, is put in quotes; a quote is escaped with a backslash, and backslashes are
// doubled where they stand before a quote (the closing one included). The program name, the
// first argument, is split by simpler rules (no escapes at all), so it is only put in quotes.
// Text is UTF-8 throughout; its bytes outside ASCII pass unchanged.
std::string windows_command_line(const std::vector<std::string>& argv);

}  // namespace tarvo
