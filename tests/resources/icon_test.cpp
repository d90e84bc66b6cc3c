/*
 * Checks DecodeIcon in three ways. The committed icon must decode to the pixels drawn in its text
 * map. Icons built in memory must decode to the listed pixels, and show which image wins when
 * there are several. Copies of the committed file with one thing damaged must give nullopt. The
 * built icons go from a TestImage through EncodeDib, which writes the picture, and EncodeIco,
 * which puts a directory before it. The malformed cases patch the committed file at fixed offsets,
 * so they hold only while that file keeps its layout.
 */
#include "resources/icon.h"
#include "same_pixels.h"
#include "test_files.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace resources {
namespace {

using test_support::ReadWholeFile;

// The pixels the map resources/mainicon.txt describes, read independently of
// the script that encodes it.
IconPixels PixelsOfMap(const std::filesystem::path& path) {
    // Colour and transparent lines have to come before the rows that use them: each row is turned
    // into pixels as it is read, and colours.at throws for a symbol not yet declared.
    std::ifstream stream(path);
    EXPECT_TRUE(stream) << "cannot open " << path;
    std::map<char, std::uint32_t> colours;
    char transparent = '\0';
    IconPixels pixels;
    for (std::string line; std::getline(stream, line);) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "colour") {
            char symbol = 0;
            std::string hex;
            words >> symbol >> hex;
            // The first character of the colour is dropped and full alpha put on top, so #123456
            // becomes 0xFF123456.
            colours[symbol] = 0xFF000000u | std::stoul(hex.substr(1), nullptr, 16);
        } else if (keyword == "transparent") {
            words >> transparent;
        } else {
            pixels.width = static_cast<int>(line.size());
            ++pixels.height;
            for (const char symbol : line) {
                pixels.argb.push_back(symbol == transparent ? 0 : colours.at(symbol));
            }
        }
    }
    return pixels;
}

TEST(IconTest, CommittedIconIsThePixelMap) {
    const auto icon = DecodeIcon(ReadWholeFile(MAINICON_ICO));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    ExpectSamePixels(*icon, PixelsOfMap(MAINICON_MAP));
}

// --- Images of every supported depth ---------------------------------------

constexpr int kWidth = 3;  // odd, so that rows need padding at every depth
constexpr int kHeight = 2; // two rows, so that a flipped image shows

// Lowest byte first: 0x123456 in 4 bytes gives 56 34 12 00.
void PutLittleEndian(Bytes& bytes, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

struct TestImage {
    int bitCount = 0;
    std::vector<std::uint32_t> palette; // 0xRRGGBB; written as given
    // Top row first: a palette index up to 8 bits, else 0xRRGGBB or 0xAARRGGBB.
    std::vector<std::uint32_t> values;
    std::vector<int> masked; // top row first; 1 = left out by the mask
    int width = kWidth;
    int height = kHeight;
};

// A DIB as an icon stores it: header, palette, colour rows and mask rows,
// both bottom row first, each row padded to 4 bytes.
Bytes EncodeDib(const TestImage& image) {
    Bytes dib;
    PutLittleEndian(dib, 40, 4);
    PutLittleEndian(dib, image.width, 4);
    // An icon's DIB gives the height of colour and mask rows together, so 2 rows are stored as 4.
    PutLittleEndian(dib, 2 * image.height, 4);
    PutLittleEndian(dib, 1, 2);
    PutLittleEndian(dib, image.bitCount, 2);
    PutLittleEndian(dib, 0, 4); // uncompressed
    PutLittleEndian(dib, 0, 4);
    PutLittleEndian(dib, 0, 8);
    PutLittleEndian(dib, image.palette.size(), 4);
    PutLittleEndian(dib, 0, 4);
    for (const std::uint32_t colour : image.palette) {
        PutLittleEndian(dib, colour, 4); // blue, green, red, 0
    }
    const auto putRows = [&](int bitCount, const std::function<std::uint32_t(int)>& valueAt) {
        for (int y = image.height - 1; y >= 0; --y) {
            // Bits rounded up to whole 32-bit units, then bytes: 3 pixels at 24 bits are 72 bits,
            // and (72 + 31) / 32 * 4 = 12 bytes, three of them padding. The bytes start as zero,
            // which the |= below relies on.
            Bytes row((image.width * bitCount + 31) / 32 * 4);
            for (int x = 0; x < image.width; ++x) {
                const std::uint32_t value = valueAt(y * image.width + x);
                const int bit = x * bitCount;
                if (bitCount >= 8) {
                    for (int i = 0; i < bitCount / 8; ++i) {
                        row[bit / 8 + i] = static_cast<std::uint8_t>(value >> (8 * i));
                    }
                } else {
                    // Below 8 bits the leftmost pixel takes the highest bits: at 4 bits pixel 0 is
                    // shifted by 4 and pixel 1 by 0. A value too wide for the depth could spill
                    // into its neighbour.
                    row[bit / 8] |= static_cast<std::uint8_t>(value << (8 - bitCount - bit % 8));
                }
            }
            dib.insert(dib.end(), row.begin(), row.end());
        }
    };
    putRows(image.bitCount, [&](int i) { return image.values[i]; });
    putRows(1, [&](int i) { return static_cast<std::uint32_t>(image.masked[i]); });
    return dib;
}

// An .ico of the given images, each as a DIB or as raw bytes (a PNG stand-in).
struct IcoImage {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    Bytes data;
};

// The offsets are worked out before any data is written, so the data must follow in the order of
// the entries. With two images the first starts at 6 + 32 = 38 and the second right after it.
Bytes EncodeIco(const std::vector<IcoImage>& images) {
    Bytes ico;
    PutLittleEndian(ico, 0, 2);
    PutLittleEndian(ico, 1, 2);
    PutLittleEndian(ico, images.size(), 2);
    std::size_t offset = 6 + 16 * images.size();
    for (const IcoImage& image : images) {
        ico.push_back(static_cast<std::uint8_t>(image.width));
        ico.push_back(static_cast<std::uint8_t>(image.height));
        ico.push_back(0);
        ico.push_back(0);
        PutLittleEndian(ico, 1, 2);
        PutLittleEndian(ico, image.bitCount, 2);
        PutLittleEndian(ico, image.data.size(), 4);
        PutLittleEndian(ico, offset, 4);
        offset += image.data.size();
    }
    for (const IcoImage& image : images) {
        ico.insert(ico.end(), image.data.begin(), image.data.end());
    }
    return ico;
}

Bytes EncodeIco(const TestImage& image) {
    return EncodeIco({{image.width, image.height, image.bitCount, EncodeDib(image)}});
}

// Not true greys: red rises, green falls and blue is half of red, so swapped channels show.
// Greys(4) has levels 0, 85, 170 and 255, and its second entry is 0x55AA2A. The count must be at
// least 2, or the division is by zero.
std::vector<std::uint32_t> Greys(int count) {
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < count; ++i) {
        const auto level = static_cast<std::uint32_t>(i * 255 / (count - 1));
        palette.push_back(level << 16 | (255 - level) << 8 | level / 2);
    }
    return palette;
}

struct DepthCase {
    const char* name;
    TestImage image;
    std::vector<std::uint32_t> expected; // top row first
};

void PrintTo(const DepthCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class IconDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(IconDepthTest, DecodesColoursAndMask) {
    const auto icon = DecodeIcon(EncodeIco(GetParam().image));
    ASSERT_TRUE(icon);
    ExpectSamePixels(*icon, {kWidth, kHeight, GetParam().expected});
}

constexpr std::uint32_t kOpaque = 0xFF000000;

// A pixel left out by the mask must come back as 0, colour and all: in Bits1 the third pixel is
// white but masked. At 32 bits the alpha bytes decide whether the mask counts. Where some alpha is
// set the mask is ignored, so the masked 0xFF000000 stays opaque; where every alpha is 0 the mask
// decides, and the unmasked pixels become opaque.
const DepthCase kDepthCases[] = {
    {"Bits1",
     {1, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 0, 0}},
     {kOpaque | 0xFFFFFF, kOpaque, 0, kOpaque, kOpaque | 0xFFFFFF, kOpaque}},
    {"Bits4",
     {4, Greys(16), {1, 2, 15, 14, 0, 7}, {1, 0, 0, 0, 0, 0}},
     {0, kOpaque | Greys(16)[2], kOpaque | Greys(16)[15], kOpaque | Greys(16)[14],
      kOpaque | Greys(16)[0], kOpaque | Greys(16)[7]}},
    {"Bits8",
     {8, Greys(256), {0, 200, 255, 17, 34, 51}, {0, 0, 0, 0, 0, 1}},
     {kOpaque | Greys(256)[0], kOpaque | Greys(256)[200], kOpaque | Greys(256)[255],
      kOpaque | Greys(256)[17], kOpaque | Greys(256)[34], 0}},
    {"Bits8ShortPalette",
     {8, Greys(4), {0, 1, 2, 3, 2, 1}, {0, 0, 0, 0, 0, 0}},
     {kOpaque | Greys(4)[0], kOpaque | Greys(4)[1], kOpaque | Greys(4)[2], kOpaque | Greys(4)[3],
      kOpaque | Greys(4)[2], kOpaque | Greys(4)[1]}},
    {"Bits24",
     {24, {}, {0x123456, 0xABCDEF, 0x000001, 0xFF0000, 0x00FF00, 0x0000FF}, {0, 1, 0, 0, 0, 0}},
     {kOpaque | 0x123456, 0, kOpaque | 0x000001, kOpaque | 0xFF0000, kOpaque | 0x00FF00,
      kOpaque | 0x0000FF}},
    {"Bits32AlphaRulesOverMask",
     {32,
      {},
      {0x80123456, 0xFF000000, 0x00FFFFFF, 0x01ABCDEF, 0xFFFF0000, 0x7F00FF00},
      {0, 1, 0, 0, 0, 1}},
     {0x80123456, 0xFF000000, 0x00FFFFFF, 0x01ABCDEF, 0xFFFF0000, 0x7F00FF00}},
    {"Bits32WithoutAlphaUsesMask",
     {32, {}, {0x123456, 0xABCDEF, 0x000001, 0xFF0000, 0x00FF00, 0x0000FF}, {0, 1, 1, 0, 0, 0}},
     {kOpaque | 0x123456, 0, 0, kOpaque | 0xFF0000, kOpaque | 0x00FF00, kOpaque | 0x0000FF}},
};

INSTANTIATE_TEST_SUITE_P(Depths, IconDepthTest, ::testing::ValuesIn(kDepthCases),
                         test_support::CaseName());

// --- Choice among several images ------------------------------------------

TestImage Plain(int side, int bitCount, std::uint32_t colour) {
    // A square of one colour with nothing masked. It has no palette, so it suits 24 and 32 bits,
    // where the colour is stored in the pixel itself.
    TestImage image;
    image.bitCount = bitCount;
    image.width = side;
    image.height = side;
    image.values.assign(static_cast<std::size_t>(side * side), colour);
    image.masked.assign(static_cast<std::size_t>(side * side), 0);
    return image;
}

IcoImage AsEntry(const TestImage& image) {
    return {image.width, image.height, image.bitCount, EncodeDib(image)};
}

// The eight signature bytes of a PNG and four zeros: enough to be recognised, with no picture to
// decode.
const Bytes kPngImage{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};

// Each image has its own colour, so the first pixel tells which one was taken. The winner stands
// third of four, so neither taking the first nor taking the last image would pass.
TEST(IconTest, ChoosesTheLargestThenTheDeepestImage) {
    const auto icon = DecodeIcon(EncodeIco({
        AsEntry(Plain(16, 32, 0xFF111111)),
        AsEntry(Plain(32, 24, 0x222222)),
        AsEntry(Plain(32, 32, 0xFF333333)),
        AsEntry(Plain(8, 32, 0xFF444444)),
    }));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->argb.front(), 0xFF333333u);
}

// The PNG entry claims the larger side, 48 against 16, so the small DIB is chosen only if the PNG
// is passed over. A PNG on its own leaves nothing to choose, and the result is nullopt.
TEST(IconTest, SkipsPngImages) {
    const auto icon =
        DecodeIcon(EncodeIco({{48, 48, 32, kPngImage}, AsEntry(Plain(16, 24, 0x555555))}));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 16);
    EXPECT_EQ(DecodeIcon(EncodeIco({{48, 48, 32, kPngImage}})), std::nullopt);
}

// --- Malformed files --------------------------------------------------------

// Offsets in the committed icon: directory, one entry, then its 4-bit DIB.
constexpr std::size_t kEntryAt = 6;
constexpr std::size_t kDibAt = 22;
constexpr std::size_t kPaletteAt = kDibAt + 40;
constexpr std::size_t kColourAt = kPaletteAt + 16 * 4;
// Summed up, the DIB starts at 22, the palette at 62, the colour rows at 126 and the mask at 638,
// as each colour row is 32 * 4 bits = 16 bytes.
constexpr std::size_t kMaskAt = kColourAt + 32 * 16;

void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes[offset] = static_cast<std::uint8_t>(value);
    bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The image cut to end at `end`, its directory entry saying so, so that the
// image's own bounds are what is tested.
void CutImage(Bytes& ico, std::size_t end) {
    ico.resize(end);
    // Offset 8 of the entry holds the image's size, offset 12 its place in the file. With the old
    // size the entry would reach past the end of the file, and that alone could get it refused.
    Put32(ico, kEntryAt + 8, static_cast<std::uint32_t>(end - kDibAt));
}

struct MalformedCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

void PrintTo(const MalformedCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class MalformedIconTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedIconTest, GivesNothing) {
    Bytes ico = ReadWholeFile(MAINICON_ICO);
    // The size is 638 + 128 = 766 bytes. On any other size the test stops here, before a patch
    // could land in the wrong field.
    ASSERT_EQ(ico.size(), kMaskAt + 32 * 4) << "the cases below assume the committed layout";
    GetParam().damage(ico);
    EXPECT_EQ(DecodeIcon(ico), std::nullopt);
}

// Each damage aims at one check. ImageEndOverflows puts the image at 0xFFFFFFF0; with its 744
// bytes a 32-bit sum would wrap to 728 and seem to lie inside the 766-byte file. HugeHeight is
// even, so it is not refused merely as odd. ImageSizeTooSmallForIt leaves 100 bytes, the header
// and 60 of the 64 palette bytes. Within the DIB, offset 4 is the width, 8 the doubled height, 14
// the bit count, 16 the compression and 32 the number of palette colours.
const MalformedCase kMalformedCases[] = {
    {"Empty", [](Bytes& ico) { ico.clear(); }},
    {"CutInDirectory", [](Bytes& ico) { ico.resize(4); }},
    {"CutInEntry", [](Bytes& ico) { ico.resize(kEntryAt + 10); }},
    {"FileCutInImage", [](Bytes& ico) { ico.resize(kColourAt); }},
    {"ImageCutInDibHeader", [](Bytes& ico) { CutImage(ico, kDibAt + 20); }},
    {"ImageCutInPalette", [](Bytes& ico) { CutImage(ico, kPaletteAt + 30); }},
    {"ImageCutInColourRows", [](Bytes& ico) { CutImage(ico, kColourAt + 100); }},
    {"ImageCutInMask", [](Bytes& ico) { CutImage(ico, kMaskAt + 60); }},
    {"ReservedNotZero", [](Bytes& ico) { Put16(ico, 0, 1); }},
    {"CursorType", [](Bytes& ico) { Put16(ico, 2, 2); }},
    {"NoImages", [](Bytes& ico) { Put16(ico, 4, 0); }},
    {"MoreImagesThanEntries", [](Bytes& ico) { Put16(ico, 4, 0xFFFF); }},
    {"ImageOffsetPastEnd",
     [](Bytes& ico) { Put32(ico, kEntryAt + 12, static_cast<std::uint32_t>(ico.size())); }},
    {"ImageSizePastEnd",
     [](Bytes& ico) { Put32(ico, kEntryAt + 8, static_cast<std::uint32_t>(ico.size())); }},
    {"ImageEndOverflows", [](Bytes& ico) { Put32(ico, kEntryAt + 12, 0xFFFFFFF0); }},
    {"ImageSizeTooSmallForIt", [](Bytes& ico) { Put32(ico, kEntryAt + 8, 100); }},
    {"DibHeaderTooSmall", [](Bytes& ico) { Put32(ico, kDibAt, 12); }},
    {"DibHeaderPastImage", [](Bytes& ico) { Put32(ico, kDibAt, 10000); }},
    {"HugeWidth", [](Bytes& ico) { Put32(ico, kDibAt + 4, 1u << 30); }},
    {"HugeHeight", [](Bytes& ico) { Put32(ico, kDibAt + 8, 0x7FFFFFFE); }},
    {"WidthJustPastLimit", [](Bytes& ico) { Put32(ico, kDibAt + 4, 257); }},
    {"ZeroWidth", [](Bytes& ico) { Put32(ico, kDibAt + 4, 0); }},
    {"NegativeWidth", [](Bytes& ico) { Put32(ico, kDibAt + 4, static_cast<std::uint32_t>(-32)); }},
    {"NegativeHeight", [](Bytes& ico) { Put32(ico, kDibAt + 8, static_cast<std::uint32_t>(-64)); }},
    {"OddHeight", [](Bytes& ico) { Put32(ico, kDibAt + 8, 63); }},
    {"UnsupportedBitCount3", [](Bytes& ico) { Put16(ico, kDibAt + 14, 3); }},
    {"UnsupportedBitCount16", [](Bytes& ico) { Put16(ico, kDibAt + 14, 16); }},
    {"Compressed", [](Bytes& ico) { Put32(ico, kDibAt + 16, 2); }},
    {"PaletteLargerThanDepthAllows", [](Bytes& ico) { Put32(ico, kDibAt + 32, 17); }},
    {"HugePalette", [](Bytes& ico) { Put32(ico, kDibAt + 32, 0xFFFFFFFF); }},
    // Two colours declared, but the picture uses all sixteen.
    {"ColourIndexPastPalette", [](Bytes& ico) { Put32(ico, kDibAt + 32, 2); }},
    {"PngImage",
     [](Bytes& ico) { std::copy(kPngImage.begin(), kPngImage.end(), ico.begin() + kDibAt); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, MalformedIconTest, ::testing::ValuesIn(kMalformedCases),
                         test_support::CaseName());

} // namespace
} // namespace resources
