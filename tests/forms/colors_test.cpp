/*
 * Checks the lookups from names to colours and charsets, and the resolving of a TColor to the RGB
 * value it is drawn with. Names must match exactly, and an unknown one gives an empty result
 * instead of a default.
 */
#include "forms/charsets.h"
#include "forms/colors.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string_view>

namespace {

struct ColorCase {
    std::string_view name;
    TColor color;
    COLORREF rgb;
};

void PrintTo(const ColorCase& c, std::ostream* out) {
    *out << c.name;
}

class ColorNames : public testing::TestWithParam<ColorCase> {};

// Checks the two steps apart: name to TColor, then TColor to RGB. Names such as clBlack and
// clWindowText share an RGB value, so comparing that alone could miss a mix-up.
TEST_P(ColorNames, MapToTheirColourAndRgb) {
    EXPECT_EQ(forms::ColorFromName(GetParam().name), GetParam().color);
    EXPECT_EQ(ColorToRGB(GetParam().color), GetParam().rgb);
}

INSTANTIATE_TEST_SUITE_P(Cases, ColorNames,
                         testing::Values(ColorCase{"clBtnFace", clBtnFace, RGB(240, 240, 240)},
                                         ColorCase{"clBlack", clBlack, RGB(0, 0, 0)},
                                         ColorCase{"clWindowText", clWindowText, RGB(0, 0, 0)},
                                         ColorCase{"clWindow", clWindow, RGB(255, 255, 255)},
                                         ColorCase{"clInfoBk", clInfoBk, RGB(255, 255, 225)},
                                         ColorCase{"clInfoText", clInfoText, RGB(0, 0, 0)},
                                         ColorCase{"clBtnShadow", clBtnShadow, RGB(160, 160, 160)},
                                         ColorCase{"clRed", clRed, RGB(255, 0, 0)},
                                         ColorCase{"clNavy", clNavy, RGB(0, 0, 128)}),
                         [](const testing::TestParamInfo<ColorCase>& param) {
                             // The name is a string_view, while the suite's name generator has to
                             // return a std::string.
                             return std::string(param.param.name);
                         });

TEST(Colors, PlainRgbPassesThroughAndUnknownNamesAreRefused) {
    EXPECT_EQ(ColorToRGB(ColorFromRGB(RGB(1, 2, 3))), RGB(1, 2, 3));
    // The high byte 0x80 marks a system colour and the rest is its index, here 255. An index
    // without an entry resolves to black.
    EXPECT_EQ(ColorToRGB(static_cast<TColor>(0x800000FF)), RGB(0, 0, 0))
        << "a system colour past the palette";
    EXPECT_FALSE(forms::ColorFromName("clbtnface")) << "names are exact";
    EXPECT_FALSE(forms::ColorFromName(""));
}

TEST(Charsets, NamesMapToTheirNumbers) {
    EXPECT_EQ(forms::CharsetFromName("DEFAULT_CHARSET"), DEFAULT_CHARSET);
    EXPECT_EQ(forms::CharsetFromName("ANSI_CHARSET"), ANSI_CHARSET);
    EXPECT_EQ(forms::CharsetFromName("RUSSIAN_CHARSET"), RUSSIAN_CHARSET);
    // The start of a known name is not enough to match it.
    EXPECT_FALSE(forms::CharsetFromName("DEFAULT"));
}

} // namespace
