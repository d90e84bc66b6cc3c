/*
 * Turns the bytes of an .ico file into the ARGB pixels, top row first, of the largest image it can
 * decode. DecodeIcon reads the directory, sorts the entries best first and tries each until one
 * decodes; PNG images are passed over. A bad directory fails the whole file, a bad image only
 * itself. ReadDibLayout checks the sizes of an image once, and the pixel readers after it rely on
 * that and index without further checks, palette indices excepted. The spans passed between the
 * steps point into the caller's bytes, which must stay alive until the decoding ends.
 */
#include "resources/icon.h"

#include "resources/byte_reader.h"

#include <algorithm>
#include <array>
#include <functional>
#include <tuple>
#include <utility>

namespace resources {
namespace {

using ByteSpan = std::span<const std::uint8_t>;

// The .ico directory: a 6-byte header, then one 16-byte entry per image.
namespace directory {
constexpr std::size_t kReserved = 0;
constexpr std::size_t kType = 2;
constexpr std::size_t kCount = 4;
constexpr std::size_t kSize = 6;
} // namespace directory
namespace entry {
constexpr std::size_t kWidth = 0;
constexpr std::size_t kHeight = 1;
constexpr std::size_t kBitCount = 6;
constexpr std::size_t kImageSize = 8;
constexpr std::size_t kImageOffset = 12;
constexpr std::size_t kSize = 16;
} // namespace entry
// The image's BITMAPINFOHEADER (40 bytes, or a larger later version).
namespace info_header {
constexpr std::size_t kHeaderSize = 0;
constexpr std::size_t kWidth = 4;
constexpr std::size_t kHeight = 8; // colour rows and mask rows together
constexpr std::size_t kBitCount = 14;
constexpr std::size_t kCompression = 16;
constexpr std::size_t kColoursUsed = 32;
constexpr std::size_t kSize = 40;
} // namespace info_header
constexpr int kMaxIconSide = 256;
constexpr std::uint16_t kIconType = 1;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::array<std::uint8_t, 4> kPngSignature{0x89, 'P', 'N', 'G'};

// The stated size and depth serve only to rank the images; decoding takes its own from the image
// header.
struct DirectoryEntry {
    int width = 0; // as the directory states it; the image's own header rules
    int height = 0;
    int bitCount = 0;
    ByteSpan image;
};

// The directory, with every entry's image inside the file; nullopt otherwise.
std::optional<std::vector<DirectoryEntry>> ReadDirectory(ByteSpan ico) {
    const auto reserved = ReadLittleEndian<std::uint16_t>(ico, directory::kReserved);
    const auto type = ReadLittleEndian<std::uint16_t>(ico, directory::kType);
    const auto count = ReadLittleEndian<std::uint16_t>(ico, directory::kCount);
    if (!reserved || !type || !count || *reserved != 0 || *type != kIconType || *count == 0) {
        return std::nullopt;
    }
    std::vector<DirectoryEntry> entries;
    for (std::size_t i = 0; i < *count; ++i) {
        const std::size_t at = directory::kSize + i * entry::kSize;
        const auto width = ReadLittleEndian<std::uint8_t>(ico, at + entry::kWidth);
        const auto height = ReadLittleEndian<std::uint8_t>(ico, at + entry::kHeight);
        const auto bitCount = ReadLittleEndian<std::uint16_t>(ico, at + entry::kBitCount);
        const auto size = ReadLittleEndian<std::uint32_t>(ico, at + entry::kImageSize);
        const auto offset = ReadLittleEndian<std::uint32_t>(ico, at + entry::kImageOffset);
        // The offset is tested first so that the subtraction after it cannot wrap. One entry that
        // reaches outside the file rejects the whole file, even if the others are good.
        if (!width || !height || !bitCount || !size || !offset || *offset > ico.size() ||
            *size > ico.size() - *offset) {
            return std::nullopt;
        }
        // A side of 0 in the directory stands for 256.
        entries.push_back({*width == 0 ? kMaxIconSide : *width,
                           *height == 0 ? kMaxIconSide : *height, *bitCount,
                           ico.subspan(*offset, *size)});
    }
    return entries;
}

// Compares the first four bytes only; a shorter image counts as not PNG and goes on to the DIB
// checks.
bool IsPng(ByteSpan image) {
    return image.size() >= kPngSignature.size() &&
           std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin());
}

struct DibLayout {
    int width = 0;
    int height = 0; // of the picture; the DIB's own height counts the mask too
    int bitCount = 0;
    ByteSpan palette; // 4 bytes per colour: blue, green, red, unused
    ByteSpan colour;  // rows bottom first
    ByteSpan mask;    // rows bottom first; empty only for 32-bit images
    std::size_t colourStride = 0;
    std::size_t maskStride = 0;
};

// Bytes in a stored row, padded up to a multiple of 4. A row 17 pixels wide at 24 bits has 408
// bits: (408 + 31) / 32 = 13 words, so 52 bytes for 51 bytes of pixels. At 1 bit the same width
// takes 4 bytes.
constexpr std::size_t RowStride(int width, int bitCount) {
    return (static_cast<std::size_t>(width) * static_cast<std::size_t>(bitCount) + 31) / 32 * 4;
}

bool IsSupportedBitCount(int bitCount) {
    constexpr std::array kSupported{1, 4, 8, 24, 32};
    return std::ranges::find(kSupported, bitCount) != kSupported.end();
}

std::optional<DibLayout> ReadDibLayout(ByteSpan image) {
    const auto headerSize = ReadLittleEndian<std::uint32_t>(image, info_header::kHeaderSize);
    const auto width = ReadLittleEndian<std::int32_t>(image, info_header::kWidth);
    const auto doubleHeight = ReadLittleEndian<std::int32_t>(image, info_header::kHeight);
    const auto bitCount = ReadLittleEndian<std::uint16_t>(image, info_header::kBitCount);
    const auto compression = ReadLittleEndian<std::uint32_t>(image, info_header::kCompression);
    const auto coloursUsed = ReadLittleEndian<std::uint32_t>(image, info_header::kColoursUsed);
    // The missing-value tests must stay in front, since the later ones dereference the values.
    if (!headerSize || !width || !doubleHeight || !bitCount || !compression || !coloursUsed ||
        *headerSize < info_header::kSize || *headerSize > image.size() ||
        *compression != kUncompressed || !IsSupportedBitCount(*bitCount)) {
        return std::nullopt;
    }
    // The height must be even because it counts picture and mask: a 32-pixel icon states 64. A
    // negative height, which marks a DIB stored top row first, is refused, so the readers below
    // can rely on bottom-first rows.
    if (*width <= 0 || *width > kMaxIconSide || *doubleHeight <= 0 || *doubleHeight % 2 != 0 ||
        *doubleHeight / 2 > kMaxIconSide) {
        return std::nullopt;
    }
    DibLayout dib;
    dib.width = *width;
    dib.height = *doubleHeight / 2;
    dib.bitCount = *bitCount;
    dib.colourStride = RowStride(dib.width, dib.bitCount);
    dib.maskStride = RowStride(dib.width, 1);

    std::size_t paletteColours = 0;
    if (dib.bitCount <= 8) {
        const std::uint32_t fullPalette = 1u << dib.bitCount;
        if (*coloursUsed > fullPalette) {
            return std::nullopt;
        }
        // A count of 0 means the full palette: 16 colours, or 64 bytes, at 4 bits. A smaller count
        // gives a short palette, which is why ColourAt checks each index. Above 8 bits the count
        // is ignored and no palette is expected.
        paletteColours = *coloursUsed != 0 ? *coloursUsed : fullPalette;
    }
    // All sizes are small now (sides <= 256), so the sums cannot overflow.
    ByteSpan rest = image.subspan(*headerSize);
    const std::size_t paletteSize = paletteColours * 4;
    const std::size_t colourSize = dib.colourStride * static_cast<std::size_t>(dib.height);
    const std::size_t maskSize = dib.maskStride * static_cast<std::size_t>(dib.height);
    if (rest.size() < paletteSize + colourSize) {
        return std::nullopt;
    }
    dib.palette = rest.subspan(0, paletteSize);
    dib.colour = rest.subspan(paletteSize, colourSize);
    rest = rest.subspan(paletteSize + colourSize);
    // A 32-bit image with a missing or cut-off mask is still accepted; its mask stays empty, and
    // MaskedOut then hides nothing.
    if (rest.size() >= maskSize) {
        dib.mask = rest.subspan(0, maskSize);
    } else if (dib.bitCount != 32) {
        return std::nullopt; // only an alpha channel can stand in for the mask
    }
    return dib;
}

std::uint32_t Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
}

// Colour of the pixel at (x, stored row) without alpha; nullopt for an index
// past the palette.
std::optional<std::uint32_t> ColourAt(const DibLayout& dib, int x, std::size_t storedRow) {
    const ByteSpan row = dib.colour.subspan(storedRow * dib.colourStride, dib.colourStride);
    const auto column = static_cast<std::size_t>(x);
    switch (dib.bitCount) {
    case 24:
        return Rgb(row[column * 3 + 2], row[column * 3 + 1], row[column * 3]);
    case 32:
        // The fourth byte goes into the top bits here; DecodeDib replaces it with full opacity.
        return (std::uint32_t{row[column * 4 + 3]} << 24) |
               Rgb(row[column * 4 + 2], row[column * 4 + 1], row[column * 4]);
    default: {
        // Pixels are packed from the high bits down. At 4 bits, column 3 starts at bit 12: byte 1,
        // shift 8 - 4 - 4 = 0, the low half. Column 2 starts at bit 8 and is shifted by 4, the
        // high half.
        const std::size_t bit = column * static_cast<std::size_t>(dib.bitCount);
        const int shift = 8 - dib.bitCount - static_cast<int>(bit % 8);
        const std::size_t index = (row[bit / 8] >> shift) & ((1u << dib.bitCount) - 1);
        if (index * 4 >= dib.palette.size()) {
            return std::nullopt;
        }
        return Rgb(dib.palette[index * 4 + 2], dib.palette[index * 4 + 1], dib.palette[index * 4]);
    }
    }
}

bool MaskedOut(const DibLayout& dib, int x, std::size_t storedRow) {
    if (dib.mask.empty()) {
        return false;
    }
    const auto column = static_cast<std::size_t>(x);
    // A set bit means transparent, and the leftmost pixel is the high bit: column 10 is in byte 1,
    // shifted by 7 - 2 = 5.
    const std::uint8_t byte = dib.mask[storedRow * dib.maskStride + column / 8];
    return (byte >> (7 - column % 8)) & 1;
}

// A 32-bit image whose alpha is all zero predates alpha channels: its mask
// says what is transparent.
bool HasAlphaChannel(const DibLayout& dib) {
    if (dib.bitCount != 32) {
        return false;
    }
    // One non-zero alpha byte settles it, so the full scan is needed only when the alpha is zero
    // throughout.
    for (std::size_t row = 0; row < static_cast<std::size_t>(dib.height); ++row) {
        for (int x = 0; x < dib.width; ++x) {
            if (dib.colour[row * dib.colourStride + static_cast<std::size_t>(x) * 4 + 3] != 0) {
                return true;
            }
        }
    }
    return false;
}

// A 32-bit image with alpha holds the pixels as they are wanted, blue first:
// one pass of whole rows, as the window's icons are decoded at every start.
IconPixels CopyAlphaPixels(const DibLayout& dib) {
    IconPixels pixels{dib.width, dib.height, {}};
    const auto width = static_cast<std::size_t>(dib.width);
    pixels.argb.resize(width * static_cast<std::size_t>(dib.height));
    std::uint32_t* out = pixels.argb.data();
    for (int y = 0; y < dib.height; ++y) {
        // Rows are stored bottom first, so output row 0 of a 32-row image comes from stored row
        // 31. The bytes are combined by shifts, which gives 0xAARRGGBB whatever the byte order of
        // the machine.
        const std::uint8_t* in =
            dib.colour.data() + static_cast<std::size_t>(dib.height - 1 - y) * dib.colourStride;
        for (std::size_t x = 0; x < width; ++x, in += 4) {
            *out++ = std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
                     std::uint32_t{in[3]} << 24;
        }
    }
    return pixels;
}

std::optional<IconPixels> DecodeDib(ByteSpan image) {
    const auto dib = ReadDibLayout(image);
    if (!dib) {
        return std::nullopt;
    }
    if (HasAlphaChannel(*dib)) {
        return CopyAlphaPixels(*dib);
    }
    IconPixels pixels{dib->width, dib->height, {}};
    pixels.argb.reserve(static_cast<std::size_t>(dib->width) * dib->height);
    for (int y = 0; y < dib->height; ++y) {
        const auto storedRow = static_cast<std::size_t>(dib->height - 1 - y);
        for (int x = 0; x < dib->width; ++x) {
            // The colour is looked up before the mask, so an index past the palette rejects the
            // image even at a transparent pixel.
            const auto colour = ColourAt(*dib, x, storedRow);
            if (!colour) {
                return std::nullopt;
            }
            if (MaskedOut(*dib, x, storedRow)) {
                pixels.argb.push_back(0);
            } else {
                // Without a usable alpha channel a pixel is either fully opaque or, when masked,
                // 0.
                pixels.argb.push_back(0xFF000000u | (*colour & 0x00FFFFFFu));
            }
        }
    }
    return pixels;
}

} // namespace

std::optional<IconPixels> DecodeIcon(std::span<const std::uint8_t> ico) {
    auto entries = ReadDirectory(ico);
    if (!entries) {
        return std::nullopt;
    }
    // Larger area first, then more bits: 32x32 at 32 bits comes before 32x32 at 8 bits, and both
    // before 16x16 at 32 bits. The sort is stable, so equal entries are tried in file order.
    std::ranges::stable_sort(*entries, [](const DirectoryEntry& a, const DirectoryEntry& b) {
        return std::tuple(a.width * a.height, a.bitCount) >
               std::tuple(b.width * b.height, b.bitCount);
    });
    for (const DirectoryEntry& entry : *entries) {
        if (IsPng(entry.image)) {
            continue;
        }
        // A failed decode moves on to the next best entry; a file with only PNG images ends in
        // nullopt.
        if (auto pixels = DecodeDib(entry.image)) {
            return pixels;
        }
    }
    return std::nullopt;
}

} // namespace resources
