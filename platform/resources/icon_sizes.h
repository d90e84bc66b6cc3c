#pragma once
// The program's icon in the sizes its windows offer, made from MAINICON by the
// rule resources/make_icon.py makes the installed hicolor files by, so that a
// panel shows the window by the very pixels the desktop's menus show.

#include "resources/icon.h"

#include <array>
#include <span>
#include <vector>

namespace resources {

// The sides the window offers the icon at, smallest first: the hicolor sizes
// installed (SWIVLET_ICON_SIZES in cmake/Resources.cmake).
inline constexpr std::array<int, 7> kWindowIconSides{16, 24, 32, 48, 64, 128, 256};

// One side x side picture per side, in the order given. Each new pixel is the
// exact area average of the design's pixels it covers, weighted by their
// alpha, in integer arithmetic, so every machine gives the same pixels: a side
// that is a multiple of the design's repeats its pixels, and the design's own
// side gives the design unchanged. Each axis is scaled on its own. A side
// below 1, or an empty or inconsistent design, gives no picture for it.
std::vector<IconPixels> IconSizesFrom(const IconPixels& design, std::span<const int> sides);

} // namespace resources
