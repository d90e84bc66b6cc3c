#pragma once
// TPen: the line colour, width and style of a canvas, with a native pen made
// on first use and remade after a change.

#include "forms/colors.h"
#include "forms/gdi_object.h"
#include "forms/object.h"

#include <functional>

enum TPenStyle { psSolid, psClear };

class TPen : public TObject {
public:
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    int GetWidth() const { return width_; }
    void SetWidth(int width); // at least 1
    TPenStyle GetStyle() const { return style_; }
    void SetStyle(TPenStyle style);

    HPEN GetHandle() const;

    std::function<void()> OnChange;

private:
    void Changed();

    TColor color_ = clBlack;
    int width_ = 1;
    TPenStyle style_ = psSolid;
    mutable forms::OwnedGdiObject<HPEN> handle_;
};
