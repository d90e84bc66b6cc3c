// Both programs on real compositors, each case on weston and on sway: the
// compositor nested in a private Xvfb, input through XTEST into its window,
// pixels read from the screen it composed. DISPLAY is removed from the
// programs' environment, so nothing can fall back to X11.

#include "angle_arithmetic.h"
#include "expected_press.h"
#include "program_fixture.h"
#include "wayland_driver.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

namespace waylandtest {
namespace {

using x11test::Held;
using x11test::KeyName;
using x11test::MouseButton;
using x11test::Process;
using x11test::Rgb;
using x11test::RgbImage;

constexpr Rgb kFace{240, 240, 240};
constexpr Rgb kHintBack{255, 255, 225};
constexpr Rgb kBlack{0, 0, 0};
// The Swivlet design's client area at 96 dpi (its outer size less the frame).
constexpr int kSwivletWidth = 435 - 16;
constexpr int kSwivletHeight = 300 - 39;
constexpr int kCapsottaWidth = 435 - 16;
constexpr int kCapsottaHeight = 300 - 39;

Compositor CompositorOf(Compositor compositor) {
    return compositor;
}
template <class Case> Compositor CompositorOf(const std::tuple<Compositor, Case>& param) {
    return std::get<0>(param);
}

// "Sway", or "Sway_Left" for a case of a table.
std::string TestName(const testing::TestParamInfo<Compositor>& param) {
    return std::string(NameOf(param.param));
}
template <class Case>
std::string TestName(const testing::TestParamInfo<std::tuple<Compositor, Case>>& param) {
    return std::string(NameOf(std::get<0>(param.param))) + "_" + CaseName(std::get<1>(param.param));
}

// The fixture of a case on the compositor its parameter names.
template <class Param> class OnCompositor : public testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        const Compositor compositor = CompositorOf(this->GetParam());
        X11TEST_SKIP_OR_FAIL_IF(MissingCompositor(compositor));
        session_ = StartCompositor(compositor);
    }

    // Starts the program on the compositor and waits for its client area.
    WaylandDriver& Start(const std::string& program, int width, int height,
                         std::vector<std::string> environment = {}) {
        for (std::string& variable : session_->ClientEnvironment()) {
            environment.push_back(std::move(variable));
        }
        program_ = std::make_unique<Process>(program, std::vector<std::string>{},
                                             Process::Options{std::move(environment)});
        driver_ = std::make_unique<WaylandDriver>(*session_, width, height, kFace);
        return *driver_;
    }

    // Closes the window as its title bar does. On weston, the close button
    // of the title bar libdecor draws right above the client area's
    // top-right corner. sway draws title bars itself, without buttons: its
    // kill command (what its close key binding runs) sends the window the
    // close request a button of sway's would.
    void CloseFromTheTitleBar() {
        if (const auto* sway = dynamic_cast<const SwaySession*>(session_.get())) {
            sway->Command("[pid=" + std::to_string(program_->Pid()) + "] kill");
        } else {
            driver_->Press(driver_->Where().width - 15, -12);
        }
    }

    std::unique_ptr<CompositorSession> session_;
    std::unique_ptr<Process> program_;
    std::unique_ptr<WaylandDriver> driver_;
};

// --- Swivlet ----------------------------------------------------------------

struct PressCase {
    const char* name;
    MouseButton button;
    Held held;
    int x, y;
};

std::string CaseName(const PressCase& c) {
    return c.name;
}

void PrintTo(const PressCase& c, std::ostream* os) {
    *os << c.name;
}

class OnEachCompositor : public OnCompositor<Compositor> {};

INSTANTIATE_TEST_SUITE_P(Wayland, OnEachCompositor, testing::ValuesIn(kCompositors),
                         [](const auto& param) { return TestName(param); });

class SwivletPresses : public OnCompositor<std::tuple<Compositor, PressCase>> {};

void ExpectPressDrawn(const RgbImage& before, const RgbImage& after, int x, int y, std::int32_t A,
                      const runtime::NumberFormat& format = {}) {
    for (int py = y - 1; py <= y; ++py) {
        for (int px = x - 1; px <= x; ++px) {
            EXPECT_EQ(after.PixelAt(px, py), kBlack) << "marker pixel " << px << "," << py;
        }
    }
    const e2e::Comparison c = e2e::ComparePress(before, after, x, y, A, format, -16);
    EXPECT_GT(c.inked, 40) << "the expected label has no ink";
    EXPECT_LE(c.mismatched, c.Tolerated())
        << c.mismatched << " of " << c.inked << " pixels differ from label "
        << FormatAngleLabel(A, format) << " at " << x << "," << y;
}

// Waits until the screen shows the press at (x, y), marker and label, then
// checks it. Any change is no sign of the press: weston draws its pointer at
// the pressed point with the next frame, and that frame can come before the
// one with the press, or the one without the pointer once it is parked. On
// a hang the last frame is checked, so that the failure says what is wrong.
RgbImage WaitForPress(const WaylandDriver& window, const RgbImage& before, int x, int y,
                      std::int32_t A, const runtime::NumberFormat& format = {}) {
    const auto shown = [&](const RgbImage& after) {
        for (int py = y - 1; py <= y; ++py) {
            for (int px = x - 1; px <= x; ++px) {
                if (after.PixelAt(px, py) != kBlack) {
                    return false;
                }
            }
        }
        const e2e::Comparison c = e2e::ComparePress(before, after, x, y, A, format, -16);
        return c.inked > 40 && c.mismatched <= c.Tolerated();
    };
    const RgbImage after = window.WaitForPixels(shown).value_or(window.ReadPixels());
    ExpectPressDrawn(before, after, x, y, A, format);
    return after;
}

TEST_P(SwivletPresses, EachPressDrawsItsMarkerAndLabelAndKeepsTheEarlierOnes) {
    const PressCase& c = std::get<1>(GetParam());
    WaylandDriver& window = Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight);
    const std::vector<std::int32_t> draws = e2e::FirstDraws(2);
    const RgbImage bare = window.ReadPixels();
    window.Press(60, 200, MouseButton::Left);
    const RgbImage first = WaitForPress(window, bare, 60, 200, draws[0]);
    window.Press(c.x, c.y, c.button, c.held);
    const RgbImage second = WaitForPress(window, first, c.x, c.y, draws[1]);
    // The first press's marks are still there after the second frame.
    EXPECT_EQ(second.PixelAt(59, 199), kBlack) << "the second frame lost the first press";
    EXPECT_TRUE(program_->Running());
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, SwivletPresses,
    testing::Combine(
        testing::ValuesIn(kCompositors),
        testing::Values(PressCase{"Left", MouseButton::Left, {}, 150, 130},
                        PressCase{"RightWithShift", MouseButton::Right, {true, false}, 300, 80},
                        PressCase{"MiddleWithCtrl", MouseButton::Middle, {false, true}, 200, 60},
                        PressCase{"DoubleClick", MouseButton::Left, {}, 62, 202})),
    [](const auto& param) { return TestName(param); });

// The window presents once per compositor frame: presses that arrive while a
// frame is pending are drawn at once and shown with a later frame, none lost.
TEST_P(OnEachCompositor, SwivletShowsEveryPressOfABurst) {
    WaylandDriver& window = Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight);
    std::vector<ClientPoint> points;
    for (const int y : {40, 130, 220}) {
        for (const int x : {40, 140, 240, 340}) {
            points.push_back(ClientPoint{x, y});
        }
    }
    window.Burst(points);
    const auto markerShown = [](const RgbImage& image, ClientPoint at) {
        return image.PixelAt(at.x - 1, at.y - 1) == kBlack && image.PixelAt(at.x, at.y) == kBlack;
    };
    window.WaitForPixels([&](const RgbImage& image) {
        return std::ranges::all_of(points, [&](ClientPoint at) { return markerShown(image, at); });
    });
    const RgbImage shown = window.ReadPixels();
    for (const ClientPoint at : points) {
        EXPECT_TRUE(markerShown(shown, at)) << "the press at " << at.x << "," << at.y;
    }
    if (HasFailure()) {
        shown.WritePng("wayland-burst.png");
    }
}

TEST_P(OnEachCompositor, SwivletWritesTheLabelInTheLocalesNumberFormat) {
    WaylandDriver& window =
        Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight, {"LC_ALL=de_DE.UTF-8"});
    const RgbImage before = window.ReadPixels();
    window.Press(150, 130);
    WaitForPress(window, before, 150, 130, e2e::FirstDraws(1).front(),
                 runtime::NumberFormat{',', ','});
}

TEST_P(OnEachCompositor, SwivletWithoutFontsDrawsMarkersAndClosesFromTheTitleBar) {
    const auto config = std::filesystem::temp_directory_path() / "no-fonts-wayland.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    WaylandDriver& window =
        Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight, {"FONTCONFIG_FILE=" + config.string()});
    window.Press(150, 97);
    EXPECT_TRUE(window.WaitForPixels([](const RgbImage& image) {
        return image.PixelAt(149, 96) == kBlack && image.PixelAt(150, 97) == kBlack;
    })) << "no marker";
    CloseFromTheTitleBar();
    const auto status = program_->WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "the title bar's close button did not end the program";
    EXPECT_TRUE(status->exited && status->code == 0)
        << status->Describe() << "; it wrote: " << program_->Stderr();
}

TEST_P(OnEachCompositor, LosingTheCompositorEndsWithOneLineAndStatus1) {
    Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight);
    session_->KillCompositor();
    const auto status = program_->WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "hangs after the compositor went away";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = program_->Stderr();
    EXPECT_NE(
        said.find("lost the connection to Wayland display \"" + session_->SocketName() + "\""),
        std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Wayland libraries are mapped exactly when the programs run on Wayland.
bool MapsWaylandLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    const std::string text(std::istreambuf_iterator<char>(maps), {});
    return text.find("libwayland-client") != std::string::npos ||
           text.find("libplatform_wayland") != std::string::npos;
}

TEST_P(OnEachCompositor, TheWaylandBackendIsLoadedOnWaylandOnly) {
    Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight);
    EXPECT_TRUE(MapsWaylandLibraries(program_->Pid()));

    // The same program on the X server under the compositor, with the compositor
    // still reachable but X11 forced, then with no compositor to find.
    const std::string display = "DISPLAY=" + session_->X().Name();
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{display, "SWIVLET_BACKEND=x11"},
          std::vector<std::string>{display, "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}}) {
        Process onX11(SWIVLET_PATH, {}, Process::Options{environment});
        const xcb_window_t window = session_->X().WaitForWindow("Rotierte Schrift");
        EXPECT_FALSE(MapsWaylandLibraries(onX11.Pid()));
        onX11.Kill();
        EXPECT_TRUE(session_->X().WaitUntilGone(window));
    }
}

// libdecor, and the thirty libraries of its plugin, are loaded only where the
// compositor draws no title bar: weston offers no xdg-decoration, sway does.
TEST_P(OnEachCompositor, LibdecorIsLoadedOnlyWhereTheCompositorDrawsNoTitleBar) {
    Start(SWIVLET_PATH, kSwivletWidth, kSwivletHeight);
    const bool compositorDrawsTitleBars = dynamic_cast<const SwaySession*>(session_.get());
    std::ifstream maps("/proc/" + std::to_string(program_->Pid()) + "/maps");
    const std::string text(std::istreambuf_iterator<char>(maps), {});
    EXPECT_EQ(text.find("libdecor-0.so") != std::string::npos, !compositorDrawsTitleBars);
}

// --- Start-up without a compositor -------------------------------------------

struct ForcedCase {
    const char* name;
    std::vector<std::string> environment;
    const char* said;
};

void PrintTo(const ForcedCase& c, std::ostream* os) {
    *os << c.name;
}

class ForcedBackend : public testing::TestWithParam<ForcedCase> {};

TEST_P(ForcedBackend, ThatCannotStartGivesOneLineNamingItAndStatus1) {
    const ForcedCase& c = GetParam();
    const auto runtime = std::filesystem::temp_directory_path();
    // The case's own variables come last: they may take the runtime folder away.
    std::vector<std::string> environment{"XDG_RUNTIME_DIR=" + runtime.string()};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    Process program(SWIVLET_PATH, {}, Process::Options{environment});
    const auto status = program.WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = program.Stderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(
        std::count_if(said.begin(), said.end(),
                      [](char ch) { return (ch >= 0 && ch < 0x20 && ch != '\n') || ch == 0x7f; }),
        0)
        << "a control character reached the terminal";
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ForcedBackend,
    testing::Values(
        ForcedCase{"WaylandWithoutCompositor",
                   {"SWIVLET_BACKEND=wayland", "WAYLAND_DISPLAY=no-such-socket", "DISPLAY"},
                   "cannot connect to Wayland display \"no-such-socket\""},
        // Where libwayland would print a line of its own before ours.
        ForcedCase{"WaylandWithoutRuntimeFolder",
                   {"SWIVLET_BACKEND=wayland", "WAYLAND_DISPLAY=w-1", "XDG_RUNTIME_DIR", "DISPLAY"},
                   "cannot connect to Wayland display \"w-1\": XDG_RUNTIME_DIR is not set"},
        // Outside text in the line has its control characters written out.
        ForcedCase{"WaylandNameWithTerminalEscapes",
                   {"SWIVLET_BACKEND=wayland",
                    "WAYLAND_DISPLAY=w\x1b[2J\x9b"
                    "1m",
                    "DISPLAY"},
                   "cannot connect to Wayland display \"w\\x1b[2J\\x9b1m\""},
        ForcedCase{"X11DisplayWithTerminalEscapes",
                   {"SWIVLET_BACKEND=x11", "DISPLAY=\x1b]0;owned\x07:9876", "WAYLAND_DISPLAY"},
                   "cannot open X display \"\\x1b]0;owned\\x07:9876\""},
        ForcedCase{"UnknownNameWithTerminalEscapes",
                   {"SWIVLET_BACKEND=x11\r\x1b[1A"},
                   "SWIVLET_BACKEND=\"x11\\x0d\\x1b[1A\" names no window system"},
        ForcedCase{
            "WaylandSocketPathTooLong",
            {"SWIVLET_BACKEND=wayland", "WAYLAND_DISPLAY=" + std::string(120, 'w'), "DISPLAY"},
            "cannot connect to Wayland display \"www"},
        ForcedCase{"X11WithoutServer",
                   {"SWIVLET_BACKEND=x11", "DISPLAY=:9876", "WAYLAND_DISPLAY"},
                   "cannot open X display \":9876\""},
        ForcedCase{"UnknownName", {"SWIVLET_BACKEND=quartz"}, "SWIVLET_BACKEND=\"quartz\""}),
    [](const testing::TestParamInfo<ForcedCase>& param) { return param.param.name; });

// --- Start-up on a socket that does not serve -------------------------------

// A socket where a compositor would listen, in a private folder, that never
// answers: either its backlog is full (nobody accepts, and it holds no more
// connections), or the kernel takes each connection and nobody ever reads
// or writes on it.
class SilentSocket {
public:
    enum class Kind { FullBacklog, TakesButNeverAnswers };

    explicit SilentSocket(Kind kind) : folder_(MakeFolder()), path_(folder_ / "silent-0") {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = AddressOf(path_);
        if (listener_ < 0 ||
            bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, kind == Kind::FullBacklog ? 0 : 64) != 0) {
            throw std::runtime_error("cannot listen on " + path_.string());
        }
        if (kind == Kind::FullBacklog) {
            FillBacklog(address);
        }
    }
    ~SilentSocket() {
        for (const int fd : queued_) {
            close(fd);
        }
        close(listener_);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::string Name() const { return path_.filename().string(); }

private:
    static std::filesystem::path MakeFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "silent-wayland-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a folder for a silent socket");
        }
        return pattern;
    }
    static sockaddr_un AddressOf(const std::filesystem::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        return address;
    }
    // Connects until the kernel queues no more: a client's connect then
    // waits for room that never comes.
    void FillBacklog(const sockaddr_un& address) {
        for (;;) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) {
                throw std::runtime_error("cannot make a socket to fill the backlog");
            }
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                const int error = errno;
                close(fd);
                if (error == EAGAIN) {
                    return;
                }
                throw std::runtime_error("filling the backlog: " +
                                         std::string(std::strerror(error)));
            }
            queued_.push_back(fd);
        }
    }

    std::filesystem::path folder_;
    std::filesystem::path path_;
    int listener_ = -1;
    std::vector<int> queued_;
};

struct SilentCase {
    const char* name;
    SilentSocket::Kind kind;
    const char* said; // when Wayland is forced
};

void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << c.name;
}

class SilentCompositor : public testing::TestWithParam<SilentCase> {
protected:
    void SetUp() override { X11TEST_REQUIRE_XVFB(); }

    std::vector<std::string> ClientOf(const SilentSocket& silent) const {
        return {"XDG_RUNTIME_DIR=" + silent.Folder().string(), "WAYLAND_DISPLAY=" + silent.Name(),
                "WAYLAND_SOCKET"};
    }
};

TEST_P(SilentCompositor, LeavesTheProgramToTheXServer) {
    const SilentSocket silent(GetParam().kind);
    x11test::XvfbServer xvfb;
    x11test::XDisplay x(xvfb.DisplayName());
    std::vector<std::string> environment = ClientOf(silent);
    environment.push_back("DISPLAY=" + xvfb.DisplayName());
    environment.push_back("SWIVLET_BACKEND");
    Process program(SWIVLET_PATH, {}, Process::Options{environment});
    EXPECT_NO_THROW(x.WaitForWindow("Rotierte Schrift")) << program.Stderr();
    EXPECT_TRUE(program.Running()) << program.Stderr();
}

TEST_P(SilentCompositor, ForcedGivesOneLineNamingItAndStatus1) {
    const SilentSocket silent(GetParam().kind);
    std::vector<std::string> environment = ClientOf(silent);
    environment.push_back("DISPLAY");
    environment.push_back("SWIVLET_BACKEND=wayland");
    Process program(SWIVLET_PATH, {}, Process::Options{environment});
    const auto status = program.WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "hangs on a compositor that does not answer";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = program.Stderr();
    EXPECT_NE(said.find("Swivlet: cannot connect to Wayland display \"silent-0\"" +
                        std::string(GetParam().said)),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Sockets, SilentCompositor,
    testing::Values(SilentCase{"FullBacklog", SilentSocket::Kind::FullBacklog, "\n"},
                    SilentCase{"TakesButNeverAnswers", SilentSocket::Kind::TakesButNeverAnswers,
                               ": it does not answer\n"}),
    [](const testing::TestParamInfo<SilentCase>& param) { return param.param.name; });

// --- Capsotta ----------------------------------------------------------------

struct ButtonPlace {
    const char* name;
    int left, top;
    static constexpr int kWidth = 65;
    static constexpr int kHeight = 24;
    int CentreX() const { return left + kWidth / 2; }
    int CentreY() const { return top + kHeight / 2; }
};
constexpr ButtonPlace kButton1{"Button1", 123, 86};
constexpr ButtonPlace kButton2{"Button2", 145, 23};
constexpr ButtonPlace kButton3{"Button3", 123, 127};

struct HintCase {
    const ButtonPlace* button;
    int lines; // 0: no hint
};

std::string CaseName(const HintCase& c) {
    return c.button->name;
}

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.button->name;
}

// Rows of an image that hold dark text, counted as separate bands.
int TextBands(const RgbImage& image) {
    int bands = 0;
    bool inBand = false;
    for (int y = 2; y < image.Height() - 2; ++y) {
        bool ink = false;
        for (int x = 2; x < image.Width() - 2 && !ink; ++x) {
            const Rgb c = image.PixelAt(x, y);
            ink = c.r + c.g + c.b < 3 * 128;
        }
        bands += ink && !inBand;
        inBand = ink;
    }
    return bands;
}

// The hint's own area, found from its top-left corner: as far right and
// down as its background runs along its second row and column.
RgbImage HintAt(const RgbImage& area) {
    int width = 2;
    while (width < area.Width() && area.PixelAt(width, 2) != kFace &&
           area.PixelAt(width, 2) != kDesktopColour) {
        ++width;
    }
    int height = 2;
    while (height < area.Height() && area.PixelAt(2, height) == kHintBack) {
        ++height;
    }
    RgbImage hint(width, height + 1);
    for (int y = 0; y < hint.Height() && y < area.Height(); ++y) {
        for (int x = 0; x < width; ++x) {
            hint.SetPixel(x, y, area.PixelAt(x, y));
        }
    }
    return hint;
}

class CapsottaHints : public OnCompositor<std::tuple<Compositor, HintCase>> {};

TEST_P(CapsottaHints, RestingOnAButtonShowsItsHintBelowThePointer) {
    const HintCase& c = std::get<1>(GetParam());
    WaylandDriver& window = Start(CAPSOTTA_PATH, kCapsottaWidth, kCapsottaHeight);
    const int x = c.button->CentreX();
    const int y = c.button->CentreY();
    window.Move(x - 3, y - 3); // entering, then resting
    window.Move(x, y);
    // The hint's corner is 20 pixels below the pointer, in its column.
    const auto shows = [&] { return window.ReadScreenArea(x, y + 20, 4, 4).PixelAt(2, 2); };
    if (c.lines == 0) {
        // No event says that a hint will not come: look for three times as
        // long as a hint takes to show.
        EXPECT_FALSE(x11test::WaitUntil([&] { return shows() == kHintBack; }, 1500ms))
            << c.button->name << " shows a hint";
        return;
    }
    // The frame that shows the hint with its text on all its lines; on a
    // hang, what showed last is checked.
    RgbImage hint;
    const bool shown = x11test::WaitUntil(
        [&] {
            if (shows() != kHintBack) {
                return false;
            }
            hint = HintAt(window.ReadScreenArea(x, y + 20, 300, 120));
            return TextBands(hint) == c.lines;
        },
        x11test::kPatience);
    ASSERT_TRUE(hint.Width() > 0) << "no hint below the pointer over " << c.button->name;
    EXPECT_TRUE(shown) << TextBands(hint) << " lines of text in the hint";
    EXPECT_GT(hint.Width(), 60);
    // It goes after its time-out of 2.5 s.
    EXPECT_TRUE(x11test::WaitUntil([&] { return shows() != kHintBack; }, x11test::kPatience))
        << "the hint stays";
}

INSTANTIATE_TEST_SUITE_P(Wayland, CapsottaHints,
                         testing::Combine(testing::ValuesIn(kCompositors),
                                          testing::Values(HintCase{&kButton1, 2},
                                                          HintCase{&kButton2, 0},
                                                          HintCase{&kButton3, 3})),
                         [](const auto& param) { return TestName(param); });

// The compositor goes while a hint shows: the program's end hides the hint
// on a connection that is gone, which must not throw on the way out.
struct CompositorEnd {
    const char* name;
    void (CompositorSession::*end)();
};

std::string CaseName(const CompositorEnd& c) {
    return c.name;
}

void PrintTo(const CompositorEnd& c, std::ostream* os) {
    *os << c.name;
}

class CapsottaLosesTheCompositor : public OnCompositor<std::tuple<Compositor, CompositorEnd>> {};

TEST_P(CapsottaLosesTheCompositor, WhileAHintShowsWithOneLineAndStatus1) {
    WaylandDriver& window = Start(CAPSOTTA_PATH, kCapsottaWidth, kCapsottaHeight);
    const int x = kButton1.CentreX();
    const int y = kButton1.CentreY();
    window.Move(x - 3, y - 3);
    window.Move(x, y);
    ASSERT_TRUE(x11test::WaitUntil(
        [&] { return window.ReadScreenArea(x, y + 20, 4, 4).PixelAt(2, 2) == kHintBack; },
        x11test::kPatience))
        << "no hint below the pointer over Button1";
    ((*session_).*std::get<1>(GetParam()).end)();
    const auto status = program_->WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "hangs after the compositor went away";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = program_->Stderr();
    EXPECT_NE(said.find("Capsotta: lost the connection to Wayland display \"" +
                        session_->SocketName() + "\""),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, CapsottaLosesTheCompositor,
    testing::Combine(testing::ValuesIn(kCompositors),
                     testing::Values(CompositorEnd{"Ended", &CompositorSession::EndCompositor},
                                     CompositorEnd{"Killed", &CompositorSession::KillCompositor})),
    [](const auto& param) { return TestName(param); });

// Dark pixels on the rows where a focus rectangle runs inside a button.
int FocusMarks(const RgbImage& window, const ButtonPlace& b) {
    int marks = 0;
    for (int x = b.left + 4; x < b.left + ButtonPlace::kWidth - 4; ++x) {
        for (int y : {b.top + 3, b.top + 4, b.top + ButtonPlace::kHeight - 5,
                      b.top + ButtonPlace::kHeight - 4}) {
            const Rgb c = window.PixelAt(x, y);
            marks += c.r + c.g + c.b < 3 * 128;
        }
    }
    return marks;
}

TEST_P(OnEachCompositor, CapsottaWalksTheFocusWithTabAndClosesFromTheTitleBar) {
    WaylandDriver& window = Start(CAPSOTTA_PATH, kCapsottaWidth, kCapsottaHeight);
    const auto focusedOn = [&](const ButtonPlace& b) {
        return window
            .WaitForPixels([&](const RgbImage& image) { return FocusMarks(image, b) > 10; })
            .has_value();
    };
    window.Move(20, 200); // over the window, away from the buttons
    EXPECT_TRUE(focusedOn(kButton1));
    window.Key(KeyName::Tab);
    EXPECT_TRUE(focusedOn(kButton2)) << "Tab";
    window.Key(KeyName::Tab, Held{true, false});
    EXPECT_TRUE(focusedOn(kButton1)) << "Shift+Tab";
    window.Key(KeyName::Space);
    window.Key(KeyName::Return);
    EXPECT_TRUE(program_->Running());
    CloseFromTheTitleBar();
    const auto status = program_->WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "the title bar's close button did not end the program";
    EXPECT_TRUE(status->exited && status->code == 0)
        << status->Describe() << "; it wrote: " << program_->Stderr();
}

// A held key repeats at the compositor's rate, as on X11: Tab held walks the
// focus over all three buttons and back. The X server under the compositor
// repeats nothing, so that every repeat comes from the client.
TEST_P(OnEachCompositor, CapsottaRepeatsAHeldTab) {
    const std::uint32_t off = XCB_AUTO_REPEAT_MODE_OFF;
    xcb_change_keyboard_control(session_->X().Connection(), XCB_KB_AUTO_REPEAT_MODE, &off);
    session_->X().Sync();
    WaylandDriver& window = Start(CAPSOTTA_PATH, kCapsottaWidth, kCapsottaHeight);
    const auto focusedOn = [&](const ButtonPlace& b) {
        return window
            .WaitForPixels([&](const RgbImage& image) { return FocusMarks(image, b) > 10; })
            .has_value();
    };
    window.Move(20, 200);
    ASSERT_TRUE(focusedOn(kButton1));
    session_->X().HoldKey(KeyName::Tab, true);
    // One press reaches the second button; the third and the first again
    // take two repeats.
    EXPECT_TRUE(focusedOn(kButton3)) << "Tab held stopped before the third button";
    EXPECT_TRUE(focusedOn(kButton1)) << "Tab held stopped before it came round";
    session_->X().HoldKey(KeyName::Tab, false);
    EXPECT_TRUE(program_->Running()) << program_->Stderr();
}

} // namespace
} // namespace waylandtest
