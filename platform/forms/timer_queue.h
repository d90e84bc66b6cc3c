#pragma once
// One-shot timers ordered by due time, for every backend's StartTimer and
// StopTimer. Time is whatever monotonic millisecond count the owner passes
// in; the queue never reads a clock itself (the offscreen backend's is
// virtual). The window-system backends pass SteadyClockMs().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace forms {

// Milliseconds of the monotonic clock: the window-system backends' NowMs.
inline std::uint64_t SteadyClockMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

class TimerQueue {
public:
    using TimerId = std::uint64_t;

    // Ids start at 1 and are never reused; 0 is never an id.
    TimerId Start(std::uint64_t dueMs, std::function<void()> callback);
    // Due delayMs after nowMs; a delay past the end of the clock waits for ever.
    TimerId StartAfter(std::uint64_t nowMs, std::uint64_t delayMs, std::function<void()> callback);
    // Stopping an unknown, fired or already stopped id does nothing.
    void Stop(TimerId id);

    std::optional<std::uint64_t> NextDueMs() const;
    // Removes the earliest timer due at nowMs or before and hands back its
    // callback, so that the callback may start and stop timers freely; timers
    // due at the same time fire in the order they were started.
    std::optional<std::function<void()>> TakeDue(std::uint64_t nowMs);
    bool Empty() const { return byDue_.empty(); }
    std::size_t Size() const { return byDue_.size(); }

private:
    using Key = std::pair<std::uint64_t, TimerId>; // due time, then start order
    std::map<Key, std::function<void()>> byDue_;
    std::map<TimerId, std::uint64_t> dueById_;
    TimerId lastId_ = 0;
};

} // namespace forms
