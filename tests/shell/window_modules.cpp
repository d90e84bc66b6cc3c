#include "window_modules.h"

#include "offscreen/offscreen_backend.h"

#include <stdexcept>

namespace press_window {

TForm1* Form1 = nullptr;

void TForm1::FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    presses.push_back({Sender, Button, Shift, X, Y});
}

shell::FormDesign Design() {
    return shell::FormDesign{
        .Name = "Form1",
        .ClassName = "TForm1",
        .Left = 246,
        .Top = 196,
        .Width = 435,
        .Height = 300,
        .Caption = "Rotierte Schrift",
        .Color = "clBtnFace",
        .Font = {.Charset = "DEFAULT_CHARSET",
                 .Color = "clBlack",
                 .Height = -16,
                 .Name = "Arial",
                 .Style = TFontStyles{}},
        .OldCreateOrder = true,
        .OnMouseDown = "FormMouseDown",
        .PixelsPerInch = 96,
        .TextHeight = 18,
    };
}

const shell::WindowClass& TForm1::Class() {
    static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
        "TForm1", {shell::Handler("FormMouseDown", &TForm1::FormMouseDown)}, {}, Design());
    return windowClass;
}

} // namespace press_window

namespace button_window {

TForm1* Form1 = nullptr;

void TForm1::FormCreate(TObject* Sender) {
    ++creations;
    CreationSnapshot& seen = atCreation;
    auto* form = static_cast<TForm1*>(Sender);
    seen.componentCount = form->GetComponentCount();
    for (int i = 0; i < seen.componentCount; ++i) {
        auto* control = dynamic_cast<TControl*>(form->GetComponent(i));
        seen.names.push_back(control->GetName());
        seen.hints.push_back(control->GetHint());
        seen.captions.push_back(control->GetCaption());
        seen.bounds.push_back(control->GetBoundsRect());
    }
    seen.referencesSet = Button1 && Button2 && Button3;
    const auto* window = dynamic_cast<const offscreen::OffscreenWindow*>(form->NativeWindow());
    seen.windowShown = form->GetVisible() || !window || window->IsShown();
    seen.fontHeight = form->GetFont()->GetHeight();
    if (failInFormCreate)
        throw std::runtime_error("FormCreate gave up");
}

void TForm1::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

shell::FormDesign Design() {
    return shell::FormDesign{
        .Name = "Form1",
        .ClassName = "TForm1",
        .Left = 200,
        .Top = 99,
        .Width = 435,
        .Height = 300,
        .Caption = "Form1",
        .Color = "clBtnFace",
        .Font = {.Charset = "DEFAULT_CHARSET",
                 .Color = "clWindowText",
                 .Height = -13,
                 .Name = "System",
                 .Style = TFontStyles{}},
        .OldCreateOrder = true,
        .ShowHint = true,
        .OnCreate = "FormCreate",
        .PixelsPerInch = 96,
        .TextHeight = 16,
        .Children =
            {
                {.Name = "Button1",
                 .ClassName = "TButton",
                 .Left = 123,
                 .Top = 86,
                 .Width = 65,
                 .Height = 24,
                 .Hint = "Dies ist ein @zweizeiliger Hint",
                 .Caption = "Button1",
                 .TabOrder = 0},
                {.Name = "Button2",
                 .ClassName = "TButton",
                 .Left = 145,
                 .Top = 23,
                 .Width = 65,
                 .Height = 24,
                 .Caption = "Button2",
                 .TabOrder = 1},
                {.Name = "Button3",
                 .ClassName = "TButton",
                 .Left = 123,
                 .Top = 127,
                 .Width = 65,
                 .Height = 24,
                 .Hint = "Dies ist @ausch ein @mehrzeiliger Hint",
                 .Caption = "Button1",
                 .TabOrder = 2},
            },
    };
}

const shell::WindowClass& TForm1::Class() {
    static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
        "TForm1",
        {shell::Handler("FormCreate", &TForm1::FormCreate),
         shell::Handler("FormMouseDown", &TForm1::FormMouseDown)},
        {shell::ChildRef("Button1", &TForm1::Button1), shell::ChildRef("Button2", &TForm1::Button2),
         shell::ChildRef("Button3", &TForm1::Button3)},
        Design());
    return windowClass;
}

} // namespace button_window
