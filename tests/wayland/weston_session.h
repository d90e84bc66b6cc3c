#pragma once
// A private Wayland compositor for one test: weston nested in a private
// Xvfb (its x11 backend, pixman renderer) with its own runtime folder and
// socket. XTEST input into weston's X window reaches the Wayland clients as
// real pointer and keyboard events, and the Xvfb screen shows what weston
// composed.

#include "x11_test_support.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace waylandtest {

class WestonSession {
public:
    // Throws std::runtime_error, with weston's log, when it does not come up.
    explicit WestonSession(int width = 1024, int height = 768);
    ~WestonSession();
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    // What a client needs to reach this compositor and nothing else: the
    // runtime folder and socket, DISPLAY removed so that nothing can fall
    // back to X11.
    std::vector<std::string> ClientEnvironment() const;
    const std::string& SocketName() const { return socketName_; }
    x11test::XDisplay& X() const { return *x_; }
    // The size of weston's output, which its X window shows at the screen's
    // top-left corner.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Moves the pointer off weston's window, onto a strip of the screen
    // below it: the compositor draws no pointer then.
    void ParkPointer();
    // Kills weston at once, as a crash would; waits until it is gone.
    void KillCompositor();
    // Asks weston to end, as a session's end does; waits until it is gone.
    void EndCompositor();
    // Stops weston where it is (it reads nothing, answers nothing) and lets
    // it go on again.
    void StopCompositor();
    void ContinueCompositor();

    // Whether weston and Xvfb are on PATH.
    static bool Available();

private:
    void WaitUntilListening(std::chrono::milliseconds timeout);

    std::filesystem::path runtimeDir_;
    std::string socketName_;
    int width_;
    int height_;
    std::unique_ptr<x11test::XvfbServer> xvfb_;
    std::unique_ptr<x11test::XDisplay> x_;
    std::unique_ptr<x11test::Process> weston_;
};

} // namespace waylandtest
