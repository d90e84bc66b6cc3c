// The programs on a compositor inside the test, which offers what weston
// does not (cursor shapes, touch, a client-side answer to xdg-decoration, a
// seat of any version) and sees every request: what the backend asks of a
// compositor, and what it does with the input a compositor sends.

#include "process.h"
#include "test_compositor.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace waylandtest {
namespace {

using x11test::kPatience;
using x11test::Process;
using Decorations = TestCompositor::Decorations;

constexpr std::uint32_t kFace = 0xf0f0f0;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kDefaultShape = 1; // wp_cursor_shape_device_v1.shape.default

class OnTestCompositor : public ::testing::Test {
protected:
    // Server-side decorations keep libdecor, whose title bar has a pointer
    // of its own, out of tests of the program's devices.
    void Start(TestCompositor::Options options, const char* program = SWIVLET_PATH,
               std::vector<std::string> environment = {}) {
        compositor_ = std::make_unique<TestCompositor>(options);
        for (std::string& variable : compositor_->ClientEnvironment()) {
            environment.push_back(std::move(variable));
        }
        program_ = std::make_unique<Process>(program, std::vector<std::string>{},
                                             Process::Options{std::move(environment)});
    }

    // Waits until the window's first image shows its background.
    const TestCompositor::Toplevel& WaitForWindow() {
        const bool painted = compositor_->WaitFor([&] {
            const TestCompositor::Toplevel* toplevel = compositor_->MappedToplevel();
            return toplevel && Window(*toplevel).Pixel(2, 2) == kFace;
        });
        if (!painted) {
            program_->Kill();
            throw std::runtime_error("no window painted; the program wrote: " + program_->Stderr());
        }
        return *compositor_->MappedToplevel();
    }

    const TestCompositor::Surface& Window(const TestCompositor::Toplevel& toplevel) const {
        return *compositor_->SurfaceOf(toplevel.surface);
    }

    bool MapsLibdecor() const {
        std::ifstream maps("/proc/" + std::to_string(program_->Pid()) + "/maps");
        const std::string text(std::istreambuf_iterator<char>(maps), {});
        return text.find("libdecor-0.so") != std::string::npos;
    }

    std::unique_ptr<TestCompositor> compositor_;
    std::unique_ptr<Process> program_;
};

// --- Decorations, title and app id --------------------------------------------

struct DecorationCase {
    const char* name;
    const char* program;
    Decorations decorations;
    bool libdecor; // libdecor loaded and drawing the title bar
    const char* title;
    const char* appId; // the name of the program's desktop entry
};

void PrintTo(const DecorationCase& c, std::ostream* os) {
    *os << c.name;
}

class Decorated : public OnTestCompositor, public testing::WithParamInterface<DecorationCase> {};

TEST_P(Decorated, TheTitleBarComesFromWhoeverTheCompositorSaysAndTheTitleBeforeTheFirstFrame) {
    const DecorationCase& c = GetParam();
    Start({.decorations = c.decorations}, c.program);
    const TestCompositor::Toplevel& window = WaitForWindow();
    EXPECT_EQ(window.titleAtFirstBuffer, c.title) << "the title when the first frame came";
    EXPECT_EQ(window.appIdAtFirstBuffer, c.appId) << "the app id when the first frame came";
    // The compositor finds the desktop entry, and its icon, by that name.
    const std::filesystem::path entry =
        c.program == std::string(SWIVLET_PATH) ? SWIVLET_DESKTOP_ENTRY : CAPSOTTA_DESKTOP_ENTRY;
    EXPECT_EQ(entry.filename().string(), std::string(c.appId) + ".desktop");
    EXPECT_EQ(MapsLibdecor(), c.libdecor);
    if (c.program == std::string_view(SWIVLET_PATH)) {
        // libdecor's title bar and borders are subsurfaces of the window;
        // Swivlet has no child windows of its own.
        EXPECT_EQ(compositor_->SubsurfacesOf(window.surface) > 0, c.libdecor)
            << compositor_->SubsurfacesOf(window.surface) << " subsurfaces";
    }
    EXPECT_TRUE(program_->Running()) << program_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, Decorated,
    testing::Values(DecorationCase{"ServerSide", SWIVLET_PATH, Decorations::ServerSide, false,
                                   "Rotierte Schrift", "org.swivlet.swivlet"},
                    DecorationCase{"ClientSideAnswer", SWIVLET_PATH, Decorations::ClientSide, true,
                                   "Rotierte Schrift", "org.swivlet.swivlet"},
                    DecorationCase{"NoXdgDecoration", SWIVLET_PATH, Decorations::NotOffered, true,
                                   "Rotierte Schrift", "org.swivlet.swivlet"},
                    DecorationCase{"CapsottaClientSideAnswer", CAPSOTTA_PATH,
                                   Decorations::ClientSide, true, "Form1", "org.swivlet.capsotta"},
                    DecorationCase{"CapsottaServerSide", CAPSOTTA_PATH, Decorations::ServerSide,
                                   false, "Form1", "org.swivlet.capsotta"}),
    [](const testing::TestParamInfo<DecorationCase>& param) { return param.param.name; });

// --- Cursor -------------------------------------------------------------------

struct CursorCase {
    const char* name;
    bool shapes; // the compositor offers wp_cursor_shape_manager_v1
    int scale;
    int scaleLater; // the output's scale once the cursor shows; 0: unchanged
    std::vector<std::string> environment;
    int bufferSize; // of the cursor surface's buffer, pixels; 0: named by shape
    int bufferScale;
    const char* said; // on stderr, or null
};

void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.name;
}

class Cursor : public OnTestCompositor, public testing::WithParamInterface<CursorCase> {};

TEST_P(Cursor, OverTheWindowIsTheDefaultAtTheUsersSizeAndTheOutputsCurrentScale) {
    const CursorCase& c = GetParam();
    std::vector<std::string> environment = c.environment;
    // A theme with both 24 and 48 pixel images of the arrow.
    environment.push_back("XCURSOR_THEME=Adwaita");
    Start({.decorations = Decorations::ServerSide, .cursorShape = c.shapes, .scale = c.scale},
          SWIVLET_PATH, environment);
    WaitForWindow();
    ASSERT_TRUE(compositor_->WaitFor([&] { return compositor_->Devices("wl_pointer") == 1; }));
    compositor_->PointerEnter(50, 50);
    if (c.bufferSize == 0) {
        ASSERT_TRUE(compositor_->WaitFor([&] { return compositor_->CursorShapeSet().has_value(); }))
            << "no cursor shape set";
        EXPECT_EQ(*compositor_->CursorShapeSet(), kDefaultShape);
        EXPECT_EQ(compositor_->CursorSurface(), nullptr) << "a cursor surface beside the shape";
        return;
    }
    const TestCompositor::Surface* cursor = nullptr;
    const auto cursorImage = [&] {
        cursor = compositor_->CursorSurface() ? compositor_->SurfaceOf(compositor_->CursorSurface())
                                              : nullptr;
        return cursor && cursor->bufferWidth > 0;
    };
    ASSERT_TRUE(compositor_->WaitFor(cursorImage)) << "no cursor image set";
    if (c.scaleLater != 0) {
        compositor_->SetOutputScale(c.scaleLater);
        // The pointer stays over the window: the image it has must change.
        compositor_->WaitFor([&] { return cursorImage() && cursor->bufferScale == c.bufferScale; });
        ASSERT_TRUE(cursorImage());
    }
    EXPECT_EQ(cursor->bufferWidth, c.bufferSize);
    EXPECT_EQ(cursor->bufferHeight, c.bufferSize);
    EXPECT_EQ(cursor->bufferScale, c.bufferScale);
    program_->Kill();
    if (c.said) {
        EXPECT_NE(program_->Stderr().find(c.said), std::string::npos) << program_->Stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Cursor,
    testing::Values(CursorCase{"DefaultSize", false, 1, 0, {"XCURSOR_SIZE"}, 24, 1, nullptr},
                    CursorCase{"XcursorSize48", false, 1, 0, {"XCURSOR_SIZE=48"}, 48, 1, nullptr},
                    CursorCase{"Scale2", false, 2, 0, {"XCURSOR_SIZE"}, 48, 2, nullptr},
                    CursorCase{"Scale1Then2", false, 1, 2, {"XCURSOR_SIZE"}, 48, 2, nullptr},
                    CursorCase{"Scale2Then1", false, 2, 1, {"XCURSOR_SIZE"}, 24, 1, nullptr},
                    CursorCase{
                        "NoSizeInPixels",
                        false,
                        1,
                        0,
                        {"XCURSOR_SIZE=large"},
                        24,
                        1,
                        "XCURSOR_SIZE=\"large\" is no size in pixels; the cursor is 24 pixels"},
                    CursorCase{"SizeWithTerminalEscapes",
                               false,
                               1,
                               0,
                               {"XCURSOR_SIZE=\x1b[2J24"},
                               24,
                               1,
                               "XCURSOR_SIZE=\"\\x1b[2J24\" is no size in pixels"},
                    CursorCase{"NamedByShape", true, 1, 0, {"XCURSOR_SIZE=48"}, 0, 0, nullptr}),
    [](const testing::TestParamInfo<CursorCase>& param) { return param.param.name; });

// --- Scale --------------------------------------------------------------------

// Swivlet's design: an outer size of 435 x 300 at 96 dpi, inside the class
// library's frame of 8, 31, 8 and 8 pixels.
constexpr int kDesignClientWidth = 435 - 16;
constexpr int kDesignClientHeight = 300 - 39;

struct ScaleCase {
    const char* name;
    int scale;      // of the output as the program starts
    int scaleLater; // once the window shows; 0: unchanged
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowScale : public OnTestCompositor, public testing::WithParamInterface<ScaleCase> {};

// The program lays its design out anew at each scale; what the window then
// draws is the design's client area, in logical pixels, at any scale, and
// not a few pixels more for a frame that kept its size at 96 dpi.
TEST_P(WindowScale, TheClientAreaIsTheDesignsAtTheScaleInForce) {
    const ScaleCase& c = GetParam();
    Start({.decorations = Decorations::ServerSide, .scale = c.scale});
    const TestCompositor::Toplevel& toplevel = WaitForWindow();
    const int scale = c.scaleLater != 0 ? c.scaleLater : c.scale;
    if (c.scaleLater != 0) {
        compositor_->SetOutputScale(c.scaleLater);
    }
    const auto atScale = [&] { return Window(toplevel).bufferScale == scale; };
    ASSERT_TRUE(compositor_->WaitFor(atScale)) << "no frame at buffer scale " << scale;
    // The frame at the new scale may come before the layout's.
    compositor_->WaitFor([&] {
        return atScale() && Window(toplevel).bufferWidth == kDesignClientWidth * scale &&
               Window(toplevel).bufferHeight == kDesignClientHeight * scale;
    });
    EXPECT_EQ(Window(toplevel).bufferWidth / scale, kDesignClientWidth);
    EXPECT_EQ(Window(toplevel).bufferHeight / scale, kDesignClientHeight);
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowScale,
                         testing::Values(ScaleCase{"Scale2", 2, 0}, ScaleCase{"Scale1Then2", 1, 2},
                                         ScaleCase{"Scale1Then3", 1, 3},
                                         ScaleCase{"Scale2Then1", 2, 1}),
                         [](const testing::TestParamInfo<ScaleCase>& param) {
                             return param.param.name;
                         });

// --- Touch --------------------------------------------------------------------

bool MarkerAt(const TestCompositor::Surface& window, int x, int y) {
    return window.Pixel(x - 1, y - 1) == kBlack && window.Pixel(x, y) == kBlack;
}

// A tap is a left press where the finger lands, as on X11; a second finger
// while the first is down is no press.
TEST_F(OnTestCompositor, SwivletDrawsWhereTheFirstFingerLandsAndIgnoresASecond) {
    Start({.decorations = Decorations::ServerSide});
    const TestCompositor::Toplevel& toplevel = WaitForWindow();
    ASSERT_TRUE(compositor_->WaitFor([&] { return compositor_->Devices("wl_touch") == 1; }))
        << "the client asked no touch device";
    compositor_->TouchDown(0, 60, 200);
    compositor_->TouchDown(1, 200, 60);
    compositor_->TouchUp(1);
    compositor_->TouchUp(0);
    compositor_->TouchDown(2, 330, 200);
    compositor_->TouchUp(2);
    // The taps are handled in order: once the last one shows, the second
    // finger has had its chance to draw.
    ASSERT_TRUE(compositor_->WaitFor([&] { return MarkerAt(Window(toplevel), 330, 200); }))
        << "the last tap drew nothing; the program wrote: " << program_->Stderr();
    EXPECT_TRUE(MarkerAt(Window(toplevel), 60, 200)) << "the first finger drew nothing";
    EXPECT_FALSE(MarkerAt(Window(toplevel), 200, 60)) << "the second finger drew";
}

// --- Releasing input devices --------------------------------------------------

struct SeatCase {
    const char* name;
    std::uint32_t version;
    bool released; // wl_pointer.release and its kin exist from version 3
};

void PrintTo(const SeatCase& c, std::ostream* os) {
    *os << c.name;
}

class Seat : public OnTestCompositor, public testing::WithParamInterface<SeatCase> {};

TEST_P(Seat, DevicesThatGoAreReleasedWhereTheSeatsVersionHasTheRequest) {
    const SeatCase& c = GetParam();
    Start({.decorations = Decorations::ServerSide, .seatVersion = c.version});
    WaitForWindow();
    ASSERT_TRUE(compositor_->WaitFor([&] { return compositor_->Devices("wl_touch") == 1; }))
        << "the client asked no touch device";
    compositor_->RemoveSeatDevices();
    if (c.released) {
        EXPECT_TRUE(compositor_->WaitFor([&] { return compositor_->Released().size() == 3; }));
        for (const char* device : {"wl_pointer", "wl_keyboard", "wl_touch"}) {
            EXPECT_EQ(compositor_->Released().count(device), 1U) << device << " not released";
        }
    }
    // Devices that come back are asked for again: the client read the
    // change. Where it can only forget its devices, the compositor still
    // holds the old ones.
    compositor_->RestoreSeatDevices();
    const int expected = c.released ? 1 : 2;
    EXPECT_TRUE(compositor_->WaitFor([&] {
        return compositor_->Devices("wl_pointer") == expected &&
               compositor_->Devices("wl_keyboard") == expected &&
               compositor_->Devices("wl_touch") == expected;
    })) << compositor_->Devices("wl_pointer")
        << " pointers";
    EXPECT_TRUE(compositor_->ClientConnected()) << "a protocol error ended the client";
    if (!c.released) {
        EXPECT_TRUE(compositor_->Released().empty()) << "a release the seat's version lacks";
    }
    EXPECT_TRUE(program_->Running()) << program_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Versions, Seat, testing::Values(SeatCase{"Version2", 2, false}, SeatCase{"Version7", 7, true}),
    [](const testing::TestParamInfo<SeatCase>& param) { return param.param.name; });

} // namespace
} // namespace waylandtest
