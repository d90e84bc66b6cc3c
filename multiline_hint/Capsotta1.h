#pragma once
// Window module of Capsotta: the window class with its three buttons, its
// creation handler, its design and the reference to the one window.

#include "forms/forms.h"
#include "shell/window_class.h"

class TForm1 : public TForm {
public:
    using TForm::TForm;

    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;

    // Turns the line-end markers of every owned control's hint into line breaks.
    void FormCreate(TObject* Sender);

    // The class as the shell builds it: handlers, children and design.
    static const shell::WindowClass& Class();
};

extern TForm1* Form1;
