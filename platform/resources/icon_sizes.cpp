#include "resources/icon_sizes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace resources {
namespace {

// One design pixel under a new one, and how much of it lies there.
struct Span {
    int index = 0;
    std::uint64_t length = 0;
};

// For each of `side` new pixels along an axis of `designSide` design pixels,
// the design pixels it covers. The unit is 1 / (designSide * side) of the
// axis: a design pixel is `side` units long and a new one `designSide`, so
// every overlap is a whole number of units.
std::vector<std::vector<Span>> SpansOf(int designSide, int side) {
    std::vector<std::vector<Span>> spans(static_cast<std::size_t>(side));
    const std::int64_t design = designSide;
    const std::int64_t scaled = side;
    for (std::int64_t out = 0; out < scaled; ++out) {
        const std::int64_t begin = out * design;
        const std::int64_t end = (out + 1) * design;
        for (std::int64_t i = begin / scaled; i <= (end - 1) / scaled; ++i) {
            const std::int64_t length =
                std::min(end, (i + 1) * scaled) - std::max(begin, i * scaled);
            spans[static_cast<std::size_t>(out)].push_back(
                {static_cast<int>(i), static_cast<std::uint64_t>(length)});
        }
    }
    return spans;
}

std::uint64_t Channel(std::uint32_t argb, int shift) {
    return (argb >> shift) & 0xFFu;
}

// A side that is a multiple of the design's on both axes: each new pixel lies
// in one design pixel, so the area average is that pixel, bar the colour under
// no alpha. Taken straight, as most of the window's pixels are in such sizes.
IconPixels Repeated(const IconPixels& design, int side) {
    const auto across = static_cast<std::size_t>(side / design.width);
    const auto down = static_cast<std::size_t>(side / design.height);
    const auto width = static_cast<std::size_t>(side);
    IconPixels picture{side, side, std::vector<std::uint32_t>(width * width)};
    const auto out = picture.argb.begin();
    for (std::size_t y = 0; y < static_cast<std::size_t>(design.height); ++y) {
        const auto first = out + static_cast<std::ptrdiff_t>(y * down * width);
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                design.argb[y * static_cast<std::size_t>(design.width) + x / across];
            first[static_cast<std::ptrdiff_t>(x)] = (pixel >> 24) == 0 ? 0 : pixel;
        }
        // The other rows of the repeat are copies of the first.
        for (std::size_t copy = 1; copy < down; ++copy) {
            std::copy_n(first, width, first + static_cast<std::ptrdiff_t>(copy * width));
        }
    }
    return picture;
}

IconPixels Scaled(const IconPixels& design, int side) {
    if (side % design.width == 0 && side % design.height == 0) {
        return Repeated(design, side);
    }
    const auto columns = SpansOf(design.width, side);
    const auto rows = SpansOf(design.height, side);
    // The area of a new pixel in units, which its alpha is a share of.
    const std::uint64_t area =
        static_cast<std::uint64_t>(design.width) * static_cast<std::uint64_t>(design.height);
    IconPixels picture{side, side, {}};
    picture.argb.reserve(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (const std::vector<Span>& row : rows) {
        for (const std::vector<Span>& column : columns) {
            // At most width x height x 255 x 255 in any sum: well inside 64 bits.
            std::uint64_t alpha = 0;
            std::uint64_t red = 0;
            std::uint64_t green = 0;
            std::uint64_t blue = 0;
            for (const Span& y : row) {
                for (const Span& x : column) {
                    const std::uint32_t pixel =
                        design.argb[static_cast<std::size_t>(y.index) *
                                        static_cast<std::size_t>(design.width) +
                                    static_cast<std::size_t>(x.index)];
                    const std::uint64_t weight = y.length * x.length * Channel(pixel, 24);
                    alpha += weight;
                    red += weight * Channel(pixel, 16);
                    green += weight * Channel(pixel, 8);
                    blue += weight * Channel(pixel, 0);
                }
            }
            const std::uint64_t a = (alpha + area / 2) / area;
            if (a == 0) {
                // Wholly (or all but wholly) transparent: no colour to keep.
                picture.argb.push_back(0);
                continue;
            }
            const auto average = [&](std::uint64_t sum) { return (sum + alpha / 2) / alpha; };
            picture.argb.push_back(static_cast<std::uint32_t>(
                (a << 24) | (average(red) << 16) | (average(green) << 8) | average(blue)));
        }
    }
    return picture;
}

} // namespace

std::vector<IconPixels> IconSizesFrom(const IconPixels& design, std::span<const int> sides) {
    std::vector<IconPixels> pictures;
    if (design.width < 1 || design.height < 1 ||
        design.argb.size() !=
            static_cast<std::size_t>(design.width) * static_cast<std::size_t>(design.height)) {
        return pictures;
    }
    for (const int side : sides) {
        if (side < 1) {
            continue;
        }
        if (side == design.width && side == design.height) {
            pictures.push_back(design);
        } else {
            pictures.push_back(Scaled(design, side));
        }
    }
    return pictures;
}

} // namespace resources
