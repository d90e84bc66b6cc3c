#include "sway_session.h"

#include <fstream>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace waylandtest {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUnprivilegedUser = "nobody";

struct Identity {
    uid_t uid;
    gid_t gid;
};

// Who sway runs as when this process is root; nothing when it is not, and
// sway runs as this process's user.
std::optional<Identity> UnprivilegedIdentity() {
    if (geteuid() != 0) {
        return std::nullopt;
    }
    const passwd* user = getpwnam(kUnprivilegedUser);
    if (!user) {
        throw std::runtime_error(std::string("sway cannot run as root, and there is no user ") +
                                 kUnprivilegedUser + " to run it as");
    }
    return Identity{user->pw_uid, user->pw_gid};
}

// Windows float at the size they ask for, near the output's top-left
// corner: not in its middle, where sway puts a window of an odd size half a
// pixel off the grid, and shows it a half pixel away from where it has the
// pointer. A plain background of the colour weston is given too; no bar, no
// X server.
std::string Config(int width, int height) {
    return "output * bg #204060 solid_color\n"
           "output * resolution " +
           std::to_string(width) + "x" + std::to_string(height) +
           "\n"
           "for_window [app_id=\".*\"] floating enable, move position 32 32\n"
           "xwayland disable\n"
           "focus_on_window_activation none\n";
}

// The socket sway chose for itself in its private runtime folder (sway takes
// no socket name): "wayland-N".
std::optional<std::string> FindWaylandSocket(const std::filesystem::path& runtimeDir) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtimeDir, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("wayland-") && entry.is_socket(error)) {
            return name;
        }
    }
    return std::nullopt;
}

void HandOver(const std::filesystem::path& path, const std::optional<Identity>& to) {
    if (to && chown(path.c_str(), to->uid, to->gid) != 0) {
        throw std::runtime_error("cannot hand " + path.string() + " to the user sway runs as");
    }
}

} // namespace

std::optional<std::string> SwaySession::Missing() {
    if (auto reason = x11test::MissingXvfbReason()) {
        return reason;
    }
    for (const char* program : {"sway", "swaymsg", "swaybg"}) {
        if (!OnPath(program)) {
            return std::string(program) + " is not installed: cannot start a private sway";
        }
    }
    if (geteuid() == 0) {
        if (!OnPath("setpriv")) {
            return "setpriv is not installed: cannot start sway as another user than root";
        }
        if (!getpwnam(kUnprivilegedUser)) {
            return std::string("no user ") + kUnprivilegedUser + " to run sway as, not as root";
        }
    }
    return std::nullopt;
}

SwaySession::SwaySession(int width, int height)
    : CompositorSession("sway", width, height), ipcSocket_(RuntimeDir() / "ipc") {
    const std::optional<Identity> identity = UnprivilegedIdentity();
    HandOver(RuntimeDir(), identity);
    const auto config = RuntimeDir() / "sway.conf";
    { std::ofstream(config) << Config(width, height); }
    std::vector<std::string> environment = CompositorEnvironment();
    environment.insert(environment.end(),
                       {"WLR_BACKENDS=x11", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1",
                        "SWAYSOCK=" + ipcSocket_.string(), "I3SOCK"});
    std::vector<std::string> arguments = {"-c", config.string()};
    std::string program = "sway";
    if (identity) {
        arguments.insert(arguments.begin(),
                         {"--reuid=" + std::to_string(identity->uid),
                          "--regid=" + std::to_string(identity->gid), "--clear-groups", "sway"});
        program = "setpriv";
    }
    Started(std::make_unique<x11test::Process>(program, arguments,
                                               x11test::Process::Options{environment}));
    WaitUntilReady(x11test::kPatience);
}

void SwaySession::WaitUntilReady(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The socket is there before sway runs its loop; a roundtrip's answer
    // says the loop runs; swaybg painting the background says windows will
    // be shown.
    // A sway that ended (a refused configuration, no X server) is not
    // waited for.
    bool ended = false;
    const bool ready = x11test::WaitUntil(
        [&] {
            if (!CompositorProcess().Running()) {
                ended = true;
                return true;
            }
            if (SocketName().empty()) {
                SetSocketName(FindWaylandSocket(RuntimeDir()).value_or(""));
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            return !SocketName().empty() && AnswersARoundtrip(left) && ShowsTheBackground();
        },
        timeout);
    if (ended || !ready) {
        const x11test::ExitStatus status = CompositorProcess().Kill();
        throw std::runtime_error("sway did not come up (" +
                                 (ended ? status.Describe() : std::string("no answer in time")) +
                                 "): " + CompositorProcess().Stderr());
    }
}

void SwaySession::Command(const std::string& command) const {
    x11test::Process swaymsg("swaymsg", {"-s", ipcSocket_.string(), command});
    const auto status = swaymsg.WaitForExit(x11test::kPatience);
    if (!status || !status->exited || status->code != 0) {
        throw std::runtime_error("sway refused \"" + command + "\": " + swaymsg.Stdout() +
                                 swaymsg.Stderr());
    }
}

} // namespace waylandtest
