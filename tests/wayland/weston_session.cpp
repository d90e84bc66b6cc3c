#include "weston_session.h"

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace waylandtest {
namespace {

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

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

bool WestonSession::Available() {
    return OnPath("weston") && x11test::XvfbServer::Available();
}

WestonSession::WestonSession(int width, int height) : CompositorSession("weston", width, height) {
    SetSocketName("swivlet-test");
    { std::ofstream(RuntimeDir() / "weston.ini") << kConfig; }
    Started(std::make_unique<x11test::Process>(
        "weston",
        std::vector<std::string>{"--backend=x11-backend.so", "--use-pixman",
                                 "--socket=" + SocketName(), "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height),
                                 "--config=" + (RuntimeDir() / "weston.ini").string(),
                                 "--log=" + (RuntimeDir() / "weston.log").string()},
        x11test::Process::Options{CompositorEnvironment()}));
    WaitUntilListening(x11test::kPatience);
}

void WestonSession::WaitUntilListening(std::chrono::milliseconds timeout) {
    const auto socket = RuntimeDir() / SocketName();
    // The socket listens before the shell is up; the shell paints the
    // background, which tells that windows will be placed and shown.
    const bool ready = x11test::WaitUntil(
        [&] {
            return CompositorProcess().Running() && SocketAccepts(socket) && ShowsTheBackground();
        },
        timeout);
    if (!ready) {
        throw std::runtime_error(
            "weston did not come up: " + ReadFile(RuntimeDir() / "weston.log") +
            CompositorProcess().Stderr());
    }
}

} // namespace waylandtest
