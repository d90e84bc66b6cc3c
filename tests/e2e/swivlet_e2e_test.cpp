// Swivlet as a user meets it: the real program on a private X server, real
// presses through XTEST, pixels read back from its window.

#include "angle_arithmetic.h"
#include "expected_press.h"
#include "ink.h"
#include "program_fixture.h"

#include <cmath>
#include <numbers>

namespace e2e {
namespace {

using x11test::Held;
using x11test::MouseButton;
using x11test::RgbImage;

const std::string kTitle = "Rotierte Schrift";

// The escapement counts tenths of a degree, so 450 means a turn of 45 degrees. Passing through it
// gives the tests the same rounding as the escapement.
double TurnOf(std::int32_t A) {
    return DegreesToEscapement(AngleToDegrees(A)) / 10.0;
}

// Compares the count with the full area, so a single pixel of another colour is enough to make it
// false.
bool AllBackground(const RgbImage& image) {
    return image.Count(kButtonFace) == image.Width() * image.Height();
}

// Checks a press by comparing captures from before and after it. The expected label comes from the
// draw sequence, so a test must count each earlier press on the same instance to pick the right
// entry.
class SwivletTest : public ProgramTest {
protected:
    xcb_window_t StartSwivlet(std::vector<std::string> arguments = {}) {
        return Start(SWIVLET_PATH, kTitle, std::move(arguments));
    }

    // Presses, and returns the window as it is once the drawing settled.
    RgbImage PressAndCapture(xcb_window_t window, int x, int y,
                             MouseButton button = MouseButton::Left, Held held = {}) {
        // Captured before the click, since a quick program could otherwise have drawn already and
        // WaitForChange would see no difference.
        const RgbImage before = x_->Capture(window);
        x_->Click(window, x, y, button, held);
        return WaitForChange(window, before);
    }

    // The marker is the whole 2 x 2 block ending at the point, and nothing
    // next to it changed that the label cannot have reached.
    void ExpectMarker(const RgbImage& before, const RgbImage& after, int x, int y, double turn) {
        for (int py = y - 1; py <= y; ++py) {
            for (int px = x - 1; px <= x; ++px) {
                EXPECT_EQ(after.PixelAt(px, py), kBlack) << "marker pixel " << px << "," << py;
            }
        }
        // The offsets are turned into the label's own frame: along follows the text, below points
        // down from its top edge. Screen y grows downward, which is why dy enters along with a
        // minus sign. At a turn of 90 degrees along becomes -dy, so the text climbs the screen.
        const double t = turn * std::numbers::pi / 180.0;
        for (int py = y - 2; py <= y + 1; ++py) {
            for (int px = x - 2; px <= x + 1; ++px) {
                const double dx = px + 0.5 - x, dy = py + 0.5 - y;
                const double along = dx * std::cos(t) - dy * std::sin(t);
                const double below = dx * std::sin(t) + dy * std::cos(t);
                const bool inMarker = px >= x - 1 && px <= x && py >= y - 1 && py <= y;
                // Checks the ring around the marker where the label cannot be, with one pixel of
                // slack for its edges. At turn 0 the pixel (x - 2, y - 2) has along and below of
                // -1.5 and must be unchanged, while (x + 1, y + 1) has 1.5 for both and may hold
                // ink.
                if (!inMarker && (along < -1.0 || below < -1.0)) {
                    EXPECT_EQ(after.PixelAt(px, py), before.PixelAt(px, py))
                        << "pixel " << px << "," << py << " beside the marker changed";
                }
            }
        }
    }

    // The press drew the label of draw A: its ink runs off at A's turn, and
    // it looks like the same label drawn in memory by the graphics interface.
    void ExpectLabelOf(const RgbImage& before, const RgbImage& after, int x, int y,
                       std::int32_t A) {
        const std::optional<double> direction = NewInkDirection(before, after, x, y);
        // The direction is dereferenced below, so a missing label has to end the check here.
        ASSERT_TRUE(direction) << "no label at " << x << "," << y;
        // The ink's long axis leans toward a label's raised degree sign, so it
        // only tells the turn to within some degrees; the picture below is exact.
        EXPECT_LT(AngleBetween(*direction, TurnOf(A)), 10.0)
            << "label at " << x << "," << y << " runs at " << *direction << " degrees, expected "
            << TurnOf(A);
        // The -16 is a design value and scales with the test's resolution: at 144 dpi it becomes
        // -24.
        const Comparison c = ComparePress(before, after, x, y, A, {}, Scaled(-16));
        // Without this floor an empty expected label would match almost anything and the mismatch
        // check would prove nothing.
        EXPECT_GT(c.inked, 40) << "the expected label has no ink";
        EXPECT_LE(c.mismatched, c.Tolerated())
            << c.mismatched << " of " << c.inked << " pixels differ from label "
            << FormatAngleLabel(A, runtime::NumberFormat{}) << " at " << x << "," << y;
    }
};

struct Press {
    int x, y;
    MouseButton button;
    Held held;
};

TEST_F(SwivletTest, EveryPressDrawsAMarkerAndALabelTurnedByItsDraw) {
    const xcb_window_t window = StartSwivlet();
    // The points lie 150 pixels apart across and 140 down, and the buttons and held keys vary, so
    // a press that is ignored for either reason shows up as a missing marker.
    const std::vector<Press> presses = {
        {60, 60, MouseButton::Left, {}},
        {210, 60, MouseButton::Middle, {}},
        {360, 60, MouseButton::Right, {}},
        {60, 200, MouseButton::Left, {.shift = true}},
        {210, 200, MouseButton::Right, {.ctrl = true}},
        {360, 200, MouseButton::Middle, {true, true}},
    };
    const std::vector<std::int32_t> draws = FirstDraws(static_cast<int>(presses.size()));
    RgbImage before = x_->Capture(window);
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const Press& p = presses[i];
        SCOPED_TRACE("press " + std::to_string(i));
        const RgbImage after = PressAndCapture(window, p.x, p.y, p.button, p.held);
        // The position in the list is also the position in the draw sequence, which holds only
        // because the program is fresh and each press takes one draw.
        ExpectMarker(before, after, p.x, p.y, TurnOf(draws[i]));
        ExpectLabelOf(before, after, p.x, p.y, draws[i]);
        // Each picture becomes the next baseline, so earlier labels cancel out and the difference
        // holds the ink of one press.
        before = after;
    }
    if (HasFailure()) {
        SaveFailurePicture(window, "presses");
    }
}

TEST_F(SwivletTest, ADoubleClickDrawsTwice) {
    const xcb_window_t window = StartSwivlet();
    const std::vector<std::int32_t> draws = FirstDraws(3);
    const RgbImage start = x_->Capture(window);
    // Nothing is awaited between the two clicks, so they arrive as close together as the test can
    // send them.
    x_->Click(window, 100, 100);
    x_->Click(window, 100, 100);
    WaitForChange(window, start);
    // The third draw of the run belongs to the next press only if the double
    // click took two.
    const RgbImage before = x_->WaitUntilPainted(window);
    const RgbImage after = PressAndCapture(window, 300, 150);
    // If the double click had taken a single draw, this press would show draws[1] and the
    // comparison would fail.
    ExpectLabelOf(before, after, 300, 150, draws[2]);
}

// With the pressed pixel at (0, 0), the other three marker pixels fall outside the window. A
// program that pushed the block back inside would blacken (1, 1).
TEST_F(SwivletTest, APressAtTheCornerIsClippedNotMoved) {
    const xcb_window_t window = StartSwivlet();
    const RgbImage after = PressAndCapture(window, 0, 0);
    EXPECT_EQ(after.PixelAt(0, 0), kBlack);
    EXPECT_NE(after.PixelAt(1, 1), kBlack) << "the marker must end at the pressed pixel";
}

TEST_F(SwivletTest, ARepaintShowsTheBareBackgroundWhereItRepaints) {
    const xcb_window_t window = StartSwivlet();
    // Presses at 40, 100, 160, 220, 280, 340 and 400, seven in all, which leave marks in both
    // halves of the window.
    for (int x = 40; x < 419; x += 60) {
        PressAndCapture(window, x, 130);
    }
    // The cover is placed in screen coordinates, so the window's position is needed as well as its
    // size.
    const x11test::WindowGeometry where = x_->Geometry(window);

    // Covering the left half and taking the cover away erases that half only.
    ExposeByCovering(where.x, where.y, where.width / 2, where.height);
    const RgbImage exposed = x_->WaitForPixels(window, [&](const RgbImage& image) {
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width() / 2; ++x) {
                if (!(image.PixelAt(x, y) == kButtonFace)) {
                    return false;
                }
            }
        }
        return true;
    });
    // Counts black pixels from the middle column rightward; any mark that survives there shows
    // that the repaint did not clear the whole window.
    int marksLeft = 0;
    for (int y = 0; y < exposed.Height(); ++y) {
        for (int x = exposed.Width() / 2; x < exposed.Width(); ++x) {
            marksLeft += exposed.PixelAt(x, y) == kBlack;
        }
    }
    EXPECT_GT(marksLeft, 0) << "the part that was never covered keeps its marks";

    // A resize erases everything.
    Configure(window, where.x, where.y, where.width + 40, where.height + 20);
    // The width is tested along with the colour, so a picture from before the resize cannot end
    // the wait.
    x_->WaitForPixels(window, [&](const RgbImage& image) {
        return image.Width() == where.width + 40 && AllBackground(image);
    });
    const std::vector<std::int32_t> draws = FirstDraws(8);
    const RgbImage before = x_->Capture(window);
    const RgbImage after = PressAndCapture(window, 200, 130);
    // The seven presses above used draws 0 to 6. Erasing the window must not restart the sequence,
    // so this press shows draws[7].
    ExpectLabelOf(before, after, 200, 130, draws[7]);
}

TEST_F(SwivletTest, ArgumentsOnTheCommandLineChangeNothing) {
    // Mixes an option, a path and format directives, none of which may alter the first draw, the
    // marker or the window's geometry.
    const xcb_window_t window = StartSwivlet({"--help", "-x", "/etc/passwd", "%s%n"});
    const std::vector<std::int32_t> draws = FirstDraws(1);
    const RgbImage before = x_->Capture(window);
    const RgbImage after = PressAndCapture(window, 150, 150);
    ExpectMarker(before, after, 150, 150, TurnOf(draws[0]));
    ExpectLabelOf(before, after, 150, 150, draws[0]);
    // At 96 dpi the expected size is 435 - 16 = 419 by 300 - 39 = 261. The position and the
    // subtracted amounts do not scale.
    EXPECT_EQ(x_->Geometry(window),
              (x11test::WindowGeometry{254, 227, Scaled(435) - 16, Scaled(300) - 39}));
}

// Room for two windows side by side at any resolution the tests run at.
class SwivletTwoWindowsTest : public SwivletTest {
protected:
    // The constructor runs before SetUp starts the server, so the larger screen takes effect.
    SwivletTwoWindowsTest() { screen_ = "2560x1600x24"; }
};

TEST_F(SwivletTwoWindowsTest, TwoInstancesRunSideBySideUnaware) {
    const xcb_window_t first = StartSwivlet();
    StartAnother(SWIVLET_PATH);
    xcb_window_t second = XCB_WINDOW_NONE;
    // Both windows share a title, so the second is known by not being the first and by being
    // viewable. 200 tries with 20 ms pauses allow at least four seconds.
    for (int tries = 0; tries < 200 && second == XCB_WINDOW_NONE; ++tries) {
        for (xcb_window_t w : x_->FindWindowsByTitle(kTitle)) {
            if (w != first && x_->IsViewable(w)) {
                second = w;
            }
        }
        usleep(20000);
    }
    ASSERT_NE(second, XCB_WINDOW_NONE) << "the second instance showed no window";
    const x11test::WindowGeometry where = x_->Geometry(second);
    // Moves the second window away from the first, so that neither covers the other when pixels
    // are captured.
    Configure(second, 1280, 800, where.width, where.height);
    x_->WaitForPixels(second, [](const RgbImage& image) { return AllBackground(image); });

    const std::vector<std::int32_t> draws = FirstDraws(2);
    const RgbImage secondBefore = x_->Capture(second);
    PressAndCapture(first, 100, 100);
    EXPECT_EQ(x_->Capture(second), secondBefore) << "a press in one window drew in the other";

    // Each instance draws its own sequence from the start.
    const RgbImage after = PressAndCapture(second, 100, 100);
    // secondBefore still serves as the baseline, because the check above showed that the press in
    // the first window left it unchanged.
    ExpectLabelOf(secondBefore, after, 100, 100, draws[0]);
    const RgbImage firstBefore = x_->Capture(first);
    // The first instance has had one press, so this is its second draw, whatever the other
    // instance drew meanwhile.
    ExpectLabelOf(firstBefore, PressAndCapture(first, 300, 100), 300, 100, draws[1]);
}

TEST_F(SwivletTest, ClosingTheWindowEndsTheProgramAtOnce) {
    const xcb_window_t window = StartSwivlet();
    PressAndCapture(window, 100, 100);
    x_->SendDeleteWindow(window);
    // The limit is one second because the test asks for a prompt exit, not merely an eventual one.
    const auto status = Program().WaitForExit(std::chrono::seconds(1));
    ASSERT_TRUE(status) << "still running a second after WM_DELETE_WINDOW";
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    // Output on the error stream fails the test even when the exit code is 0.
    EXPECT_EQ(Program().Stderr(), "");
}

TEST_F(SwivletTest, ALostXConnectionEndsTheProgramWithAClearLine) {
    StartSwivlet();
    // Kills the server while the program is connected, so the program has to notice the broken
    // connection by itself. The test makes no X calls after this.
    server_->Kill();
    const auto status = Program().WaitForExit(std::chrono::seconds(5));
    ASSERT_TRUE(status) << "hangs after the X server went away";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    EXPECT_NE(Program().Stderr().find("lost the connection to X display"), std::string::npos)
        << Program().Stderr();
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::string> environment;
    const char* mentions;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

// Does not derive from ProgramTest, so no server is started for these cases.
class SwivletWithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(SwivletWithoutDisplay, SaysSoInOneLineAndFails) {
    x11test::Process program(SWIVLET_PATH, {}, {GetParam().environment});
    const auto status = program.WaitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = program.Stderr();
    // Each case names text that the message must contain, such as the display ":987", so the user
    // can tell which setting is at fault.
    EXPECT_NE(said.find(GetParam().mentions), std::string::npos) << said;
    // Exactly one newline means the message is a single finished line, without further library
    // output around it.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Displays, SwivletWithoutDisplay,
    testing::Values(NoDisplayCase{"NoServer", {"DISPLAY=:987"}, ":987"},
                    NoDisplayCase{"Unset", {"DISPLAY"}, "DISPLAY"},
                    NoDisplayCase{"Malformed", {"DISPLAY=not a display"}, "not a display"}),
    [](const testing::TestParamInfo<NoDisplayCase>& param) { return param.param.name; });

// Uses the fixture for its server, so the display is available and a refusal to start has to come
// from the design.
TEST_F(ProgramTest, ADesignThatNamesAMissingHandlerStopsStartUp) {
    x11test::Process program(BROKEN_DESIGN_PATH, {}, {{"DISPLAY=" + server_->DisplayName()}});
    const auto status = program.WaitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    // The message must quote the handler's name as the design spells it, so that its author can
    // search for it.
    EXPECT_NE(program.Stderr().find("FormMouseDwn"), std::string::npos) << program.Stderr();
    EXPECT_TRUE(x_->FindWindowsByTitle(kTitle).empty()) << "a window was shown all the same";
}

} // namespace
} // namespace e2e
