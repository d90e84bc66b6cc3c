// Swivlet on sway while the output's scale changes: the window follows the
// scale at once (its buffer at the new pixel size, so nothing is stretched),
// presses land on the device pixel they were on, and a frame damages only
// what it drew. sway runs nested in a private Xvfb; what the client sends
// is read from its protocol log (WAYLAND_DEBUG), what it shows from the
// Xvfb screen, which holds sway's output pixel for pixel.

#include "expected_press.h"
#include "wayland_driver.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace waylandtest {
namespace {

using namespace std::chrono_literals;
using x11test::Process;
using x11test::Rgb;
using x11test::RgbImage;

constexpr Rgb kFace{240, 240, 240};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBackground{0x20, 0x40, 0x60};
// The Swivlet design's client area at 96 dpi: what sway keeps as the
// window's logical size through scale changes.
constexpr int kLogicalWidth = 435 - 16;
constexpr int kLogicalHeight = 300 - 39;
// sway's output in its X window (its default), and a strip below it where
// the pointer waits outside.
constexpr int kOutputWidth = 1024;
constexpr int kOutputHeight = 768;
constexpr int kParkingY = kOutputHeight + 16;
// sway will not run as root; as root the test runs it as nobody.
constexpr uid_t kUnprivileged = 65534;

// Floating windows keep the size they ask for; no Xwayland, a plain
// background to find the window against.
constexpr const char* kSwayConfig = R"(xwayland disable
output * bg #204060 solid_color
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
)";

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> MissingSwayReason() {
    for (const char* program : {"sway", "swaymsg", "setpriv"}) {
        if (!OnPath(program)) {
            return std::string(program) + " is not installed";
        }
    }
    return x11test::MissingXvfbReason();
}

bool Accepts(const std::filesystem::path& socket) {
    sockaddr_un address{};
    const std::string path = socket.string();
    if (path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok =
        fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        close(fd);
    }
    return ok;
}

// sway nested in a private Xvfb, with its own runtime folder.
class SwayOnXvfb {
public:
    SwayOnXvfb() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "sway-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a runtime folder for sway");
        }
        runtimeDir_ = pattern;
        { std::ofstream(runtimeDir_ / "config") << kSwayConfig; }
        const bool root = geteuid() == 0;
        if (root && chown(runtimeDir_.c_str(), kUnprivileged, kUnprivileged) != 0) {
            throw std::runtime_error("cannot give sway's runtime folder to nobody");
        }
        xvfb_ = std::make_unique<x11test::XvfbServer>(std::to_string(kOutputWidth) + "x" +
                                                      std::to_string(kParkingY + 16) + "x24");
        x_ = std::make_unique<x11test::XDisplay>(xvfb_->DisplayName());
        ParkPointer();
        std::vector<std::string> command{"sway", "-c", (runtimeDir_ / "config").string()};
        if (root) {
            command.insert(command.begin(),
                           {"--reuid=" + std::to_string(kUnprivileged),
                            "--regid=" + std::to_string(kUnprivileged), "--clear-groups"});
        }
        Process::Options options;
        options.environment = {"DISPLAY=" + xvfb_->DisplayName(),
                               "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                               "HOME=" + runtimeDir_.string(),
                               "WLR_BACKENDS=x11",
                               "WLR_RENDERER=pixman",
                               "WAYLAND_DISPLAY",
                               "WAYLAND_SOCKET",
                               "SWAYSOCK"};
        const std::string program = root ? "setpriv" : "sway";
        if (!root) {
            command.erase(command.begin());
        }
        sway_ = std::make_unique<Process>(program, command, options);
        WaitUntilReady();
    }

    ~SwayOnXvfb() {
        sway_.reset();
        x_.reset();
        xvfb_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }

    std::vector<std::string> ClientEnvironment() const {
        return {"XDG_RUNTIME_DIR=" + runtimeDir_.string(), "WAYLAND_DISPLAY=" + socket_, "DISPLAY",
                "WAYLAND_SOCKET"};
    }

    x11test::XDisplay& X() const { return *x_; }
    void ParkPointer() const {
        x_->MovePointer(kOutputWidth / 2, kParkingY);
        x_->Sync();
    }

    // Runs swaymsg with the arguments; true when sway did it.
    bool Command(const std::vector<std::string>& arguments) const {
        std::vector<std::string> all{"-s", ipcSocket_.string()};
        all.insert(all.end(), arguments.begin(), arguments.end());
        Process swaymsg("swaymsg", all);
        const auto status = swaymsg.WaitForExit(x11test::kPatience);
        return status && status->exited && status->code == 0;
    }

private:
    // Its sockets answer and its output shows the background.
    void WaitUntilReady() {
        const bool ready = x11test::WaitUntil(
            [&] {
                if (!sway_->Running() || !FindSockets()) {
                    return false;
                }
                const RgbImage screen = x_->Capture(x_->Root());
                return screen.PixelAt(kOutputWidth / 2, kOutputHeight / 2) == kBackground;
            },
            x11test::kPatience);
        if (!ready) {
            sway_->Kill();
            throw std::runtime_error("sway did not come up: " + sway_->Stderr());
        }
    }

    bool FindSockets() {
        for (const auto& entry : std::filesystem::directory_iterator(runtimeDir_)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("wayland-") && !name.ends_with(".lock") &&
                Accepts(entry.path())) {
                socket_ = name;
            } else if (name.starts_with("sway-ipc.") && Accepts(entry.path())) {
                ipcSocket_ = entry.path();
            }
        }
        return !socket_.empty() && !ipcSocket_.empty();
    }

    std::filesystem::path runtimeDir_;
    std::string socket_;
    std::filesystem::path ipcSocket_;
    std::unique_ptr<x11test::XvfbServer> xvfb_;
    std::unique_ptr<x11test::XDisplay> x_;
    std::unique_ptr<Process> sway_;
};

struct Area {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    long long Pixels() const { return static_cast<long long>(width) * height; }
    bool Holds(int px, int py) const {
        return px >= x && py >= y && px < x + width && py < y + height;
    }
};

Area Union(const Area& a, const Area& b) {
    if (a.Pixels() == 0) {
        return b;
    }
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return Area{left, top, right - left, bottom - top};
}

// One commit of the program's window surface, as its protocol log tells.
struct Commit {
    int bufferWidth = 0; // of the surface's buffer after it; 0 when none
    int bufferHeight = 0;
    int bufferScale = 1;             // in force with it
    std::optional<Area> destination; // the viewport's, in force with it
    std::vector<Area> damage;        // buffer coordinates
    std::size_t afterPresses = 0;    // pointer presses read before it
};

// Reads the client's WAYLAND_DEBUG log: the commits of its first surface
// (the window; the cursor's comes later) and the scale the compositor told
// last (an output's integer scale, or a fractional one in 120ths).
class ProtocolLog {
public:
    void Read(const std::string& text) {
        for (; read_ < text.size();) {
            const auto end = text.find('\n', read_);
            if (end == std::string::npos) {
                return; // the rest of the line comes later
            }
            Line(text.substr(read_, end - read_));
            read_ = end + 1;
        }
    }

    const std::vector<Commit>& Commits() const { return commits_; }
    // The scale the client was last told, in 120ths; 0 before any.
    int ToldScale120() const { return told120_; }
    // How many times it was told one (sway tells again what it told before
    // when the new scale rounds to the same integer).
    int TimesTold() const { return timesTold_; }
    std::size_t Presses() const { return presses_; }

private:
    void Line(const std::string& line) {
        static const std::regex surface(R"(create_surface\(new id (wl_surface@\d+)\))");
        static const std::regex buffer(
            R"(create_buffer\(new id (wl_buffer@\d+), -?\d+, (\d+), (\d+), )");
        static const std::regex attach(R"((wl_surface@\d+)\.attach\((wl_buffer@\d+|nil))");
        static const std::regex scale(R"((wl_surface@\d+)\.set_buffer_scale\((\d+)\))");
        static const std::regex damage(
            R"((wl_surface@\d+)\.damage_buffer\((-?\d+), (-?\d+), (-?\d+), (-?\d+)\))");
        static const std::regex commit(R"((wl_surface@\d+)\.commit\(\))");
        static const std::regex destination(R"(wp_viewport@\d+\.set_destination\((\d+), (\d+)\))");
        static const std::regex outputScale(R"(wl_output@\d+\.scale\((\d+)\))");
        static const std::regex fractional(R"(wp_fractional_scale_v1@\d+\.preferred_scale\((\d+)\))");
        std::smatch m;
        if (std::regex_search(line, m, surface)) {
            if (window_.empty()) {
                window_ = m[1];
            }
        } else if (std::regex_search(line, m, buffer)) {
            buffers_[m[1]] = {std::stoi(m[2]), std::stoi(m[3])};
        } else if (std::regex_search(line, m, attach) && m[1] == window_) {
            const auto found = buffers_.find(m[2]);
            attached_ = found == buffers_.end() ? std::pair{0, 0} : found->second;
        } else if (std::regex_search(line, m, scale) && m[1] == window_) {
            bufferScale_ = std::stoi(m[2]);
        } else if (std::regex_search(line, m, damage) && m[1] == window_) {
            pending_.damage.push_back(
                Area{std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
        } else if (std::regex_search(line, m, destination)) {
            // The window's viewport is the first one made.
            if (!destination_) {
                destination_ = Area{0, 0, std::stoi(m[1]), std::stoi(m[2])};
            }
        } else if (std::regex_search(line, m, commit) && m[1] == window_) {
            pending_.bufferWidth = attached_.first;
            pending_.bufferHeight = attached_.second;
            pending_.bufferScale = bufferScale_;
            pending_.destination = destination_;
            pending_.afterPresses = presses_;
            commits_.push_back(std::exchange(pending_, Commit{}));
        } else if (std::regex_search(line, m, fractional)) {
            told120_ = std::stoi(m[1]);
            fractionalTold_ = true;
            ++timesTold_;
        } else if (std::regex_search(line, m, outputScale)) {
            if (!fractionalTold_) {
                told120_ = 120 * std::stoi(m[1]);
                ++timesTold_;
            }
        } else if (line.find("wl_pointer@") != std::string::npos &&
                   line.find(".button(") != std::string::npos && line.ends_with(", 1)")) {
            ++presses_;
        }
    }

    std::size_t read_ = 0;
    std::string window_;
    std::map<std::string, std::pair<int, int>> buffers_;
    Commit pending_;
    std::pair<int, int> attached_{0, 0};
    int bufferScale_ = 1;
    std::optional<Area> destination_;
    int told120_ = 0;
    int timesTold_ = 0;
    bool fractionalTold_ = false;
    std::size_t presses_ = 0;
    std::vector<Commit> commits_;
};

// The buffer a sharp window commits at a scale: its logical size times the
// scale, which is the buffer scale (integer) or the viewport's ratio.
bool SharpAt(const Commit& commit, int scale120) {
    if (commit.bufferWidth == 0) {
        return false;
    }
    const auto device = [&](int logical) {
        return static_cast<int>(std::lround(logical * scale120 / 120.0));
    };
    if (commit.destination) {
        return commit.bufferScale == 1 && commit.destination->width == kLogicalWidth &&
               commit.destination->height == kLogicalHeight &&
               commit.bufferWidth == device(kLogicalWidth) &&
               commit.bufferHeight == device(kLogicalHeight);
    }
    return scale120 % 120 == 0 && commit.bufferScale == scale120 / 120 &&
           commit.bufferWidth == kLogicalWidth * commit.bufferScale &&
           commit.bufferHeight == kLogicalHeight * commit.bufferScale;
}

std::string Describe(const Commit& commit) {
    std::ostringstream out;
    out << "buffer " << commit.bufferWidth << "x" << commit.bufferHeight << " at buffer scale "
        << commit.bufferScale;
    if (commit.destination) {
        out << ", viewport " << commit.destination->width << "x" << commit.destination->height;
    }
    return out.str();
}

class SwivletOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        X11TEST_SKIP_OR_FAIL_IF(MissingSwayReason());
        sway_ = std::make_unique<SwayOnXvfb>();
        std::vector<std::string> environment = sway_->ClientEnvironment();
        environment.push_back("WAYLAND_DEBUG=1");
        program_ = std::make_unique<Process>(SWIVLET_PATH, std::vector<std::string>{},
                                             Process::Options{environment});
        ASSERT_TRUE(WaitForLog([](const ProtocolLog& log) {
            return !log.Commits().empty() && SharpAt(log.Commits().back(), 120);
        })) << "Swivlet showed no window: "
            << Tail();
    }

    // Reads the log as it grows until it satisfies the predicate.
    bool WaitForLog(const std::function<bool(const ProtocolLog&)>& ok) {
        return x11test::WaitUntil(
            [&] {
                // Reading the program's output is what the wait is for; it
                // returns as soon as some has come.
                program_->WaitForExit(20ms);
                log_.Read(program_->Stderr());
                return ok(log_);
            },
            x11test::kPatience);
    }

    // Sets the output's scale and waits until the compositor has told the
    // client the scale it is to draw at.
    int SetScale(const std::string& scale) {
        const int toldBefore = log_.TimesTold();
        EXPECT_TRUE(sway_->Command({"output", "*", "scale", scale}));
        const bool told =
            WaitForLog([&](const ProtocolLog& log) { return log.TimesTold() > toldBefore; });
        EXPECT_TRUE(told) << "sway told no new scale for " << scale;
        return log_.ToldScale120();
    }

    std::string Tail() const {
        const std::string& text = program_->Stderr();
        return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    }

    RgbImage Screen() const { return sway_->X().Capture(sway_->X().Root()); }
    RgbImage ScreenArea(const x11test::WindowGeometry& area) const {
        const RgbImage screen = Screen();
        RgbImage part(area.width, area.height);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                part.SetPixel(x, y, screen.PixelAt(area.x + x, area.y + y));
            }
        }
        return part;
    }

    std::unique_ptr<SwayOnXvfb> sway_;
    std::unique_ptr<Process> program_;
    ProtocolLog log_;
};

// Each step changes the scale of the running window's output; the window's
// next frames are at the new pixel size (a blurry window would keep its old
// buffer and leave the stretching to the compositor).
TEST_F(SwivletOnSway, FollowsEachScaleChangeWithABufferAtTheNewPixelSize) {
    for (const char* scale : {"2", "1.5", "1", "1.25", "2"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        const int told = SetScale(scale);
        ASSERT_GT(told, 0);
        const bool sharp = WaitForLog(
            [&](const ProtocolLog& log) { return SharpAt(log.Commits().back(), told); });
        EXPECT_TRUE(sharp) << "told scale " << told << "/120, last commit "
                           << Describe(log_.Commits().back()) << "\n"
                           << Tail();
    }
}

// At scale 2 a press on an odd device pixel draws its marker there, sharp,
// and the frames that show it damage only around the label, never the
// whole buffer.
TEST_F(SwivletOnSway, PressesAtScale2LandOnTheirDevicePixelAndDamageOnlyTheLabel) {
    ASSERT_EQ(SetScale("2"), 240);
    // The window keeps its logical place, which the smaller logical output
    // may no longer hold.
    ASSERT_TRUE(sway_->Command({"[app_id=org.swivlet.swivlet]", "move", "position", "0", "0"}));
    ASSERT_TRUE(WaitForLog([](const ProtocolLog& log) {
        return SharpAt(log.Commits().back(), 240);
    })) << Describe(log_.Commits().back());
    const int width = 2 * kLogicalWidth;
    const int height = 2 * kLogicalHeight;
    std::optional<x11test::WindowGeometry> where;
    const bool found = x11test::WaitUntil(
        [&] { return (where = FindClientArea(Screen(), kFace, width, height)).has_value(); },
        x11test::kPatience);
    if (!found) {
        const std::string png = ::testing::TempDir() + "sway-scale-2.png";
        Screen().WritePng(png);
        FAIL() << "no " << width << "x" << height << " client area on the screen (see " << png
               << ")";
    }
    const RgbImage bare = ScreenArea(*where);

    // Odd on both axes: between two logical pixels.
    constexpr int kX = 151;
    constexpr int kY = 131;
    const std::size_t commitsBefore = log_.Commits().size();
    // sway takes the pointer once it has moved into its window.
    sway_->X().MovePointer(where->x + 10, where->y + 10);
    sway_->X().Click(sway_->X().Root(), where->x + kX, where->y + kY);
    sway_->ParkPointer();

    const std::int32_t A = e2e::FirstDraws(1).front();
    const auto pressShown = [&](const RgbImage& after) {
        for (int py = kY - 1; py <= kY; ++py) {
            for (int px = kX - 1; px <= kX; ++px) {
                if (after.PixelAt(px, py) != kBlack) {
                    return false;
                }
            }
        }
        const e2e::Comparison c = e2e::ComparePress(bare, after, kX, kY, A, {}, -32);
        return c.inked > 80 && c.mismatched <= c.Tolerated();
    };
    RgbImage after = bare;
    const bool shown = x11test::WaitUntil(
        [&] {
            after = ScreenArea(*where);
            return pressShown(after);
        },
        x11test::kPatience);
    const e2e::Comparison c = e2e::ComparePress(bare, after, kX, kY, A, {}, -32);
    EXPECT_TRUE(shown) << "marker at " << kX << "," << kY << ": "
                       << (after.PixelAt(kX, kY) == kBlack ? "black" : "not black") << "; "
                       << c.mismatched << " of " << c.inked << " label pixels differ";

    // The screen shows the press, so its commit is in the log by now, or
    // in what the pipe still holds.
    EXPECT_TRUE(WaitForLog([&](const ProtocolLog& log) {
        return std::ranges::any_of(log.Commits(), [](const Commit& commit) {
            return commit.afterPresses > 0 && !commit.damage.empty();
        });
    })) << "no damage after the press";
    Area damaged;
    for (std::size_t i = commitsBefore; i < log_.Commits().size(); ++i) {
        const Commit& commit = log_.Commits()[i];
        if (commit.afterPresses == 0) {
            continue; // a frame before the press (the pointer's entry)
        }
        for (const Area& area : commit.damage) {
            damaged = Union(damaged, area);
        }
    }
    const Area marker{kX - 1, kY - 1, 2, 2};
    EXPECT_TRUE(damaged.Holds(marker.x, marker.y) &&
                damaged.Holds(marker.x + 1, marker.y + 1))
        << "damage " << damaged.x << "," << damaged.y << " " << damaged.width << "x"
        << damaged.height << " misses the marker";
    // A label of a 32-pixel font, turned any way, fits in a square of twice
    // its length; the buffer is 838x522.
    EXPECT_LE(damaged.Pixels(), 300LL * 300LL)
        << "damage " << damaged.width << "x" << damaged.height << " of a " << width << "x"
        << height << " buffer";
    // Every pixel the press changed is in the damage, or the screen would
    // not show it.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (after.PixelAt(x, y) != bare.PixelAt(x, y) && !damaged.Holds(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " changed outside the damage";
                return;
            }
        }
    }
}

} // namespace
} // namespace waylandtest
