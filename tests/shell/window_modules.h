#pragma once
// Two window modules written the way the programs write theirs, with small
// designs of their own (the programs' designs are checked where they ship):
// a window class with a mouse handler and no children, and one with three
// buttons and a creation handler. Each records what its handlers saw.

#include "forms/forms.h"
#include "shell/window_class.h"

#include <string>
#include <vector>

namespace press_window {

struct Press {
    TObject* sender;
    TMouseButton button;
    TShiftState shift;
    int x, y;
};

class TForm1 : public TForm {
public:
    using TForm::TForm;
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    static const shell::WindowClass& Class();

    std::vector<Press> presses; // for the tests
};

extern TForm1* Form1;

shell::FormDesign Design();

} // namespace press_window

namespace button_window {

// What FormCreate found when it ran.
struct CreationSnapshot {
    int componentCount = 0;
    std::vector<std::string> names;
    std::vector<std::string> hints;
    std::vector<std::string> captions;
    std::vector<RECT> bounds;
    bool referencesSet = false;
    bool windowShown = true;
    int fontHeight = 0;
};

class TForm1 : public TForm {
public:
    using TForm::TForm;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    void FormCreate(TObject* Sender);
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    static const shell::WindowClass& Class();

    int creations = 0; // for the tests
    CreationSnapshot atCreation;
};

extern TForm1* Form1;

shell::FormDesign Design();

// Makes FormCreate throw after it took its snapshot.
inline bool failInFormCreate = false;

} // namespace button_window
