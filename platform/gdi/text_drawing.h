#pragma once
// Drawing a line of text in a device context: turned by the selected font's
// escapement about the reference point, placed by the text alignment, on an
// opaque cell when the background mode asks for one.

#include "gdi/device_context.h"

#include <string_view>

namespace gdi {

// The reference point (x, y) is the cell's top-left corner for TA_TOP |
// TA_LEFT, its baseline for TA_BASELINE, its bottom for TA_BOTTOM; TA_RIGHT
// and TA_CENTER move it to the cell's right end or middle. The cell and the
// text in it turn counterclockwise on the screen about that point.
// The text is bytes of the user's code page; the font must be able to draw.
void DrawTextLine(const DeviceContext& dc, int x, int y, std::string_view bytes);

} // namespace gdi
