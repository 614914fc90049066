#pragma once

#include <string_view>

namespace tarvo {

// Whether Qt's INI reader would take any value of `ini` (or any element of a list value) for
// an encoded object: a value whose text, once unescaped, starts with "@" but not "@@". The
// reader decodes such values while it parses the file, "@Variant(…)" through QDataStream
// and recursively, so a few hundred kilobytes of nested lists overflow the stack. The
// window never writes one (it doubles a leading "@"), so a file holding one is damage.
// Lines, quotes, comments and escapes are read as that reader reads them, so that no
// spelling of the "@" slips past; a doubtful case counts as encoded.
bool ini_holds_encoded_value(std::string_view ini);

}  // namespace tarvo
