// Object handles: what GetObjectA copies, refusal of stale, deleted, invented
// and mistyped handles, objects deleted while selected, and that font swaps
// do not pile up objects.

#include "gdi_test_support.h"

#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gdi_test::Describe;
using gdi_test::MemoryDC;

TEST(GetObjectA, CopiesAtMostTheDescriptionAndReportsTheSizeNeeded) {
    const LOGFONTA lf = Describe("Arial", -16, 450);
    const HFONT font = CreateFontIndirectA(&lf);
    ASSERT_TRUE(font);
    // With no buffer the call reports the size needed, and the count passed in, 0 or 1000, makes
    // no difference.
    EXPECT_EQ(GetObjectA(font, 0, nullptr), 60);
    EXPECT_EQ(GetObjectA(font, 1000, nullptr), 60);
    LOGFONTA back{};
    EXPECT_EQ(GetObjectA(font, sizeof back, &back), 60);
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof lf), 0);
    unsigned char buffer[100];
    // The filler makes any byte written past the requested count visible.
    std::memset(buffer, 0xEE, sizeof buffer);
    // A short buffer gets the leading bytes only: here 8, which are the height and the width
    // fields.
    EXPECT_EQ(GetObjectA(font, 8, buffer), 8);
    EXPECT_EQ(std::memcmp(buffer, &lf, 8), 0);
    EXPECT_EQ(buffer[8], 0xEE); // nothing past cb
    // With a real buffer, a count of 0 or less copies nothing and returns 0, unlike the
    // null-buffer question above, which answers 60.
    EXPECT_EQ(GetObjectA(font, 0, buffer), 0);
    EXPECT_EQ(GetObjectA(font, -1, buffer), 0);
    // The result is what was copied, not what was offered: 60 of the 100 bytes.
    EXPECT_EQ(GetObjectA(font, sizeof buffer, buffer), 60);
    DeleteObject(font);

    const HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
    LOGPEN lp{};
    EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, UINT(PS_SOLID));
    EXPECT_EQ(lp.lopnWidth.x, 1); // width 0 draws one pixel wide
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    DeleteObject(pen);

    // A COLORREF holds red in its lowest byte, then green, then blue, so the low three bytes 00 FF
    // 00 are pure green.
    const HBRUSH brush = CreateSolidBrush(0xFF00FF00);
    LOGBRUSH lb{};
    EXPECT_EQ(GetObjectA(brush, sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbColor, RGB(0, 255, 0)); // the top byte is dropped
    DeleteObject(brush);
}

TEST(CreateObjects, RefuseWhatTheyCannotMake) {
    EXPECT_FALSE(CreateFontIndirectA(nullptr));
    EXPECT_FALSE(CreatePen(1, 1, 0)); // dashed pens are not supported
    EXPECT_FALSE(CreatePen(-1, 1, 0));
    EXPECT_FALSE(CreateMemoryDC(0, 10));
    EXPECT_FALSE(CreateMemoryDC(10, -1));
    // Each side is a valid int but their product is not, so the size has to be checked in a wider
    // type or before multiplying.
    EXPECT_FALSE(CreateMemoryDC(INT_MAX, INT_MAX));
    EXPECT_FALSE(CreateSurfaceDC(nullptr));
    // A pen that is too wide is made narrower, not refused: INT_MAX comes back as 4096.
    const HPEN wide = CreatePen(PS_SOLID, INT_MAX, 0);
    LOGPEN lp{};
    GetObjectA(wide, sizeof lp, &lp);
    EXPECT_EQ(lp.lopnWidth.x, 4096);
    DeleteObject(wide);
}

// Every call of the interface, given a handle that must be refused, with the
// result a refusal gives.
struct Refusal {
    // Printed when a check fails, to tell which call accepted the handle.
    const char* call;
    // Makes the call and returns true if it gave its own refusal value, which differs between
    // calls: FALSE, 0, null, CLR_INVALID or GDI_ERROR. Both handles are passed in, and each entry
    // uses those its call takes.
    std::function<bool(HDC, HGDIOBJ)> refused;
};

std::vector<Refusal> Refusals() {
    // Static so that lambdas with an empty capture list can use it. It is six bytes long, the 6
    // passed with it below: five characters and the byte 0xB0.
    static const char text[] = "123.4\xB0";
    return {
        {"GetObjectA",
         [](HDC, HGDIOBJ h) {
             LOGFONTA lf{};
             // Both forms are tried because a null buffer asks only for the size; a bad handle
             // must get 0 there too, not 60.
             return GetObjectA(h, sizeof lf, &lf) == 0 && GetObjectA(h, 60, nullptr) == 0;
         }},
        {"DeleteObject", [](HDC, HGDIOBJ h) { return DeleteObject(h) == FALSE; }},
        {"SelectObject", [](HDC dc, HGDIOBJ h) { return !SelectObject(dc, h); }},
        {"FillRect",
         [](HDC dc, HGDIOBJ h) {
             // A valid rectangle, so that a refusal can only come from the handles.
             const RECT r{0, 0, 4, 4};
             // The cast gets an untyped object past the compiler, so that the check made at run
             // time is the one tested.
             return FillRect(dc, &r, HandleCast<HBRUSH>(h)) == 0;
         }},
        {"DeleteDC", [](HDC dc, HGDIOBJ) { return DeleteDC(dc) == FALSE; }},
        {"GetDCSurface", [](HDC dc, HGDIOBJ) { return GetDCSurface(dc) == nullptr; }},
        {"SaveDCToPng", [](HDC dc, HGDIOBJ) { return SaveDCToPng(dc, "/dev/null") == FALSE; }},
        {"GetPixel", [](HDC dc, HGDIOBJ) { return GetPixel(dc, 0, 0) == CLR_INVALID; }},
        {"SetTextColor", [](HDC dc, HGDIOBJ) { return SetTextColor(dc, 0) == CLR_INVALID; }},
        {"SetBkColor", [](HDC dc, HGDIOBJ) { return SetBkColor(dc, 0) == CLR_INVALID; }},
        {"SetBkMode", [](HDC dc, HGDIOBJ) { return SetBkMode(dc, OPAQUE) == 0; }},
        {"SetTextAlign", [](HDC dc, HGDIOBJ) { return SetTextAlign(dc, 0) == GDI_ERROR; }},
        {"GetTextMetricsA",
         [](HDC dc, HGDIOBJ) {
             TEXTMETRICA tm{};
             return GetTextMetricsA(dc, &tm) == FALSE;
         }},
        {"GetTextExtentPoint32A",
         [](HDC dc, HGDIOBJ) {
             SIZE size{};
             return GetTextExtentPoint32A(dc, text, 6, &size) == FALSE;
         }},
        {"TextOutA", [](HDC dc, HGDIOBJ) { return TextOutA(dc, 0, 0, text, 6) == FALSE; }},
        {"Rectangle", [](HDC dc, HGDIOBJ) { return Rectangle(dc, 0, 0, 4, 4) == FALSE; }},
        {"MoveToEx", [](HDC dc, HGDIOBJ) { return MoveToEx(dc, 0, 0, nullptr) == FALSE; }},
        {"LineTo", [](HDC dc, HGDIOBJ) { return LineTo(dc, 3, 3) == FALSE; }},
        {"DrawFocusRect",
         [](HDC dc, HGDIOBJ) {
             const RECT r{0, 0, 4, 4};
             return DrawFocusRect(dc, &r) == FALSE;
         }},
        {"SetClipRect", [](HDC dc, HGDIOBJ) { return SetClipRect(dc, nullptr) == FALSE; }},
    };
}

// Handles that must be refused everywhere, made for the case; what keeps
// them bad (a slot reused meanwhile) is released afterwards.
struct BadHandles {
    HDC dc;
    HGDIOBJ object;
    // Does nothing unless a case sets it, so cases that leave no object behind need not.
    std::function<void()> release = [] {};
};

struct BadHandleCase {
    const char* name;
    // A function, not ready-made handles, so that each case creates its objects when its turn
    // comes and cannot fill slots another case relies on. It receives the live context for the
    // case that needs a valid handle of the wrong kind.
    std::function<BadHandles(HDC live)> make;
};

std::vector<BadHandleCase> BadHandleCases() {
    return {
        {"Null",
         [](HDC) {
             return BadHandles{HDC{}, HGDIOBJ{}};
         }},
        {"Deleted",
         [](HDC) {
             const LOGFONTA lf = Describe("Arial", -16);
             const HFONT font = CreateFontIndirectA(&lf);
             // The variables keep their old values after the delete, so the handles returned look
             // real but name nothing.
             DeleteObject(font);
             const HDC dc = CreateMemoryDC(4, 4);
             DeleteDC(dc);
             return BadHandles{dc, font};
         }},
        {"StaleWhileTheSlotHoldsAnotherObjectOfItsKind",
         [](HDC) {
             const HBRUSH brush = CreateSolidBrush(0);
             DeleteObject(brush);
             // Created straight after the delete, so that it can take the slot just freed. The new
             // handle must still differ from the old one, or the stale value would reach the new
             // object.
             const HBRUSH reuse = CreateSolidBrush(0);
             const HDC dc = CreateMemoryDC(4, 4);
             DeleteDC(dc);
             const HDC again = CreateMemoryDC(4, 4);
             EXPECT_NE(reuse, brush);
             EXPECT_NE(again, dc);
             // Captures by value, because these locals are gone by the time release runs.
             return BadHandles{dc, brush, [=] {
                                   DeleteObject(reuse);
                                   DeleteDC(again);
                               }};
         }},
        {"Invented",
         [](HDC) {
             return BadHandles{HDC{0x0123456789ABCDEFull}, HGDIOBJ{0xFFFFFFFFFFFFFFFFull}};
         }},
        {"WrongKind",
         [](HDC live) {
             // An object given as a context, a context given as an object.
             const HPEN pen = CreatePen(PS_SOLID, 1, 0);
             // The raw values change places between the two types, so each names a live object of
             // the wrong kind. DeleteObject is thus offered the live context and DeleteDC the pen,
             // and both must leave them alone.
             return BadHandles{HDC{pen.value}, HGDIOBJ{live.value}, [=] { DeleteObject(pen); }};
         }},
    };
}

TEST(Refusals, EveryCallRefusesStaleInventedAndMistypedHandles) {
    MemoryDC live(8, 8);
    // Taken after the live context is made, so that context is part of the count and the final
    // comparison covers only what the cases create.
    const int start = GdiLiveObjectCount();
    for (const BadHandleCase& c : BadHandleCases()) {
        const BadHandles bad = c.make(live);
        for (const Refusal& refusal : Refusals()) {
            EXPECT_TRUE(refusal.refused(bad.dc, bad.object)) << refusal.call << " with " << c.name;
        }
        // The object calls on the live context refuse the object too.
        EXPECT_FALSE(SelectObject(live, bad.object)) << c.name;
        // Only after every call has been tried, because the objects freed here are what keeps the
        // handles stale or of the wrong kind.
        bad.release();
    }
    // Shows both that the cases cleaned up and that no refused delete took an object away.
    EXPECT_EQ(GdiLiveObjectCount(), start);
    EXPECT_EQ(GetPixel(live, 0, 0), RGB(255, 255, 255)); // nothing was drawn on it
}

TEST(Refusals, MalformedArgumentsGetADefinedResult) {
    MemoryDC dc(8, 8);
    EXPECT_FALSE(TextOutA(dc, 0, 0, nullptr, 5));
    EXPECT_FALSE(TextOutA(dc, 0, 0, "abc", -1));
    // A length of 0 is a success that draws nothing, whether the text is null or not; null is
    // refused only with a length above 0.
    EXPECT_TRUE(TextOutA(dc, 0, 0, "abc", 0));
    EXPECT_TRUE(TextOutA(dc, 0, 0, nullptr, 0));
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32A(dc, nullptr, 3, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "abc", 3, nullptr));
    EXPECT_FALSE(GetTextMetricsA(dc, nullptr));
    EXPECT_FALSE(SaveDCToPng(dc, nullptr));
    EXPECT_FALSE(DrawFocusRect(dc, nullptr));
    // Only TRANSPARENT (1) and OPAQUE (2) are modes. 0 is the refusal value, which no earlier mode
    // can be mistaken for.
    EXPECT_EQ(SetBkMode(dc, 3), 0);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE); // the refused mode changed nothing
    EXPECT_FALSE(gdi_test::InkBox(dc, 8, 8));
}

TEST(SelectObject, ReturnsThePreviousObjectOfTheSameKind) {
    MemoryDC dc(8, 8);
    const LOGFONTA lf = Describe("Arial", -16);
    const HFONT font = CreateFontIndirectA(&lf);
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    // The object's kind decides which selection is replaced, so selecting the font and then the
    // pen gives back two different stock objects.
    const HGDIOBJ stockFont = SelectObject(dc, font);
    const HGDIOBJ stockPen = SelectObject(dc, pen);
    EXPECT_TRUE(stockFont);
    EXPECT_TRUE(stockPen);
    EXPECT_NE(stockFont, stockPen);
    // Putting the stock objects back returns our own handles and leaves the context holding
    // neither, so the deletes below free them at once.
    EXPECT_EQ(SelectObject(dc, stockFont), HGDIOBJ(font));
    EXPECT_EQ(SelectObject(dc, stockPen), HGDIOBJ(pen));
    EXPECT_FALSE(DeleteObject(stockFont)); // shared by every context
    // The refused delete left the stock font usable: it still answers with its size.
    EXPECT_EQ(GetObjectA(stockFont, 0, nullptr), 60);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(DeleteObject, ASelectedObjectKeepsDrawingUntilReplacedButItsHandleIsRefused) {
    const int start = GdiLiveObjectCount();
    // A bare handle instead of a MemoryDC, because the test has to delete the context itself and
    // count afterwards.
    const HDC dc = CreateMemoryDC(8, 8);
    const HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(dc, red);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(red)); // once only
    EXPECT_EQ(GetObjectA(red, 0, nullptr), 0);
    EXPECT_FALSE(SelectObject(dc, red));
    // A deleted object is counted for as long as a context holds it.
    EXPECT_EQ(GdiLiveObjectCount(), start + 2); // the context and the pen it holds
    Rectangle(dc, 0, 0, 3, 3);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)); // still drawing with it

    const HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    // The old handle is still reported as the previous object although every other use of it is
    // refused. Letting go of red takes the count from three (context, red, blue) to two.
    EXPECT_EQ(SelectObject(dc, blue), HGDIOBJ(red)); // released now
    EXPECT_EQ(GdiLiveObjectCount(), start + 2);      // the context and blue
    // Deleted while still selected, so blue lives on until the context goes.
    DeleteObject(blue);
    EXPECT_TRUE(DeleteDC(dc)); // releases blue with it
    EXPECT_EQ(GdiLiveObjectCount(), start);
}

TEST(DeleteObject, AnObjectSelectedIntoTwoContextsLivesUntilBothLetGo) {
    const int start = GdiLiveObjectCount();
    const HDC a = CreateMemoryDC(4, 4);
    const HDC b = CreateMemoryDC(4, 4);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    SelectObject(a, brush);
    SelectObject(b, brush);
    DeleteObject(brush);
    DeleteDC(a);
    // Three objects were made; with a gone, b and the brush it still holds remain.
    EXPECT_EQ(GdiLiveObjectCount(), start + 2);
    Rectangle(b, 0, 0, 4, 4);
    // Pixel 1,1 lies inside the one-pixel outline and so shows the brush; 0,0 would show the pen.
    EXPECT_EQ(GetPixel(b, 1, 1), RGB(0, 255, 0));
    DeleteDC(b);
    EXPECT_EQ(GdiLiveObjectCount(), start);
}

// The font swap of every press: read the font, turn it, make the new one,
// select it, delete the old one.
TEST(NoPileUp, AHundredThousandFontSwapsLeaveTheCountWhereItWas) {
    const HDC dc = CreateMemoryDC(16, 16);
    const LOGFONTA design = Describe("Arial", -16);
    HFONT current = CreateFontIndirectA(&design);
    SelectObject(dc, current);
    // Counted once the context and the first font exist. Each press then adds one font and removes
    // one, so the number must come out the same.
    const int start = GdiLiveObjectCount();
    for (int press = 0; press < 100000; ++press) {
        LOGFONTA lf{};
        // ASSERT stops at the first failure; an EXPECT could repeat its message a hundred thousand
        // times.
        ASSERT_EQ(GetObjectA(current, sizeof lf, &lf), 60);
        lf.lfEscapement = press % 3600;
        const HFONT turned = CreateFontIndirectA(&lf);
        // The new font is selected before the old one is deleted. The other way round, the context
        // would keep the deleted font until the next selection.
        SelectObject(dc, turned);
        ASSERT_TRUE(DeleteObject(current));
        current = turned;
    }
    EXPECT_EQ(GdiLiveObjectCount(), start);
    LOGFONTA last{};
    GetObjectA(current, sizeof last, &last);
    // 99999 - 27 * 3600 = 2799. Each description is read from the font before it, so this also
    // shows that the chain of copies kept its contents.
    EXPECT_EQ(last.lfEscapement, 99999 % 3600);
    DeleteObject(current);
    DeleteDC(dc);
}

} // namespace
