#pragma once
// The pixels of a line from one point towards another, the end point left
// out, as a pen of some width draws them: one pixel per step along the longer
// axis, the other coordinate rounded to the nearest pixel of the exact line.

#include "gdi/pixel_box.h"

#include <vector>

namespace gdi {

// The squares of a pen width wide that make up the line from (x0, y0) to
// (x1, y1), limited to those that touch the drawable box; axis-parallel lines
// come back as one box.
std::vector<PixelBox> LinePixels(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                                 int width, const PixelBox& drawable);

} // namespace gdi
