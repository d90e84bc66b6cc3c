#pragma once
// Event timestamps of the window system, widened for double clicks. X
// servers and Wayland compositors alike stamp input with 32-bit milliseconds
// that wrap after about 49 days.

#include <cstdint>
#include <optional>

namespace forms {

// Widens timestamps to a count that keeps increasing across the wrap.
class ServerClock {
public:
    std::uint64_t Widen(std::uint32_t timestamp);

private:
    std::optional<std::uint32_t> last_;
    std::uint64_t wraps_ = 0;
};

} // namespace forms
