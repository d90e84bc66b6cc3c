/*
 * Reports to a launcher that the program has started. The constructor moves the launch's ID from
 * the environment into id_, TagWindow writes it on a window, and Complete broadcasts the closing
 * message and clears it. An empty id_ makes both methods do nothing, so TagWindow has to come
 * before Complete.
 */
#include "x11/startup_notification.h"

#include "x11/connection.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace x11 {
namespace {

constexpr const char* kStartupIdVariable = "DESKTOP_STARTUP_ID";

// Atoms of the protocol alone, interned only when there is a launch to end:
// a program started without one makes no round trip for them.
template <std::size_t N>
std::array<xcb_atom_t, N> InternAtoms(Connection& connection,
                                      const std::array<std::string_view, N>& names) {
    xcb_connection_t* c = connection.Get();
    std::array<xcb_intern_atom_cookie_t, N> cookies{};
    // All requests go out before the first reply is awaited, so any number of names costs one
    // round trip.
    for (std::size_t i = 0; i < N; ++i) {
        cookies[i] =
            xcb_intern_atom(c, 0, static_cast<std::uint16_t>(names[i].size()), names[i].data());
    }
    std::array<xcb_atom_t, N> atoms{};
    for (std::size_t i = 0; i < N; ++i) {
        XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = XCB_ATOM_NONE;
        if (reply) {
            atoms[i] = reply->atom;
        }
    }
    // A lost connection also gives null replies, so it is checked before the caller takes
    // XCB_ATOM_NONE for a mere failed lookup.
    connection.ThrowIfBroken();
    return atoms;
}

// The messages of one sender are told apart by a window of its own, which
// lives as long as the message is on its way.
class SenderWindow {
public:
    explicit SenderWindow(Connection& connection)
        : connection_(connection.Get()), id_(xcb_generate_id(connection_)) {
        // Override-redirect keeps window managers from handling the window, which is never mapped.
        // An input-only window needs depth and border width 0; XCB_COPY_FROM_PARENT is 0 as a
        // depth.
        const std::uint32_t overrideRedirect = 1;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id_, connection.Root(), -1, -1, 1, 1,
                          0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    }
    // The server handles requests in order, so the events queued before this still go out with a
    // valid window.
    ~SenderWindow() { xcb_destroy_window(connection_, id_); }
    SenderWindow(const SenderWindow&) = delete;
    SenderWindow& operator=(const SenderWindow&) = delete;

    xcb_window_t Id() const { return id_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t id_;
};

// Sends message to the root window as the protocol's X message: the first
// chunk typed begin, the others info, to whoever listens for property changes.
void BroadcastXMessage(Connection& connection, xcb_atom_t begin, xcb_atom_t info,
                       std::string_view message) {
    const std::vector<std::string> chunks = XMessageChunks(message);
    xcb_connection_t* c = connection.Get();
    const SenderWindow sender(connection);
    xcb_atom_t type = begin;
    for (const std::string& chunk : chunks) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = sender.Id();
        event.type = type;
        // Copies a fixed 20 bytes, relying on XMessageChunks to pad the last chunk.
        std::memcpy(event.data.data8, chunk.data(), kXMessageChunkBytes);
        xcb_send_event(c, 0, connection.Root(), XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
        // Only the first chunk carries begin, which tells listeners where a message starts.
        type = info;
    }
}

} // namespace

std::string StartupRemoveMessage(std::string_view id) {
    std::string message = "remove: ID=\"";
    for (const char c : id) {
        // An ID of a"b becomes remove: ID="a\"b", so a quote inside cannot end the value early.
        if (c == '"' || c == '\\') {
            message += '\\';
        }
        message += c;
    }
    message += '"';
    return message;
}

std::vector<std::string> XMessageChunks(std::string_view message) {
    std::string bytes(message);
    bytes += '\0';
    // Rounds up to whole chunks with the NUL already counted. A 16-character message has 17 bytes
    // and becomes 20, one chunk; one of 20 characters has 21 and becomes 40, so its NUL travels in
    // a second chunk.
    bytes.resize(
        (bytes.size() + kXMessageChunkBytes - 1) / kXMessageChunkBytes * kXMessageChunkBytes, '\0');
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < bytes.size(); at += kXMessageChunkBytes) {
        chunks.push_back(bytes.substr(at, kXMessageChunkBytes));
    }
    return chunks;
}

StartupNotification::StartupNotification() {
    if (const char* value = std::getenv(kStartupIdVariable)) {
        // An empty value counts as no launch, yet the variable is removed all the same. The value
        // is copied first, as the pointer need not survive unsetenv.
        if (*value != '\0') {
            id_ = value;
        }
        unsetenv(kStartupIdVariable);
    }
}

void StartupNotification::TagWindow(Connection& connection, xcb_window_t window) const {
    if (!id_) {
        return;
    }
    const auto [startupId] = InternAtoms<1>(connection, {"_NET_STARTUP_ID"});
    if (startupId == XCB_ATOM_NONE) {
        return;
    }
    xcb_change_property(connection.Get(), XCB_PROP_MODE_REPLACE, window, startupId,
                        connection.Ewmh()->UTF8_STRING, 8, static_cast<std::uint32_t>(id_->size()),
                        id_->data());
}

void StartupNotification::Complete(Connection& connection) {
    if (!id_) {
        return;
    }
    const std::string message = StartupRemoveMessage(*id_);
    // Cleared before the atoms are asked for, so that an early return or an exception there still
    // leaves the launch ended for later calls. The message is built first because it needs the ID.
    id_.reset();
    const auto [begin, info] =
        InternAtoms<2>(connection, {"_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"});
    if (begin == XCB_ATOM_NONE || info == XCB_ATOM_NONE) {
        return;
    }
    BroadcastXMessage(connection, begin, info, message);
    // Sends the queued events now instead of with some later request.
    xcb_flush(connection.Get());
}

} // namespace x11
