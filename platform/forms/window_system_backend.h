#pragma once
// What the backends on a real window system (platform/x11, platform/wayland)
// share beside the seam: timers on the steady clock, and a Run that turns
// the backend's loop until Quit. Each backend brings its turn: one wait for
// its window system, its due timer and its events.

#include "forms/backend.h"
#include "forms/timer_queue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace forms {

class WindowSystemBackend : public Backend {
public:
    std::uint64_t NowMs() const final { return SteadyClockMs(); }
    TimerId StartTimer(std::uint64_t delayMs, std::function<void()> callback) final;
    void StopTimer(TimerId id) final;
    // Calls RunOnce until Quit is called. Quit before Run makes Run return at
    // once; either way Run clears it, also when RunOnce throws.
    void Run() override;
    void Quit() final { quitRequested_ = true; }

protected:
    // One turn of the loop; it returns soon after Quit.
    virtual void RunOnce() = 0;
    bool QuitRequested() const { return quitRequested_; }
    // The callback of the earliest timer that is due, taken off the queue.
    std::optional<std::function<void()>> TakeDueTimer() { return timers_.TakeDue(NowMs()); }
    // How long the loop may wait before a timer is due: nullopt when none
    // is started, 0 when one is due.
    std::optional<std::chrono::milliseconds> TimeToNextTimer() const;
    // The same for poll(2): -1 when none is started, at most INT_MAX.
    int TimeToNextTimerMs() const;
    // For parts of the backend that keep timers of their own (key repeat);
    // made before any member of the backend, it outlives them all.
    TimerQueue& Timers() { return timers_; }

private:
    TimerQueue timers_;
    bool quitRequested_ = false;
};

} // namespace forms
