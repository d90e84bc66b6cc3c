/*
 * Runs the loop around the RunOnce that a backend supplies, and turns the timer queue's due times
 * into waits for it. Starting and waiting both read NowMs, so the times compare.
 */
#include "forms/window_system_backend.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace forms {

Backend::TimerId WindowSystemBackend::StartTimer(std::uint64_t delayMs,
                                                 std::function<void()> callback) {
    return timers_.StartAfter(NowMs(), delayMs, std::move(callback));
}

void WindowSystemBackend::StopTimer(TimerId id) {
    timers_.Stop(id);
}

void WindowSystemBackend::Run() {
    // Clearing happens on the way out, not on entry, which lets a Quit made before Run count.
    struct ClearQuit {
        bool& quit;
        ~ClearQuit() { quit = false; }
    } clearQuit{quitRequested_};
    while (!quitRequested_) {
        RunOnce();
    }
}

std::optional<std::chrono::milliseconds> WindowSystemBackend::TimeToNextTimer() const {
    const auto due = timers_.NextDueMs();
    if (!due) {
        return std::nullopt;
    }
    const std::uint64_t now = NowMs();
    // An overdue timer gives 0, where the unsigned subtraction would wrap to a huge wait.
    const std::uint64_t wait = *due > now ? *due - now : 0;
    // A delay past the end of the clock waits for ever; milliseconds of
    // that many would not fit the duration.
    return std::chrono::milliseconds(std::min<std::uint64_t>(
        wait,
        static_cast<std::uint64_t>(std::numeric_limits<std::chrono::milliseconds::rep>::max())));
}

int WindowSystemBackend::TimeToNextTimerMs() const {
    const auto wait = TimeToNextTimer();
    if (!wait) {
        return -1;
    }
    // A timer 30 days off, 2592000000 ms, is cut to INT_MAX.
    return static_cast<int>(
        std::min<std::chrono::milliseconds::rep>(wait->count(), std::numeric_limits<int>::max()));
}

} // namespace forms
