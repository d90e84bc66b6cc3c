#pragma once
// Icons in the .ico format, decoded to pixels for the window system.
//
// Supported: images stored as uncompressed DIBs of 1, 4, 8, 24 or 32 bits per
// pixel, each with its AND mask; PNG-compressed images are skipped. Malformed
// data (bad header, image or palette outside the file, sizes beyond 256
// pixels, a colour index past the palette) gives nullopt.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace resources {

// Pixels row by row, top row first, each 0xAARRGGBB with straight (not
// premultiplied) alpha: the form _NET_WM_ICON wants.
struct IconPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The largest image that decodes, at equal size the deepest.
std::optional<IconPixels> DecodeIcon(std::span<const std::uint8_t> ico);

} // namespace resources
