#pragma once
// TCanvas: drawing with a font, a pen and a brush onto a device context.
//
// The canvas asks its source for the context at every drawing, so it follows
// a window whose context changes; a null context draws nothing. Before each
// drawing it selects whichever of its font, pen and brush changed since the
// last one. Text is drawn without an opaque background, aligned TA_LEFT |
// TA_TOP, in the colour of the font.

#include "forms/brush.h"
#include "forms/font.h"
#include "forms/object.h"
#include "forms/pen.h"
#include "runtime/text.h"

#include <functional>

class TCanvas : public TObject {
public:
    explicit TCanvas(std::function<HDC()> source);
    explicit TCanvas(HDC dc);
    // Puts the context's own objects back, so none of the canvas's stays selected.
    ~TCanvas() override;

    // The context, with the canvas's font, pen and brush selected.
    HDC GetHandle();
    TFont* GetFont() { return &font_; }
    TPen* GetPen() { return &pen_; }
    TBrush* GetBrush() { return &brush_; }

    // Outline with the pen inside the bounds, fill with the brush; the right
    // and bottom edges are excluded.
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void FillRect(const RECT& rect); // with the brush, no outline
    void TextOut(int X, int Y, const AnsiString& Text);
    SIZE TextExtent(const AnsiString& Text);
    int TextWidth(const AnsiString& Text) { return TextExtent(Text).cx; }
    int TextHeight(const AnsiString& Text) { return TextExtent(Text).cy; }
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y); // with the pen, the end point excluded
    void DrawFocusRect(const RECT& rect);

private:
    HDC Ready();
    void Adopt(HDC dc);
    void SelectFont(HDC dc);
    void SelectPen(HDC dc);
    void SelectBrush(HDC dc);
    void Select(HDC dc, HGDIOBJ object, HGDIOBJ& selected, HGDIOBJ& original);
    void RestoreOriginals();

    std::function<HDC()> source_;
    TFont font_;
    TPen pen_;
    TBrush brush_;

    HDC dc_{}; // the context the state below belongs to
    HGDIOBJ selectedFont_{}, selectedPen_{}, selectedBrush_{};
    HGDIOBJ originalFont_{}, originalPen_{}, originalBrush_{};
};
