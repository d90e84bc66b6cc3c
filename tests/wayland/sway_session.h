#pragma once
// sway as the private compositor of one test: its x11 backend and pixman
// renderer, every window floating at the size it asks for (sway's tiling
// would resize it to its tile), one colour behind the windows, no bar.
// sway refuses to run as root: a root test process starts it as the
// unprivileged user "nobody", in a runtime folder that user owns (root still
// reaches the socket).

#include "compositor_session.h"

#include <optional>
#include <string>

namespace waylandtest {

class SwaySession final : public CompositorSession {
public:
    // Throws std::runtime_error, with sway's log, when it does not come up.
    explicit SwaySession(int width = 1024, int height = 768);

    Compositor Kind() const override { return Compositor::Sway; }

    // Runs sway commands through its IPC socket ("[pid=42] kill",
    // "output * scale 2"); throws std::runtime_error with sway's answer when
    // it refuses them.
    void Command(const std::string& command) const;
    const std::filesystem::path& IpcSocket() const { return ipcSocket_; }

    // Why sway cannot run here, or nothing.
    static std::optional<std::string> Missing();

private:
    void WaitUntilReady(std::chrono::milliseconds timeout);

    std::filesystem::path ipcSocket_;
};

} // namespace waylandtest
