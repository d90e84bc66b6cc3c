#pragma once
// Helpers for the graphics tests: memory contexts that clean up after
// themselves, fonts by face and height, and where the ink lies.

#include "gdi/gdi.h"

#include <cstring>
#include <optional>
#include <string>

namespace gdi_test {

class MemoryDC {
public:
    MemoryDC(int width, int height) : dc_(CreateMemoryDC(width, height)) {}
    ~MemoryDC() { DeleteDC(dc_); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return dc_; }
    operator HDC() const { return dc_; }

private:
    HDC dc_;
};

// A font made from a description, deleted at the end of the scope.
class Font {
public:
    explicit Font(const LOGFONTA& lf) : font_(CreateFontIndirectA(&lf)) {}
    ~Font() { DeleteObject(font_); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    HFONT get() const { return font_; }
    operator HGDIOBJ() const { return font_; }

private:
    HFONT font_;
};

inline LOGFONTA Describe(const char* face, LONG height, LONG escapement = 0,
                         LONG weight = FW_NORMAL) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, face, strnlen(face, LF_FACESIZE));
    return lf;
}

// Pixels x in [left, right), y in [top, bottom).
struct Box {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// The bounding box of every pixel that is not `background`; none on a blank image.
std::optional<Box> InkBox(HDC dc, int width, int height, COLORREF background = RGB(255, 255, 255));

// The number of pixels that differ between two contexts of the same size.
int DifferingPixels(HDC a, HDC b, int width, int height);

// A context's pixels as text, for failure messages around a point.
std::string PixelsAround(HDC dc, int x, int y, int radius);

} // namespace gdi_test
