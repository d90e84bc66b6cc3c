#pragma once
// Where a hint window goes on the screen.

#include "gdi/gdi.h"

namespace forms {

// How far below the pointer's hot spot a hint starts: clear of the arrow.
inline constexpr int kHintPointerOffset = 20;

// The screen bounds of a hint of size (at most the screen's size) for the
// pointer at pointer: kHintPointerOffset below it and starting at its column;
// moved left so that it ends at the screen's right edge where it would cross
// it, and put above the pointer, ending on its row, where it would cross the
// bottom. So the hint never covers the pointer, which would take the pointer
// off the control. A hint larger than the screen starts at its top-left.
RECT PlaceHint(SIZE size, POINT pointer, const RECT& screen);

} // namespace forms
