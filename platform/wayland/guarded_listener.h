#pragma once
// A window's listener as the seat and the window's roles call it: from
// inside libwayland's and libdecor's C callbacks, where no exception may
// unwind. What a report throws (a BackendError that the class library passes
// on) is kept in the session, and the loop rethrows it once the dispatch has
// returned.

#include "forms/backend.h"
#include "wayland/session.h"

namespace wayland {

class GuardedListener final : public forms::WindowListener {
public:
    GuardedListener(Session& session, forms::WindowListener& listener)
        : session_(session), listener_(listener) {}

    void Exposed(const RECT& area) override {
        session_.InCallback([&] { listener_.Exposed(area); });
    }
    void Resized(int clientWidth, int clientHeight) override {
        session_.InCallback([&] { listener_.Resized(clientWidth, clientHeight); });
    }
    void PointerPressed(const forms::PointerEvent& event) override {
        session_.InCallback([&] { listener_.PointerPressed(event); });
    }
    void PointerReleased(const forms::PointerEvent& event) override {
        session_.InCallback([&] { listener_.PointerReleased(event); });
    }
    void PointerMoved(int x, int y, const forms::Modifiers& modifiers) override {
        session_.InCallback([&] { listener_.PointerMoved(x, y, modifiers); });
    }
    void PointerEntered() override {
        session_.InCallback([&] { listener_.PointerEntered(); });
    }
    void PointerLeft() override {
        session_.InCallback([&] { listener_.PointerLeft(); });
    }
    void KeyPressed(const forms::KeyEvent& event) override {
        session_.InCallback([&] { listener_.KeyPressed(event); });
    }
    void KeyReleased(const forms::KeyEvent& event) override {
        session_.InCallback([&] { listener_.KeyReleased(event); });
    }
    void CloseRequested() override {
        session_.InCallback([&] { listener_.CloseRequested(); });
    }
    void ActivationChanged(bool active) override {
        session_.InCallback([&] { listener_.ActivationChanged(active); });
    }

private:
    Session& session_;
    forms::WindowListener& listener_;
};

} // namespace wayland
