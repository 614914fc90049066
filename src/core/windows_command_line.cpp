/*
 * Joins an argument list into the single string from which a Windows program rebuilds the same
 * list, quoting each argument only where it needs it.
 */
#include "core/windows_command_line.h"

namespace tarvo {
namespace {

bool needs_quotes(const std::string& arg) {
    return arg.empty() || arg.find_first_of(" \t\n\v\"") != std::string::npos;
}

void append_quoted(std::string& line, const std::string& arg) {
    if (!needs_quotes(arg)) {
        line += arg;
        return;
    }
    line += '"';
    // Counts backslashes not yet written, since what follows decides how many are needed. One
    // before a quote becomes 1 * 2 + 1 = 3, the last escaping the quote; one before a letter stays
    // one; one at the end of a quoted argument becomes two.
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are plain text unless a quote follows them.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, '\\');  // before the closing quote
    line += '"';
}

}  // namespace

std::string windows_command_line(const std::vector<std::string>& argv) {
    std::string line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i == 0) {
            const bool quote = argv[0].empty() || argv[0].find_first_of(" \t") != std::string::npos;
            if (quote) line += '"';
            line += argv[0];
            if (quote) line += '"';
            continue;
        }
        line += ' ';
        append_quoted(line, argv[i]);
    }
    return line;
}

}  // namespace tarvo
