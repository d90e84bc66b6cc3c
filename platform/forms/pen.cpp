/*
 * Keeps the pen's settings and its cached native handle in step. Changed drops the handle before
 * it calls OnChange, so a listener that asks for the handle gets the new pen.
 */
#include "forms/pen.h"

#include <algorithm>

void TPen::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    Changed();
}

void TPen::SetWidth(int width) {
    // Raised before the comparison, so 0 on a 1-wide pen is no change.
    width = std::max(width, 1);
    if (width == width_) {
        return;
    }
    width_ = width;
    Changed();
}

void TPen::SetStyle(TPenStyle style) {
    if (style == style_) {
        return;
    }
    style_ = style;
    Changed();
}

HPEN TPen::GetHandle() const {
    if (!handle_) {
        handle_.Reset(
            CreatePen(style_ == psClear ? PS_NULL : PS_SOLID, width_, ColorToRGB(color_)));
    }
    return handle_.Get();
}

void TPen::Changed() {
    handle_.Reset();
    if (OnChange) {
        OnChange();
    }
}
