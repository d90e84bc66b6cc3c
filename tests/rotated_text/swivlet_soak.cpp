// Soak of Swivlet's window on the offscreen platform: swivlet_soak PRESSES.
// Presses all over the window and checks, at every tenth of the run, that the
// live graphics objects stay where the first press left them; prints the
// resident memory along the way. Exits 1 on a pile-up.

#include "Swivlet1.h"
#include "offscreen/test_platform.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long ResidentKib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

void Press(int i) {
    Form1->FormMouseDown(Form1, TMouseButton(i % 3), TShiftState{}, (i * 37) % 419, (i * 53) % 261);
}

} // namespace

int main(int argc, char** argv) {
    const long presses = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    offscreen::TestPlatform session;
    Application->CreateForm(TForm1::Class(), Form1);
    Application->Run();

    Press(0);
    const int live = GdiLiveObjectCount();
    std::printf("after 1 press: %d graphics objects, %ld KiB resident\n", live, ResidentKib());
    const long step = presses / 10 > 0 ? presses / 10 : 1;
    for (long i = 1; i < presses; ++i) {
        Press(static_cast<int>(i % 1000000));
        if ((i + 1) % step == 0) {
            const int now = GdiLiveObjectCount();
            std::printf("after %ld presses: %d graphics objects, %ld KiB resident\n", i + 1, now,
                        ResidentKib());
            if (now != live) {
                std::fprintf(stderr, "swivlet_soak: graphics objects piled up: %d, then %d\n", live,
                             now);
                return 1;
            }
        }
    }
    Form1 = nullptr;
    return 0;
}
