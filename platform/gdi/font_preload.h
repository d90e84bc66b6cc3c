#pragma once
// Fonts made ahead of their first use, so that the first text a program draws
// finds its font, its ASCII glyphs' outlines and its upright glyph images
// ready, and the window's first frame waits for none of it.
//
// Threads. The work is split by what may run where:
//  - fontconfig alone is warmed on another thread (configuration and caches,
//    the match of each font's face, kept for the drawing thread, and its file
//    read ahead), which fontconfig makes thread-safe by contract: on the
//    thread of a FontMatchingLoad still at work, right after its load, or
//    else on a thread of its own at a lower priority. Either touches no
//    cairo or FreeType object and nothing of this library's but its own copy
//    of the requests and the kept matches, and is joined before its owner
//    goes. A thread of the preload's own, when it ends after the fonts are
//    made, lets fontconfig go (see FontsMade), which fontconfig's reference
//    counting and the face lookup's lock make safe beside the drawing thread.
//  - The faces, sizes and glyphs are made on the drawing thread, one font
//    per MakeNext, which the caller runs in the event loop's idle time. The
//    drawing thread never waits for a thread of the preload's own: what that
//    one has not finished when fontconfig is needed, the drawing thread does
//    again. It waits for the load's thread, which runs at its own priority:
//    for the load, and for a face whose warming is queued there.
// A thread that cannot be made costs only time: MakeNext does all of it.

#include "gdi/gdi.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

class FontMatchingLoad;

struct FontToPreload {
    LOGFONTA font;
    // Bytes that will be drawn upright in this font: their glyph images are
    // rendered too (see SizedFont::RenderUprightGlyphs).
    std::string uprightText;
};

class FontPreload {
public:
    // On the drawing thread: starts warming fontconfig for fonts, on load's
    // thread when it takes them (FontMatchingLoad::WarmAfterLoad).
    explicit FontPreload(std::vector<FontToPreload> fonts, FontMatchingLoad* load = nullptr);
    // Asks the warming thread to stop at its next step and joins it.
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

    // On the drawing thread: makes the next font with all its glyphs and
    // says whether any is left to make. Throws only what making a font
    // throws (std::bad_alloc); that font is then skipped.
    bool MakeNext();

    // On the drawing thread, once every font is made: fontconfig's
    // configuration and the caches it maps are let go (gdi::ReleaseFontMatching)
    // here, or by the preload's own warming thread as it ends when it is still
    // at work (at its lower priority it often is), so that neither waits for
    // the other.
    void FontsMade();

private:
    class Warmer;

    std::vector<FontToPreload> fonts_;
    std::size_t next_ = 0;
    std::unique_ptr<Warmer> warmer_;
};

} // namespace gdi
