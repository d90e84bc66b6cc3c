#pragma once
// Routes one X event to the listener of the window it is for.

#include "forms/server_clock.h"
#include "x11/event_translation.h"
#include "x11/session.h"

#include <xcb/xcb.h>

namespace x11 {

class EventDispatcher {
public:
    explicit EventDispatcher(Session& session) : session_(session) {}

    // Events for windows that are not (or no longer) ours are dropped. The
    // listener may destroy its window, or others, from inside the call.
    // Throws forms::BackendError when another client destroyed one of our
    // top-level windows.
    void Dispatch(const xcb_generic_event_t& event);

private:
    // The desktop's resolution changed: every top-level window hears of it.
    void ScreenDpiChanged();
    void Expose(const xcb_expose_event_t& e);
    void Configure(const xcb_configure_notify_event_t& e);
    void Button(const xcb_button_press_event_t& e, bool pressed);
    void Motion(const xcb_motion_notify_event_t& e);
    void Crossing(const xcb_enter_notify_event_t& e, bool entered);
    void Key(const xcb_key_press_event_t& e, bool pressed);
    void ClientMessage(const xcb_client_message_event_t& e);
    void Property(const xcb_property_notify_event_t& e);
    void Destroyed(const xcb_destroy_notify_event_t& e);
    void Focus(const xcb_focus_in_event_t& e, bool in);
    void Error(const xcb_generic_error_t& e);

    Session& session_;
    forms::ServerClock clock_;
};

} // namespace x11
