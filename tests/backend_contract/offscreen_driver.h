/*
 * Forwards the suite's input, clock and pixel requests to an OffscreenBackend that the driver
 * owns. Input calls return without running the loop; RunUntil and Wait then call Run to have it
 * handled. No call here polls or has a time limit, unlike the drivers on a real window system.
 */
#pragma once
// The offscreen backend under the contract suite: input is queued as a
// script, and time moves only when the driver waits.

#include "backend_driver.h"
#include "offscreen/offscreen_backend.h"

namespace backend_contract {

class OffscreenDriver final : public BackendDriver {
public:
    static std::optional<std::string> Missing() { return std::nullopt; }
    static bool Required() { return true; }
    // drawingOutsideTheLoop is not named, so it keeps its default of Yes.
    static constexpr Declaration kDeclared{
        .loopSources = Can::Yes,
        .activation = Can::Yes,
        .clientOrigin = Can::Yes,
        .lostConnection = Can::No, // no window system to lose
    };

    OffscreenDriver() : backend_(std::make_unique<offscreen::OffscreenBackend>()) {}

    forms::Backend& Backend() override { return *backend_; }
    void Press(const forms::BackendWindow& window, int x, int y,
               forms::PointerButton button) override {
        backend_->Press(window, x, y, button);
    }
    void Release(const forms::BackendWindow& window, int x, int y,
                 forms::PointerButton button) override {
        backend_->Release(window, x, y, button);
    }
    void Move(const forms::BackendWindow& window, int x, int y) override {
        backend_->Move(window, x, y);
    }
    void Key(const forms::BackendWindow& window, forms::Key key,
             const forms::Modifiers& held) override {
        backend_->Key(window, key, held);
    }
    // The pointer goes onto a window made for the purpose, away from the rest.
    void MoveOff() override {
        if (!elsewhere_) {
            // Made on the first call and reused later. It is one pixel in size, from -100 to -99
            // both ways, so client (0, 0) is the only point to move to.
            elsewhere_ =
                MakeWindow(forms::WindowParams::Kind::Popup, RECT{-100, -100, -99, -99}, nobody_);
            elsewhere_->Show();
        }
        backend_->Move(*elsewhere_, 0, 0);
    }
    void Activate(const forms::BackendWindow& window, bool active) override {
        backend_->Activate(window, active);
    }
    void RequestClose(const forms::BackendWindow& window) override { backend_->Close(window); }
    void CutConnection() override {}
    void DestroyBackend() override {
        // This window goes while its backend still exists. Afterwards backend_ is null, so no call
        // that uses it may follow.
        elsewhere_.reset();
        backend_.reset();
    }
    bool RunUntil(const std::function<bool()>& done) override {
        // One run and one look at done: this relies on Run returning by itself, and a condition
        // not met by then gives false at once.
        backend_->Run();
        return done();
    }
    void Wait(std::uint64_t ms) override {
        backend_->Wait(ms);
        backend_->Run();
    }
    COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) override {
        return backend_->PixelAt(window, x, y);
    }
    std::optional<POINT> ClientOriginSeen(const forms::BackendWindow& window) override {
        // The result of Find is dereferenced unchecked, so window must be one this backend knows,
        // not ForeignWindow().
        return backend_->ClientOrigin(*backend_->Find(&window));
    }

private:
    // Declared first so that it is destroyed last: elsewhere_ was given this listener, and goes
    // before backend_ and it do.
    forms::WindowListener nobody_;
    std::unique_ptr<offscreen::OffscreenBackend> backend_;
    std::unique_ptr<forms::BackendWindow> elsewhere_;
};

} // namespace backend_contract
