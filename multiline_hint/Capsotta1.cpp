/*
 * Describes a window with three buttons and breaks their hints into lines when the window is
 * created. Form1Design holds the starting property values, and Class ties that design to the
 * FormCreate handler and to the three pointer members by name. FormCreate then passes each
 * control's hint through BreakHintLines. The handler and button names are plain strings, so a
 * renamed one has to change in the design and in Class alike.
 */
#include "Capsotta1.h"

#include "hint_lines.h"

TForm1* Form1 = nullptr;

namespace {

shell::ControlDesign ButtonDesign(const char* name, int left, int top, const char* hint,
                                  const char* caption, int tabOrder) {
    shell::ControlDesign button;
    button.Name = name;
    button.ClassName = "TButton";
    button.Left = left;
    button.Top = top;
    button.Width = 65;
    button.Height = 24;
    // Null stands for no hint, as for Button2; Hint then keeps its default.
    if (hint) {
        button.Hint = hint;
    }
    button.Caption = caption;
    button.TabOrder = tabOrder;
    return button;
}

shell::FormDesign Form1Design() {
    shell::FormDesign design;
    design.Name = "Form1";
    design.ClassName = "TForm1";
    design.Left = 200;
    design.Top = 99;
    design.Width = 435;
    design.Height = 300;
    design.Caption = "Form1";
    design.Color = "clBtnFace";
    design.Font.Charset = "DEFAULT_CHARSET";
    design.Font.Color = "clWindowText";
    design.Font.Height = -13;
    design.Font.Name = "System";
    design.Font.Style = TFontStyles{};
    design.OldCreateOrder = true;
    design.ShowHint = true;
    design.OnCreate = "FormCreate";
    design.PixelsPerInch = 96;
    design.TextHeight = 16;
    design.Children = {
        ButtonDesign("Button1", 123, 86, "Dies ist ein @zweizeiliger Hint", "Button1", 0),
        ButtonDesign("Button2", 145, 23, nullptr, "Button2", 1),
        // The third button's caption repeats the first one's.
        ButtonDesign("Button3", 123, 127, "Dies ist @ausch ein @mehrzeiliger Hint", "Button1", 2),
    };
    return design;
}

} // namespace

const shell::WindowClass& TForm1::Class() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
        "TForm1", {shell::Handler("FormCreate", &TForm1::FormCreate)},
        {shell::ChildRef("Button1", &TForm1::Button1), shell::ChildRef("Button2", &TForm1::Button2),
         shell::ChildRef("Button3", &TForm1::Button3)},
        Form1Design());
    return windowClass;
}

void TForm1::FormCreate(TObject*) {
    const int count = GetComponentCount();
    for (int i = 0; i < count; ++i) {
        auto* control = dynamic_cast<TControl*>(GetComponent(i));
        if (!control) {
            continue;
        }
        // The hint's temporary owns its bytes: released on every way out.
        AnsiString hint = control->GetHint();
        // Button1's hint becomes "Dies ist ein ", a carriage return, then "zweizeiliger Hint". A
        // second pass would change nothing, since no '@' is left.
        hint = BreakHintLines(hint);
        control->SetHint(hint);
    }
}
