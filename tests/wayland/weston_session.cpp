#include "weston_session.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace waylandtest {
namespace {

using namespace std::chrono_literals;

constexpr int kParkingStrip = 32;

// A plain desktop: one colour behind the windows, no panel, no animations
// that would make pixels change after a window maps, no on-screen keyboard.
constexpr const char* kConfig = R"([core]
idle-time=0

[shell]
background-color=0xff204060
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none

[input-method]
path=/bin/true

[keyboard]
keymap_layout=us
)";

std::filesystem::path MakeRuntimeDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "weston-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a runtime folder for weston");
    }
    return pattern; // mkdtemp makes it 0700, as a runtime folder must be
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

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

bool WestonSession::Available() {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/weston").c_str(), X_OK) == 0) {
            return x11test::XvfbServer::Available();
        }
    }
    return false;
}

WestonSession::WestonSession(int width, int height)
    : runtimeDir_(MakeRuntimeDir()), socketName_("swivlet-test"), width_(width), height_(height) {
    // The screen is a strip taller than weston's window, and the pointer
    // waits on that strip: weston takes pointer input only after the pointer
    // has entered its window, which it never does if it starts inside.
    xvfb_ = std::make_unique<x11test::XvfbServer>(std::to_string(width) + "x" +
                                                  std::to_string(height + kParkingStrip) + "x24");
    x_ = std::make_unique<x11test::XDisplay>(xvfb_->DisplayName());
    ParkPointer();
    { std::ofstream(runtimeDir_ / "weston.ini") << kConfig; }
    x11test::Process::Options options;
    options.environment = {"DISPLAY=" + xvfb_->DisplayName(),
                           "XDG_RUNTIME_DIR=" + runtimeDir_.string(), "WAYLAND_DISPLAY",
                           "WAYLAND_SOCKET"};
    weston_ = std::make_unique<x11test::Process>(
        "weston",
        std::vector<std::string>{"--backend=x11-backend.so", "--use-pixman",
                                 "--socket=" + socketName_, "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height),
                                 "--config=" + (runtimeDir_ / "weston.ini").string(),
                                 "--log=" + (runtimeDir_ / "weston.log").string()},
        options);
    WaitUntilListening(x11test::kPatience);
}

WestonSession::~WestonSession() {
    weston_.reset();
    x_.reset();
    xvfb_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

void WestonSession::WaitUntilListening(std::chrono::milliseconds timeout) {
    const auto socket = runtimeDir_ / socketName_;
    // The socket listens before the shell is up; the shell paints the
    // background, which tells that windows will be placed and shown.
    const bool ready = x11test::WaitUntil(
        [&] {
            if (!weston_->Running() || !Accepts(socket)) {
                return false;
            }
            const x11test::RgbImage screen = x_->Capture(x_->Root());
            return screen.PixelAt(screen.Width() / 2, screen.Height() / 3) ==
                   x11test::Rgb{0x20, 0x40, 0x60};
        },
        timeout);
    if (!ready) {
        throw std::runtime_error("weston did not come up: " + ReadFile(runtimeDir_ / "weston.log") +
                                 weston_->Stderr());
    }
}

std::vector<std::string> WestonSession::ClientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + runtimeDir_.string(), "WAYLAND_DISPLAY=" + socketName_, "DISPLAY",
            "WAYLAND_SOCKET"};
}

void WestonSession::ParkPointer() {
    x_->MovePointer(0, height_ + kParkingStrip / 2);
    x_->Sync();
}

void WestonSession::KillCompositor() {
    weston_->Kill();
}

void WestonSession::EndCompositor() {
    weston_->Signal(SIGTERM);
    if (!weston_->WaitForExit(x11test::kPatience)) {
        weston_->Kill();
    }
}

void WestonSession::StopCompositor() {
    weston_->Signal(SIGSTOP);
}

void WestonSession::ContinueCompositor() {
    weston_->Signal(SIGCONT);
}

} // namespace waylandtest
