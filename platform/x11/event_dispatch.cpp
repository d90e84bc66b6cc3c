#include "x11/event_dispatch.h"

#include "forms/key_translation.h"
#include "x11/x11_window.h"

#include <cstdio>
#include <vector>
#include <xcb/xcb_keysyms.h>

namespace x11 {

void EventDispatcher::Dispatch(const xcb_generic_event_t& event) {
    if (session_.resolution.Notice(event)) {
        ScreenDpiChanged();
    }
    // The top bit marks events that a client sent; they are treated alike,
    // but for a DestroyNotify: the server says when a window is gone, and
    // one that a client sent leaves the window as it was.
    constexpr std::uint8_t kSentEvent = 0x80;
    switch (event.response_type & ~kSentEvent) {
    case 0:
        return Error(reinterpret_cast<const xcb_generic_error_t&>(event));
    case XCB_EXPOSE:
        return Expose(reinterpret_cast<const xcb_expose_event_t&>(event));
    case XCB_CONFIGURE_NOTIFY:
        return Configure(reinterpret_cast<const xcb_configure_notify_event_t&>(event));
    case XCB_BUTTON_PRESS:
        return Button(reinterpret_cast<const xcb_button_press_event_t&>(event), true);
    case XCB_BUTTON_RELEASE:
        return Button(reinterpret_cast<const xcb_button_press_event_t&>(event), false);
    case XCB_MOTION_NOTIFY:
        return Motion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
    case XCB_ENTER_NOTIFY:
        return Crossing(reinterpret_cast<const xcb_enter_notify_event_t&>(event), true);
    case XCB_LEAVE_NOTIFY:
        return Crossing(reinterpret_cast<const xcb_enter_notify_event_t&>(event), false);
    case XCB_KEY_PRESS:
        return Key(reinterpret_cast<const xcb_key_press_event_t&>(event), true);
    case XCB_KEY_RELEASE:
        return Key(reinterpret_cast<const xcb_key_press_event_t&>(event), false);
    case XCB_CLIENT_MESSAGE:
        return ClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
    case XCB_DESTROY_NOTIFY:
        if (event.response_type & kSentEvent) {
            return;
        }
        return Destroyed(reinterpret_cast<const xcb_destroy_notify_event_t&>(event));
    case XCB_PROPERTY_NOTIFY:
        return Property(reinterpret_cast<const xcb_property_notify_event_t&>(event));
    case XCB_FOCUS_IN:
        return Focus(reinterpret_cast<const xcb_focus_in_event_t&>(event), true);
    case XCB_FOCUS_OUT:
        return Focus(reinterpret_cast<const xcb_focus_in_event_t&>(event), false);
    case XCB_MAPPING_NOTIFY:
        xcb_refresh_keyboard_mapping(
            session_.connection.KeySymbols(),
            const_cast<xcb_mapping_notify_event_t*>(
                reinterpret_cast<const xcb_mapping_notify_event_t*>(&event)));
        return;
    default:
        return;
    }
}

void EventDispatcher::ScreenDpiChanged() {
    std::vector<xcb_window_t> topLevels;
    for (X11Window* window : session_.windows.All()) {
        if (window->IsTopLevel()) {
            topLevels.push_back(window->Id());
        }
    }
    // A handler may close or make windows: each is looked up again.
    for (xcb_window_t id : topLevels) {
        if (X11Window* window = session_.windows.Find(id)) {
            window->Listener().ScreenDpiChanged();
        }
    }
}

void EventDispatcher::Expose(const xcb_expose_event_t& e) {
    if (X11Window* window = session_.windows.Find(e.window)) {
        window->Listener().Exposed(ExposedRect(e.x, e.y, e.width, e.height));
    }
    // The listener may have closed the window.
    X11Window* window = session_.windows.Find(e.window);
    if (window && e.count == 0) {
        window->ExposuresDrawn();
    }
}

void EventDispatcher::Configure(const xcb_configure_notify_event_t& e) {
    X11Window* window = session_.windows.Find(e.window);
    if (window && window->AdoptConfiguredSize(e.width, e.height)) {
        window->Listener().Resized(e.width, e.height);
    }
}

void EventDispatcher::Button(const xcb_button_press_event_t& e, bool pressed) {
    X11Window* window = session_.windows.Find(e.event);
    if (!window) {
        return;
    }
    forms::PointerEvent pointer;
    pointer.button = ButtonFromDetail(e.detail);
    pointer.modifiers = ModifiersFromState(e.state);
    pointer.x = e.event_x;
    pointer.y = e.event_y;
    pointer.timeMs = clock_.Widen(e.time);
    if (pressed) {
        window->Listener().PointerPressed(pointer);
    } else {
        window->Listener().PointerReleased(pointer);
    }
}

void EventDispatcher::Motion(const xcb_motion_notify_event_t& e) {
    if (X11Window* window = session_.windows.Find(e.event)) {
        window->Listener().PointerMoved(e.event_x, e.event_y, ModifiersFromState(e.state));
    }
}

void EventDispatcher::Crossing(const xcb_enter_notify_event_t& e, bool entered) {
    X11Window* window = session_.windows.Find(e.event);
    if (!window) {
        return;
    }
    if (entered) {
        window->Listener().PointerEntered();
    } else {
        window->Listener().PointerLeft();
    }
}

void EventDispatcher::Key(const xcb_key_press_event_t& e, bool pressed) {
    X11Window* window = session_.windows.Find(e.event);
    if (!window || !window->IsTopLevel()) {
        return;
    }
    // With Shift, the keysym of the shifted level (ISO_Left_Tab, "A"), as a
    // keymap gives it; the plain one where the key has no such level.
    xcb_key_symbols_t* symbols = session_.connection.KeySymbols();
    xcb_keysym_t keysym = XCB_NO_SYMBOL;
    if ((e.state & XCB_MOD_MASK_SHIFT) != 0) {
        keysym = xcb_key_symbols_get_keysym(symbols, e.detail, 1);
    }
    if (keysym == XCB_NO_SYMBOL) {
        keysym = xcb_key_symbols_get_keysym(symbols, e.detail, 0);
    }
    const forms::KeyEvent key =
        forms::KeyEventFor(keysym, ModifiersFromState(e.state), e.detail, e.time);
    if (pressed) {
        window->Listener().KeyPressed(key);
    } else {
        window->Listener().KeyReleased(key);
    }
}

void EventDispatcher::ClientMessage(const xcb_client_message_event_t& e) {
    Connection& connection = session_.connection;
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    if (e.format != 32 || e.type != ewmh->WM_PROTOCOLS) {
        return;
    }
    X11Window* window = session_.windows.Find(e.window);
    if (!window || !window->IsTopLevel()) {
        return;
    }
    const xcb_atom_t protocol = e.data.data32[0];
    if (protocol == connection.WmDeleteWindow()) {
        window->Listener().CloseRequested();
    } else if (protocol == ewmh->_NET_WM_PING) {
        // The answer is the same message, sent to the root as the
        // manager's own requests are; the loop flushes it.
        xcb_client_message_event_t pong = e;
        pong.response_type = XCB_CLIENT_MESSAGE;
        pong.window = connection.Root();
        xcb_send_event(connection.Get(), 0, connection.Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&pong));
    } else if (protocol == ewmh->_NET_WM_SYNC_REQUEST) {
        window->SyncRequested(std::uint64_t{e.data.data32[2]} |
                              (std::uint64_t{e.data.data32[3]} << 32));
    }
}

void EventDispatcher::Property(const xcb_property_notify_event_t& e) {
    if (e.atom != session_.connection.Ewmh()->_NET_FRAME_EXTENTS) {
        return;
    }
    X11Window* window = session_.windows.Find(e.window);
    if (window && window->IsTopLevel()) {
        window->FrameExtentsChanged();
    }
}

void EventDispatcher::Destroyed(const xcb_destroy_notify_event_t& e) {
    // Our own windows leave the registry before we destroy them: one still
    // in it was destroyed by another client, or is a child that went with
    // an ancestor of ours and was already let go of.
    if (X11Window* window = session_.windows.Find(e.window)) {
        window->DestroyedByAnotherClient();
    }
}

void EventDispatcher::Focus(const xcb_focus_in_event_t& e, bool in) {
    // Focus moving among the window's own inferiors, and the pointer's
    // passing focus, do not change which window is active.
    if (e.detail == XCB_NOTIFY_DETAIL_INFERIOR || e.detail == XCB_NOTIFY_DETAIL_POINTER ||
        e.mode == XCB_NOTIFY_MODE_GRAB || e.mode == XCB_NOTIFY_MODE_UNGRAB) {
        return;
    }
    X11Window* window = session_.windows.Find(e.event);
    if (window && window->IsTopLevel()) {
        window->Listener().ActivationChanged(in);
    }
}

void EventDispatcher::Error(const xcb_generic_error_t& e) {
    // Our requests are well formed; an error means a bug, so it is told,
    // unless it comes from what another client did to our windows.
    if (session_.connection.ErrorExpected(e)) {
        return;
    }
    std::fprintf(stderr, "X11 backend: X error %u on request %u.%u (resource 0x%x)\n",
                 unsigned{e.error_code}, unsigned{e.major_code}, unsigned{e.minor_code},
                 e.resource_id);
}

} // namespace x11
