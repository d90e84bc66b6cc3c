#pragma once
// Where a Wayland compositor listens and a bounded way to reach it, shared by
// platform start-up (which asks whether one is there without loading any
// Wayland library) and the Wayland backend (which connects there). A
// compositor that does not take the connection, or does not answer it, within
// kWaylandAnswerPatience counts as not there: the programs must not hang at
// start on a socket that is left behind or stuck.

#include <chrono>
#include <optional>
#include <string>

namespace forms {

inline constexpr std::chrono::milliseconds kWaylandAnswerPatience = std::chrono::seconds(5);

// The compositor's socket as libwayland-client finds it: $WAYLAND_DISPLAY
// (absolute, or in $XDG_RUNTIME_DIR), else $XDG_RUNTIME_DIR/wayland-0; empty
// when there is no runtime folder to find it in.
std::optional<std::string> WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir);

// A stream socket's descriptor, closed when it goes.
class SocketFd {
public:
    SocketFd() = default;
    explicit SocketFd(int fd) : fd_(fd) {}
    ~SocketFd();
    SocketFd(SocketFd&& other) noexcept : fd_(other.Release()) {}
    SocketFd& operator=(SocketFd&& other) noexcept;
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor over; this object holds none afterwards.
    int Release();

private:
    int fd_ = -1;
};

// Connects to the Unix socket at path, waiting at most timeout for a
// listener whose backlog is full to make room; an empty SocketFd, with errno
// set, when it cannot (no such socket, path too long, nobody listening, the
// time ran out).
SocketFd ConnectUnixSocket(const std::string& path, std::chrono::milliseconds timeout);

} // namespace forms
