#pragma once
// TBrush: the fill colour of a canvas, with a native solid brush made on
// first use and remade after a change.

#include "forms/colors.h"
#include "forms/gdi_object.h"
#include "forms/object.h"

#include <functional>

class TBrush : public TObject {
public:
    TBrush() = default;
    explicit TBrush(TColor color) : color_(color) {}

    TColor GetColor() const { return color_; }
    void SetColor(TColor color);

    HBRUSH GetHandle() const;

    std::function<void()> OnChange;

private:
    TColor color_ = clWhite;
    mutable forms::OwnedGdiObject<HBRUSH> handle_;
};
