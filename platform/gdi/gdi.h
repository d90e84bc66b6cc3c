#pragma once
// The graphics interface the class library and the programs draw through:
// Windows-style object handles, LOGFONTA, fonts and device contexts, made
// real on cairo, fontconfig and FreeType.
//
// Every handle is a value from one table with a generation count: a deleted,
// stale or invented handle is refused by every call (0, FALSE, a null handle
// or CLR_INVALID comes back) and never dereferenced.

#include <cstdint>

typedef struct _cairo_surface cairo_surface_t;

using BYTE = std::uint8_t;
using CHAR = char;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using BOOL = std::int32_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE((c >> 16) & 0xFF); }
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
template <class H> H HandleCast(HGDIOBJ h) { return H{h}; }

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
struct LOGFONTA {
    LONG lfHeight;       // < 0: em height in pixels; > 0: cell height; 0: default
    LONG lfWidth;        // average width; 0 for the face's own
    LONG lfEscapement;   // baseline angle, tenths of a degree, counterclockwise
    LONG lfOrientation;  // glyph angle; drawing follows lfEscapement
    LONG lfWeight;       // 0 default, 400 normal, 700 bold
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];  // read up to 32 bytes even without a NUL
};
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA must keep the Win32 layout");

inline constexpr LONG FW_DONTCARE = 0;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE ANSI_CHARSET = 0;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE RUSSIAN_CHARSET = 204;

struct TEXTMETRICA {
    LONG tmHeight;  // ascent + descent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;  // tmHeight - em height
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmCharSet;
};

// Pens.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_NULL = 5;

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

// Objects.
int GetObjectA(HGDIOBJ h, int cb, void* pv);  // bytes copied, 0 on refusal
HFONT CreateFontIndirectA(const LOGFONTA* lf);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// Deletes an object; one still selected into a device context is released
// only once no context holds it any more.
BOOL DeleteObject(HGDIOBJ h);

// Device contexts. A context draws onto a cairo surface that it keeps a
// reference to. A new context has a black 1-pixel pen, a white brush, a
// default font, black text on a white opaque background, TA_LEFT | TA_TOP.
HDC CreateSurfaceDC(cairo_surface_t* surface);
HDC CreateMemoryDC(int width, int height);  // a 24-bit image in memory, white
BOOL DeleteDC(HDC dc);
cairo_surface_t* GetDCSurface(HDC dc);       // borrowed; null on refusal
BOOL SaveDCToPng(HDC dc, const char* path);  // memory and image contexts
COLORREF GetPixel(HDC dc, int x, int y);     // CLR_INVALID outside or refused

HGDIOBJ SelectObject(HDC dc, HGDIOBJ h);  // the object it replaces; null on refusal
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
UINT SetTextAlign(HDC dc, UINT align);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm);
BOOL GetTextExtentPoint32A(HDC dc, const char* text, int count, SIZE* size);
// Writes count bytes of the user's code page with the selected font, turned
// counterclockwise by its escapement about (x, y).
BOOL TextOutA(HDC dc, int x, int y, const char* text, int count);
// Outline with the pen inside the bounds, fill with the brush; the right and
// bottom edges are excluded. Pixel-exact.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Lines with the selected pen, the end point excluded; for control edges.
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y);
// A dotted one-pixel frame just inside rect, drawn by inverting; for focus.
BOOL DrawFocusRect(HDC dc, const RECT* rect);
// Limits later drawing to rect (null: no limit); an X expose paints through it.
BOOL SetClipRect(HDC dc, const RECT* rect);

// Live objects and contexts in the table; for tests that prove nothing piles up.
int GdiLiveObjectCount();
