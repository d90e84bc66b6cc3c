#pragma once
// How long a test waits for an event before it calls it a hang. The suite
// runs under the sanitizers, many tests at once, on machines that may be busy
// with other work too: what takes milliseconds on a quiet machine can take
// seconds there. So a deadline is a bound for a hang, never what a test waits
// for, and one value serves every wait; ctest's own time-out (300 s) stays
// above a few of them in a row.

#include <chrono>

namespace x11test {

inline constexpr std::chrono::milliseconds kPatience = std::chrono::seconds(60);

} // namespace x11test
