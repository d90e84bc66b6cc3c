#pragma once
// BackendTimer: a one-shot timer of a Backend that is stopped when it is
// started again or ends. The backend must outlive the timer.

#include "forms/backend.h"

#include <cstdint>
#include <functional>

namespace forms {

class BackendTimer {
public:
    BackendTimer() = default;
    ~BackendTimer() { Stop(); }
    BackendTimer(const BackendTimer&) = delete;
    BackendTimer& operator=(const BackendTimer&) = delete;

    // Runs callback once, from inside Backend::Run, after delayMs; a run
    // still pending is dropped. The callback may start, stop or end the timer.
    void Start(Backend& backend, std::uint64_t delayMs, std::function<void()> callback);
    void Stop();
    bool Pending() const { return id_ != 0; }

private:
    Backend* backend_ = nullptr;
    Backend::TimerId id_ = 0;
};

} // namespace forms
