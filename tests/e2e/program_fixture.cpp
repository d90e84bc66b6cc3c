/*
 * Gives each test its own X server, a connection that acts as user and window manager, and the
 * processes under test. SetUp creates the server first and then the connection, which needs its
 * display name; launched programs receive the same name through their environment. The helpers
 * send requests through that connection and wait on pixels instead of fixed delays.
 */
#include "program_fixture.h"

#include "forms/mul_div.h"

#include <cstdlib>
#include <filesystem>

namespace e2e {

int TestDpi() {
    const char* value = std::getenv("E2E_DPI");
    const int dpi = value ? std::atoi(value) : 96;
    // Text that is not a number parses as 0, so it falls back to 96 just as zero and negative
    // values do.
    return dpi > 0 ? dpi : 96;
}

// At 144 dpi a design value of 300 becomes 300 * 144 / 96 = 450.
int Scaled(int designValue) {
    return forms::MulDiv(designValue, TestDpi(), 96);
}

void AnnounceDpi(const x11test::XDisplay& x, int dpi) {
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    // Replace mode drops whatever resources the root window held before, so a second announcement
    // leaves one Xft.dpi entry, not two.
    xcb_change_property(x.Connection(), XCB_PROP_MODE_REPLACE, x.Root(), XCB_ATOM_RESOURCE_MANAGER,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(resources.size()),
                        resources.data());
    x.Sync();
}

// Reads screen_ and serverOptions_ once, so changing them afterwards has no effect on the running
// server.
void ProgramTest::SetUp() {
    X11TEST_REQUIRE_XVFB();
    server_ = std::make_unique<x11test::XvfbServer>(screen_, serverOptions_);
    x_ = std::make_unique<x11test::XDisplay>(server_->DisplayName());
    if (TestDpi() != 96) {
        AnnounceDpi(*x_, TestDpi());
    }
}

// A matching title alone does not prove that the program has painted, so this also waits until the
// centre pixel has the button-face colour. The width check keeps an empty image from being
// sampled.
xcb_window_t ProgramTest::Start(const std::string& program, const std::string& title,
                                std::vector<std::string> arguments,
                                std::vector<std::string> environment) {
    Launch(program, std::move(arguments), std::move(environment));
    const xcb_window_t window = x_->WaitForWindow(title);
    x_->WaitForPixels(window, [](const x11test::RgbImage& image) {
        return image.Width() > 0 &&
               image.PixelAt(image.Width() / 2, image.Height() / 2) == kButtonFace;
    });
    return window;
}

x11test::Process& ProgramTest::StartAnother(const std::string& program,
                                            std::vector<std::string> environment) {
    return Launch(program, {}, std::move(environment));
}

x11test::Process& ProgramTest::Launch(const std::string& program,
                                      std::vector<std::string> arguments,
                                      std::vector<std::string> environment) {
    environment.push_back("DISPLAY=" + server_->DisplayName());
    // On a desktop's Wayland session the programs would go there instead.
    environment.push_back("SWIVLET_BACKEND=x11");
    processes_.push_back(std::make_unique<x11test::Process>(
        program, std::move(arguments), x11test::Process::Options{std::move(environment)}));
    // The vector owns the processes through pointers, so this reference stays valid when later
    // launches make the vector grow.
    return *processes_.back();
}

void ProgramTest::Configure(xcb_window_t window, int x, int y, int width, int height) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                                    static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height)};
    xcb_configure_window(x_->Connection(), window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    x_->Sync();
}

void ProgramTest::ExposeByCovering(int x, int y, int width, int height) {
    xcb_connection_t* c = x_->Connection();
    const xcb_window_t cover = xcb_generate_id(c);
    // The values must follow the order of their mask bits, background before override-redirect.
    // Override-redirect keeps a window manager from placing or framing the cover.
    const std::uint32_t values[] = {0x00FF0000u, 1u}; // red background, override-redirect
    xcb_create_window(c, XCB_COPY_FROM_PARENT, cover, x_->Root(), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, cover);
    // The cover has to be on the screen before it is destroyed, hence a sync between the two
    // steps.
    x_->Sync();
    xcb_destroy_window(c, cover);
    x_->Sync();
}

// The wait for a difference comes first; waiting for settled pixels alone could return the old
// picture before the program has reacted.
x11test::RgbImage ProgramTest::WaitForChange(xcb_window_t window, const x11test::RgbImage& before) {
    x_->WaitForPixels(window, [&](const x11test::RgbImage& now) { return !(now == before); });
    return x_->WaitUntilPainted(window);
}

void ProgramTest::SaveFailurePicture(xcb_window_t window, const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string(info->name()) + "-" + name + ".png"))
            .string();
    if (x_->Capture(window).WritePng(path)) {
        // The path is reported as a failure so that it shows in the test log; calling this in a
        // passing test would fail that test.
        ADD_FAILURE() << "picture of the window: " << path;
    }
}

} // namespace e2e
