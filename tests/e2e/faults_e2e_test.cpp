// What both programs do when the desktop around them misbehaves: the X server
// goes away, there are no fonts, the locale is unknown, the screen is too
// small, many instances run at once; and when other clients or the way the
// program is started work against it.

#include "angle_arithmetic.h"
#include "expected_press.h"
#include "program_fixture.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using x11test::RgbImage;

// One program under test. The title is what the tests search for to find its window, and the name
// becomes part of the test name, so it may hold only letters, digits and underscores.
struct Program {
    const char* name;
    const char* path;
    const char* title;
};
const Program kSwivlet{"Swivlet", SWIVLET_PATH, "Rotierte Schrift"};
const Program kCapsotta{"Capsotta", CAPSOTTA_PATH, "Form1"};

// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// bytes of the struct.
void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}
std::string NameOf(const testing::TestParamInfo<Program>& param) {
    return param.param.name;
}

// Each TEST_P on this class runs once per program; where the two behave differently, the test
// branches on the program's name.
class EitherProgram : public ProgramTest, public testing::WithParamInterface<Program> {};

// Runs another X client on the display, such as xdotool, to its end.
void RunClient(const std::string& display, const std::string& client,
               std::vector<std::string> arguments) {
    x11test::Process process(client, std::move(arguments), {{"DISPLAY=" + display}});
    const auto status = process.WaitForExit(x11test::kPatience);
    // A failed ASSERT here leaves only this helper, not the test that called it, which goes on
    // with its next statement.
    ASSERT_TRUE(status) << client << " hangs";
    ASSERT_TRUE(status->exited && status->code == 0)
        << client << ": " << status->Describe() << " " << process.Stderr();
}

// The program ended with status 1 and said one line that mentions what.
void ExpectOneLineAndStatus1(x11test::Process& program, const std::string& mentions) {
    const auto status = program.WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = program.Stderr();
    EXPECT_NE(said.find(mentions), std::string::npos) << said;
    // Exactly one newline: a second message fails the test, and so does a line without its end.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_P(EitherProgram, RefusesAScreenTheServerDoesNotHave) {
    // libxcb reads 4294967295 as -1 and connects all the same, refuses 1
    // without a reason and cannot read 99999999999: each is named as given,
    // with the screens there are.
    for (const char* screen : {"-1", "4294967295", "99999999999", "1"}) {
        SCOPED_TRACE(screen);
        // The screen number follows the display name after a dot, so display :99 would become
        // :99.4294967295.
        const std::string display = server_->DisplayName() + "." + screen;
        x11test::Process program(GetParam().path, {}, {{"DISPLAY=" + display}});
        // The expected text ends in a newline and ExpectOneLineAndStatus1 allows just one, so
        // nothing may follow the closing bracket.
        ExpectOneLineAndStatus1(program, "\"" + display + "\": it has no screen " + screen +
                                             " (the server has one screen, 0)\n");
    }
}

TEST_P(EitherProgram, EndsWithAClearLineWhenTheXServerIsKilled) {
    Start(GetParam().path, GetParam().title);
    server_->Kill();
    // Nothing is sent to the program after the kill; it has to notice the broken connection by
    // itself and end within the patience.
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "hangs after the X server went away";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = Program().Stderr();
    EXPECT_NE(said.find("lost the connection to X display"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_P(EitherProgram, RunsWithoutAnyFont) {
    const auto config = std::filesystem::temp_directory_path() / "no-fonts.conf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the program starts. The configuration names no font directory, which leaves
    // fontconfig with nothing to find.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const xcb_window_t window =
        Start(GetParam().path, GetParam().title, {}, {"FONTCONFIG_FILE=" + config.string()});
    // A press still draws what needs no font (Swivlet's marker) and moves the
    // focus (Capsotta's buttons); then the window still closes cleanly.
    const RgbImage before = x_->WaitUntilPainted(window);
    x_->Click(window, 150, 97);
    x_->PressKey(x11test::KeyName::Tab);
    // The conversion to std::string makes this a comparison of characters; two const char pointers
    // would be compared by address.
    if (GetParam().name == std::string("Swivlet")) {
        EXPECT_NO_THROW(x_->WaitForPixels(
            window, [](const RgbImage& now) { return now.PixelAt(150, 97) == kBlack; }));
    } else {
        EXPECT_NO_THROW(WaitForChange(window, before)) << "the focus did not move";
    }
    EXPECT_TRUE(Program().Running());
    // Asking the window to close, rather than killing the process, lets the exit status show
    // whether the program ends normally without fonts.
    x_->SendDeleteWindow(window);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << Program().Stderr();
}

TEST_P(EitherProgram, TenInstancesRunAtOnce) {
    // Start gives the first instance and the loop nine more, which makes the ten that the search
    // by title waits for.
    Start(GetParam().path, GetParam().title);
    for (int i = 1; i < 10; ++i) {
        StartAnother(GetParam().path);
    }
    std::vector<xcb_window_t> windows;
    EXPECT_TRUE(x11test::WaitUntil(
        [&] {
            // Each poll replaces the list, so after the wait it holds the latest search: the
            // failure message prints its size, and the loop below closes the windows in it.
            windows = x_->FindWindowsByTitle(GetParam().title);
            return windows.size() == 10;
        },
        x11test::kPatience))
        << windows.size() << " windows";
    // All windows are asked to close before any process is waited for, so the instances shut down
    // side by side.
    for (xcb_window_t w : windows) {
        x_->SendDeleteWindow(w);
    }
    for (auto& process : processes_) {
        const auto status = process->WaitForExit(x11test::kPatience);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    }
}

TEST_P(EitherProgram, OpensWhereItsDesignSaysOnAScreenTooSmallForIt) {
    // Reached through a second server whose screen is smaller than the window.
    x11test::XvfbServer small("400x300x24");
    // The fixture's x_ talks to the fixture's own server, so this screen needs a connection of its
    // own, and the resolution has to be announced here as well.
    x11test::XDisplay x(small.DisplayName());
    if (TestDpi() != 96) {
        AnnounceDpi(x, TestDpi());
    }
    x11test::Process program(GetParam().path, {}, {{"DISPLAY=" + small.DisplayName()}});
    const xcb_window_t window = x.WaitForWindow(GetParam().title);
    x.WaitUntilViewable(window);
    const x11test::WindowGeometry where = x.Geometry(window);
    const bool swivlet = GetParam().name == std::string("Swivlet");
    // The window is expected inside an imagined frame of 8 pixels left, right and below and 31
    // above. Swivlet's design position 246, 196 thus gives 254, 227, and the width and height lose
    // 8 + 8 = 16 and 31 + 8 = 39. Only the design size scales with the resolution; the position
    // and the frame do not. At 96 dpi the window is 419 by 261 and reaches past the right edge of
    // the 400 pixel screen.
    EXPECT_EQ(where.x, (swivlet ? 246 : 200) + 8);
    EXPECT_EQ(where.y, (swivlet ? 196 : 99) + 31);
    EXPECT_EQ(where.width, Scaled(435) - 16);
    EXPECT_EQ(where.height, Scaled(300) - 39);
    // This point is on the visible part for both programs: 274, 247 on the screen for Swivlet and
    // 228, 150 for Capsotta.
    x.Click(window, 20, 20);
    // A press that does harm may do it a moment later, so the program gets some time before the
    // check that it still runs.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(program.Running());
}

TEST_P(EitherProgram, TakesAnImplausibleResolutionAsNotSet) {
    // Each on its own instance; the window has the size of its 96 dpi design.
    for (const char* dpi : {"2", "47", "961", "10000"}) {
        SCOPED_TRACE(dpi);
        // The form of an X resource line: name, colon, white space, value, newline. The property
        // has format 8, so its length is the count of bytes.
        const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
        xcb_change_property(x_->Connection(), XCB_PROP_MODE_REPLACE, x_->Root(),
                            XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(resources.size()), resources.data());
        // The server must have the new property before the program connects, or the program could
        // still read the previous value.
        x_->Sync();
        x11test::Process program(GetParam().path, {}, {{"DISPLAY=" + server_->DisplayName()}});
        const xcb_window_t window = x_->WaitForWindow(GetParam().title);
        x_->WaitUntilViewable(window);
        const x11test::WindowGeometry where = x_->Geometry(window);
        // Deliberately without Scaled: whatever resolution the tests run at, a value taken as not
        // set must lead to 419 by 261.
        EXPECT_EQ(where.width, 435 - 16);
        EXPECT_EQ(where.height, 300 - 39);
        x_->SendDeleteWindow(window);
        ASSERT_TRUE(program.WaitForExit(x11test::kPatience));
        // The next round looks for a window with the same title and could otherwise pick up this
        // one while it is going away.
        ASSERT_TRUE(x_->WaitUntilGone(window));
    }
}

TEST_P(EitherProgram, KeepsItsPlaceWhenAClientThatIsNoManagerAnnouncesAFrame) {
    const xcb_window_t window = Start(GetParam().path, GetParam().title);
    const x11test::WindowGeometry before = x_->Geometry(window);
    // The format 32c makes xprop store four 32-bit cardinals: a frame of 1000 pixels on each side,
    // big enough that any reaction to it would show in the geometry.
    RunClient(server_->DisplayName(), "xprop",
              {"-id", std::to_string(window), "-f", "_NET_FRAME_EXTENTS", "32c", "-set",
               "_NET_FRAME_EXTENTS", "1000,1000,1000,1000"});
    // That nothing happens cannot be waited for, so the program gets a fixed time to react to the
    // property before its geometry is read again.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(x_->Geometry(window), before);
    EXPECT_EQ(before.width, Scaled(435) - 16);
    EXPECT_EQ(before.height, Scaled(300) - 39);
    EXPECT_TRUE(Program().Running());
}

// Covers the tests of EitherProgram further down too. Classes derived from it are suites of their
// own: they do not repeat these tests and need their own instantiation.
INSTANTIATE_TEST_SUITE_P(Programs, EitherProgram, testing::Values(kSwivlet, kCapsotta), NameOf);

// Another client takes the main window away: destroys it, or reparents it
// into a window of its own that it then destroys.
enum class Destruction { Destroyed, ReparentedIntoADyingWindow };

void PrintTo(Destruction d, std::ostream* os) {
    *os << (d == Destruction::Destroyed ? "Destroyed" : "ReparentedIntoADyingWindow");
}

class MainWindowDestroyed : public ProgramTest,
                            public testing::WithParamInterface<std::tuple<Program, Destruction>> {};

TEST_P(MainWindowDestroyed, EndsWithOneLineAndStatus1) {
    const auto& [program, destruction] = GetParam();
    const xcb_window_t window = Start(program.path, program.title);
    const std::string display = server_->DisplayName();
    if (destruction == Destruction::Destroyed) {
        // The windowclose command of xdotool destroys the window outright; it does not send the
        // polite request that SendDeleteWindow stands for in the other tests.
        RunClient(display, "xdotool", {"windowclose", std::to_string(window)});
    } else {
        xcb_connection_t* c = x_->Connection();
        const xcb_window_t holder = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, holder, x_->Root(), 0, 0, 600, 500, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c, holder);
        // xdotool works over another connection, so the server must have processed the creation of
        // the holder before its id is used there.
        x_->Sync();
        RunClient(display, "xdotool",
                  {"windowreparent", std::to_string(window), std::to_string(holder)});
        // Destroying a window destroys its children with it, so the program loses its main window
        // without anyone having named it.
        xcb_destroy_window(c, holder);
        x_->Sync();
    }
    ExpectOneLineAndStatus1(Program(), "destroyed the window \"" + std::string(program.title));
}

TEST_P(EitherProgram, IgnoresADestroyNotifyThatAnotherClientSends) {
    const xcb_window_t window = Start(GetParam().path, GetParam().title);
    xcb_destroy_notify_event_t fake{};
    // The server marks an event that came through SendEvent by setting the top bit of its type,
    // which is what sets this one apart from a real DestroyNotify.
    fake.response_type = XCB_DESTROY_NOTIFY;
    fake.event = window;
    fake.window = window;
    // The mask delivers the event to the clients that selected structure events on the window.
    xcb_send_event(x_->Connection(), 0, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&fake));
    // The window still exists and still works: the close that follows the
    // fake in the program's queue ends it as usual.
    x_->SendDeleteWindow(window);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "");
}

// Screens whose own visual cairo cannot draw on: 8-bit PseudoColor, with no
// other visual beside it, and 24-bit DirectColor, which offers TrueColor.
class EightBitScreen : public EitherProgram {
protected:
    // GoogleTest runs the constructor before SetUp and the test body, so the screen is chosen
    // ahead of both.
    EightBitScreen() { screen_ = "1280x1024x8"; }
};

TEST_P(EightBitScreen, IsRefusedInOneLine) {
    // Started directly and not through Start, which returns a window: here the program must end
    // without one.
    x11test::Process program(GetParam().path, {}, {{"DISPLAY=" + server_->DisplayName()}});
    ExpectOneLineAndStatus1(program, "screen depth 8 is not supported");
}

INSTANTIATE_TEST_SUITE_P(Programs, EightBitScreen, testing::Values(kSwivlet, kCapsotta), NameOf);

// One hint shown and painted: it is mapped before its first expose, and what
// the server shows of it until then is whatever lay beneath.
bool OnePaintedHint(const std::vector<x11test::PopupWindow>& popups) {
    // The size is tested first because front() on an empty list is undefined.
    if (popups.size() != 1) {
        return false;
    }
    const x11test::RgbImage& pixels = popups.front().pixels;
    // The pixel lies one in from the bottom right corner, inside the border: in a hint of 80 by 30
    // it is 78, 28. Sizes up to 2 are turned away so that the coordinates stay inside the image.
    return pixels.Width() > 2 && pixels.Height() > 2 &&
           pixels.PixelAt(pixels.Width() - 2, pixels.Height() - 2) == (x11test::Rgb{255, 255, 225});
}

class DirectColorScreen : public EitherProgram {
protected:
    DirectColorScreen() { serverOptions_ = {"-cc", "5"}; } // the default visual's class

    // Asks the server for the window's visual id, then looks that id up in the screens, depths and
    // visuals of the connection setup, which the client already holds. Returns 0xff, which is no
    // visual class, when the id is not found.
    std::uint8_t VisualClassOf(xcb_window_t window) const {
        xcb_connection_t* c = x_->Connection();
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        // There is no reply if the window no longer exists; the id 0 then matches no visual and
        // the search ends in 0xff.
        const xcb_visualid_t id = attributes ? attributes->visual : 0;
        std::free(attributes);
        for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem > 0;
             xcb_screen_next(&screen)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen.data); depth.rem > 0;
                 xcb_depth_next(&depth)) {
                for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
                     xcb_visualtype_next(&visual)) {
                    if (visual.data->visual_id == id) {
                        return visual.data->_class;
                    }
                }
            }
        }
        return 0xff;
    }
};

TEST_P(DirectColorScreen, DrawsOnATrueColorVisualBesideIt) {
    const xcb_window_t window = Start(GetParam().path, GetParam().title);
    EXPECT_EQ(VisualClassOf(window), XCB_VISUAL_CLASS_TRUE_COLOR);
    if (GetParam().name == std::string("Swivlet")) {
        x_->Click(window, 150, 97);
        EXPECT_NO_THROW(x_->WaitForPixels(
            window, [](const RgbImage& now) { return now.PixelAt(150, 97) == kBlack; }));
    } else {
        // The hint, an unmanaged window, is made on the same visual.
        x_->MovePointerTo(window, Scaled(123 + 32), Scaled(86 + 12)); // Button1
        const auto popups = x_->WaitForPopups(OnePaintedHint);
        // front() is valid because the wait ends well only with exactly one popup. The reference
        // points into popups, which therefore has to stay alive.
        const x11test::PopupWindow& hint = popups.front();
        EXPECT_EQ(VisualClassOf(hint.window), XCB_VISUAL_CLASS_TRUE_COLOR);
        // The middle of the top row is border, the pixel below it near the corner is filling: the
        // two colours show that drawing on the chosen visual gives the right values.
        EXPECT_EQ(hint.pixels.PixelAt(hint.pixels.Width() / 2, 0), (x11test::Rgb{100, 100, 100}));
        EXPECT_EQ(hint.pixels.PixelAt(hint.pixels.Width() - 2, hint.pixels.Height() - 2),
                  (x11test::Rgb{255, 255, 225}));
    }
    x_->SendDeleteWindow(window);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, DirectColorScreen, testing::Values(kSwivlet, kCapsotta), NameOf);

// The parameter is a tuple here, so NameOf does not fit; the name joins both parts, as in
// SwivletDestroyed, and stays unique for each pair.
std::string DestructionName(const testing::TestParamInfo<std::tuple<Program, Destruction>>& info) {
    const auto& [program, destruction] = info.param;
    return std::string(program.name) +
           (destruction == Destruction::Destroyed ? "Destroyed" : "ReparentedIntoADyingWindow");
}

// Two programs times two ways of destruction make four tests.
INSTANTIATE_TEST_SUITE_P(Ways, MainWindowDestroyed,
                         testing::Combine(testing::Values(kSwivlet, kCapsotta),
                                          testing::Values(Destruction::Destroyed,
                                                          Destruction::ReparentedIntoADyingWindow)),
                         DestructionName);

// Started with one of descriptors 0, 1, 2 closed, as `2>&-` does: the
// program holds that number open on /dev/null, so that the X connection
// cannot take it and no line for standard error goes into the X socket.
class ClosedStandardDescriptor : public ProgramTest,
                                 public testing::WithParamInterface<std::tuple<Program, int>> {};

TEST_P(ClosedStandardDescriptor, IsHeldOnDevNullAndTheProgramWorks) {
    const auto& [program, fd] = GetParam();
    const std::string display = server_->DisplayName();
    x11test::Process::Options options{{"DISPLAY=" + display}};
    // The child starts with this descriptor closed. The options are filled in by hand because the
    // fixture's Start is not used here.
    options.closed = {fd};
    x11test::Process process(program.path, {}, options);
    const xcb_window_t window = x_->WaitForWindow(program.title);
    // Once it has painted, the program has opened its X connection. A new descriptor takes the
    // lowest free number, so had the gap not been filled, something else would sit there by now.
    x_->WaitUntilPainted(window);
    std::error_code error;
    // Linux shows each open descriptor as a link, for example /proc/1234/fd/2. With an error code
    // the call does not throw; a descriptor that is not open gives an empty path, and the message
    // tells why.
    const auto target = std::filesystem::read_symlink(
        "/proc/" + std::to_string(process.Pid()) + "/fd/" + std::to_string(fd), error);
    EXPECT_EQ(target, "/dev/null") << error.message();

    if (program.name == std::string("Swivlet")) {
        x_->Click(window, 150, 97);
        EXPECT_NO_THROW(x_->WaitForPixels(
            window, [](const RgbImage& now) { return now.PixelAt(150, 97) == kBlack; }));
    } else {
        x_->MovePointerTo(window, Scaled(123 + 32), Scaled(86 + 12)); // Button1, which has a hint
        EXPECT_NO_THROW(x_->WaitForPopups(
            [](const std::vector<x11test::PopupWindow>& popups) { return popups.size() == 1; }));
    }
    x_->SendDeleteWindow(window);
    const auto status = process.WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << process.Stderr();
}

// Gives names such as SwivletWithout2.
std::string DescriptorName(const testing::TestParamInfo<std::tuple<Program, int>>& info) {
    const auto& [program, fd] = info.param;
    return std::string(program.name) + "Without" + std::to_string(fd);
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedStandardDescriptor,
                         testing::Combine(testing::Values(kSwivlet, kCapsotta),
                                          testing::Values(STDIN_FILENO, STDOUT_FILENO,
                                                          STDERR_FILENO)),
                         DescriptorName);

// The end that follows the loss hides the hint on a connection that is gone.
TEST_F(ProgramTest, EndsWithAClearLineWhenTheXServerIsKilledWhileAHintShows) {
    const xcb_window_t window = Start(CAPSOTTA_PATH, kCapsotta.title);
    x_->MovePointerTo(window, Scaled(123 + 32), Scaled(86 + 12)); // Button1
    // The hint must be on the screen before the server is killed, or the test would only repeat
    // the plain loss of the connection.
    x_->WaitForPopups(OnePaintedHint);
    server_->Kill();
    ExpectOneLineAndStatus1(Program(), "Capsotta: lost the connection to X display");
}

TEST_F(ProgramTest, AHintWindowThatAnotherClientDestroyedIsMadeAnew) {
    const xcb_window_t window = Start(CAPSOTTA_PATH, kCapsotta.title);
    // Moves the pointer to a point in design coordinates and returns the list of popups by value
    // once a single painted hint is there.
    const auto restOn = [&](int designX, int designY) {
        x_->MovePointerTo(window, Scaled(designX), Scaled(designY));
        return x_->WaitForPopups(OnePaintedHint);
    };
    // Takes the pointer to a place without a hint and waits until no popup is left, so that the
    // next restOn begins with a fresh arrival at a button.
    const auto leave = [&] {
        x_->MovePointerTo(window, Scaled(300), Scaled(220));
        x_->WaitForPopups([](const auto& popups) { return popups.empty(); });
    };
    const auto destroy = [&](xcb_window_t popup) {
        RunClient(server_->DisplayName(), "xdotool", {"windowclose", std::to_string(popup)});
    };
    // Twice: the window made anew can go the same way.
    const x11test::PopupWindow first = restOn(123 + 32, 86 + 12).front(); // Button1
    destroy(first.window);
    leave();
    const x11test::PopupWindow second = restOn(123 + 32, 127 + 12).front(); // Button3
    // A different window id proves that a new window was made and the destroyed one was not used
    // again.
    EXPECT_NE(second.window, first.window);
    // The text of the hint is read as the title of its window; the \r characters separate its
    // lines.
    EXPECT_EQ(x_->Title(second.window), "Dies ist \rausch ein \rmehrzeiliger Hint");
    destroy(second.window);
    leave();
    const x11test::PopupWindow third = restOn(123 + 32, 86 + 12).front();
    EXPECT_EQ(x_->Title(third.window), "Dies ist ein \rzweizeiliger Hint");
    // First and third belong to the same button, so a window made anew must match the first pixel
    // for pixel.
    EXPECT_TRUE(third.pixels == first.pixels) << "the hint made anew looks otherwise";

    x_->SendDeleteWindow(window);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "") << "an X error reached the user";
}

// A locale to start Swivlet in and the decimal separator its label must then show; the name serves
// only for the test's name and messages.
struct LocaleCase {
    const char* name;
    const char* locale;
    char separator;
};
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class SwivletLocale : public ProgramTest, public testing::WithParamInterface<LocaleCase> {};

TEST_P(SwivletLocale, WritesTheLabelWithTheLocalesSeparator) {
    const LocaleCase& c = GetParam();
    const xcb_window_t window =
        Start(SWIVLET_PATH, kSwivlet.title, {}, {std::string("LC_ALL=") + c.locale});
    const RgbImage before = x_->Capture(window);
    x_->Click(window, 150, 130);
    const RgbImage after = WaitForChange(window, before);
    // The program has just started and this is its first press, so it must use the first draw of
    // the generator, which is replayed here in the test's own process.
    const std::int32_t A = FirstDraws(1).front();
    const runtime::NumberFormat format{c.separator, ','};
    // The font height is scaled like the window, so the expected label has the size of the one on
    // the screen.
    const Comparison same = ComparePress(before, after, 150, 130, A, format, Scaled(-16));
    // The allowance grows with the label: with 200 inked pixels, 3 + 200 / 20 = 13 may differ.
    EXPECT_LE(same.mismatched, same.Tolerated())
        << "the label does not read " << FormatAngleLabel(A, format);
    EXPECT_TRUE(Program().Running());
}

// The first two are no usable locales and must fall back to the point; German and Russian both
// write a comma.
INSTANTIATE_TEST_SUITE_P(Locales, SwivletLocale,
                         testing::Values(LocaleCase{"Unknown", "xx_YY.NOPE", '.'},
                                         LocaleCase{"Malformed", "@@@;;;", '.'},
                                         LocaleCase{"German", "de_DE.UTF-8", ','},
                                         LocaleCase{"Russian", "ru_RU.UTF-8", ','}),
                         [](const testing::TestParamInfo<LocaleCase>& param) {
                             // The locale itself could not serve as the name, since the dot and
                             // hyphen in de_DE.UTF-8 are not allowed in a test name.
                             return param.param.name;
                         });

} // namespace
} // namespace e2e
