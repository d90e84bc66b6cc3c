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

class WaylandDriver : public BackendDriver {
public:
    // Why the suite cannot run here (no Xvfb or compositor), or nothing.
    static std::optional<std::string> Missing(waylandtest::Compositor compositor);
    // Whether a missing compositor fails the suite instead of skipping it.
    static bool Required();

    explicit WaylandDriver(waylandtest::Compositor compositor);
    ~WaylandDriver() override;

    forms::Backend& Backend() override { return *backend_; }
    void Press(const forms::BackendWindow& window, int x, int y,
               forms::PointerButton button) override;
    void Release(const forms::BackendWindow& window, int x, int y,
                 forms::PointerButton button) override;
    void Move(const forms::BackendWindow& window, int x, int y) override;
    void Key(const forms::BackendWindow& window, forms::Key key,
             const forms::Modifiers& held) override;
    bool RunUntil(const std::function<bool()>& done) override;
    void Wait(std::uint64_t ms) override;
    void Settle() override;
    COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) override;

private:
    struct Place {
        int x = 0; // the client area's top-left pixel on the screen
        int y = 0;
        SIZE size{0, 0};
    };

    // Where the window's client area is on the screen; throws when it does
    // not show within a few seconds.
    POINT OnScreen(const forms::BackendWindow& window, int x, int y);
    // Runs the loop for a moment, so that the backend reads what the
    // compositor sent.
    void AnswerTheCompositor();

    std::unique_ptr<waylandtest::CompositorSession> session_;
    std::vector<std::unique_ptr<x11test::ScopedEnvironment>> environment_;
    std::unique_ptr<forms::Backend> backend_;
    std::map<const forms::BackendWindow*, Place> places_;
};

// The suite's type for the driver on one compositor.
template <waylandtest::Compositor kCompositor> class WaylandDriverOn final : public WaylandDriver {
public:
    static std::optional<std::string> Missing() { return WaylandDriver::Missing(kCompositor); }
    // "WaylandOnWeston", "WaylandOnSway": as the cases' names show it.
    static std::string Name() {
        return "WaylandOn" + std::string(waylandtest::NameOf(kCompositor));
    }

    WaylandDriverOn() : WaylandDriver(kCompositor) {}
};

using WaylandOnWestonDriver = WaylandDriverOn<waylandtest::Compositor::Weston>;
using WaylandOnSwayDriver = WaylandDriverOn<waylandtest::Compositor::Sway>;

} // namespace backend_contract
