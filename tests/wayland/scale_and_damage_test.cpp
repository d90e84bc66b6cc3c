// Swivlet while the output's scale changes: the window follows the scale at
// once (its buffer at the new pixel size, so that nothing is stretched),
// presses land on the device pixel they were on, and a frame damages only
// what it drew. On sway (nested in a private Xvfb, whose screen holds sway's
// output pixel for pixel) the scale changes while Swivlet runs; on kwin's
// virtual backend it starts at a fractional scale. What the client sends is
// read from its protocol log (WAYLAND_DEBUG).

#include "expected_press.h"
#include "sway_session.h"
#include "wayland_driver.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace waylandtest {
namespace {

using namespace std::chrono_literals;
using x11test::Process;
using x11test::Rgb;
using x11test::RgbImage;

constexpr Rgb kFace{240, 240, 240};
constexpr Rgb kBlack{0, 0, 0};
// The Swivlet design's client area at 96 dpi: what sway keeps as the
// window's logical size through scale changes.
constexpr int kLogicalWidth = 435 - 16;
constexpr int kLogicalHeight = 300 - 39;
// A fractional scale for kwin's virtual output, which offers fractional
// scaling (sway 1.7 rounds 1.5 up to 2 for its clients).
constexpr const char* kKwinScale = "1.5";

// kwin's virtual backend in a private runtime folder: no screen to read and
// no input, but the client's protocol log tells what it commits. kwin ships
// with a file capability that a container will not exec, so a plain copy of
// it runs.
class KwinVirtual {
public:
    explicit KwinVirtual(const std::string& scale) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kwin-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("cannot make a runtime folder for kwin");
        }
        runtimeDir_ = pattern;
        const std::filesystem::path program = runtimeDir_ / "kwin_wayland";
        std::filesystem::copy_file(Installed(), program);
        Process::Options options;
        options.environment = {"XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                               "HOME=" + runtimeDir_.string(), "DISPLAY", "WAYLAND_DISPLAY",
                               "WAYLAND_SOCKET"};
        kwin_ = std::make_unique<Process>(program.string(),
                                          std::vector<std::string>{"--virtual", "--socket", kSocket,
                                                                   "--width", "1024", "--height",
                                                                   "768", "--scale", scale},
                                          options);
        const bool listening = x11test::WaitUntil(
            [&] { return kwin_->Running() && SocketAccepts(runtimeDir_ / kSocket); },
            x11test::kPatience);
        if (!listening) {
            kwin_->Kill();
            throw std::runtime_error("kwin did not come up: " + kwin_->Stderr());
        }
    }

    ~KwinVirtual() {
        kwin_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(runtimeDir_, ignored);
    }
    KwinVirtual(const KwinVirtual&) = delete;
    KwinVirtual& operator=(const KwinVirtual&) = delete;

    std::vector<std::string> ClientEnvironment() const {
        return {"XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                std::string("WAYLAND_DISPLAY=") + kSocket, "DISPLAY", "WAYLAND_SOCKET"};
    }

    static std::optional<std::string> Missing() {
        return OnPath("kwin_wayland") ? std::nullopt
                                      : std::optional<std::string>("kwin_wayland is not installed");
    }

private:
    static constexpr const char* kSocket = "swivlet-kwin";

    static std::filesystem::path Installed() {
        const char* path = std::getenv("PATH");
        std::istringstream dirs(path ? path : "");
        std::string dir;
        while (std::getline(dirs, dir, ':')) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / "kwin_wayland";
            if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        throw std::runtime_error("kwin_wayland is not on PATH");
    }

    std::filesystem::path runtimeDir_;
    std::unique_ptr<Process> kwin_;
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
        static const std::regex viewport(
            R"(get_viewport\(new id (wp_viewport@\d+), (wl_surface@\d+)\))");
        static const std::regex destination(
            R"((wp_viewport@\d+)\.set_destination\((\d+), (\d+)\))");
        static const std::regex outputScale(R"(wl_output@\d+\.scale\((\d+)\))");
        static const std::regex fractional(
            R"(wp_fractional_scale_v1@\d+\.preferred_scale\((\d+)\))");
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
        } else if (std::regex_search(line, m, viewport) && m[2] == window_) {
            viewport_ = m[1];
        } else if (std::regex_search(line, m, destination) && m[1] == viewport_) {
            destination_ = Area{0, 0, std::stoi(m[2]), std::stoi(m[3])};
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
    std::string viewport_;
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

// A sharp frame at a scale: one device pixel for every logical pixel times
// the scale, through the buffer scale (integer scales) or the viewport (its
// destination the logical size, the buffer that times the scale).
bool SharpAt(const Commit& commit, int scale120) {
    if (commit.bufferWidth == 0) {
        return false;
    }
    if (commit.destination) {
        const auto device = [&](int logical) {
            return static_cast<int>(std::lround(logical * scale120 / 120.0));
        };
        return commit.bufferScale == 1 &&
               std::abs(commit.bufferWidth - device(commit.destination->width)) <= 1 &&
               std::abs(commit.bufferHeight - device(commit.destination->height)) <= 1;
    }
    return scale120 % 120 == 0 && commit.bufferScale == scale120 / 120;
}

// The logical size of the frame.
std::pair<int, int> LogicalSize(const Commit& commit) {
    if (commit.destination) {
        return {commit.destination->width, commit.destination->height};
    }
    return {commit.bufferWidth / commit.bufferScale, commit.bufferHeight / commit.bufferScale};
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

// Swivlet with its protocol log read as it grows.
class LoggedSwivlet {
public:
    explicit LoggedSwivlet(std::vector<std::string> environment) {
        environment.push_back("WAYLAND_DEBUG=1");
        program_ = std::make_unique<Process>(SWIVLET_PATH, std::vector<std::string>{},
                                             Process::Options{std::move(environment)});
    }

    // Reads the log until it satisfies the predicate; false on a hang.
    bool WaitFor(const std::function<bool(const ProtocolLog&)>& ok) {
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

    const ProtocolLog& Log() const { return log_; }
    const Commit& LastCommit() const {
        static const Commit none;
        return log_.Commits().empty() ? none : log_.Commits().back();
    }
    std::string Tail() const {
        const std::string& text = program_->Stderr();
        return text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    }

private:
    std::unique_ptr<Process> program_;
    ProtocolLog log_;
};

class SwivletOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        X11TEST_SKIP_OR_FAIL_IF(SwaySession::Missing());
        sway_ = std::make_unique<SwaySession>();
        swivlet_ = std::make_unique<LoggedSwivlet>(sway_->ClientEnvironment());
        ASSERT_TRUE(swivlet_->WaitFor([](const ProtocolLog& log) {
            return !log.Commits().empty() && SharpAt(log.Commits().back(), 120);
        })) << "Swivlet showed no window: "
            << swivlet_->Tail();
    }

    // Sets the output's scale and waits until the compositor has told the
    // client the scale it is to draw at.
    int SetScale(const std::string& scale) {
        const int toldBefore = swivlet_->Log().TimesTold();
        sway_->Command("output * scale " + scale);
        const bool told =
            swivlet_->WaitFor([&](const ProtocolLog& log) { return log.TimesTold() > toldBefore; });
        EXPECT_TRUE(told) << "sway told no new scale for " << scale;
        return swivlet_->Log().ToldScale120();
    }

    RgbImage ScreenArea(const x11test::WindowGeometry& area) const {
        const RgbImage screen = sway_->Screenshot();
        RgbImage part(area.width, area.height);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                part.SetPixel(x, y, screen.PixelAt(area.x + x, area.y + y));
            }
        }
        return part;
    }

    std::unique_ptr<SwaySession> sway_;
    std::unique_ptr<LoggedSwivlet> swivlet_;
};

// Each step changes the scale of the running window's output; the window's
// next frames are at the new pixel size (a blurry window would keep its old
// buffer and leave the stretching to the compositor), at the logical size
// sway keeps it at. sway 1.7 tells clients fractional scales rounded up.
TEST_F(SwivletOnSway, FollowsEachScaleChangeWithABufferAtTheNewPixelSize) {
    const std::pair<int, int> designSize{kLogicalWidth, kLogicalHeight};
    for (const char* scale : {"2", "1.5", "1", "1.25", "2"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        const int told = SetScale(scale);
        ASSERT_GT(told, 0);
        const bool sharp = swivlet_->WaitFor([&](const ProtocolLog& log) {
            return SharpAt(log.Commits().back(), told) &&
                   LogicalSize(log.Commits().back()) == designSize;
        });
        EXPECT_TRUE(sharp) << "told scale " << told << "/120, last commit "
                           << Describe(swivlet_->LastCommit()) << "\n"
                           << swivlet_->Tail();
    }
}

// At scale 2 a press on an odd device pixel draws its marker there, sharp,
// with the label in the font scaled to 192 dpi, and the frames that show it
// damage only around the label, never the whole buffer.
TEST_F(SwivletOnSway, PressesAtScale2LandOnTheirDevicePixelAndDamageOnlyTheLabel) {
    ASSERT_EQ(SetScale("2"), 240);
    const int width = 2 * kLogicalWidth;
    const int height = 2 * kLogicalHeight;
    std::optional<x11test::WindowGeometry> where;
    const bool found = x11test::WaitUntil(
        [&] {
            return (where = FindClientArea(sway_->Screenshot(), kFace, width, height)).has_value();
        },
        x11test::kPatience);
    if (!found) {
        const std::string png = ::testing::TempDir() + "sway-scale-2.png";
        sway_->Screenshot().WritePng(png);
        FAIL() << "no " << width << "x" << height << " client area on the screen (see " << png
               << "); last commit " << Describe(swivlet_->LastCommit());
    }
    const RgbImage bare = ScreenArea(*where);

    // Odd on both axes: between two logical pixels.
    constexpr int kX = 151;
    constexpr int kY = 131;
    const std::size_t commitsBefore = swivlet_->Log().Commits().size();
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
    EXPECT_TRUE(swivlet_->WaitFor([&](const ProtocolLog& log) {
        return std::ranges::any_of(log.Commits(), [](const Commit& commit) {
            return commit.afterPresses > 0 && !commit.damage.empty();
        });
    })) << "no damage after the press";
    Area damaged;
    const std::vector<Commit>& commits = swivlet_->Log().Commits();
    for (std::size_t i = commitsBefore; i < commits.size(); ++i) {
        if (commits[i].afterPresses == 0) {
            continue; // a frame before the press (the pointer's entry)
        }
        for (const Area& area : commits[i].damage) {
            damaged = Union(damaged, area);
        }
    }
    EXPECT_TRUE(damaged.Holds(kX - 1, kY - 1) && damaged.Holds(kX, kY))
        << "damage " << damaged.x << "," << damaged.y << " " << damaged.width << "x"
        << damaged.height << " misses the marker";
    // A label of a 32-pixel font, turned any way, fits in a square of twice
    // its length; the buffer is 838x522.
    EXPECT_LE(damaged.Pixels(), 300LL * 300LL)
        << "damage " << damaged.width << "x" << damaged.height << " of a " << width << "x" << height
        << " buffer";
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

// Where the compositor prefers a fractional scale, the window draws at it
// through a viewport: at 1.5 a buffer one and a half times the viewport's
// logical size. kwin tells the output's scale as 2 first, so the window
// changes from 2 to 1.5 as it starts, and is laid out anew: its logical
// size is the design's at 144 dpi, not that of its first layout at 192.
TEST(SwivletOnKwin, DrawsAtTheFractionalScaleThroughAViewport) {
    X11TEST_SKIP_OR_FAIL_IF(KwinVirtual::Missing());
    const KwinVirtual kwin(kKwinScale);
    LoggedSwivlet swivlet(kwin.ClientEnvironment());
    // The design laid out at 144 dpi has its logical size at 96, the frame
    // taken off the outer size scaled with it (to within the rounding of
    // 1.5); its first layout, at 192 dpi, would be a third larger.
    const auto nearTheDesign = [](const Commit& commit) {
        const auto [width, height] = LogicalSize(commit);
        return std::abs(width - kLogicalWidth) <= 1 && std::abs(height - kLogicalHeight) <= 1;
    };
    const bool sharp = swivlet.WaitFor([&](const ProtocolLog& log) {
        return log.ToldScale120() == 180 && !log.Commits().empty() &&
               log.Commits().back().destination && SharpAt(log.Commits().back(), 180) &&
               nearTheDesign(log.Commits().back());
    });
    EXPECT_TRUE(sharp) << "told " << swivlet.Log().ToldScale120() << "/120, last commit "
                       << Describe(swivlet.LastCommit()) << "\n"
                       << swivlet.Tail();
}

} // namespace
} // namespace waylandtest
