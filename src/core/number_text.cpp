/*
 * Turns text into numbers and numbers into text. The two parsers start alike: blanks of any script
 * are cut from both ends, one sign is taken off, and the rest must fit the expected shape to its
 * last character, or the result is empty rather than a partial number. The formatters for doubles
 * build on std::to_chars, and fixed_text falls back on float_text for values it cannot lay out.
 */
#include "core/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tarvo {
namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Removes a leading "+" or "-" from `s`; whether it was "-".
bool take_sign(std::string_view& s) {
    // "+" and no sign at all both give false. Only one sign is taken, so the second one in "+-5"
    // is left for the callers' digit checks to refuse.
    if (s.empty() || (s.front() != '+' && s.front() != '-')) return false;
    const bool negative = s.front() == '-';
    s.remove_prefix(1);
    return negative;
}

// The length of the white space other than ASCII that starts `s` in UTF-8 (no-break and
// other fixed-width blanks, the line and paragraph separators), or 0. Numbers are often
// pasted from web pages, where a no-break space beside them is common.
std::size_t wide_space_length(std::string_view s) {
    static constexpr std::string_view spaces[] = {
        "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
        "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
        "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
        "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80",
    };
    // No entry is the start of another, so their order does not matter.
    for (std::string_view space : spaces) {
        if (s.starts_with(space)) return space.size();
    }
    return 0;
}

// The length of the white space of any script that starts or ends `s`, or 0.
std::size_t space_at_start(std::string_view s) {
    if (!s.empty() && is_space(s.front())) return 1;
    return wide_space_length(s);
}

// Tries the last two bytes, then the last three, the only lengths in the table above. The match
// must fill the whole tail, so a blank followed by another byte does not count.
std::size_t space_at_end(std::string_view s) {
    if (!s.empty() && is_space(s.back())) return 1;
    for (std::size_t length : {std::size_t{2}, std::size_t{3}}) {
        if (s.size() >= length && wide_space_length(s.substr(s.size() - length)) == length) {
            return length;
        }
    }
    return 0;
}

// A number field's text without the white space of any script around it.
std::string_view number_part(std::string_view text) {
    while (const std::size_t n = space_at_start(text)) text.remove_prefix(n);
    while (const std::size_t n = space_at_end(text)) text.remove_suffix(n);
    return text;
}

// Bytes outside A to Z pass unchanged, so letters beyond ASCII compare equal only when their bytes
// are the same.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Cuts ASCII white space only, unlike number_part; text that is all blank gives an empty string.
std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

// Takes " +42 " but gives nothing for "", "-", "4.0" or "1e3".
std::optional<std::int64_t> parse_whole(std::string_view text) {
    std::string_view s = number_part(text);
    const bool negative = take_sign(s);
    if (s.empty()) return std::nullopt;
    for (char c : s) {
        if (!is_ascii_digit(c)) return std::nullopt;
    }
    // Accumulate towards the negative side, which holds one more value than the positive.
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (char c : s) {
        const int digit = c - '0';
        // The division rounds towards zero, which gives the exact limit for each digit. After
        // 922337203685477580 a further 8 still fits, as it reaches min itself, while for a 9 the
        // limit is -922337203685477579 and the number is refused before the multiplication can
        // overflow.
        if (value < (min + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // 9223372036854775808 without a minus has no positive int64 form, and negating min would
        // overflow.
        if (value == min) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<double> parse_decimal(std::string_view text) {
    std::string_view s = number_part(text);
    const bool negative = take_sign(s);
    // Check the shape ourselves: from_chars alone would accept "inf", "nan" and hex forms.
    std::size_t i = 0;
    std::size_t int_digits = 0;
    std::size_t leading_zeros = 0;  // zeros before the first significant digit
    bool seen_significant = false;
    while (i < s.size() && is_ascii_digit(s[i])) {
        if (!seen_significant && s[i] == '0') {
            ++leading_zeros;
        } else {
            seen_significant = true;
        }
        ++int_digits;
        ++i;
    }
    std::size_t frac_digits = 0;
    std::size_t frac_zeros_before_significant = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && is_ascii_digit(s[i])) {
            if (!seen_significant) {
                if (s[i] == '0') {
                    ++frac_zeros_before_significant;
                } else {
                    seen_significant = true;
                }
            }
            ++frac_digits;
            ++i;
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "e5" do not.
    if (int_digits + frac_digits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        while (j < s.size() && is_ascii_digit(s[j])) ++j;
        if (j == exp_start) return std::nullopt;
        i = j;
    }
    if (i != s.size()) return std::nullopt;

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // With zeros only, the value is zero whatever the exponent says, as in "0e999".
        if (!seen_significant) return negative ? -0.0 : 0.0;
        // Tell underflow (reads as zero) from overflow (not finite) by the decimal magnitude.
        long long exponent = 0;
        const std::size_t e = s.find_first_of("eE");
        if (e != std::string_view::npos) {
            std::string_view digits = s.substr(e + 1);
            bool exp_negative = false;
            if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
                exp_negative = digits.front() == '-';
                digits.remove_prefix(1);
            }
            for (char c : digits) {
                // Growth stops once the exponent reaches a billion, so a long run of digits cannot
                // overflow it and its sign still decides the outcome.
                if (exponent < 1'000'000'000) exponent = exponent * 10 + (c - '0');
            }
            if (exp_negative) exponent = -exponent;
        }
        // The power of ten just above the value. "123e400" gives 400 + 3 = 403, an overflow, so
        // nothing is returned; "0.001e-400" gives -400 - 2 = -402, an underflow, so zero is
        // returned.
        const long long magnitude =
            int_digits > leading_zeros
                ? exponent + static_cast<long long>(int_digits - leading_zeros)
                : exponent - static_cast<long long>(frac_zeros_before_significant);
        if (magnitude < 0) return negative ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    // The sign goes back on last, so "-0" keeps its negative zero.
    return negative ? -value : value;
}

std::string whole_text(std::int64_t value) { return std::to_string(value); }

std::string bool_text(bool value) { return value ? "True" : "False"; }

// Writes plain decimals for exponents from -4 to 15 and scientific form outside them; plain
// decimals always have a point, so 3 becomes "3.0".
std::string float_text(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The shortest round-trip digits, in scientific form, give the digits and the exponent.
    std::array<char, 64> buf{};
    const auto res =
        std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    std::string sci(buf.data(), res.ptr);
    std::string sign;
    if (!sci.empty() && sci.front() == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    const std::size_t epos = sci.find('e');
    std::string mantissa = sci.substr(0, epos);
    const int exponent = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }
    // The exponent gets at least two digits: 1e16 is written "1e+16" and 0.00001 is "1e-05".
    if (exponent >= 16 || exponent < -4) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        const int mag = exponent < 0 ? -exponent : exponent;
        out += exponent < 0 ? "e-" : "e+";
        if (mag < 10) out += "0";
        out += std::to_string(mag);
        return out;
    }
    std::string out;
    if (exponent < 0) {
        // For 0.00123 the digits are 123 and the exponent is -3, so two zeros go between the point
        // and the digits.
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        // The number of digits before the point. 1500 has digits 15 and exponent 3, so two zeros
        // fill up to four places; 12.5 has digits 125 and exponent 1, so the point falls after the
        // second.
        const auto point = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= point) {
            out = digits + std::string(point - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, point) + "." + digits.substr(point);
        }
    }
    return sign + out;
}

// NaN becomes the low bound, since std::clamp would hand it back unchanged. The caller must keep
// low at or below high.
double clamped(double value, double low, double high) {
    return std::isnan(value) ? low : std::clamp(value, low, high);
}

std::string fixed_text(double value, int decimals) {
    if (!std::isfinite(value)) return float_text(value);
    // Large enough for the 309 integer digits of the largest double plus the decimals.
    std::array<char, 400> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                   std::chars_format::fixed, decimals);
    // Asking for more decimals than the buffer can hold ends here, with the shortest form instead
    // of a cut number.
    if (res.ec != std::errc()) return float_text(value);
    return std::string(buf.data(), res.ptr);
}

}  // namespace tarvo
