/*
 * Runs a private compositor inside a private X server and lets tests control it and probe its
 * state. The base constructor makes the runtime folder, starts Xvfb and parks the pointer; a
 * derived session then hands over its process through Started and its socket through
 * SetSocketName. Calls that signal the compositor need that process, and the roundtrip needs the
 * socket name. MissingCompositor tells beforehand whether a session can run, and StartCompositor
 * picks the class.
 */
#include "compositor_session.h"

#include "sway_session.h"
#include "weston_session.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

namespace waylandtest {
namespace {

using Clock = std::chrono::steady_clock;

// The strip of screen below the compositor's window where the pointer
// waits: a compositor takes pointer input only after the pointer has entered
// its window, which it never does if it starts inside.
constexpr int kParkingStrip = 32;

std::filesystem::path MakeRuntimeDir(std::string_view name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-test-XXXXXX")).string();
    // mkdtemp writes the chosen name over the six X characters in place, so pattern holds the real
    // path afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a runtime folder for " + std::string(name));
    }
    return pattern; // mkdtemp makes it 0700, as a runtime folder must be
}

// Whether the compositor at the socket answers a roundtrip before the
// deadline; false at once when nothing listens there.
bool Roundtrip(const std::filesystem::path& socket, Clock::time_point deadline) {
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(socket.c_str()), wl_display_disconnect);
    if (!display) {
        return false;
    }
    wl_display* d = display.get();
    bool answered = false;
    // Static because libwayland keeps the pointer to the listener and does not copy the table.
    static constexpr wl_callback_listener kListener{
        .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    // Declared after display, so it is destroyed first: a proxy must go before its connection is
    // closed.
    const std::unique_ptr<wl_callback, decltype(&wl_callback_destroy)> callback(
        wl_display_sync(d), wl_callback_destroy);
    wl_callback_add_listener(callback.get(), &kListener, &answered);
    while (!answered) {
        // EAGAIN means only that the socket's buffer is full, so it does not count as a lost
        // connection.
        if (wl_display_flush(d) < 0 && errno != EAGAIN) {
            return false;
        }
        // Fails while events are still queued; they are dispatched and answered is checked again.
        // Once it succeeds, the read must be either carried out or cancelled, which is why the
        // timeout path calls wl_display_cancel_read.
        if (wl_display_prepare_read(d) != 0) {
            if (wl_display_dispatch_pending(d) < 0) {
                return false;
            }
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{wl_display_get_fd(d), POLLIN, 0};
        // left is tested before poll because a negative timeout would make poll wait without
        // limit. It is worked out anew on each turn, so unrelated events do not extend the
        // deadline.
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
            wl_display_cancel_read(d);
            return false;
        }
        // Reading only queues the events; dispatching them runs the done callback, which sets
        // answered.
        if (wl_display_read_events(d) < 0 || wl_display_dispatch_pending(d) < 0) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view NameOf(Compositor compositor) {
    switch (compositor) {
    case Compositor::Weston:
        return "Weston";
    case Compositor::Sway:
        return "Sway";
    }
    return "unknown";
}

void PrintTo(Compositor compositor, std::ostream* os) {
    *os << NameOf(compositor);
}

bool SocketAccepts(const std::filesystem::path& socket) {
    sockaddr_un address{};
    const std::string path = socket.string();
    // One byte stays free for the terminator: copy writes none, and the zeroed address supplies
    // it. With Linux's 108-byte sun_path the longest path is 107 characters.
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

bool OnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty entries, which a shell would take for the current folder, are skipped.
        if (!dir.empty() && access((dir + "/" + std::string(name)).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

CompositorSession::CompositorSession(std::string_view name, int width, int height)
    : runtimeDir_(MakeRuntimeDir(name)), width_(width), height_(height) {
    // The screen is taller than the compositor's output by the parking strip: 1024 by 768 gives
    // "1024x800x24".
    xvfb_ = std::make_unique<x11test::XvfbServer>(std::to_string(width) + "x" +
                                                  std::to_string(height + kParkingStrip) + "x24");
    x_ = std::make_unique<x11test::XDisplay>(xvfb_->DisplayName());
    ParkPointer();
}

CompositorSession::~CompositorSession() {
    // Users go before what they use: the compositor and the X connection before the X server, and
    // the runtime folder, which holds the socket, last. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    compositor_.reset();
    x_.reset();
    xvfb_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> CompositorSession::CompositorEnvironment() const {
    // An entry without an equals sign names a variable to remove, so the compositor cannot find an
    // outer Wayland display to nest in.
    return {"DISPLAY=" + xvfb_->DisplayName(), "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
            "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
}

void CompositorSession::Started(std::unique_ptr<x11test::Process> compositor) {
    compositor_ = std::move(compositor);
}

bool CompositorSession::ShowsTheBackground() const {
    const x11test::RgbImage screen = Screenshot();
    // The probe point lies inside the compositor's window, above the strip: on a 1024 by 800
    // screen it is (512, 266). The colour must match exactly.
    return screen.PixelAt(screen.Width() / 2, screen.Height() / 3) == kDesktopColour;
}

std::vector<std::string> CompositorSession::ClientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + runtimeDir_.string(), "WAYLAND_DISPLAY=" + socketName_, "DISPLAY",
            "WAYLAND_SOCKET"};
}

bool CompositorSession::AnswersARoundtrip(std::chrono::milliseconds patience) const {
    return !socketName_.empty() && Roundtrip(runtimeDir_ / socketName_, Clock::now() + patience);
}

x11test::RgbImage CompositorSession::Screenshot() const {
    return x_->Capture(x_->Root());
}

void CompositorSession::ParkPointer() {
    // The middle of the strip: for a height of 768, y is 784, in rows 768 to 799.
    x_->MovePointer(0, height_ + kParkingStrip / 2);
    x_->Sync();
}

void CompositorSession::KillCompositor() {
    compositor_->Kill();
}

void CompositorSession::EndCompositor() {
    compositor_->Signal(SIGTERM);
    // A compositor that is still stopped does not act on SIGTERM until it is continued, so it is
    // killed once the patience runs out.
    if (!compositor_->WaitForExit(x11test::kPatience)) {
        compositor_->Kill();
    }
}

void CompositorSession::StopCompositor() {
    // The listening socket stays open meanwhile, so SocketAccepts may still succeed where
    // AnswersARoundtrip runs into its deadline.
    compositor_->Signal(SIGSTOP);
}

void CompositorSession::ContinueCompositor() {
    compositor_->Signal(SIGCONT);
}

std::optional<std::string> MissingCompositor(Compositor compositor) {
    // Xvfb is checked first because every session needs it, whichever compositor is asked for. An
    // empty result means that nothing is missing.
    if (auto reason = x11test::MissingXvfbReason()) {
        return reason;
    }
    switch (compositor) {
    case Compositor::Weston:
        if (!WestonSession::Available()) {
            return "weston is not installed: cannot start a private compositor";
        }
        return std::nullopt;
    case Compositor::Sway:
        return SwaySession::Missing();
    }
    return "no such compositor";
}

std::unique_ptr<CompositorSession> StartCompositor(Compositor compositor, int width, int height) {
    switch (compositor) {
    case Compositor::Weston:
        return std::make_unique<WestonSession>(width, height);
    case Compositor::Sway:
        return std::make_unique<SwaySession>(width, height);
    }
    // Reached only by a value outside the enum.
    throw std::invalid_argument("no such compositor");
}

} // namespace waylandtest
