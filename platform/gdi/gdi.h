#pragma once
// The graphics interface the class library and the programs draw through:
// Windows-style object handles, LOGFONTA, fonts and device contexts, made
// real on cairo, fontconfig and FreeType.
//
// Every handle is a value from one table with a generation count: a deleted,
// stale or invented handle is refused by every call (0, FALSE, a null handle
// or CLR_INVALID comes back) and never dereferenced. A handle of one kind
// given where another is expected (a pen as a font) is refused the same way.
// Threads: every call, and every object behind a handle, belongs to the one
// thread that draws (the user-interface thread): the handle table, fonts,
// device contexts and their cairo and FreeType objects are never touched by
// another. The one other thread the graphics layer runs warms fontconfig
// alone, ahead of the first font (see gdi/font_preload.h).

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

using BYTE = std::uint8_t;
using CHAR = char;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using COLORREF = std::uint32_t; // 0x00BBGGRR

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
    return BYTE((c >> 16) & 0xFF);
}
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Handles. A null handle has value 0. HFONT, HPEN and HBRUSH convert to
// HGDIOBJ; the way back is HandleCast.
struct HGDIOBJ {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(HGDIOBJ, HGDIOBJ) = default;
};
struct HFONT : HGDIOBJ {};
struct HPEN : HGDIOBJ {};
struct HBRUSH : HGDIOBJ {};
struct HDC {
    std::uint64_t value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(HDC, HDC) = default;
};
template <class H> H HandleCast(HGDIOBJ h) {
    return H{h};
}

struct POINT {
    LONG x, y;
};
struct SIZE {
    LONG cx, cy;
};
struct RECT {
    LONG left, top, right, bottom;
};

// The single-byte font description, 60 bytes, in the Win32 field order.
inline constexpr int LF_FACESIZE = 32;
// Heights are clamped to em heights of 1..4096 pixels; lfHeight 0 is a cell
// height of 16. lfWidth and lfOrientation are kept and read back but do not
// change drawing. lfFaceName is the family in the user's code page; a name
// fontconfig does not know falls back to its default face, an empty one to a
// generic family by lfPitchAndFamily, and "System" is a bold sans-serif.
struct LOGFONTA {
    LONG lfHeight;      // < 0: em height in pixels; > 0: cell height; 0: default
    LONG lfWidth;       // average width; 0 for the face's own
    LONG lfEscapement;  // baseline angle, tenths of a degree, counterclockwise
    LONG lfOrientation; // glyph angle; drawing follows lfEscapement
    LONG lfWeight;      // 0 default, 400 normal, 700 bold
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE]; // read up to 32 bytes even without a NUL
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA must keep the Win32 layout");

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE RUSSIAN_CHARSET = 204;

struct TEXTMETRICA {
    LONG tmHeight; // ascent + descent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading; // tmHeight - em height
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmCharSet;
};

// Pens and brushes, as GetObjectA describes them.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;
inline constexpr UINT BS_SOLID = 0;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth; // x is the width; y is unused
    COLORREF lopnColor;
};
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    std::uintptr_t lbHatch;
};

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Text alignment (SetTextAlign); the default is TA_LEFT | TA_TOP.
inline constexpr UINT TA_LEFT = 0;
inline constexpr UINT TA_TOP = 0;
inline constexpr UINT TA_RIGHT = 2;
inline constexpr UINT TA_CENTER = 6;
inline constexpr UINT TA_BOTTOM = 8;
inline constexpr UINT TA_BASELINE = 24;
inline constexpr UINT GDI_ERROR = 0xFFFFFFFF;

// Objects. Colours keep their low 24 bits.
//
// GetObjectA copies min(cb, size) bytes of the object's LOGFONTA, LOGPEN or
// LOGBRUSH to pv and returns the bytes copied; with a null pv it returns the
// size it needs; 0 for a refused handle or cb <= 0.
int GetObjectA(HGDIOBJ h, int cb, void* pv);
HFONT CreateFontIndirectA(const LOGFONTA* lf); // null for a null lf
// PS_SOLID or PS_NULL (anything else gives a null handle); widths below 1
// are 1, above 4096 are 4096.
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// Deletes a font, pen or brush. The handle is refused from then on. An
// object still selected into a device context keeps drawing there until the
// context selects another or is deleted; only then is it released. The
// objects a new context starts with are shared by all contexts and cannot be
// deleted: FALSE.
BOOL DeleteObject(HGDIOBJ h);

// Device contexts. A context draws onto a cairo surface that it keeps a
// reference to. A new context has a black 1-pixel pen, a white brush, a
// default font, black text on a white opaque background, TA_LEFT | TA_TOP.
// The font is a sans-serif face of cell height 16. Drawing calls flush the
// surface, so it can be read back at once.
HDC CreateSurfaceDC(cairo_surface_t* surface); // null for a null or failed surface
// A 24-bit image in memory, white; null unless both sides are 1..32767.
HDC CreateMemoryDC(int width, int height);
BOOL DeleteDC(HDC dc);                      // lets go of the selected objects
cairo_surface_t* GetDCSurface(HDC dc);      // borrowed; null on refusal
BOOL SaveDCToPng(HDC dc, const char* path); // memory and image contexts
COLORREF GetPixel(HDC dc, int x, int y);    // CLR_INVALID outside or refused

// Selects a font, pen or brush and returns the object of that kind it
// replaces (whose handle may be stale if it was deleted); null on refusal.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ h);
COLORREF SetTextColor(HDC dc, COLORREF color); // the previous colour
COLORREF SetBkColor(HDC dc, COLORREF color);   // the previous colour
int SetBkMode(HDC dc, int mode);       // the previous mode; 0 for a mode not OPAQUE or TRANSPARENT
UINT SetTextAlign(HDC dc, UINT align); // the previous alignment
// Whole-pixel metrics of the selected font: the ascent rounded up, the
// descent to the nearest pixel (Arial -16 is 15 + 3).
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
// The unturned extent of the text: its advance and the cell height.
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
// Writes count bytes of the user's code page with the selected font, turned
// counterclockwise by its escapement (reduced modulo 3600) about (x, y); the
// reference point is placed by the text alignment on the unturned cell. In
// OPAQUE mode the turned cell is painted with the background colour first.
// Control characters are left out. TRUE for count 0 (nothing drawn); FALSE
// for a negative count, a null text with count > 0, and when fontconfig found
// no font at all: then nothing is drawn, while metrics and extents stay
// defined from the requested height.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
// Outline with the pen inside the bounds, fill with the brush; the right and
// bottom edges are excluded. Pixel-exact. Corners may come in either order.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Fills rect with the brush, right and bottom edges excluded, corners in
// either order; nonzero on success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Lines with the selected pen, the end point excluded; for control edges.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// A dotted one-pixel frame just inside rect, drawn by inverting the frame's
// pixels whose x + y is even; drawing it again restores them. For focus.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// Limits later drawing to rect (null: no limit); an X expose paints through it.
BOOL SetClipRect(HDC dc, const RECT* rect);

// Live objects and contexts in the table, counting deleted objects that a
// context still selects and leaving out the shared objects new contexts
// start with; for tests that prove nothing piles up.
int GdiLiveObjectCount();
