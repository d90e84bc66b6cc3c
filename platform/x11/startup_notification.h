#pragma once
// Startup notification: a launcher that shows feedback while a program starts
// (a busy cursor, a task bar entry) passes an ID in DESKTOP_STARTUP_ID and
// waits for the program to say that it is up. The program puts the ID on its
// top-level window as _NET_STARTUP_ID before mapping it, and once the window
// is mapped broadcasts "remove: ID=..." to the root window as an X message.

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace x11 {

class Connection;

// An X message travels in client messages of this many bytes each.
inline constexpr std::size_t kXMessageChunkBytes = 20;

// The message that ends the launch with the ID: the value in double quotes,
// with a backslash before each '"' and '\'.
std::string StartupRemoveMessage(std::string_view id);

// The message with its terminating NUL, cut into chunks of
// kXMessageChunkBytes; the last is padded with NULs.
std::vector<std::string> XMessageChunks(std::string_view message);

// One launch: takes DESKTOP_STARTUP_ID out of the environment when made, so
// that processes started later do not take part in a launch that is not
// theirs, and ends the launch once.
class StartupNotification {
public:
    StartupNotification();
    StartupNotification(const StartupNotification&) = delete;
    StartupNotification& operator=(const StartupNotification&) = delete;

    // Sets _NET_STARTUP_ID on a top-level window that is about to be mapped;
    // nothing once the launch has ended or when there is none.
    void TagWindow(Connection& connection, xcb_window_t window) const;
    // Broadcasts the remove message once, after the first top-level window
    // was mapped; later calls do nothing.
    void Complete(Connection& connection);

private:
    std::optional<std::string> id_;
};

} // namespace x11
