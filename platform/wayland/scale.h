#pragma once
// The scales a compositor reports, kept to what a screen can sensibly have,
// and the arithmetic between logical (surface) and device pixels.
//
// A scale is held in 120ths, as fractional scaling reports it, so that an
// integer output scale and a fractional preferred scale are one kind of
// value: 120 is 1, 180 is 1.5, 240 is 2.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wayland {

inline constexpr int kScaleDenominator = 120;

// From 1 to 10, as the X11 backend takes Xft.dpi from 48 to 960: larger
// would make the designs larger than any screen (and a window's buffer past
// what memory holds); below 1 the designs would shrink under their fonts.
inline constexpr int kMostScale = 10;

inline int BoundedScale(std::int64_t factor) {
    return static_cast<int>(std::clamp<std::int64_t>(factor, 1, kMostScale));
}

inline int BoundedScale120(std::int64_t scale120) {
    return static_cast<int>(
        std::clamp<std::int64_t>(scale120, kScaleDenominator, kMostScale * kScaleDenominator));
}

// The integer scale at least as fine as a fractional one: what an integer
// buffer scale or a cursor theme uses.
inline int CeilScale(int scale120) {
    return (scale120 + kScaleDenominator - 1) / kScaleDenominator;
}

// Device pixels of a logical length, and back, rounded to the nearest, as
// the compositor rounds a fractionally scaled surface.
inline int ToDevicePixels(int logical, int scale120) {
    return static_cast<int>(std::lround(static_cast<double>(logical) * scale120 /
                                        static_cast<double>(kScaleDenominator)));
}
inline int ToLogicalPixels(int pixels, int scale120) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * kScaleDenominator /
                                        static_cast<double>(scale120)));
}
inline int ToDevicePixels(double logical, int scale120) {
    return static_cast<int>(
        std::lround(logical * scale120 / static_cast<double>(kScaleDenominator)));
}

} // namespace wayland
