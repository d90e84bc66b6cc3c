#pragma once
// Font faces: a family, weight and slant resolved through fontconfig to a
// cairo FreeType face, with the face's design metrics. Faces are cached by
// the request, so every font of one face shares one cairo face whatever its
// size and escapement.
//
// Threads: FindFontFace, the cache and every face belong to the drawing
// thread (cairo and FreeType objects are never shared with another thread).
// WarmFaceLookup calls fontconfig alone, which is thread-safe by contract,
// and may run on any thread. While a FontMatchingLoad is under way, every
// function here waits for it before it asks fontconfig anything.

#include "gdi/cairo_handles.h"
#include "gdi/face_request.h"

#include <cairo.h>
#include <compare>
#include <memory>
#include <string>

namespace gdi {

// Design metrics in font units. The cell is the face's Windows ascent and
// descent (OS/2 usWinAscent and usWinDescent), the height a cell-height font
// size refers to.
struct FaceDesignMetrics {
    double unitsPerEm = 1000;
    double ascent = 905;
    double descent = 212;
    double externalLeading = 33;    // line gap beyond the cell
    double underlinePosition = 106; // centre of the stroke, below the baseline
    double underlineThickness = 73;
    double strikeoutPosition = 259; // top of the stroke, above the baseline
    double strikeoutThickness = 51;
    double averageWidth = 441;
    double maxAdvance = 1000;
};

class FontFace {
public:
    // A face that fontconfig could not find: it draws nothing and has the
    // default design metrics, so sizes and metrics stay defined.
    FontFace() = default;
    FontFace(CairoFontFace face, const FaceDesignMetrics& metrics, std::string family);

    cairo_font_face_t* CairoFace() const { return face_.get(); } // null: no font found
    const FaceDesignMetrics& Metrics() const { return metrics_; }
    const std::string& Family() const { return family_; } // as fontconfig names it

private:
    CairoFontFace face_;
    FaceDesignMetrics metrics_;
    std::string family_;
};

// The face fontconfig picks for the request, from the cache when it was asked
// for lately. Never null.
std::shared_ptr<const FontFace> FindFontFace(const FaceRequest& request);

// Does ahead of time, on any thread, what FindFontFace(request) will ask of
// fontconfig and the disk: loads fontconfig's configuration and caches once
// per process, matches the request, keeps the match (the file and what
// fontconfig says of it, no fontconfig object) for FindFontFace to take
// instead of matching again, and has the kernel read the matched file ahead.
// Touches no cairo or FreeType object. Never throws.
void WarmFaceLookup(const FaceRequest& request) noexcept;

// Lets fontconfig's configuration go, with the caches it maps (every font
// installed, some MiB of resident pages on a system with many), and gives the
// freed heap back to the system. Faces already made keep working: they hold
// their files, not fontconfig's patterns. A later FindFontFace or
// WarmFaceLookup loads the configuration again, which costs a few
// milliseconds once. Safe beside FindFontFace on another thread, not beside
// WarmFaceLookup; never throws.
void ReleaseFontMatching() noexcept;

// Font options every face draws with: grey antialiasing, light hinting and
// hinted (whole-pixel) metrics.
const cairo_font_options_t* TextFontOptions();

} // namespace gdi
