#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

// Blanks, tabs, line ends and the other ASCII white space removed at both ends.
std::string trim(std::string_view text);

// Whether `c` is one of the ASCII digits 0 to 9, whatever the locale.
bool is_ascii_digit(char c);

// Whether the texts are equal when ASCII letters are compared without regard to case.
bool equals_ignoring_case(std::string_view a, std::string_view b);

// A whole number: optional sign and decimal digits, surrounding white space (a no-break
// space and the other blanks of Unicode too) ignored.
// Anything else, and any value outside the signed 64-bit range, does not read.
std::optional<std::int64_t> parse_whole(std::string_view text);

// A finite decimal number: optional sign, digits with an optional point and fraction
// (either side may be empty, not both), optional exponent. Surrounding white space ignored,
// as for a whole number.
std::optional<double> parse_decimal(std::string_view text);

// `value` within [low, high]; NaN, which std::clamp lets through, counts as `low`.
double clamped(double value, double low, double high);

// Value text: the way numbers and switches are written into messages and fields.
std::string whole_text(std::int64_t value);
// Shortest text that reads back as the same double, always with a fractional part,
// in exponent form at magnitudes of 1e16 and above or below 1e-4 (30.0, 1e-05, 1e+16).
std::string float_text(double value);
std::string bool_text(bool value);  // True / False
// Fixed number of decimals, rounded to the nearest (exact halves of the stored value to even).
std::string fixed_text(double value, int decimals);

}  // namespace tarvo
