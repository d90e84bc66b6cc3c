#pragma once
// Limits on what the compositor sends: scales, sizes and keymaps are its
// data, and a hostile or broken one must not make the client overflow or
// take gigabytes.

#include "gdi/gdi.h"

#include <cstddef>
#include <cstdint>

namespace wayland {

// The scales that mean anything: one to ten times, as the X11 backend takes
// Xft.dpi from half the usual 96 to ten times it.
inline constexpr int kMaxScale = 10;

// An output's scale as the windows may use it: 1 for one outside 1..10,
// as the X11 backend ignores an Xft.dpi outside its range.
constexpr int BoundedScale(std::int32_t announced) {
    return announced >= 1 && announced <= kMaxScale ? announced : 1;
}

// A window's buffer: no side longer than the widest screens made (16K), and
// no more bytes than fill an 8K screen at 4 bytes a pixel (about 127 MiB).
// A window keeps its image and up to three buffers, so it stays near half a
// gigabyte at worst whatever a configure asks; a side past this limit would
// also overflow the protocol's 32-bit sizes long before it mattered.
inline constexpr std::int64_t kMaxBufferSide = 16384;
inline constexpr std::int64_t kMaxBufferBytes = std::int64_t{7680} * 4320 * 4;

// The client size a window takes for the one asked (pixels, any values),
// within the limits above even once each side is rounded up to a multiple
// of scale (1..kMaxScale).
SIZE BoundedClientSize(std::int64_t width, std::int64_t height, int scale);

// A keymap's text larger than this is refused; real ones are tens of KiB.
inline constexpr std::size_t kMaxKeymapBytes = std::size_t{16} << 20;

} // namespace wayland
