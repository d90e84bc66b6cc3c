/*
 * Works out one DPI figure from two X properties and keeps it current as events arrive. Notice
 * matches an event to the source it concerns, has that source read again into managerDpi_ or
 * resourceDpi_, and Recompute merges the two and reports whether the result moved. owner_ ties the
 * manager's side together: FollowManager sets it, ReadManagerSettings reads from that window, and
 * Notice compares events with it.
 */
#include "x11/desktop_resolution.h"

#include "x11/connection.h"
#include "x11/xresources.h"
#include "x11/xsettings.h"

#include <cstdio>
#include <cstdlib>
#include <span>

namespace x11 {
namespace {

constexpr int kDefaultDpi = 96;
// The resource database is a few kilobytes, a manager's settings less; more
// than this is not read.
constexpr std::uint32_t kMaxPropertyWords = 256 * 1024;

// The span points into the reply held here, so it must not outlive the reply.
struct PropertyBytes {
    XcbPtr<xcb_get_property_reply_t> reply;
    std::span<const std::byte> Bytes() const {
        return {static_cast<const std::byte*>(xcb_get_property_value(reply.get())),
                static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }
};

// The property's bytes, or empty when the window is gone or the property is
// missing or not of 8-bit units.
std::optional<PropertyBytes> ReadBytes(Connection& connection, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type) {
    xcb_connection_t* c = connection.Get();
    xcb_generic_error_t* error = nullptr;
    // The length limit counts four-byte units: 256 * 1024 of them make 1 MiB. The error is taken
    // only to be freed, so a window that has gone shows up as a null reply.
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, type, 0, kMaxPropertyWords), &error));
    std::free(error);
    // A missing property still gets a reply, of type None. The format is not looked at here; both
    // callers check it for 8 before they use the bytes.
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    return PropertyBytes{std::move(reply)};
}

void Tell(const std::string& line) {
    std::fprintf(stderr, "X11 backend: %s\n", line.c_str());
}

} // namespace

DesktopResolution::DesktopResolution(Connection& connection) : connection_(connection) {
    const std::string names[] = {"_XSETTINGS_S" + std::to_string(connection_.ScreenNumber()),
                                 "_XSETTINGS_SETTINGS", "MANAGER"};
    const std::vector<xcb_atom_t> atoms = connection_.InternAtoms(names);
    selection_ = atoms[0];
    settings_ = atoms[1];
    manager_ = atoms[2];
    // A new manager announces itself on the root; xrdb rewrites a property
    // of the root. Other clients' masks on the root are their own.
    const std::uint32_t rootEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                        XCB_EVENT_MASK_PROPERTY_CHANGE};
    // Selected before the first reads, so that a change made in between still brings an event. The
    // request replaces this client's whole mask on the root rather than adding to it.
    xcb_change_window_attributes(connection_.Get(), connection_.Root(), XCB_CW_EVENT_MASK,
                                 rootEvents);
    ReadResources();
    FollowManager();
    Recompute();
}

bool DesktopResolution::Notice(const xcb_generic_event_t& event) {
    // A manager's announcement is sent by a client and so has the top bit set, 161 instead of 33;
    // the mask lets it match.
    switch (event.response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (e.window == connection_.Root() && e.atom == XCB_ATOM_RESOURCE_MANAGER) {
            ReadResources();
            return Recompute();
        }
        if (owner_ != XCB_WINDOW_NONE && e.window == owner_ && e.atom == settings_) {
            ReadManagerSettings();
            return Recompute();
        }
        return false;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto& e = reinterpret_cast<const xcb_client_message_event_t&>(event);
        // The second data word names the selection taken, which passes over managers of other
        // selections. The new owner is then asked of the server, not read from the message.
        if (e.window != connection_.Root() || e.type != manager_ || e.format != 32 ||
            e.data.data32[1] != selection_) {
            return false;
        }
        FollowManager();
        return Recompute();
    }
    case XCB_DESTROY_NOTIFY: {
        const auto& e = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        if (owner_ == XCB_WINDOW_NONE || e.window != owner_) {
            return false;
        }
        // The manager quit; another may have taken over already.
        owner_ = XCB_WINDOW_NONE;
        FollowManager();
        return Recompute();
    }
    default:
        return false;
    }
}

// The previous owner's event mask is not withdrawn; Notice drops its late events because they no
// longer match owner_.
void DesktopResolution::FollowManager() {
    xcb_connection_t* c = connection_.Get();
    XcbPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    owner_ = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    if (owner_ != XCB_WINDOW_NONE) {
        // The owner may be gone by now: then its settings read as missing
        // and its successor, if any, announces itself.
        const std::uint32_t ownerEvents[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                             XCB_EVENT_MASK_PROPERTY_CHANGE};
        connection_.SendExpectingErrors(
            [&] { xcb_change_window_attributes(c, owner_, XCB_CW_EVENT_MASK, ownerEvents); });
    }
    ReadManagerSettings();
}

// The old value is cleared first, so that without an owner or a readable property Recompute falls
// back to the resources.
void DesktopResolution::ReadManagerSettings() {
    managerDpi_.reset();
    if (owner_ == XCB_WINDOW_NONE) {
        return;
    }
    std::string problem;
    if (const auto property =
            ReadBytes(connection_, owner_, settings_, XCB_GET_PROPERTY_TYPE_ANY)) {
        if (property->reply->format != 8) {
            problem = "the desktop's settings (XSETTINGS) are malformed: not a list of bytes";
        } else {
            XSettingsDpi read = ReadXSettingsDpi(property->Bytes());
            managerDpi_ = read.dpi;
            problem = std::move(read.problem);
        }
    }
    if (!problem.empty() && problem != lastProblem_) {
        Tell(problem);
    }
    // A clean read stores an empty text, so a problem that comes back after it is told again.
    lastProblem_ = std::move(problem);
}

void DesktopResolution::ReadResources() {
    resourceDpi_.reset();
    const auto property =
        ReadBytes(connection_, connection_.Root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING);
    if (!property || property->reply->format != 8) {
        return;
    }
    const auto bytes = property->Bytes();
    resourceDpi_ =
        ParseXftDpi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// With 120 from the manager and 144 from the resources the result is 120; when the manager quits
// it becomes 144 and this returns true. A rewrite that leaves the figure alone returns false.
bool DesktopResolution::Recompute() {
    const int dpi = managerDpi_.value_or(resourceDpi_.value_or(kDefaultDpi));
    if (dpi == dpi_) {
        return false;
    }
    dpi_ = dpi;
    return true;
}

} // namespace x11
