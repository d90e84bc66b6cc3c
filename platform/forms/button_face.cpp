/*
 * Paints a push button in layers, each over the one before: the face, the outer and inner bevel
 * lines, the caption and last the focus frame. The pushed look needs no colours of its own, since
 * it swaps the two of each bevel line. Painting leaves the canvas's brush, and its font where
 * there is a caption, in the last colour used.
 */
#include "forms/button_face.h"

namespace forms {

namespace {

struct BevelLine {
    TColor topLeft;
    TColor bottomRight;
};

constexpr BevelLine kRaisedOuter{clBtnHighlight, cl3DDkShadow};
constexpr BevelLine kRaisedInner{cl3DLight, clBtnShadow};

BevelLine Swapped(BevelLine line) {
    return BevelLine{line.bottomRight, line.topLeft};
}

void Fill(TCanvas& canvas, TColor color, const RECT& rect) {
    canvas.GetBrush()->SetColor(color);
    canvas.FillRect(rect);
}

// One line of the bevel just inside r: the top and left edges, then the
// bottom and right ones, which own the corners they share.
void DrawBevelLine(TCanvas& canvas, const RECT& r, BevelLine line) {
    // Insetting a button less than three pixels wide or high leaves no room here; without this
    // test the one-pixel strips would land outside r.
    if (r.right - r.left < 1 || r.bottom - r.top < 1) {
        return;
    }
    Fill(canvas, line.topLeft, RECT{r.left, r.top, r.right, r.top + 1});
    Fill(canvas, line.topLeft, RECT{r.left, r.top, r.left + 1, r.bottom});
    Fill(canvas, line.bottomRight, RECT{r.left, r.bottom - 1, r.right, r.bottom});
    Fill(canvas, line.bottomRight, RECT{r.right - 1, r.top, r.right, r.bottom});
}

RECT Inset(const RECT& r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

void DrawCaption(TCanvas& canvas, const RECT& bounds, const AnsiString& caption,
                 const ButtonLook& look) {
    if (caption.empty()) {
        return;
    }
    canvas.GetFont()->SetColor(look.enabled ? clBtnText : clGrayText);
    const SIZE extent = canvas.TextExtent(caption);
    const int shift = look.pushed ? 1 : 0;
    // Text 40 wide in bounds 75 wide starts (75 - 40) / 2 = 17 pixels in, or 18 when pushed. Text
    // wider than the button gets a negative offset and overhangs both sides.
    canvas.TextOut(bounds.left + (bounds.right - bounds.left - extent.cx) / 2 + shift,
                   bounds.top + (bounds.bottom - bounds.top - extent.cy) / 2 + shift, caption);
}

} // namespace

void DrawButton(TCanvas& canvas, const RECT& bounds, const AnsiString& caption,
                const ButtonLook& look) {
    Fill(canvas, clBtnFace, bounds);
    DrawBevelLine(canvas, bounds, look.pushed ? Swapped(kRaisedOuter) : kRaisedOuter);
    DrawBevelLine(canvas, Inset(bounds, 1), look.pushed ? Swapped(kRaisedInner) : kRaisedInner);
    DrawCaption(canvas, bounds, caption, look);
    const RECT focus = Inset(bounds, kButtonFocusInset);
    // An inset of 3 on both sides uses up 6 pixels, so a button 6 or fewer pixels wide or high
    // gets no frame.
    if (look.focused && focus.right > focus.left && focus.bottom > focus.top) {
        canvas.DrawFocusRect(focus);
    }
}

} // namespace forms
