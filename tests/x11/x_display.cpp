/*
 * Connects to an X server, looks up windows and their state, and waits for them to reach a wanted
 * state. The queries send a request, block for its reply and pass nullptr for the error, so a null
 * reply is the sign of failure; some turn it into an empty or false result, others throw. The
 * waiting methods repeat these queries until a steady-clock deadline, most simply through
 * WaitUntil. The queries share connection_ and screen_, which the constructor sets up or throws.
 */
#include "x_display.h"

#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <thread>
#include <xcb/xcb_keysyms.h>

namespace x11test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = 20ms;
// The server counts a property read in 32-bit units, so this limit is 64 MiB. A longer value would
// come back cut off at that size.
constexpr std::uint32_t kMaxPropertyWords = 16 * 1024 * 1024;

// xcb allocates replies with malloc and leaves them to the caller, hence std::free as the deleter.
// A null reply may be wrapped too, because unique_ptr skips its deleter for null.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}

// Latin-1 bytes equal the first 256 code points, so each one needs one or two UTF-8 bytes. For
// example 0xE9 becomes 0xC0 | 3 = 0xC3 followed by 0x80 | 0x29 = 0xA9.
std::string Latin1ToUtf8(std::string_view latin1) {
    std::string utf8;
    for (const char c : latin1) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test
        // below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

std::string Hex(xcb_window_t window) {
    // The longest result is "0x", eight digits and the terminator, 11 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", window);
    return text;
}

} // namespace

// The condition is tested before the clock, so it runs at least once even with a zero timeout, and
// once more after the last sleep. The call can therefore outlast the timeout by one sleep plus the
// time the condition itself takes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return true;
}

// Defined here because the header only forward-declares the key symbol table and does not include
// the keysyms library.
void XDisplay::FreeKeySymbols::operator()(xcb_key_symbols_t* k) const {
    xcb_key_symbols_free(k);
}

XDisplay::XDisplay(std::string name) : name_(std::move(name)) {
    if (name_.empty()) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            throw std::runtime_error("DISPLAY is not set");
        }
        name_ = display;
    }
    int screenNumber = 0;
    // xcb_connect reports failure through an error state, not a null pointer, and even a failed
    // connection must be disconnected. Handing it to connection_ first makes sure of that when the
    // checks below throw.
    connection_.reset(xcb_connect(name_.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection_.get())) {
        throw std::runtime_error("cannot open X display \"" + name_ + "\"");
    }
    // The screen number comes from the display name, so ":5.1" asks for screen 1 and moves the
    // iterator on once. With rem at 0 the iterator has run past the last screen and its data must
    // not be read.
    auto it = xcb_setup_roots_iterator(xcb_get_setup(connection_.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i) {
        xcb_screen_next(&it);
    }
    if (it.rem == 0) {
        throw std::runtime_error("X display \"" + name_ + "\" has no screen " +
                                 std::to_string(screenNumber));
    }
    // This points into the setup data owned by the connection, so it is valid only as long as
    // connection_ is.
    screen_ = it.data;
    // The table uses the connection. Members are destroyed in reverse order of declaration, so
    // keySymbols_ must stay declared after connection_ in the class.
    keySymbols_.reset(xcb_key_symbols_alloc(connection_.get()));
}

XDisplay::~XDisplay() = default;

// These sizes come from the setup data received on connecting, so a later change of the screen's
// size does not show here.
WindowGeometry XDisplay::ScreenSize() const {
    return {0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
}

// The focus itself is of no interest; the request is merely a cheap one that has a reply. A server
// handles one connection's requests in order, so its reply proves that the earlier ones are done.
void XDisplay::Sync() const {
    auto reply =
        Own(xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
    if (!reply) {
        throw std::runtime_error("lost the connection to X display \"" + name_ + "\"");
    }
}

// The 0 for only-if-exists makes the server create an unknown atom, so asking for a name that no
// program has used yet still gives a valid atom.
xcb_atom_t XDisplay::Atom(std::string_view name) const {
    auto reply = Own(xcb_intern_atom_reply(
        Connection(),
        xcb_intern_atom(Connection(), 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr));
    if (!reply) {
        throw std::runtime_error("cannot intern atom " + std::string(name));
    }
    return reply->atom;
}

// The 0 after the connection keeps the property in place after the read. Atom makes a round trip
// of its own before the property request is sent, and it can throw.
std::string XDisplay::PropertyBytes(xcb_window_t window, std::string_view property) const {
    auto reply = Own(
        xcb_get_property_reply(Connection(),
                               xcb_get_property(Connection(), 0, window, Atom(property),
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxPropertyWords),
                               nullptr));
    // A null reply covers a window that is already gone; type NONE is how the server reports a
    // property that is not set. An empty result may also be a property that exists with no data.
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return std::string(data, length); // the length is in bytes
}

std::vector<std::uint32_t> XDisplay::Property32(xcb_window_t window,
                                                std::string_view property) const {
    auto reply = Own(
        xcb_get_property_reply(Connection(),
                               xcb_get_property(Connection(), 0, window, Atom(property),
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxPropertyWords),
                               nullptr));
    // The format is checked because the bytes are read as whole 32-bit words below; an 8-bit or
    // 16-bit property gives an empty result instead of misread numbers.
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) {
        return {};
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes.
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    return std::vector<std::uint32_t>(data, data + count);
}

// An empty _NET_WM_NAME counts as missing too. WM_NAME is taken as Latin-1 whatever its type says,
// so that both paths return UTF-8 and FindWindowsByTitle can compare bytes.
std::string XDisplay::Title(xcb_window_t window) const {
    std::string title = PropertyBytes(window, "_NET_WM_NAME");
    if (!title.empty()) {
        return title;
    }
    return Latin1ToUtf8(PropertyBytes(window, "WM_NAME"));
}

// The server lists children from bottom to top of the stacking order, which PopupWindows relies
// on. A window that has vanished gives an empty list, so a walk over the tree simply goes on.
std::vector<xcb_window_t> XDisplay::Children(xcb_window_t window) const {
    auto reply =
        Own(xcb_query_tree_reply(Connection(), xcb_query_tree(Connection(), window), nullptr));
    if (!reply) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(reply.get());
    return std::vector<xcb_window_t>(children,
                                     children + xcb_query_tree_children_length(reply.get()));
}

// Walks the tree breadth first from the root, so windows nearer the root come first in the result.
// The tree may change during the walk; a window destroyed meanwhile has an empty title and no
// children.
std::vector<xcb_window_t> XDisplay::FindWindowsByTitle(std::string_view title) const {
    std::vector<xcb_window_t> found;
    std::deque<xcb_window_t> pending{Root()};
    while (!pending.empty()) {
        const xcb_window_t window = pending.front();
        pending.pop_front();
        if (window != Root() && Title(window) == title) {
            found.push_back(window);
            continue; // a program's own children are not top-level windows
        }
        for (xcb_window_t child : Children(window)) {
            pending.push_back(child);
        }
    }
    return found;
}

xcb_window_t XDisplay::WaitForWindow(std::string_view title,
                                     std::chrono::milliseconds timeout) const {
    // Lives outside the lambda so that the list from the successful poll is still there to return;
    // it cannot be empty then. With several matches the one nearest the root wins.
    std::vector<xcb_window_t> found;
    if (!WaitUntil(
            [&] {
                found = FindWindowsByTitle(title);
                return !found.empty();
            },
            timeout)) {
        throw std::runtime_error("no window titled \"" + std::string(title) + "\" on " + name_ +
                                 " after " + std::to_string(timeout.count()) + " ms");
    }
    return found.front();
}

// Viewable means that the window and all its ancestors are mapped, so a mapped window inside an
// unmapped frame gives false. So does a destroyed window.
bool XDisplay::IsViewable(xcb_window_t window) const {
    auto reply = Own(xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Unlike IsViewable this ignores the map state: a hidden window still exists.
bool XDisplay::Exists(xcb_window_t window) const {
    auto reply = Own(xcb_get_window_attributes_reply(
        Connection(), xcb_get_window_attributes(Connection(), window), nullptr));
    return reply != nullptr;
}

void XDisplay::WaitUntilViewable(xcb_window_t window, std::chrono::milliseconds timeout) const {
    if (!WaitUntil([&] { return IsViewable(window); }, timeout)) {
        throw std::runtime_error("window " + Hex(window) + " is not viewable after " +
                                 std::to_string(timeout.count()) + " ms");
    }
}

RgbImage XDisplay::WaitUntilPainted(xcb_window_t window, std::chrono::milliseconds timeout) const {
    // Taken before the wait for viewability, so both phases share one timeout. If a 1000 ms wait
    // spends 900 ms on the first phase, about 100 ms remain for the pixels to settle.
    const auto deadline = Clock::now() + timeout;
    WaitUntilViewable(window, timeout);
    RgbImage previous = Capture(window);
    for (;;) {
        std::this_thread::sleep_for(50ms);
        RgbImage current = Capture(window);
        // Tested before the deadline, so at least one pair of images is compared however late the
        // window became viewable.
        if (current == previous) {
            return current;
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error("window " + Hex(window) + " kept changing for " +
                                     std::to_string(timeout.count()) + " ms");
        }
        previous = std::move(current);
    }
}

RgbImage XDisplay::WaitForPixels(xcb_window_t window,
                                 const std::function<bool(const RgbImage&)>& ok,
                                 std::chrono::milliseconds timeout,
                                 const std::string& failurePng) const {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // A window that is not viewable yet gives an empty image, which the width test keeps away
        // from the predicate. Being unmapped is thus one more reason to poll again.
        RgbImage image = IsViewable(window) ? Capture(window) : RgbImage{};
        if (image.Width() > 0 && ok(image)) {
            return image;
        }
        if (Clock::now() >= deadline) {
            if (!failurePng.empty()) {
                image.WritePng(failurePng);
            }
            throw std::runtime_error("window " + Hex(window) +
                                     " did not show the expected pixels within " +
                                     std::to_string(timeout.count()) + " ms" +
                                     (failurePng.empty() ? "" : " (see " + failurePng + ")"));
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

bool XDisplay::WaitUntilGone(xcb_window_t window, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return !Exists(window); }, timeout);
}

WindowGeometry XDisplay::Geometry(xcb_window_t window) const {
    auto geometry =
        Own(xcb_get_geometry_reply(Connection(), xcb_get_geometry(Connection(), window), nullptr));
    // The position in the geometry reply is relative to the parent, which may be a window
    // manager's frame. Translating the window's own 0,0 to the root gives the screen position at
    // any depth.
    auto origin = Own(xcb_translate_coordinates_reply(
        Connection(), xcb_translate_coordinates(Connection(), window, Root(), 0, 0), nullptr));
    if (!geometry || !origin) {
        throw std::runtime_error("window " + Hex(window) + " does not exist");
    }
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

std::vector<PopupWindow> XDisplay::PopupWindows() const {
    // Holding the server keeps a popup from going away between being listed
    // and being read.
    struct ServerGrab {
        xcb_connection_t* c;
        // The grab is only queued here but goes out ahead of the requests that follow. While it
        // holds, requests from other connections wait, so the reads below have to use this one.
        explicit ServerGrab(xcb_connection_t* connection) : c(connection) { xcb_grab_server(c); }
        ~ServerGrab() {
            xcb_ungrab_server(c);
            // Without the flush the ungrab could sit in the output buffer and leave the other
            // clients blocked. As a destructor this also runs when Geometry throws.
            xcb_flush(c);
        }
    } grab(Connection());
    std::vector<PopupWindow> popups;
    for (xcb_window_t window : Children(Root())) {
        auto attributes = Own(xcb_get_window_attributes_reply(
            Connection(), xcb_get_window_attributes(Connection(), window), nullptr));
        if (!attributes || !attributes->override_redirect ||
            attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        popups.push_back(PopupWindow{window, Geometry(window), Capture(window)});
    }
    return popups;
}

std::vector<PopupWindow>
XDisplay::WaitForPopups(const std::function<bool(const std::vector<PopupWindow>&)>& ok,
                        std::chrono::milliseconds timeout) const {
    std::vector<PopupWindow> popups;
    // Each poll takes and releases its own server grab, which leaves the program free to map its
    // popup between polls. The count in the error message is from the last poll.
    if (!WaitUntil(
            [&] {
                popups = PopupWindows();
                return ok(popups);
            },
            timeout)) {
        throw std::runtime_error(
            "the popup windows on " + name_ + " did not become as expected within " +
            std::to_string(timeout.count()) + " ms (" + std::to_string(popups.size()) + " mapped)");
    }
    return popups;
}

void XDisplay::SendDeleteWindow(xcb_window_t window) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    // The first data word names the protocol and the second carries a timestamp, as WM_PROTOCOLS
    // messages are laid out.
    message.data.data32[0] = Atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window. Sync proves only that the server has passed it on; use WaitUntilGone to learn
    // whether the program closed the window.
    xcb_send_event(Connection(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    Sync();
}

// The window must be viewable, or the server refuses the request and the focus stays where it was,
// without an exception from here. Call WaitUntilViewable first.
void XDisplay::SetFocus(xcb_window_t window) {
    xcb_set_input_focus(Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    Sync();
}

} // namespace x11test
