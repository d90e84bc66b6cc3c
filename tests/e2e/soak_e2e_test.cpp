// Thousands of real presses on a real X server: Swivlet keeps up, keeps
// drawing, and its memory stops growing once its caches are warm.

#include "program_fixture.h"

#include <fstream>
#include <iostream>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;

long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Presses until count, then waits until the window's pixels settle: the
// program has drawn everything it was sent.
void PressMany(x11test::XDisplay& x, xcb_window_t window, int from, int count) {
    for (int i = from; i < count; ++i) {
        x.Click(window, 10 + (i * 37) % 400, 10 + (i * 53) % 240,
                static_cast<x11test::MouseButton>(1 + i % 3));
    }
    x.Sync();
    x.WaitUntilPainted(window);
}

TEST_F(ProgramTest, FiveThousandPressesLeaveSwivletDrawingInFlatMemory) {
    const xcb_window_t window = Start(SWIVLET_PATH, "Rotierte Schrift");
    PressMany(*x_, window, 0, 500);
    const long warm = ResidentKib(Program().Pid());
    PressMany(*x_, window, 500, 5000);
    const long after = ResidentKib(Program().Pid());
    std::cout << "Swivlet resident: " << warm << " KiB after 500 presses, " << after
              << " KiB after 5000\n";
    ASSERT_TRUE(Program().Running());

    // Still answering: one more press shows its marker at once.
    const x11test::RgbImage before = x_->Capture(window);
    x_->Click(window, 411, 251);
    const x11test::RgbImage last = WaitForChange(window, before);
    EXPECT_EQ(last.PixelAt(410, 250), kBlack);
    EXPECT_EQ(last.PixelAt(411, 251), kBlack);
#if !defined(__SANITIZE_ADDRESS__)
    // Sanitizer builds keep freed memory in quarantine, so only a plain build
    // shows the program's own use.
    EXPECT_LT(after - warm, 2048) << "memory grows with presses";
#endif
}

} // namespace
} // namespace e2e
