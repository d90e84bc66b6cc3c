#include "resources/icon.h"
#include "resources/icon_sizes.h"
#include "same_pixels.h"
#include "test_files.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <png.h>
#include <string>
#include <vector>

namespace resources {
namespace {

using test_support::ReadWholeFile;

// --- The area average on designs small enough to work out by hand -----------

constexpr std::uint32_t kRed = 0xFFFF0000;
constexpr std::uint32_t kGreen = 0xFF00FF00;
constexpr std::uint32_t kBlue = 0xFF0000FF;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kClear = 0x00000000;

struct AverageCase {
    const char* name;
    IconPixels design;
    int side;
    std::vector<std::uint32_t> expected; // top row first
};

const AverageCase kAverageCases[] = {
    // Halves round up: (255 + 0 + 0 + 255) / 4 is 127.5.
    {"FourColoursToOne", {2, 2, {kRed, kGreen, kBlue, kWhite}}, 1, {0xFF808080}},
    // A transparent pixel adds no colour, only lowers the alpha: the red stays
    // pure red, at a quarter of its alpha, 255 / 4 rounded.
    {"TransparentNeighboursDoNotDarken", {2, 2, {kRed, kClear, kClear, kClear}}, 1, {0x40FF0000}},
    // Each new pixel two thirds of a design pixel's side: the middle row and
    // column take half of each neighbour, the centre a quarter of all four.
    {"TwoToThree",
     {2, 2, {kRed, kBlue, kGreen, kClear}},
     3,
     {kRed, 0xFF800080, kBlue,            //
      0xFF808000, 0xBF555555, 0x800000FF, //
      kGreen, 0x8000FF00, kClear}},
    // A multiple repeats each pixel exactly, partial alpha and all; colour
    // under no alpha is dropped, as any average drops it.
    {"TwoToFourRepeats",
     {2, 2, {0x80123456, kBlue, 0x00ABCDEF, 0x01FFFFFF}},
     4,
     {0x80123456, 0x80123456, kBlue, kBlue,   //
      0x80123456, 0x80123456, kBlue, kBlue,   //
      kClear, kClear, 0x01FFFFFF, 0x01FFFFFF, //
      kClear, kClear, 0x01FFFFFF, 0x01FFFFFF}},
    // Repeats of their own along each axis: two across, four down.
    {"WideDesignRepeats",
     {2, 1, {kRed, kBlue}},
     4,
     {kRed, kRed, kBlue, kBlue, //
      kRed, kRed, kBlue, kBlue, //
      kRed, kRed, kBlue, kBlue, //
      kRed, kRed, kBlue, kBlue}},
    // Cover that rounds to no alpha leaves no colour behind either, as the
    // installed files have none.
    {"AlmostNothingIsNothing", {2, 2, {0x01FF0000, kClear, kClear, kClear}}, 1, {kClear}},
    // The design's own side is the design, even colour under no alpha.
    {"OwnSideUnchanged",
     {2, 2, {0x00ABCDEF, kRed, kGreen, 0x7F010203}},
     2,
     {0x00ABCDEF, kRed, kGreen, 0x7F010203}},
    // Each axis on its own: a column of two to one pixel.
    {"TallDesign", {1, 2, {kRed, kBlue}}, 1, {0xFF800080}},
};

void PrintTo(const AverageCase& c, std::ostream* os) {
    *os << c.name;
}

class AreaAverage : public testing::TestWithParam<AverageCase> {};

TEST_P(AreaAverage, GivesTheWorkedOutPixels) {
    const AverageCase& c = GetParam();
    const int sides[] = {c.side};
    const auto pictures = IconSizesFrom(c.design, sides);
    ASSERT_EQ(pictures.size(), 1u);
    ExpectSamePixels(pictures.front(), {c.side, c.side, c.expected});
}

INSTANTIATE_TEST_SUITE_P(Designs, AreaAverage, testing::ValuesIn(kAverageCases),
                         test_support::CaseName{});

struct RefusedCase {
    const char* name;
    IconPixels design;
    std::vector<int> sides;
    std::vector<int> madeSides;
};

const RefusedCase kRefusedCases[] = {
    {"NoSideBelowOne", {1, 1, {kRed}}, {0, -3, 2}, {2}},
    {"EmptyDesign", {0, 0, {}}, {1, 2}, {}},
    // Fewer pixels than the sides claim: nothing is read past them.
    {"ShortDesign", {2, 2, {kRed, kRed, kRed}}, {1, 4}, {}},
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableInput : public testing::TestWithParam<RefusedCase> {};

TEST_P(UnusableInput, GivesOnlyTheSidesThatCanBeMade) {
    const RefusedCase& c = GetParam();
    std::vector<int> made;
    for (const IconPixels& picture : IconSizesFrom(c.design, c.sides)) {
        EXPECT_EQ(picture.width, picture.height);
        EXPECT_EQ(picture.argb.size(), static_cast<std::size_t>(picture.width) * picture.height);
        made.push_back(picture.width);
    }
    EXPECT_EQ(made, c.madeSides);
}

INSTANTIATE_TEST_SUITE_P(Inputs, UnusableInput, testing::ValuesIn(kRefusedCases),
                         test_support::CaseName{});

// --- The committed MAINICON against the installed hicolor files -------------

// A PNG as straight-alpha 0xAARRGGBB pixels, with no colour where there is no
// alpha (the form IconPixels keeps); 0 x 0 if it cannot be read.
IconPixels ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto release = [](png_image* held) { png_image_free(held); };
    const std::unique_ptr<png_image, decltype(release)> held(&image, release);
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    // Straight RGBA, 8 bits a channel: no premultiplying, no gamma change.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << image.message;
        return {};
    }
    IconPixels pixels{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const std::uint32_t alpha = rgba[i + 3];
        pixels.argb.push_back(alpha == 0 ? 0
                                         : alpha << 24 | std::uint32_t{rgba[i]} << 16 |
                                               std::uint32_t{rgba[i + 1]} << 8 |
                                               std::uint32_t{rgba[i + 2]});
    }
    return pixels;
}

TEST(IconSizesTest, WindowSidesAreTheInstalledSizes) {
    const std::vector<int> installed{ICON_SIZES};
    EXPECT_TRUE(std::ranges::equal(kWindowIconSides, installed));
}

// The window shows the program by the same pixels as the desktop's menus.
TEST(IconSizesTest, SizesMadeFromMainIconAreTheInstalledFiles) {
    const auto design = DecodeIcon(ReadWholeFile(MAINICON_ICO));
    ASSERT_TRUE(design);
    const auto sizes = IconSizesFrom(*design, kWindowIconSides);
    ASSERT_EQ(sizes.size(), kWindowIconSides.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int side = kWindowIconSides[i];
        SCOPED_TRACE(side);
        const std::filesystem::path file =
            side == design->width
                ? std::filesystem::path(MAINICON_PNG)
                : std::filesystem::path(ICONS_DIR) / ("mainicon-" + std::to_string(side) + ".png");
        ExpectSamePixels(sizes[i], ReadPng(file));
    }
}

} // namespace
} // namespace resources
