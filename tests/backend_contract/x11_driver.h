#pragma once
// The X11 backend under the contract suite, on a private Xvfb: input goes in
// through XTEST and pixels are read back from the server.

#include "backend_driver.h"

#include <memory>

namespace x11test {
class XDisplay;
class XvfbServer;
class ScopedEnvironment;
} // namespace x11test

namespace backend_contract {

class X11Driver final : public RealLoopDriver {
public:
    // Why the suite cannot run here (no Xvfb), or nothing.
    static std::optional<std::string> Missing();
    // Whether a missing server fails the suite instead of skipping it.
    static bool Required();
    static constexpr Declaration kDeclared{
        .loopSources = Can::Yes,
        .activation = Can::Yes,
        .clientOrigin = Can::Yes,
        .lostConnection = Can::Yes,
    };

    X11Driver();
    ~X11Driver() override;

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
    void DestroyBackend() override { backend_.reset(); }
    COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) override;
    std::optional<POINT> ClientOriginSeen(const forms::BackendWindow& window) override;

private:
    std::unique_ptr<x11test::XvfbServer> server_;
    std::unique_ptr<x11test::ScopedEnvironment> display_;
    std::unique_ptr<x11test::XDisplay> x_;
    std::unique_ptr<forms::Backend> backend_;
};

} // namespace backend_contract
