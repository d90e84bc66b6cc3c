// Feeds arbitrary font descriptions, text and coordinates through font
// creation, text and rectangles on a small memory context. Besides the
// sanitizers' checks it asserts that the description reads back unchanged and
// that nothing is left alive.

#include "fuzz_check.h"
#include "gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sanitizer/lsan_interface.h>

namespace {

// The fixed-size head of an input; the text is whatever follows it.
struct Head {
    LOGFONTA lf;
    std::int32_t textX, textY;
    std::int32_t left, top, right, bottom;
    std::uint32_t align;
    std::uint8_t mode;
    std::uint8_t penWidth;
    std::uint8_t penStyle;
    std::uint8_t colours;
};

} // namespace

// Fontconfig loads its configuration on first use and loses a few bytes of
// its own doing so; that happens here, out of the leak checker's sight.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __lsan_disable();
    const HDC dc = CreateMemoryDC(8, 8);
    TextOutA(dc, 0, 0, "x", 1);
    DeleteDC(dc);
    __lsan_enable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < sizeof(Head)) {
        return 0;
    }
    Head head;
    std::memcpy(&head, data, sizeof head);
    const char* text = reinterpret_cast<const char*>(data + sizeof head);
    const int count = static_cast<int>(size - sizeof head);
    const int live = GdiLiveObjectCount();

    const HDC dc = CreateMemoryDC(64, 48);
    const HFONT font = CreateFontIndirectA(&head.lf);
    Check(bool(dc) && bool(font));
    LOGFONTA back;
    Check(GetObjectA(font, sizeof back, &back) == int(sizeof back));
    Check(std::memcmp(&back, &head.lf, sizeof back) == 0);

    const HPEN pen =
        CreatePen(head.penStyle & 1 ? PS_NULL : PS_SOLID, head.penWidth, RGB(head.colours, 0, 0));
    SelectObject(dc, pen);
    SelectObject(dc, font);
    SetTextAlign(dc, head.align);
    SetBkMode(dc, head.mode & 1 ? OPAQUE : TRANSPARENT);
    SetTextColor(dc, RGB(0, head.colours, 0));

    TEXTMETRICA tm;
    Check(GetTextMetricsA(dc, &tm) == TRUE);
    Check(tm.tmHeight > 0 && tm.tmHeight == tm.tmAscent + tm.tmDescent);
    SIZE extent;
    Check(GetTextExtentPoint32A(dc, text, count, &extent) == TRUE && extent.cx >= 0);
    TextOutA(dc, head.textX, head.textY, text, count);
    Check(Rectangle(dc, head.left, head.top, head.right, head.bottom) == TRUE);
    MoveToEx(dc, head.left, head.top, nullptr);
    Check(LineTo(dc, head.right, head.bottom) == TRUE);
    const RECT focus{head.left, head.top, head.right, head.bottom};
    Check(DrawFocusRect(dc, &focus) == TRUE);
    Check(GetPixel(dc, 63, 47) != CLR_INVALID);

    // Deleted while selected: released with the context.
    Check(DeleteObject(font) == TRUE);
    Check(DeleteObject(pen) == TRUE);
    Check(DeleteDC(dc) == TRUE);
    Check(GdiLiveObjectCount() == live);
    Check(GetObjectA(font, sizeof back, &back) == 0);
    return 0;
}
