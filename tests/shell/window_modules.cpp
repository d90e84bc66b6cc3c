/*
 * Defines two small windows for the shell tests, each as a design plus a class description that
 * ties the design's names to C++ members. CreateForm is given Class(), which joins Design() with
 * the handlers and, for the window with buttons, the child pointers. The handlers write what they
 * saw into public fields of the form, and the tests read those afterwards.
 */
#include "window_modules.h"

#include "offscreen/offscreen_backend.h"

#include <stdexcept>

namespace press_window {

TForm1* Form1 = nullptr;

// Appends one entry per call, so presses keeps the order in which the events arrived, repeats
// included.
void TForm1::FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
    presses.push_back({Sender, Button, Shift, X, Y});
}

// A design of the tests' own, far from the programs': values that differ from
// the class library's defaults, so a value that is not applied shows.
shell::FormDesign Design() {
    return shell::FormDesign{
        .Name = "Form1",
        .ClassName = "TForm1",
        .Left = 30,
        .Top = 40,
        .Width = 250,
        .Height = 150,
        .Caption = "Press here",
        .Color = "clWindow",
        .Font = {.Color = "clNavy", .Height = -11, .Name = "DejaVu Serif"},
        .OnMouseDown = "FormMouseDown",
        .PixelsPerInch = 96,
    };
}

const shell::WindowClass& TForm1::Class() {
    // A function-local static: Design() runs on the first call only, and later calls return the
    // same object, so the reference stays valid until the program ends.
    static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
        "TForm1", {shell::Handler("FormMouseDown", &TForm1::FormMouseDown)}, {}, Design());
    return windowClass;
}

} // namespace press_window

namespace button_window {

TForm1* Form1 = nullptr;

// Reads the form through Sender but stores into this object, so it relies on Sender being the form
// itself. The lists are appended to and not cleared: they match componentCount as long as
// creations is 1.
void TForm1::FormCreate(TObject* Sender) {
    ++creations;
    CreationSnapshot& seen = atCreation;
    auto* form = static_cast<TForm1*>(Sender);
    seen.componentCount = form->GetComponentCount();
    for (int i = 0; i < seen.componentCount; ++i) {
        // The design's children are all TButtons, so the cast finds a control for each of them.
        // Index i means the same component in names, hints, captions and bounds.
        auto* control = dynamic_cast<TControl*>(form->GetComponent(i));
        seen.names.push_back(control->GetName());
        seen.hints.push_back(control->GetHint());
        seen.captions.push_back(control->GetCaption());
        seen.bounds.push_back(control->GetBoundsRect());
    }
    // True only when all three child pointers are already set while the creation handler runs.
    seen.referencesSet = Button1 && Button2 && Button3;
    const auto* window = dynamic_cast<const offscreen::OffscreenWindow*>(form->NativeWindow());
    // Any doubt counts as shown: a visible form, or a native window that is not an offscreen one,
    // gives true. False therefore proves that the form was hidden and its offscreen window not yet
    // shown.
    seen.windowShown = form->GetVisible() || !window || window->IsShown();
    seen.fontHeight = form->GetFont()->GetHeight();
    // Thrown last, so creations and the whole snapshot are already recorded when the exception
    // leaves the handler.
    if (failInFormCreate) {
        throw std::runtime_error("FormCreate gave up");
    }
}

void TForm1::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

// Its own three buttons, odd sizes that scaling rounds half away from zero,
// and a tab order that is not the creation order.
shell::FormDesign Design() {
    // The children are listed as Button1, Button2, Button3, while TabOrder runs Button2 (0),
    // Button3 (1), Button1 (2). The odd sizes make rounding visible: at 144 dpi, Width 301 becomes
    // 451.5 and so 452.
    return shell::FormDesign{
        .Name = "Form1",
        .ClassName = "TForm1",
        .Left = 10,
        .Top = 20,
        .Width = 301,
        .Height = 201,
        .Caption = "Three buttons",
        .Color = "clSilver",
        .Font = {.Charset = "ANSI_CHARSET",
                 .Color = "clMaroon",
                 .Height = -11,
                 .Name = "DejaVu Sans",
                 .Style = TFontStyles{fsBold}},
        .OldCreateOrder = true,
        .ShowHint = true,
        .OnCreate = "FormCreate",
        .PixelsPerInch = 96,
        .TextHeight = 14,
        .Children =
            {
                {.Name = "Button1",
                 .ClassName = "TButton",
                 .Left = 11,
                 .Top = 21,
                 .Width = 51,
                 .Height = 23,
                 .Hint = "first@hint",
                 .Caption = "First",
                 .TabOrder = 2},
                {.Name = "Button2",
                 .ClassName = "TButton",
                 .Left = 71,
                 .Top = 21,
                 .Width = 51,
                 .Height = 23,
                 .Caption = "Second",
                 .TabOrder = 0},
                {.Name = "Button3",
                 .ClassName = "TButton",
                 .Left = 11,
                 .Top = 51,
                 .Width = 51,
                 .Height = 23,
                 .Hint = "third@@hint",
                 .Caption = "Third",
                 .TabOrder = 1},
            },
    };
}

const shell::WindowClass& TForm1::Class() {
    // The strings must match the design: "FormCreate" is the name its OnCreate holds, and
    // "Button1" to "Button3" are the names of its children. Each ChildRef pairs such a name with
    // the member that is to point to that child.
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
