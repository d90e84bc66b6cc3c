// Capsotta started on the offscreen platform: its captions draw in its first
// frame, while fontconfig's configuration and the fonts made ahead of use may
// still be in the making (or, under the thread checks' limits, are made on
// the drawing thread alone), and both hints show. Exits 1, naming the button,
// when a button shows no caption. The thread checks run it many times, and
// under helgrind.

#include "Capsotta1.h"
#include "forms/button_face.h"
#include "offscreen/test_platform.h"

#include <cstdio>

namespace {

// Dark pixels inside a button, less its bevel and focus frame, that mean its
// caption is drawn: a glyph's worth.
constexpr int kCaptionInk = 12;

int CaptionInk(const offscreen::OffscreenBackend& backend, const TButton& button) {
    constexpr int kInset = forms::kButtonFocusInset + 1;
    int dark = 0;
    for (int y = button.GetTop() + kInset; y < button.GetTop() + button.GetHeight() - kInset; ++y) {
        for (int x = button.GetLeft() + kInset; x < button.GetLeft() + button.GetWidth() - kInset;
             ++x) {
            const COLORREF pixel = backend.PixelAt(*Form1->NativeWindow(), x, y);
            dark += pixel != CLR_INVALID && GetGValue(pixel) < 0xa0 ? 1 : 0;
        }
    }
    return dark;
}

// The pointer rests on button until its hint shows.
void RestOn(offscreen::OffscreenBackend& backend, const TButton& button) {
    backend.Move(*Form1->NativeWindow(), button.GetLeft() + button.GetWidth() / 2,
                 button.GetTop() + button.GetHeight() / 2);
    backend.Wait(600);
}

} // namespace

int main() {
    offscreen::TestPlatform platform;
    Application->CreateForm(TForm1::Class(), Form1);
    offscreen::OffscreenBackend& backend = platform.Backend();
    RestOn(backend, *Form1->Button1);
    RestOn(backend, *Form1->Button3);
    Application->Run();
    int status = 0;
    for (const TButton* button : {Form1->Button1, Form1->Button2, Form1->Button3}) {
        if (CaptionInk(backend, *button) < kCaptionInk) {
            std::fprintf(stderr, "capsotta_offscreen_start: %s shows no caption\n",
                         button->GetName().c_str());
            status = 1;
        }
    }
    Form1 = nullptr;
    return status;
}
