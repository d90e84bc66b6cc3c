#pragma once
// The look of a push button, drawn on a canvas.
//
// Raised: the face in clBtnFace inside a two-pixel bevel lit from the upper
// left: the outer line clBtnHighlight on the top and left and a dark frame
// line (cl3DDkShadow) on the bottom and right, the inner line cl3DLight and
// clBtnShadow. Pushed: the same lines with the colours of each pair swapped,
// and the caption one pixel right and down. The caption is centred, in
// clBtnText (clGrayText when disabled); the focus frame (DrawFocusRect) lies
// kButtonFocusInset inside the bounds.

#include "forms/canvas.h"
#include "runtime/text.h"

namespace forms {

inline constexpr int kButtonFocusInset = 3;

struct ButtonLook {
    bool pushed = false;
    bool focused = false;
    bool enabled = true;
};

// Paints the whole button in bounds; the canvas's font is the caption's.
void DrawButton(TCanvas& canvas, const RECT& bounds, const AnsiString& caption,
                const ButtonLook& look);

} // namespace forms
