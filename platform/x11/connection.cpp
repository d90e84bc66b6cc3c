#include "x11/connection.h"

#include "forms/backend.h"
#include "x11/detectable_repeat.h"

#include <algorithm>
#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <span>
#include <string_view>
#include <xcb/bigreq.h>
#include <xcb/render.h>
#include <xcb/sync.h>

namespace x11 {
namespace {

std::string DisplayFromEnvironment() {
    const char* display = std::getenv("DISPLAY");
    return display ? display : "";
}

// The screen part of a display name as the user gave it ("1" of ":0.1"),
// nullopt where it has none. libxcb reads a number past int's range as a
// negative one, so the number it hands back cannot be shown.
std::optional<std::string> ScreenTextOf(const std::string& display) {
    const auto colon = display.rfind(':');
    const auto dot = display.find('.', colon == std::string::npos ? 0 : colon);
    if (dot == std::string::npos) {
        return std::nullopt;
    }
    return display.substr(dot + 1);
}

std::string ScreensOf(xcb_connection_t* c) {
    const int count = xcb_setup_roots_length(xcb_get_setup(c));
    if (count == 1) {
        return "the server has one screen, 0";
    }
    return "the server has " + std::to_string(count) + " screens, 0 to " +
           std::to_string(count - 1);
}

std::string NoScreen(const std::string& screen, xcb_connection_t* c) {
    return ": it has no screen " + screen + " (" + ScreensOf(c) + ")";
}

// Why libxcb refused a display name, where more can be said than that it
// did: a screen the server lacks (libxcb refuses it, or cannot read a
// number that large, before it says so), or a name of the wrong form.
std::string WhyRefused(const std::string& display, int error) {
    if (error != XCB_CONN_CLOSED_INVALID_SCREEN && error != XCB_CONN_CLOSED_PARSE_ERR) {
        return "";
    }
    const std::optional<std::string> screen = ScreenTextOf(display);
    if (screen && !screen->empty() &&
        std::ranges::all_of(*screen, [](char c) { return c >= '0' && c <= '9'; })) {
        // The server alone, to count its screens.
        const std::string server = display.substr(0, display.size() - screen->size() - 1);
        const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> probe(
            xcb_connect(server.c_str(), nullptr), &xcb_disconnect);
        if (!xcb_connection_has_error(probe.get())) {
            return NoScreen(*screen, probe.get());
        }
    }
    if (error == XCB_CONN_CLOSED_PARSE_ERR) {
        return ": it is not of the form [host]:display[.screen]";
    }
    return "";
}

[[noreturn]] void ThrowCannotOpen(const std::string& display, int error = 0) {
    if (display.empty()) {
        throw forms::BackendError("cannot open X display: DISPLAY is not set");
    }
    throw forms::BackendError("cannot open X display \"" + display + "\"" +
                              WhyRefused(display, error));
}

// Null for a number the server has no screen for.
xcb_screen_t* ScreenOf(xcb_connection_t* c, int number) {
    if (number < 0) {
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; it.rem > 0 && i < number; ++i) {
        xcb_screen_next(&it);
    }
    return it.rem > 0 ? it.data : nullptr;
}

} // namespace

void Connection::FinishCairoDevice::operator()(cairo_device_t* d) const {
    cairo_device_finish(d);
    cairo_device_destroy(d);
}

Connection::Connection() : displayName_(DisplayFromEnvironment()) {
    if (displayName_.empty()) {
        ThrowCannotOpen(displayName_);
    }
    connection_.reset(xcb_connect(nullptr, &screenNumber_));
    if (const int error = xcb_connection_has_error(connection_.get())) {
        ThrowCannotOpen(displayName_, error);
    }
    screen_ = ScreenOf(connection_.get(), screenNumber_);
    if (!screen_) {
        throw forms::BackendError(
            "cannot open X display \"" + displayName_ + "\"" +
            NoScreen(ScreenTextOf(displayName_).value_or("0"), connection_.get()));
    }
    ChooseVisual();
    // Asked before the window manager's atoms, answered in their round trip:
    // the extensions this backend and cairo look up before the window maps.
    PrefetchKeyboardExtension(connection_.get());
    for (xcb_extension_t* extension : {&xcb_sync_id, &xcb_render_id, &xcb_big_requests_id}) {
        xcb_prefetch_extension_data(connection_.get(), extension);
    }
    constexpr std::string_view kDeleteWindow = "WM_DELETE_WINDOW";
    const xcb_intern_atom_cookie_t deleteWindow =
        xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(kDeleteWindow.size()),
                        kDeleteWindow.data());
    InitEwmh();
    // The extension's presence came with the atoms: the request size it
    // allows, which cairo asks for, comes with the next round trip.
    xcb_prefetch_maximum_request_length(connection_.get());
    wmDeleteWindow_ = InternedAtom(deleteWindow, kDeleteWindow.data());
    keySymbols_.reset(xcb_key_symbols_alloc(connection_.get()));
    AskForDetectableAutoRepeat();
    InitSync();
    ThrowIfBroken();
}

Connection::OwnedColormap::~OwnedColormap() {
    if (connection) {
        xcb_free_colormap(connection, id);
    }
}

void Connection::ChooseVisual() {
    const auto visual = ChooseDrawingVisual(*screen_);
    if (!visual) {
        throw forms::BackendError("X display \"" + displayName_ + "\": screen depth " +
                                  std::to_string(screen_->root_depth) +
                                  " is not supported (no TrueColor visual of depth 24 or 32)");
    }
    visual_ = *visual;
    if (visual_.isRootVisual) {
        colormap_.id = screen_->default_colormap;
        return;
    }
    colormap_.id = xcb_generate_id(connection_.get());
    xcb_create_colormap(connection_.get(), XCB_COLORMAP_ALLOC_NONE, colormap_.id, screen_->root,
                        visual_.type->visual_id);
    colormap_.connection = connection_.get();
}

void Connection::AskForDetectableAutoRepeat() {
    // A held key otherwise repeats as release and press pairs, and a button
    // held down by Space would be clicked at every repeat. Without XKB the
    // pairs stay: nothing else depends on it.
    AskForDetectableRepeat(connection_.get());
}

void Connection::InitSync() {
    // Without it windows resize as before, only not in step with the manager.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection_.get(), &xcb_sync_id);
    if (!extension || !extension->present) {
        return;
    }
    // Answered along with the round trips that follow.
    syncInitialize_ = xcb_sync_initialize(connection_.get(), 3, 1);
}

bool Connection::HasSync() {
    if (syncInitialize_) {
        XcbPtr<xcb_sync_initialize_reply_t> reply(
            xcb_sync_initialize_reply(connection_.get(), *syncInitialize_, nullptr));
        syncReady_ = reply != nullptr;
        syncInitialize_.reset();
    }
    return syncReady_;
}

Connection::~Connection() {
    if (syncInitialize_) {
        xcb_discard_reply(connection_.get(), syncInitialize_->sequence);
    }
    if (ewmhReady_) {
        xcb_ewmh_connection_wipe(&ewmh_);
    }
}

void Connection::InitEwmh() {
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection_.get(), &ewmh_);
    if (!xcb_ewmh_init_atoms_replies(&ewmh_, cookies, nullptr)) {
        ThrowIfBroken();
        throw forms::BackendError("X display \"" + displayName_ +
                                  "\" did not answer the atom requests");
    }
    ewmhReady_ = true;
}

std::vector<xcb_atom_t> Connection::InternAtoms(std::span<const std::string> names) {
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const std::string& name : names) {
        cookies.push_back(xcb_intern_atom(connection_.get(), 0,
                                          static_cast<std::uint16_t>(name.size()), name.data()));
    }
    std::vector<xcb_atom_t> atoms;
    atoms.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        atoms.push_back(InternedAtom(cookies[i], names[i].c_str()));
    }
    return atoms;
}

xcb_atom_t Connection::InternAtom(const char* name) {
    return InternedAtom(
        xcb_intern_atom(connection_.get(), 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        name);
}

xcb_atom_t Connection::InternedAtom(xcb_intern_atom_cookie_t cookie, const char* name) {
    XcbPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_.get(), cookie, nullptr));
    if (!reply) {
        ThrowIfBroken();
        throw forms::BackendError(std::string("X display \"") + displayName_ +
                                  "\" did not intern " + name);
    }
    return reply->atom;
}

void Connection::ThrowIfBroken() const {
    if (xcb_connection_has_error(connection_.get())) {
        throw forms::BackendError("lost the connection to X display \"" + displayName_ + "\"");
    }
}

EventPtr Connection::PollEvent() {
    if (!readAhead_.empty()) {
        EventPtr event = std::move(readAhead_.front());
        readAhead_.pop_front();
        return event;
    }
    if (EventPtr event{xcb_poll_for_queued_event(connection_.get())}) {
        return event;
    }
    // Once a read found nothing, the socket is read again only after a wait
    // has seen it readable: in a stream of input each wake then costs one
    // read, not a second that finds the socket empty.
    if (!socketMayHaveData_) {
        return nullptr;
    }
    EventPtr event{xcb_poll_for_event(connection_.get())};
    socketMayHaveData_ = event != nullptr;
    return event;
}

EventPtr Connection::WaitForEvent(const std::function<bool(const xcb_generic_event_t&)>& matches,
                                  std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        while (EventPtr event{xcb_poll_for_event(connection_.get())}) {
            if (matches(*event)) {
                return event;
            }
            readAhead_.push_back(std::move(event));
        }
        ThrowIfBroken();
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) {
            return nullptr;
        }
        xcb_flush(connection_.get());
        // What the flush read ahead is looked at before the socket is waited for.
        if (EventPtr queued{xcb_poll_for_queued_event(connection_.get())}) {
            if (matches(*queued)) {
                return queued;
            }
            readAhead_.push_back(std::move(queued));
            continue;
        }
        WaitForSocket(left);
    }
}

bool Connection::EventSentAlready(const std::function<bool(const xcb_generic_event_t&)>& matches) {
    xcb_connection_t* c = connection_.get();
    // Events come in order with replies: what was sent before the reply is
    // in XCB's queue once the reply is here.
    XcbPtr<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ThrowIfBroken();
    while (EventPtr event{xcb_poll_for_queued_event(c)}) {
        readAhead_.push_back(std::move(event));
    }
    return std::ranges::any_of(readAhead_, [&](const EventPtr& event) { return matches(*event); });
}

bool Connection::FlushLeavesEventQueued() {
    xcb_flush(connection_.get());
    // A flush the server would not take at once reads what the server sent
    // meanwhile into XCB's queue, where poll() on the socket does not see it.
    if (EventPtr event{xcb_poll_for_queued_event(connection_.get())}) {
        readAhead_.push_back(std::move(event));
        return true;
    }
    return false;
}

void Connection::WaitForInput(std::optional<std::chrono::milliseconds> timeout) {
    if (!FlushLeavesEventQueued()) {
        WaitForSocket(timeout);
    }
}

void Connection::WaitForSocket(std::optional<std::chrono::milliseconds> timeout) {
    pollfd fd{xcb_get_file_descriptor(connection_.get()), POLLIN, 0};
    const int ms = timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                 timeout->count(), 0, 24 * 3600 * 1000))
                           : -1;
    // EINTR and the like: the caller loops and looks again.
    poll(&fd, 1, ms);
    socketMayHaveData_ = true;
}

void Connection::SendExpectingErrors(const std::function<void()>& send) {
    // No-operation requests mark where the requests begin and end.
    constexpr std::size_t kRangesKept = 8;
    const std::uint32_t before = xcb_no_operation(connection_.get()).sequence;
    send();
    const std::uint32_t after = xcb_no_operation(connection_.get()).sequence;
    if (expectedErrors_.size() == kRangesKept) {
        expectedErrors_.pop_front();
    }
    expectedErrors_.emplace_back(before, after);
}

bool Connection::ErrorExpected(const xcb_generic_error_t& error) const {
    return std::ranges::any_of(expectedErrors_, [&](const auto& range) {
        return error.full_sequence > range.first && error.full_sequence < range.second;
    });
}

bool Connection::WindowManagerSupports(xcb_atom_t hint) {
    xcb_ewmh_get_atoms_reply_t supported;
    if (!xcb_ewmh_get_supported_reply(&ewmh_, xcb_ewmh_get_supported(&ewmh_, screenNumber_),
                                      &supported, nullptr)) {
        return false;
    }
    const std::span atoms(supported.atoms, supported.atoms_len);
    const bool found = std::ranges::find(atoms, hint) != atoms.end();
    xcb_ewmh_get_atoms_reply_wipe(&supported);
    return found;
}

bool Connection::WindowManagerRuns() {
    XcbPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection_.get(), xcb_get_window_attributes(connection_.get(), Root()), nullptr));
    return attributes && (attributes->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}

bool Connection::WindowManagerAnnouncesItself() {
    // The errors of a window that is gone come back here, not as events.
    const auto checkWindowOf = [&](xcb_window_t window) -> std::optional<xcb_window_t> {
        xcb_window_t named = XCB_WINDOW_NONE;
        xcb_generic_error_t* error = nullptr;
        const bool found = xcb_ewmh_get_supporting_wm_check_reply(
            &ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, window), &named, &error);
        std::free(error);
        return found ? std::optional(named) : std::nullopt;
    };
    const auto check = checkWindowOf(Root());
    return check && *check != XCB_WINDOW_NONE && checkWindowOf(*check) == check;
}

void Connection::AdoptCairoDevice(cairo_surface_t* surface) {
    if (cairoDevice_) {
        return;
    }
    if (cairo_device_t* device = cairo_surface_get_device(surface)) {
        cairoDevice_.reset(cairo_device_reference(device));
    }
}

} // namespace x11
