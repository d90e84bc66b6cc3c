/*
 * Works out the socket's path from a display name and a runtime folder, and connects to it with a
 * bounded wait. The descriptor sits in a SocketFd from the moment it is made, so an early return
 * closes it.
 */
#include "forms/wayland_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace forms {

std::optional<std::string> WaylandSocketPath(const char* waylandDisplay, const char* runtimeDir) {
    const std::string display = waylandDisplay && *waylandDisplay ? waylandDisplay : "wayland-0";
    // An absolute name needs no runtime folder, so it is tested first; front() is valid because an
    // empty name became wayland-0.
    if (display.front() == '/') {
        return display;
    }
    if (!runtimeDir || !*runtimeDir) {
        return std::nullopt;
    }
    return std::string(runtimeDir) + "/" + display;
}

SocketFd::~SocketFd() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
    if (this != &other) {
        // The old descriptor moves into gone, which closes it at the end of this block.
        SocketFd gone(std::exchange(fd_, other.Release()));
    }
    return *this;
}

int SocketFd::Release() {
    return std::exchange(fd_, -1);
}

namespace {

timeval TimevalOf(std::chrono::milliseconds time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time);
    // Only the part below a second goes here: 1500 ms becomes 1 s and 500000 microseconds.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(time - seconds);
    return timeval{static_cast<time_t>(seconds.count()), static_cast<suseconds_t>(micros.count())};
}

bool SetSendTimeout(int fd, std::chrono::milliseconds timeout) {
    const timeval time = TimevalOf(timeout);
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time) == 0;
}

} // namespace

SocketFd ConnectUnixSocket(const std::string& path, std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    // The path and its closing zero must both fit, so a length equal to the array's size is
    // refused.
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return SocketFd{};
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    SocketFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A Unix socket's connect waits for room in a full backlog as long as
    // the send time-out allows (a non-blocking one would give up at once,
    // with nothing to poll for); the kernel wakes it when room is made.
    if (!socket || !SetSendTimeout(socket.Get(), timeout)) {
        return SocketFd{};
    }
    int result = 0;
    do {
        result = connect(socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    // Zero means no limit, so later sends on the connected socket are not bound by the connect's
    // time-out.
    if (result != 0 || !SetSendTimeout(socket.Get(), std::chrono::milliseconds::zero())) {
        return SocketFd{};
    }
    return socket;
}

} // namespace forms
