/*
 * Checks how numbers are turned into text and read back from it. The writing tests cover the
 * shortest text that reads back to the same double, whole numbers, switches and a fixed count of
 * decimals. The reading tests cover trimming and the parsers for whole and decimal numbers, which
 * give no value for text they cannot read in full or whose number is too large. Most tests are
 * tables of input and exact result, so a new rule is a new row.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace tarvo {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A double is written with the fewest digits that read back to the same value, so 0.1 + 0.2 needs
// all of 0.30000000000000004. Plain form is used from 0.0001 up to just below 1e16 and keeps a
// ".0" on whole values; outside that range the exponent has a sign and at least two digits, as in
// 1e-05. Zero is plain as well and keeps its sign.
TEST(ValueText, FloatsFollowTheShortestRoundTripRule) {
    const std::pair<double, const char*> cases[] = {
        {30.0, "30.0"},
        {12.5, "12.5"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {1e16, "1e+16"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {1e15, "1000000000000000.0"},
        {123456789.125, "123456789.125"},
        {1.5e-7, "1.5e-07"},
        {2.5e100, "2.5e+100"},
        {-0.0, "-0.0"},
        {9999999999999998.0, "9999999999999998.0"},
        // The exponent form starts exactly at the thresholds, on the stored value.
        {0.00009999999999999999, "9.999999999999999e-05"},
        {0.00012, "0.00012"},
        {-0.0001, "-0.0001"},
        {-1e16, "-1e+16"},
        {1.5e16, "1.5e+16"},
        {1e15 + 0.5, "1000000000000000.5"},
        {100.0, "100.0"},
        {1e22, "1e+22"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
    };
    // Comparing texts and not values lets nan have a row, since nan is not equal to itself, and
    // tells -0.0 from 0.0.
    for (const auto& [value, text] : cases) EXPECT_EQ(float_text(value), text) << text;
}

TEST(ValueText, WholeNumbersAndSwitches) {
    EXPECT_EQ(whole_text(0), "0");
    EXPECT_EQ(whole_text(-42), "-42");
    EXPECT_EQ(whole_text(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
    // The smallest value has no positive counterpart in 64 bits, so code that negates first and
    // then writes the digits would overflow here.
    EXPECT_EQ(whole_text(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(bool_text(true), "True");
    EXPECT_EQ(bool_text(false), "False");
}

// Rounding looks at the exact stored value, not at the decimal literal. Only a true half goes to
// the even digit: 0.125 gives 0.12 but 0.375 gives 0.38, and 1.25 gives 1.2 but 1.75 gives 1.8. A
// negative value that rounds to zero keeps its sign, and for inf and nan the count of decimals has
// no effect.
TEST(ValueText, FixedDecimalsRoundTheStoredValue) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {5.5, 2, "5.50"},   {2.675, 2, "2.67"},  // stored as 2.67499999...
        {1.005, 2, "1.00"},                      // stored as 1.00499999...
        {0.05, 1, "0.1"},                        // stored as 0.05000000000000000277
        {0.125, 2, "0.12"},                      // exact half: to the even digit
        {0.375, 2, "0.38"}, {1.25, 1, "1.2"},   {1.75, 1, "1.8"},    {-1.25, 1, "-1.2"},
        {-0.04, 1, "-0.0"}, {0.0, 2, "0.00"},   {1920.0, 0, "1920"}, {12.345678, 2, "12.35"},
        {inf, 2, "inf"},    {-inf, 1, "-inf"},  {nan, 2, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed_text(c.value, c.decimals), c.text) << c.text;
    }
}

TEST(ValueText, FixedDecimalsOfTheLargestDoublesAreWrittenInFull) {
    const std::string biggest = fixed_text(std::numeric_limits<double>::max(), 2);
    // 309 digits before the point, then the point and two decimals: 312 characters, with no
    // exponent and nothing cut off.
    EXPECT_EQ(biggest.size(), 309u + 3u);
    EXPECT_EQ(biggest.substr(0, 6), "179769");
    EXPECT_EQ(biggest.substr(biggest.size() - 3), ".00");
    // One character for the sign, 309 digits, and ".0".
    EXPECT_EQ(fixed_text(-std::numeric_limits<double>::max(), 1).size(), 1u + 309u + 2u);
}

TEST(NumberReading, Trim) {
    // Only the ends are trimmed; the blank between x and y stays.
    EXPECT_EQ(trim(" \t\r\n\f\v x y \n"), "x y");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(trim(""), "");
    EXPECT_EQ(trim("abc"), "abc");
}

// The whole text must be one number, apart from white space around it and one sign. A value
// outside 64 bits gives no value instead of the nearest limit, but leading zeros do not count
// towards the length. "1.0" and "1e3" are refused although their values are whole.
TEST(NumberReading, WholeNumbers) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"42", 42},
        {" -7 ", -7},
        {"+0", 0},
        {"-0", 0},
        {"007", 7},
        {"\t12\r\n", 12},
        {"+15", 15},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"00000000000000000000000000009223372036854775807",
         std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"18446744073709551616", std::nullopt},  // 2^64 must not wrap round to 0
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"1_000", std::nullopt},
        {"1 000", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
        // White space of other scripts around the number, as pasted from a web page.
        {"15\xc2\xa0", 15},                     // NO-BREAK SPACE
        {"\xe3\x80\x80 30\xe2\x80\xaf\t", 30},  // IDEOGRAPHIC, NARROW NO-BREAK SPACE
        {"\xe2\x80\x8a-2\xe2\x80\xa8", -2},     // HAIR SPACE, LINE SEPARATOR
        {"1\xc2\xa0"
         "000",
         std::nullopt},  // inside the number it is not white space
        {"\xc2\xa0", std::nullopt},
        {"15\xa0", std::nullopt},          // half a character
        {"15\xe2\x80\x8b", std::nullopt},  // ZERO WIDTH SPACE is no white space
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_whole(text), expected) << '"' << text << '"';
    }
}

// Too large and too small are treated differently: 1e999 gives no value, while 1e-999 gives 0.
// Zero digits stay zero under any exponent, as in 0e999. The exponent may itself be too long for
// 64 bits, and its sign then decides between no value and 0. The words inf and nan are refused, so
// a value that does come back is finite. Digits on one side of the point are enough, but "." alone
// is not a number.
TEST(NumberReading, DecimalNumbers) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"1.5", 1.5},
        {" -2.5e3 ", -2500.0},
        {"+.5", 0.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"2.5e-3", 0.0025},
        {"10", 10.0},
        {"\t7\n", 7.0},
        {"0.1000000000000000055511151231257827", 0.1},
        {"1e308", 1e308},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"4.9e-324", std::numeric_limits<double>::denorm_min()},
        {"1e-320", 1e-320},
        {"1e-999", 0.0},
        {"123e-99999999999999999999", 0.0},
        {"0e999", 0.0},
        {"0.000e99999", 0.0},
        {"1e999", std::nullopt},
        {"-1e999", std::nullopt},
        {"1.8e308", std::nullopt},
        {"0.001e99999999999999999999", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"0x10", std::nullopt},
        {"1_000", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"-.", std::nullopt},
        {"e5", std::nullopt},
        {".e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1 2", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1,5", std::nullopt},
        {"\xc2\xa0"
         "1.5\xe2\x80\x89",
         1.5},  // NO-BREAK and THIN SPACE around it
        {"1.\xc2\xa0"
         "5",
         std::nullopt},
        {"1=2", std::nullopt},
        {"N/A", std::nullopt},
        {"5s", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_decimal(text), expected) << '"' << text << '"';
    }
}

TEST(NumberReading, DecimalSignSurvivesUnderflowAndZero) {
    for (const char* text : {"-0", "-0.0", "-1e-999", "-0e5"}) {
        const auto value = parse_decimal(text);
        // Stops the test before an empty optional is dereferenced below.
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(*value, 0.0) << text;
        // -0.0 compares equal to 0.0, so the line above cannot see a lost sign; only the sign bit
        // shows it.
        EXPECT_TRUE(std::signbit(*value)) << text;
    }
}

TEST(NumberReading, VeryLongDigitStrings) {
    // 400 digits are more than the largest double has before its point, so the length alone takes
    // a number out of range.
    const std::string zeros(400, '0');
    EXPECT_EQ(parse_decimal("1" + zeros), std::nullopt);                   // about 1e400
    EXPECT_EQ(parse_decimal("0." + zeros + "1"), 0.0);                     // about 1e-401
    // The digits alone are about 1e-401, which would become 0, but the exponent brings them back
    // to 0.1. The range may therefore be judged only once digits and exponent are put together.
    EXPECT_EQ(parse_decimal("0." + zeros + "1e400"), std::optional(0.1));  // back in range
    EXPECT_EQ(parse_decimal(zeros + "1.5"), 1.5);
    // 401 digits, yet the value is 5: a limit on the length of the text would wrongly refuse it.
    EXPECT_EQ(parse_whole(zeros + "5"), 5);
    EXPECT_EQ(parse_whole(std::string(100000, '9')), std::nullopt);
}

}  // namespace
}  // namespace tarvo
