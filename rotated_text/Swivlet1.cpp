#include "Swivlet1.h"

#include "angle_arithmetic.h"
#include "gdi/gdi.h"

TForm1* Form1 = nullptr;

namespace {

shell::FormDesign Form1Design() {
    shell::FormDesign design;
    design.Name = "Form1";
    design.ClassName = "TForm1";
    design.Left = 246;
    design.Top = 196;
    design.Width = 435;
    design.Height = 300;
    design.Caption = "Rotierte Schrift";
    design.Color = "clBtnFace";
    design.Font.Charset = "DEFAULT_CHARSET";
    design.Font.Color = "clBlack";
    design.Font.Height = -16;
    design.Font.Name = "Arial";
    design.Font.Style = TFontStyles{};
    design.OldCreateOrder = true;
    design.OnMouseDown = "FormMouseDown";
    design.PixelsPerInch = 96;
    design.TextHeight = 18;
    return design;
}

} // namespace

const shell::WindowClass& TForm1::Class() {
    static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
        "TForm1", {shell::Handler("FormMouseDown", &TForm1::FormMouseDown)}, {}, Form1Design());
    return windowClass;
}

void RotateCanvasFont(TCanvas* Canvas, float d) {
    LOGFONTA lf;
    const HFONT h = Canvas->GetFont()->GetHandle();
    // A description that was not read must not become a font: the canvas
    // then keeps drawing in the font it has.
    if (GetObjectA(h, sizeof lf, &lf) != sizeof lf) {
        return;
    }
    lf.lfEscapement = DegreesToEscapement(d);
    Canvas->GetFont()->SetHandle(CreateFontIndirectA(&lf));
}

void TForm1::FormMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
    const std::int32_t A = RandomAngle();
    RotateCanvasFont(GetCanvas(), AngleToDegrees(A));
    const MarkerBounds marker = MarkerRect(X, Y);
    GetCanvas()->Rectangle(marker.left, marker.top, marker.right, marker.bottom);
    // The label owns its bytes, so they are released on every way out,
    // also when TextOut throws.
    const AnsiString label = FormatAngleLabel(A);
    GetCanvas()->TextOut(X, Y, label);
    // Whoever cannot see the label hears it: the same text, as drawn.
    AnnounceDrawnText(label);
}
