// Swivlet started on the offscreen platform and pressed at once, while the
// fonts made ahead of use may still be in the making: the thread checks run
// it many times, and under helgrind.

#include "Swivlet1.h"
#include "offscreen/test_platform.h"

int main() {
    offscreen::TestPlatform platform;
    Application->CreateForm(TForm1::Class(), Form1);
    offscreen::OffscreenBackend& backend = platform.Backend();
    const forms::BackendWindow& window = *Form1->NativeWindow();
    // Queued before the window shows: delivered right after its first frame.
    for (int i = 0; i < 4; ++i) {
        backend.Click(window, 40 + 90 * i, 60 + 40 * i);
    }
    // Idle time, then presses that find every font made.
    backend.Wait(100);
    backend.Click(window, 200, 200);
    Application->Run();
    Form1 = nullptr;
    return 0;
}
