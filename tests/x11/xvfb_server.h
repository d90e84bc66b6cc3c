#pragma once
// A private X server for one test: tests that move the pointer, read pixels
// or change root properties run on their own display and cannot disturb, or
// be disturbed by, tests running beside them.

#include "process.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace x11test {

class XvfbServer {
public:
    // Starts Xvfb on a display number it picks itself, with more options of
    // Xvfb's own (such as "-cc", "5" for a DirectColor root visual). Throws
    // std::runtime_error, with what Xvfb said, when it does not come up.
    explicit XvfbServer(std::string screen = "1280x1024x24", std::vector<std::string> options = {},
                        std::chrono::milliseconds timeout = std::chrono::seconds(20));
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N"
    const std::string& DisplayName() const { return displayName_; }
    // Kills the server at once, as a crash would; waits until it is gone.
    void Kill();

    // Whether an Xvfb executable is on PATH.
    static bool Available();

private:
    std::unique_ptr<Process> process_;
    std::string displayName_;
};

} // namespace x11test
