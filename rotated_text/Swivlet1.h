#pragma once
// Window module of Swivlet: the window class, its press handler, its design
// and the reference to the one window.

#include "forms/forms.h"
#include "shell/window_class.h"

class TForm1 : public TForm {
public:
    using TForm::TForm;

    // Draws a marker at the press and a label turned by a random angle, and
    // announces the label to a screen reader.
    void FormMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

    // The class as the shell builds it: handlers, children and design.
    static const shell::WindowClass& Class();
};

// Replaces the canvas font by one that equals it but for its escapement,
// which becomes DegreesToEscapement(d).
void RotateCanvasFont(TCanvas* Canvas, float d);

extern TForm1* Form1;
