#pragma once
// A private Wayland compositor for one test, nested in a private Xvfb with
// its own runtime folder and socket. XTEST input into the compositor's X
// window reaches the Wayland clients as real pointer and keyboard events, and
// the Xvfb screen shows what the compositor composed. Each compositor
// (weston_session.h, sway_session.h) brings its own start and readiness.

#include "x11_test_support.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace waylandtest {

enum class Compositor { Weston, Sway };

inline constexpr Compositor kCompositors[] = {Compositor::Weston, Compositor::Sway};

// "Weston", "Sway": as test names show them.
std::string_view NameOf(Compositor compositor);
void PrintTo(Compositor compositor, std::ostream* os);

class CompositorSession {
public:
    virtual ~CompositorSession();
    CompositorSession(const CompositorSession&) = delete;
    CompositorSession& operator=(const CompositorSession&) = delete;

    virtual Compositor Kind() const = 0;

    // What a client needs to reach this compositor and nothing else: the
    // runtime folder and socket, DISPLAY removed so that nothing can fall
    // back to X11.
    std::vector<std::string> ClientEnvironment() const;
    const std::string& SocketName() const { return socketName_; }
    // Whether the compositor answers a Wayland roundtrip on its socket
    // within the patience: it runs its loop, outputs and shell set up.
    bool AnswersARoundtrip(std::chrono::milliseconds patience = x11test::kPatience) const;
    x11test::XDisplay& X() const { return *x_; }
    // The whole Xvfb screen: the compositor's window and the strip below it.
    x11test::RgbImage Screenshot() const;
    // The size of the compositor's output, which its X window shows at the
    // screen's top-left corner.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Moves the pointer off the compositor's window, onto a strip of the
    // screen below it: the compositor draws no pointer then.
    void ParkPointer();
    // Kills the compositor at once, as a crash would; waits until it is gone.
    void KillCompositor();
    // Asks the compositor to end, as a session's end does; waits until it
    // is gone.
    void EndCompositor();
    // Stops the compositor where it is (it reads nothing, answers nothing)
    // and lets it go on again.
    void StopCompositor();
    void ContinueCompositor();

protected:
    // Starts Xvfb with the pointer parked, and makes the runtime folder.
    CompositorSession(std::string_view name, int width, int height);

    const std::filesystem::path& RuntimeDir() const { return runtimeDir_; }
    void SetSocketName(std::string name) { socketName_ = std::move(name); }
    // The environment the compositor itself starts with: the Xvfb display,
    // the runtime folder, no Wayland display of its own to nest in.
    std::vector<std::string> CompositorEnvironment() const;
    void Started(std::unique_ptr<x11test::Process> compositor);
    x11test::Process& CompositorProcess() const { return *compositor_; }
    // Whether the screen's middle shows the background colour both
    // compositors are given: the shell is up and windows will be shown.
    bool ShowsTheBackground() const;

private:
    std::filesystem::path runtimeDir_;
    std::string socketName_;
    int width_;
    int height_;
    std::unique_ptr<x11test::XvfbServer> xvfb_;
    std::unique_ptr<x11test::XDisplay> x_;
    std::unique_ptr<x11test::Process> compositor_;
};

// The desktop's colour behind the windows, on every compositor.
inline constexpr x11test::Rgb kDesktopColour{0x20, 0x40, 0x60};

// Whether the compositor and Xvfb can run here; why not, otherwise.
std::optional<std::string> MissingCompositor(Compositor compositor);
// Throws std::runtime_error, with the compositor's log, when it does not
// come up.
std::unique_ptr<CompositorSession> StartCompositor(Compositor compositor, int width = 1024,
                                                   int height = 768);

// Whether an executable of that name is on PATH.
bool OnPath(std::string_view name);

// Whether something listening at the Unix socket takes a connection now.
bool SocketAccepts(const std::filesystem::path& socket);

} // namespace waylandtest
