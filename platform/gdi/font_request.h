#pragma once
// What a LOGFONTA asks for, worked out without drawing anything: the face to
// look up, the pixel size and the angle.

#include "gdi/font_face.h"
#include "gdi/gdi.h"

#include <string>

namespace gdi {

// Font sizes are clamped into this range of em heights in pixels, so absurd
// heights (INT_MIN included) still give a font.
inline constexpr double kMinEmPixels = 1;
inline constexpr double kMaxEmPixels = 4096;
// lfHeight 0 asks for this cell height, the size of a new context's font.
inline constexpr LONG kDefaultCellHeight = 16;

// lfFaceName as UTF-8: up to 32 bytes, up to the first NUL if there is one,
// converted from the user's code page.
std::string FaceNameOf(const LOGFONTA& lf);

// The weight a description draws with, 1..1000: lfWeight 0 or below is
// normal, more than 1000 is 1000, and "System" is at least bold.
LONG EffectiveWeight(const LOGFONTA& lf);

// The family, fontconfig weight and slant a description asks for. An empty
// name picks a generic family from lfPitchAndFamily; "System" is a bold
// sans-serif face.
FaceRequest FaceRequestFor(const LOGFONTA& lf);

// The em height in pixels for lfHeight: < 0 the em height itself, > 0 the
// cell height (ascent + descent of the face), 0 kDefaultCellHeight as a cell.
// Always within kMinEmPixels..kMaxEmPixels.
double EmPixelsFor(LONG lfHeight, const FaceDesignMetrics& metrics);

// Any escapement reduced modulo 3600 into 0..3599.
int NormalizedEscapement(LONG escapement);

} // namespace gdi
