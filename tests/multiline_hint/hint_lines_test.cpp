/*
 * Checks that BreakHintLines replaces each '@' with a carriage return and leaves every other byte
 * and the length alone. A table of short texts runs through one parameterised test, which also
 * checks that the input is unchanged and that a second pass has no effect. Two further tests
 * convert the design's real hints and a string of all 256 byte values.
 */
#include "hint_lines.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

// Both texts are std::string, so a case may contain a NUL; such a literal needs the s suffix, or
// it would end at the NUL.
struct BreakCase {
    const char* name;
    std::string design;
    std::string shown;
};

// Found by googletest through the argument's type, so a failing case is reported by name instead
// of by its raw bytes.
void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class BreakHintLinesCases : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakHintLinesCases, TurnsEachMarkerIntoACarriageReturn) {
    const BreakCase& c = GetParam();
    const std::string before = c.design;
    const AnsiString result = BreakHintLines(c.design);
    EXPECT_EQ(result, c.shown);
    EXPECT_EQ(result.size(), c.design.size());
    EXPECT_EQ(c.design, before) << "the input must stay as it was";
    // Holds because the replacement, a carriage return, is not itself a marker.
    EXPECT_EQ(BreakHintLines(result), result) << "a second application changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BreakHintLinesCases,
    testing::Values(BreakCase{"NoMarker", "Button2", "Button2"}, BreakCase{"Empty", "", ""},
                    BreakCase{"MarkerAlone", "@", "\r"},
                    BreakCase{"RunOfMarkers", "a@@@b", "a\r\r\rb"},
                    BreakCase{"MarkerFirstAndLast", "@mid@", "\rmid\r"},
                    BreakCase{"ExistingBreaksStay", "a\r\nb@c\n", "a\r\nb\rc\n"},
                    BreakCase{"HighBytesAndNulStay", "\xB0@\x80\0@"s, "\xB0\r\x80\0\r"s},
                    BreakCase{"SecondByteOfADoubleByteCharacter", "\x81@", "\x81\r"}),
    [](const testing::TestParamInfo<BreakCase>& param) { return param.param.name; });

TEST(BreakHintLines, ConvertsTheDesignHintsByteForByte) {
    const AnsiString two = BreakHintLines("Dies ist ein @zweizeiliger Hint");
    ASSERT_EQ(two.size(), 31u);
    EXPECT_EQ(two[13], '\r'); // position 14, counted from 1
    EXPECT_EQ(two, "Dies ist ein \rzweizeiliger Hint");

    const AnsiString three = BreakHintLines("Dies ist @ausch ein @mehrzeiliger Hint");
    ASSERT_EQ(three.size(), 38u);
    EXPECT_EQ(three[9], '\r');
    EXPECT_EQ(three[20], '\r');
    EXPECT_EQ(three, "Dies ist \rausch ein \rmehrzeiliger Hint");
}

TEST(BreakHintLines, ChangesNoByteButTheMarker) {
    std::string every;
    for (int b = 0; b < 256; ++b) {
        every += static_cast<char>(b);
    }
    const AnsiString result = BreakHintLines(every);
    for (int b = 0; b < 256; ++b) {
        // Where char is signed, bytes from 0x80 up would compare as negative numbers without the
        // cast.
        EXPECT_EQ(static_cast<unsigned char>(result[b]), b == '@' ? 0x0D : b) << "byte " << b;
    }
}

} // namespace
