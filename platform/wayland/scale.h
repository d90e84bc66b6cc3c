#pragma once
// Scales in the form the windows use them, and the arithmetic between
// logical (surface) and device pixels.
//
// A scale is held in 120ths, as fractional scaling reports it, so that an
// integer output scale and a fractional preferred scale are one kind of
// value: 120 is 1, 180 is 1.5, 240 is 2.

#include "wayland/bounds.h"

#include <cmath>
#include <cstdint>

namespace wayland {

inline constexpr int kScaleDenominator = 120;

// A fractional scale as the windows may use it: the same range as an
// output's (bounds.h), and 1 for one outside it.
constexpr int BoundedScale120(std::int64_t scale120) {
    return scale120 >= kScaleDenominator && scale120 <= kMaxScale * kScaleDenominator
               ? static_cast<int>(scale120)
               : kScaleDenominator;
}

// The integer scale at least as fine as a fractional one: what an integer
// buffer scale or a cursor theme uses.
inline int CeilScale(int scale120) {
    return (scale120 + kScaleDenominator - 1) / kScaleDenominator;
}

// Device pixels of a logical length, and back, rounded to the nearest, as
// the compositor rounds a fractionally scaled surface. A configure's size
// goes in 64 bits: a hostile one times the scale overflows an int.
inline std::int64_t ToDevicePixels(std::int64_t logical, int scale120) {
    return std::llround(static_cast<double>(logical) * scale120 /
                        static_cast<double>(kScaleDenominator));
}
inline int ToLogicalPixels(int pixels, int scale120) {
    return static_cast<int>(std::lround(static_cast<double>(pixels) * kScaleDenominator /
                                        static_cast<double>(scale120)));
}
// A pointer position: within the 24-bit range of wl_fixed, so an int holds
// it at any bounded scale.
inline int ToDevicePixels(double logical, int scale120) {
    return static_cast<int>(
        std::lround(logical * scale120 / static_cast<double>(kScaleDenominator)));
}

} // namespace wayland
