#pragma once
// The Wayland backend under the contract suite, in this process, on a
// compositor (weston, sway) nested in a private Xvfb: input goes into the
// compositor's window through XTEST and reaches the backend as Wayland input;
// pixels are read from the Xvfb screen that shows what it composed.
//
// A client cannot learn where the compositor put its window, so the driver
// finds a window on the screen by its client size and the colour it has
// drawn at its corner (its edges must be of that one colour when the driver
// first looks, as a freshly shown window's are).

#include "backend_driver.h"
#include "compositor_session.h"

#include <map>
#include <memory>
#include <vector>

namespace x11test {
class ScopedEnvironment;
struct WindowGeometry;
} // namespace x11test

namespace backend_contract {

class WaylandContractDriver : public RealLoopDriver {
public:
    // Why the suite cannot run here (no Xvfb or compositor), or nothing.
    static std::optional<std::string> Missing(waylandtest::Compositor compositor);
    // Whether a missing compositor fails the suite instead of skipping it.
    static bool Required();
    // What the backend does not do is declared here alone: where the
    // compositor put a window no client can learn.
    static constexpr Declaration kDeclared{
        .loopSources = Can::Yes,
        .activation = Can::Yes,
        .clientOrigin = Can::No,
        .lostConnection = Can::Yes,
        .drawingOutsideTheLoop = Can::Yes,
    };

    explicit WaylandContractDriver(waylandtest::Compositor compositor);
    ~WaylandContractDriver() override;

    forms::Backend& Backend() override { return *backend_; }
    void Press(const forms::BackendWindow& window, int x, int y,
               forms::PointerButton button) override;
    void Release(const forms::BackendWindow& window, int x, int y,
                 forms::PointerButton button) override;
    void Move(const forms::BackendWindow& window, int x, int y) override;
    void Key(const forms::BackendWindow& window, forms::Key key,
             const forms::Modifiers& held) override;
    void MoveOff() override;
    void Activate(const forms::BackendWindow& window, bool active) override;
    void RequestClose(const forms::BackendWindow& window) override;
    void CutConnection() override;
    void DestroyBackend() override {
        elsewhere_.reset();
        backend_.reset();
    }
    COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) override;
    COLORREF PixelShownWithoutTheLoop(const forms::BackendWindow& window, int x, int y) override;
    std::optional<POINT> ClientOriginSeen(const forms::BackendWindow& window) override;

private:
    struct Place {
        int x = 0; // the client area's top-left pixel on the screen
        int y = 0;
        SIZE size{0, 0};
    };

    // Where the window's client area is on the screen; throws when it does
    // not show within a few seconds.
    POINT OnScreen(const forms::BackendWindow& window, int x, int y);
    // A corner of the compositor's output away from a point on it.
    POINT AwayFrom(POINT at) const;
    // Moves the pointer to a point on the screen and remembers it.
    void PointTo(POINT at);
    // PixelAt, running the loop while it waits (answering) or not.
    COLORREF PixelShown(const forms::BackendWindow& window, int x, int y, bool answering);
    // Runs the loop for a moment, so that the backend reads what the
    // compositor sent.
    void AnswerTheCompositor();

    std::unique_ptr<waylandtest::CompositorSession> session_;
    std::vector<std::unique_ptr<x11test::ScopedEnvironment>> environment_;
    std::unique_ptr<forms::Backend> backend_;
    // A top-level window of the driver's own, which takes the activation
    // from the others; gone before the backend.
    forms::WindowListener nobody_;
    std::unique_ptr<forms::BackendWindow> elsewhere_;
    std::map<const forms::BackendWindow*, Place> places_;
    POINT pointer_{0, 0};
};

// The suite's type for the driver on one compositor.
template <waylandtest::Compositor kCompositor>
class WaylandDriverOn final : public WaylandContractDriver {
public:
    static std::optional<std::string> Missing() {
        return WaylandContractDriver::Missing(kCompositor);
    }
    // "WaylandOnWeston", "WaylandOnSway": as the cases' names show it.
    static std::string Name() {
        return "WaylandOn" + std::string(waylandtest::NameOf(kCompositor));
    }

    WaylandDriverOn() : WaylandContractDriver(kCompositor) {}
};

using WaylandOnWestonDriver = WaylandDriverOn<waylandtest::Compositor::Weston>;
using WaylandOnSwayDriver = WaylandDriverOn<waylandtest::Compositor::Sway>;

} // namespace backend_contract
