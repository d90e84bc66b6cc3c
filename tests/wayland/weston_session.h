#pragma once
// weston as the private compositor of one test: its x11 backend and pixman
// renderer, a plain desktop without panel or animations.

#include "compositor_session.h"

namespace waylandtest {

class WestonSession final : public CompositorSession {
public:
    // Throws std::runtime_error, with weston's log, when it does not come up.
    explicit WestonSession(int width = 1024, int height = 768);

    Compositor Kind() const override { return Compositor::Weston; }

    // Whether weston and Xvfb are on PATH.
    static bool Available();

private:
    void WaitUntilListening(std::chrono::milliseconds timeout);
};

} // namespace waylandtest
