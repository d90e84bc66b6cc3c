#pragma once
// A program under test on a private Xvfb: the server, the test's own
// connection that plays the user, and the program's process.

#include "x11_test_support.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

inline constexpr x11test::Rgb kButtonFace{240, 240, 240};
inline constexpr x11test::Rgb kBlack{0, 0, 0};

// The resolution the end-to-end tests run at: E2E_DPI, else 96. At another
// resolution the X server announces it as Xft.dpi and every design value
// scales with it.
int TestDpi();
// A design value at the test's resolution, rounded as the platform rounds.
int Scaled(int designValue);
// Sets Xft.dpi on a server's root window, as a desktop's settings do.
void AnnounceDpi(const x11test::XDisplay& x, int dpi);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Starts the program on this test's display and waits for its painted
    // window with the title.
    xcb_window_t Start(const std::string& program, const std::string& title,
                       std::vector<std::string> arguments = {},
                       std::vector<std::string> environment = {});
    // Another instance of a program, after the first.
    x11test::Process& StartAnother(const std::string& program,
                                   std::vector<std::string> environment = {});

    // Moves or resizes a window as a window manager would.
    void Configure(xcb_window_t window, int x, int y, int width, int height);
    // Covers part of the screen with a window of the test's own, then takes
    // it away, so that what lay under it is exposed.
    void ExposeByCovering(int x, int y, int width, int height);

    // Waits for the window's pixels to differ from before, then to settle.
    x11test::RgbImage WaitForChange(xcb_window_t window, const x11test::RgbImage& before);

    // Writes a picture of the window for a failing test to look at.
    void SaveFailurePicture(xcb_window_t window, const std::string& name);

    x11test::Process& Program() { return *processes_.front(); }

private:
    x11test::Process& Launch(const std::string& program, std::vector<std::string> arguments,
                             std::vector<std::string> environment);

protected:
    // The screen of this test's server, "WIDTHxHEIGHTxDEPTH"; set before SetUp.
    std::string screen_ = "1280x1024x24";
    // More options of Xvfb's own for that server; set before SetUp.
    std::vector<std::string> serverOptions_;

    std::unique_ptr<x11test::XvfbServer> server_;
    std::unique_ptr<x11test::XDisplay> x_;
    std::vector<std::unique_ptr<x11test::Process>> processes_;
};

} // namespace e2e
