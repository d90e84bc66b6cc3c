// Capsotta started on the offscreen platform: its captions draw in its first
// frame, while the fonts made ahead of use may still be in the making, and
// both hints show. The thread checks run it many times, and under helgrind.

#include "Capsotta1.h"
#include "offscreen/test_platform.h"

namespace {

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
    Form1 = nullptr;
    return 0;
}
