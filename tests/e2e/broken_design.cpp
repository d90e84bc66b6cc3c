// A program whose design binds its press event to a handler that its window
// class does not list: start-up must stop and say which.

#include "forms/forms.h"
#include "shell/window_class.h"

namespace {

class TForm1 : public TForm {
public:
    using TForm::TForm;
    void FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}

    static const shell::WindowClass& Class() {
        static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
            "TForm1", {shell::Handler("FormMouseDown", &TForm1::FormMouseDown)}, {}, Design());
        return windowClass;
    }

private:
    static shell::FormDesign Design() {
        shell::FormDesign design;
        design.Name = "Form1";
        design.ClassName = "TForm1";
        design.Caption = "Rotierte Schrift";
        design.OnMouseDown = "FormMouseDwn";
        return design;
    }
};

TForm1* Form1 = nullptr;

} // namespace

int main() {
    Application->CreateForm(TForm1::Class(), Form1);
    Application->Run();
}
