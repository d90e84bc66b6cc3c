/*
 * Drops the native brush when the colour changes and makes it again at the next GetHandle.
 */
#include "forms/brush.h"

void TBrush::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    handle_.Reset();
    if (OnChange) {
        OnChange();
    }
}

HBRUSH TBrush::GetHandle() const {
    if (!handle_) {
        handle_.Reset(CreateSolidBrush(ColorToRGB(color_)));
    }
    return handle_.Get();
}
