/*
 * Pins down how FormatFloat turns a picture and a long double into text, mostly through tables
 * that run through one parameterized test with fixed separators. Later tests cover other
 * separators, reading back, the limit on significant digits and malformed pictures. The last one
 * checks ExactDecimal, the decimal digits of the binary value. Many expectations depend on the
 * exact stored value, and assume a long double with a 64-bit significand and a largest value near
 * 1.19e4932.
 */
#include "printable.h"
#include "runtime/decimal_digits.h"
#include "runtime/format_float.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

constexpr runtime::NumberFormat kFullStop{'.', ','};
constexpr runtime::NumberFormat kComma{',', '.'};
// A thousands separator of '\0' means no grouping, even where the picture asks for it with a ','.
constexpr runtime::NumberFormat kNoGrouping{',', '\0'};

struct Case {
    // Ends at its first zero byte, so a picture that contains one is tested apart, as a
    // std::string.
    const char* picture;
    // The suffix of the literal matters: 0.15 is a double widened to long double and differs from
    // 0.15L, enough to round the other way.
    long double value;
    const char* expected;
};

// Describes the row in failure messages. The value is narrowed to double for display, so 0.15 and
// 0.15L look the same here though their results differ.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << '"' << Printable(c.picture) << "\" with " << static_cast<double>(c.value);
}

class FormatFloatTable : public testing::TestWithParam<Case> {};

TEST_P(FormatFloatTable, FormatsWithFullStop) {
    const Case& c = GetParam();
    EXPECT_EQ(FormatFloat(c.picture, c.value, kFullStop), c.expected);
}

// Exact halves round away from zero; inexact values round by the value the
// binary number really holds, whichever side of the half that is.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFloatTable,
    testing::Values(Case{"0.0", 0.25L, "0.3"}, Case{"0.0", -0.25L, "-0.3"}, Case{"0", 0.5L, "1"},
                    Case{"0", -0.5L, "-1"}, Case{"0", 2.5L, "3"}, Case{"0", -2.5L, "-3"},
                    Case{"0", 4.5L, "5"}, Case{"0", 1.5L, "2"}, Case{"0.00", 0.125L, "0.13"},
                    Case{"0.00", -0.125L, "-0.13"}, Case{"0.00", 0.375L, "0.38"},
                    Case{"0.0", 0.05L, "0.1"},    // 0.05L is stored just above 0.05
                    Case{"0.0", 0.15L, "0.2"},    // 0.15L just above 0.15
                    Case{"0.0", 0.15, "0.1"},     // the double 0.15 just below
                    Case{"0.0", 0.35L, "0.3"},    // 0.35L just below
                    Case{"0.00", 2.675L, "2.67"}, // 2.675L just below
                    Case{"0.00", 1.005, "1.00"},  // the double 1.005 just below
                    Case{"0.0", 9.96L, "10.0"}, Case{"0", 0.96L, "1"}, Case{"#", 999.5L, "1000"},
                    Case{"0.0", -0.04L, "0.0"}, // rounds to zero: never "-0.0"
                    Case{"0", -0.0L, "0"}, Case{"0", 0.49L, "0"}));

// A '0' forces a digit and a '#' shows one only where needed, but places between the outermost '0'
// and the point count as '0' too: "#0#" with 5 gives "05", and "0.#0" with 1.5 gives "1.50".
// Digits beyond the placeholders go in at the first one, so "00-00" with 123456 gives "1234-56". A
// point without decimals after it is dropped.
INSTANTIATE_TEST_SUITE_P(
    Placeholders, FormatFloatTable,
    testing::Values(Case{"#", 12345, "12345"}, Case{"0", 12345, "12345"},
                    Case{"00000", 42, "00042"}, Case{"#0#", 5, "05"}, Case{"#", 0, ""},
                    Case{"0", 0, "0"}, Case{"##0.0", 0, "0.0"}, Case{"#.##", 0.5L, ".5"},
                    Case{"0.##", 1, "1"}, Case{"0.##", 1.5L, "1.5"}, Case{"0.#0", 1.5L, "1.50"},
                    Case{"0.00##", 1.5L, "1.50"}, Case{"0.00##", 1.23456L, "1.2346"},
                    Case{".00", 0.5L, ".50"}, Case{".00", 12.375L, "12.38"}, Case{"0.", 7.25L, "7"},
                    Case{"00-00", 1234, "12-34"}, Case{"00-00", 123456, "1234-56"},
                    Case{"##0.0", 359.9L, "359.9"}));

// Grouping follows rounding and zero filling: 999.999 first becomes 1000.00 and then gains its
// separator, and "0,000" pads 5 to 0005 before it is split into "0,005".
INSTANTIATE_TEST_SUITE_P(
    Thousands, FormatFloatTable,
    testing::Values(Case{"#,##0.00", 1234567.891L, "1,234,567.89"}, Case{"#,##0.00", 999, "999.00"},
                    Case{"#,##0.00", 1000, "1,000.00"}, Case{"#,##0.00", 0, "0.00"},
                    Case{"#,##0.00", -1234.5L, "-1,234.50"}, Case{"#,##0.00", 999.999L, "1,000.00"},
                    Case{"#,##0", 12345678, "12,345,678"}, Case{"#,#", 1234, "1,234"},
                    Case{",0", 1234, "1,234"}, // a ',' anywhere before the point groups
                    Case{"0,000", 5, "0,005"},
                    Case{"#,##0.0,0", 1234.5L, "1,234.50"})); // a ',' after the point is ignored

// Sections stand for positive, negative and zero; those after the third are ignored. The choice
// depends on the rounded value: -0.4 under "0.00;(0)" rounds to zero in the negative section, so
// the positive one takes over and shows "0.00", not "-0.40". An empty section falls back to the
// positive one, and an empty positive one formats like an empty picture.
INSTANTIATE_TEST_SUITE_P(
    Sections, FormatFloatTable,
    testing::Values(Case{"0.00;(0.00)", 5, "5.00"}, Case{"0.00;(0.00)", -5, "(5.00)"},
                    Case{"0.00;(0.00)", 0, "0.00"},
                    Case{"#,##0.00;(#,##0.00);zero", -1234.5L, "(1,234.50)"},
                    Case{"#,##0.00;(#,##0.00);zero", 0, "zero"},
                    Case{"#,##0.00;(#,##0.00);zero", -0.001L, "zero"}, // rounds to zero
                    Case{"#,##0.00;(#,##0.00);zero", 0.004L, "zero"},
                    Case{"#,##0.00;(#,##0.00);zero", 0.005L, "zero"}, // stored just below 0.005
                    Case{"#,##0.00;(#,##0.00);zero", 0.0078125L, "0.01"},
                    Case{"0;(0)", -0.4L, "0"},       // zero after rounding: positive section
                    Case{"0.00;(0)", -0.4L, "0.00"}, // ... which then shows zero its own way
                    Case{"0;;zero", -3, "-3"}, // empty negative section: positive one, with '-'
                    Case{"0;;zero", 0, "zero"},
                    Case{"0;(0);", 0, "0"}, // empty zero section: positive one
                    Case{"0;(0);z;extra;more", 0, "z"}, Case{"0;(0);z;extra", -2, "(2)"},
                    Case{"0\";\"0", 12, "1;2"}, // a quoted ';' splits nothing
                    Case{";(0)", -5, "(5)"}, Case{";(0)", 5, "5"}, Case{";(0)", 0, "0"},
                    Case{";(0)", -0.2L, "0"}, Case{";;", 2.5L, "2.5"}));

// Either kind of quote makes text of what it encloses, including the other kind, and an unclosed
// quote runs to the end. In 'it''s' the quote closes and reopens, so no apostrophe appears. A
// picture with no placeholder shows no digits. A second point is text: "0.0.0" has two decimals,
// so 1.25 gives "1.2.5".
INSTANTIATE_TEST_SUITE_P(Literals, FormatFloatTable,
                         testing::Values(Case{"\"$\"#,##0.00", 1234.5L, "$1,234.50"},
                                         Case{"'Wert: '0.0' Grad'", 12.34L, "Wert: 12.3 Grad"},
                                         Case{"0.0 kg", 12.34L, "12.3 kg"}, Case{"~0~", 5, "~5~"},
                                         Case{"\"#0.\"0", 5, "#0.5"}, Case{"'E+0'0", 5, "E+05"},
                                         Case{"'it''s' 0", 5, "its 5"},
                                         Case{"\"a'b\" 0 'c\"d'", 5, "a'b 5 c\"d"},
                                         Case{"0 'unterminated", 5, "5 unterminated"},
                                         Case{"0 \"open; 0", 5, "5 open; 0"}, Case{"abc", 5, "abc"},
                                         Case{"abc", 0, "abc"}, Case{"0.0.0", 1.25L, "1.2.5"}));

// The places before the point set the number of integer digits: "##0.0E+0" shows 12345 as
// 123.45E+2, rounded to 123.5E+2. If rounding adds a digit, the exponent moves up, as 9.6 under
// "0E+0" becomes "1E+1". "E+" writes the sign of a positive exponent and "E-" leaves it out; the
// zeros that follow, up to four, give the least number of exponent digits.
INSTANTIATE_TEST_SUITE_P(
    Exponents, FormatFloatTable,
    testing::Values(Case{"0.00E+00", 12345, "1.23E+04"}, Case{"0.00E+00", 0.00012345L, "1.23E-04"},
                    Case{"0.00E+00", -12345, "-1.23E+04"}, Case{"0.00E+00", 0, "0.00E+00"},
                    Case{"0.00E-00", 12345, "1.23E04"}, Case{"0.00E-00", 0.00012345L, "1.23E-04"},
                    Case{"0.0e+0", 1e100L, "1.0e+100"}, Case{"0.0e-0", 1e-100L, "1.0e-100"},
                    Case{"##0.0E+0", 12345, "123.5E+2"}, Case{"0.0E+0000", 1, "1.0E+0000"},
                    Case{"0E+0", 9.6L, "1E+1"}, Case{"0.0E+00", 9.96L, "1.0E+01"},
                    Case{"0.00E+0", 1e4000L, "1.00E+4000"},
                    Case{"0.000E+0", LDBL_MAX, "1.190E+4932"},
                    Case{"0.00E+0", LDBL_TRUE_MIN, "3.65E-4951"}, Case{"E+00", 12345, "1E+04"},
                    Case{".00E+00", 12345, ".12E+05"},
                    Case{"0E+", 5, "5E+"},                  // no '0' after the sign: text
                    Case{"0.0E+00000", 1.5L, "1.5E+00000"}, // a fifth '0' is text
                    Case{"0E+0 E+0", 5, "5E+0 E+0"}));      // only the first exponent counts

// These values bypass the picture: minus infinity gives "-INF" despite a negative section with
// parentheses, and the sign of a NaN is dropped.
INSTANTIATE_TEST_SUITE_P(
    NotFinite, FormatFloatTable,
    testing::Values(Case{"0.0", std::numeric_limits<long double>::quiet_NaN(), "NAN"},
                    Case{"", -std::numeric_limits<long double>::quiet_NaN(), "NAN"},
                    Case{"#,##0;(0);z", std::numeric_limits<long double>::infinity(), "INF"},
                    Case{"#,##0;(0);z", -std::numeric_limits<long double>::infinity(), "-INF"},
                    Case{"", -std::numeric_limits<long double>::infinity(), "-INF"}));

// An empty picture writes as many digits as it takes to read back the same long double. The double
// 0.1 is not 0.1L, so it needs twenty significant digits, one more than other pictures show.
INSTANTIATE_TEST_SUITE_P(EmptyPicture, FormatFloatTable,
                         testing::Values(Case{"", 0.1L, "0.1"}, Case{"", 123, "123"},
                                         Case{"", -2.5L, "-2.5"}, Case{"", 0, "0"},
                                         Case{"", -0.0L, "0"}, Case{"", 1e20L, "1e+20"},
                                         Case{"", 1.5e-7L, "1.5e-07"},
                                         Case{"", 0.1, "0.10000000000000000555"}));

// The quotient a / 10.0L is seldom exact, but its error is far smaller than half a tenth, so one
// decimal restores the drawn digits: 3599 gives "359.9".
TEST(FormatFloat, AngleLabelPictureGivesQuotientSeparatorAndRemainder) {
    for (int a = 0; a < 3600; ++a) {
        const std::string digits = std::to_string(a / 10);
        const std::string remainder = std::to_string(a % 10);
        ASSERT_EQ(FormatFloat("##0.0", a / 10.0L, kFullStop), digits + "." + remainder) << a;
        ASSERT_EQ(FormatFloat("##0.0", a / 10.0L, kComma), digits + "," + remainder) << a;
    }
}

TEST(FormatFloat, UsesTheGivenSeparators) {
    EXPECT_EQ(FormatFloat("##0.0", 0.7L, kComma), "0,7");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5L, kComma), "1.234.567,50");
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5L, kNoGrouping), "1234567,50");
    EXPECT_EQ(FormatFloat("0.00E+00", 12345, kComma), "1,23E+04");
    EXPECT_EQ(FormatFloat("", 2.5L, kComma), "2,5");
    // The expected literal is split because "\xB75" would be read as a single hexadecimal escape
    // that swallows the 5.
    EXPECT_EQ(FormatFloat("0.0", 2.5L, runtime::NumberFormat{'\xB7', ' '}), "2\xB7"
                                                                            "5");
}

TEST(FormatFloat, EmptyPictureReadsBackAsTheSameValue) {
    // Includes the largest, the smallest normal and the smallest subnormal value, where lost
    // digits or a wrong exponent would show first.
    const long double values[] = {0.1L,           0.1,      1.0L / 3, 2.0L / 3,      1e-300L,
                                  123456789.125L, LDBL_MAX, LDBL_MIN, LDBL_TRUE_MIN, -7e77L};
    for (long double value : values) {
        // strtold expects the decimal point of the process locale, so this needs the full stop and
        // a program still in its starting "C" locale.
        const std::string text = FormatFloat("", value, kFullStop);
        EXPECT_EQ(std::strtold(text.c_str(), nullptr), value) << text;
    }
}

// At most 19 significant digits are shown, rounded from the exact value;
// every place beyond them is 0.
TEST(FormatFloat, ShowsAtMostNineteenSignificantDigits) {
    EXPECT_EQ(FormatFloat("0", 9223372036854775808.0L, kFullStop), "9223372036854775808");
    // 2^64 has twenty digits, ending in 1616. Rounding to nineteen turns 161|6 into 162, and a 0
    // fills the last place.
    EXPECT_EQ(FormatFloat("0", 18446744073709551616.0L, kFullStop), "18446744073709551620");
    EXPECT_EQ(FormatFloat("0.0000000000000000000000000", 0.1L, kFullStop),
              "0.1000000000000000000000000");
    // Nineteen threes, then zeros for the five places that are left.
    EXPECT_EQ(FormatFloat("0.000000000000000000000000", 1.0L / 3, kFullStop),
              "0.333333333333333333300000");

    const std::string huge = FormatFloat("0", 1e4000L, kFullStop);
    // The stored value has 4000 integer digits; the carry through its nines adds one, for a 1 and
    // 4000 zeros.
    std::string tenToThe4000(4001, '0');
    tenToThe4000.front() = '1';
    EXPECT_EQ(huge, tenToThe4000); // 9.99...9654e3999 to 19 digits

    const std::string largest = FormatFloat("#,##0", LDBL_MAX, kFullStop);
    EXPECT_EQ(largest.substr(0, 25), "1,189,731,495,357,231,765");
    // 4933 digits need (4933 - 1) / 3 = 1644 separators.
    EXPECT_EQ(largest.size(), 4933u + 1644u);
    EXPECT_EQ(FormatFloat("0.00", LDBL_TRUE_MIN, kFullStop), "0.00");
    // A negative value that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatFloat("0.00", -LDBL_MIN, kFullStop), "0.00");
}

// Hostile pictures: each gives a defined result, no crash, no endless loop.
TEST(FormatFloat, AcceptsAnyPicture) {
    EXPECT_EQ(FormatFloat("\"unterminated", 5, kFullStop), "unterminated");
    EXPECT_EQ(FormatFloat("'", 5, kFullStop), "");
    EXPECT_EQ(FormatFloat(";;;;;;", 5, kFullStop), "5");
    EXPECT_EQ(FormatFloat(";;;;;;", -5, kFullStop), "-5");
    EXPECT_EQ(FormatFloat(";;;;;;", 0, kFullStop), "0");
    EXPECT_EQ(FormatFloat("E+E-e+e-", 5, kFullStop), "E+E-e+e-");
    // The first point is the decimal point and vanishes for want of decimals; the other three are
    // text, and the commas after it are ignored.
    EXPECT_EQ(FormatFloat("....,,,,", 5, kFullStop), "5...");
    EXPECT_EQ(FormatFloat(",,,,", 1234567, kFullStop), "");
    EXPECT_EQ(FormatFloat("##0.0E+00E+00", 12345, kFullStop), "123.5E+02E+00");
    // With no negative section the minus sign goes in front, even though the picture shows no
    // digit. In the next case -0.2 rounds to zero and gets none.
    EXPECT_EQ(FormatFloat("abc", -5, kFullStop), "-abc");
    EXPECT_EQ(FormatFloat("abc", -0.2L, kFullStop), "abc");
    // The explicit length of 4 keeps the zero byte, which would otherwise end the picture.
    const std::string binary("\x01\xFF\0z", 4);
    EXPECT_EQ(FormatFloat(binary, 5, kFullStop), binary);

    EXPECT_EQ(FormatFloat("0." + std::string(10000, '0'), 1.0L / 3, kFullStop),
              "0." + std::string(19, '3') + std::string(10000 - 19, '0'));
    EXPECT_EQ(FormatFloat(std::string(10000, '0'), 1, kFullStop), std::string(9999, '0') + "1");
    EXPECT_EQ(FormatFloat(std::string(10000, '#') + "." + std::string(10000, '#'), 0.5L, kFullStop),
              ".5");
    EXPECT_EQ(FormatFloat(std::string(10000, ';'), 7, kFullStop), "7");
    // 5000 empty pairs of quotes and one unclosed quote with nothing after it.
    EXPECT_EQ(FormatFloat(std::string(10001, '"'), 7, kFullStop), "");
    // Only the last E has a sign and a '0' behind it, so it starts the exponent; the 4999 before
    // it are text.
    EXPECT_EQ(FormatFloat(std::string(5000, 'E') + "+0", 7, kFullStop),
              std::string(4999, 'E') + "7E+0");
    // Of the 10001 zeros after the sign, four belong to the exponent and 9997 remain as text.
    EXPECT_EQ(FormatFloat("0E+0" + std::string(10000, '0'), LDBL_MAX, kFullStop),
              "1E+4932" + std::string(9997, '0'));
}

// The leading digits of the binary value, exact and cut rather than rounded,
// from the integer arithmetic of everyday values and the text of the others
// (beyond 2^64, or with fractions too long for 128 bits) alike.
TEST(ExactDecimal, HoldsTheLeadingDigitsOfTheBinaryValueCut) {
    struct DigitsCase {
        long double value;
        const char* digits;
        // The value is 0.digits times ten to this power: 123.4 has the digits 1234 and the
        // exponent 3.
        std::int64_t exponent;
    };
    // At most twenty digits are kept and trailing zeros dropped, so 0.1L leaves just "1". Cutting
    // keeps a later rounding honest: 0.4996 rounded to 0.50 would then round to 1, while cut to
    // 0.49 it rounds to 0.
    const DigitsCase cases[] = {
        {0.1L, "1", 0},                              // 0.1000000000000000000013...
        {0.7L, "69999999999999999998", 0},           // ...99998|9158...: cut, not rounded
        {123.4L, "1234", 3},                         // 123.40000000000000000138...
        {1e19L + 1, "10000000000000000001", 20},     // twenty integer digits
        {0x1p70L + 128, "11805916207174113035", 22}, // 1180591620717411303552
        {1e-30L, "1", -29},                          // 1.00000000000000000003169e-30
        {LDBL_TRUE_MIN, "36451995318824746025", -4950},
    };
    for (const DigitsCase& c : cases) {
        const auto number = runtime::detail::ExactDecimal(c.value);
        EXPECT_EQ(number.digits(), c.digits) << static_cast<double>(c.value);
        EXPECT_EQ(number.exponent, c.exponent) << static_cast<double>(c.value);
    }
    // Zero has no leading digit to place, so it is asked for by its own test instead of by digits
    // and exponent.
    EXPECT_TRUE(runtime::detail::ExactDecimal(0).isZero());
}

} // namespace
