// Malformed descriptions, text and coordinates, each sent through the whole
// drawing of a press: every call gives a defined result and nothing crashes
// (the sanitizer build checks the rest).

#include "gdi_test_support.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

using gdi_test::Describe;

struct HostileFont {
    // Names the case in the test output, through PrintTo.
    const char* name;
    LOGFONTA lf;
};

// Found by GoogleTest through the type's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const HostileFont& c, std::ostream* os) {
    *os << c.name;
}

// Starts from a sound Arial description and lets the caller spoil it, so a failure points at the
// changed field. It takes a plain function pointer, so the lambdas passed in cannot capture.
LOGFONTA With(void (*change)(LOGFONTA&)) {
    LOGFONTA lf = Describe("Arial", -16);
    change(lf);
    return lf;
}

const HostileFont kHostileFonts[] = {
    {"FaceNameWithoutTerminator",
     With([](LOGFONTA& lf) { std::memset(lf.lfFaceName, 'Q', LF_FACESIZE); })},
    {"FaceNameOfHighBytes",
     With([](LOGFONTA& lf) { std::memset(lf.lfFaceName, 0xFF, LF_FACESIZE); })},
    {"HeightIntMin", With([](LOGFONTA& lf) { lf.lfHeight = INT_MIN; })},
    {"HeightIntMax", With([](LOGFONTA& lf) { lf.lfHeight = INT_MAX; })},
    {"EscapementIntMin", With([](LOGFONTA& lf) { lf.lfEscapement = INT_MIN; })},
    {"EscapementIntMax", With([](LOGFONTA& lf) { lf.lfEscapement = INT_MAX; })},
    {"EveryFieldIntMin", With([](LOGFONTA& lf) {
         lf.lfHeight = lf.lfWidth = lf.lfEscapement = lf.lfOrientation = lf.lfWeight = INT_MIN;
         lf.lfItalic = lf.lfUnderline = lf.lfStrikeOut = 0xFF;
     })},
    {"AllBytesOnes", With([](LOGFONTA& lf) { std::memset(&lf, 0xFF, sizeof lf); })},
    {"AllBytesZero", With([](LOGFONTA& lf) { std::memset(&lf, 0, sizeof lf); })},
};

class HostileInput : public testing::TestWithParam<HostileFont> {};

TEST_P(HostileInput, ThePressDrawingGivesDefinedResults) {
    const LOGFONTA& given = GetParam().lf;
    gdi_test::MemoryDC dc(64, 48);
    const HFONT font = CreateFontIndirectA(&given);
    // Odd values are no reason to refuse a font: they are stored as given and limited only when
    // used.
    ASSERT_TRUE(font);
    LOGFONTA back{};
    ASSERT_EQ(GetObjectA(font, sizeof back, &back), 60);
    EXPECT_EQ(std::memcmp(&back, &given, sizeof back), 0); // read back as given
    SelectObject(dc, font);

    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_GT(tm.tmHeight, 0);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

    std::string everyByte;
    // Includes byte 0, so the length is always passed along; anything that stopped at a NUL would
    // see an empty text.
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += char(byte);
    }
    const POINT points[] = {{0, 0},       {-1, -1},           {32, 24},
                            {INT_MIN, 0}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX},
                            {0, INT_MIN}};
    // ~v mirrors v about -1/2 without overflow: INT_MIN becomes INT_MAX.
    for (const POINT& p : points) {
        EXPECT_TRUE(TextOutA(dc, p.x, p.y, everyByte.data(), int(everyByte.size())));
        // For INT_MIN, 0 the corners run from INT_MIN to INT_MAX across, a width that does not fit
        // an int, and from 0 to -1 down, which is also the wrong way round.
        EXPECT_TRUE(Rectangle(dc, p.x, p.y, ~p.x, ~p.y));
        EXPECT_TRUE(Rectangle(dc, p.x, p.y, p.x / 2, ~p.y / 2));
        EXPECT_TRUE(MoveToEx(dc, p.x, p.y, nullptr));
        // The end is the start given a quarter turn: from 0, INT_MIN the line runs to INT_MAX, 0.
        EXPECT_TRUE(LineTo(dc, ~p.y, p.x));
    }
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, everyByte.data(), int(everyByte.size()), &size));
    EXPECT_GE(size.cx, 0);
    // Measuring text and reading the metrics must agree on the height even after it was limited.
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_NE(GetPixel(dc, 32, 24), CLR_INVALID);
    // The font is still selected here, so the delete must succeed while the context goes on
    // holding it.
    EXPECT_TRUE(DeleteObject(font));
}

INSTANTIATE_TEST_SUITE_P(Fonts, HostileInput, testing::ValuesIn(kHostileFonts));

} // namespace
