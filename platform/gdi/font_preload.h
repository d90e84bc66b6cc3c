#pragma once
// Fonts made ahead of their first use on a thread of their own, so that the
// first text a program draws does not wait for fontconfig's start-up (its
// configuration and caches), the face and its glyphs, and the window's first
// frame waits for none of it either. Drawing that needs a font still being
// made waits only for the rest of that work.

#include "gdi/gdi.h"

#include <string>
#include <thread>
#include <vector>

namespace gdi {

struct FontToPreload {
    LOGFONTA font;
    // Bytes that will be drawn upright in this font: their glyph images are
    // rendered too (see SizedFont::RenderUprightGlyphs).
    std::string uprightText;
};

class FontPreload {
public:
    explicit FontPreload(std::vector<FontToPreload> fonts);
    // Asks the thread to make no further font and lets it go without waiting
    // for the one it is making: a program that is ending has no use for it,
    // and on a busy machine the thread's low priority could hold the end up
    // for seconds. What it fills, the font cache, is never freed, so the
    // thread may finish, or end with the process, at any point.
    ~FontPreload();
    FontPreload(const FontPreload&) = delete;
    FontPreload& operator=(const FontPreload&) = delete;

private:
    std::jthread thread_;
};

} // namespace gdi
