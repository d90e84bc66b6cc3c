#include "forms/backend_timer.h"

#include <utility>

namespace forms {

void BackendTimer::Start(Backend& backend, std::uint64_t delayMs, std::function<void()> callback) {
    Stop();
    backend_ = &backend;
    // The backend forgets a timer before it runs it, so the id is spent first;
    // nothing of this object is touched after the callback, which may end it.
    id_ = backend.StartTimer(delayMs, [this, callback = std::move(callback)] {
        id_ = 0;
        callback();
    });
}

void BackendTimer::Stop() {
    if (id_ != 0 && backend_) {
        backend_->StopTimer(id_);
    }
    id_ = 0;
}

} // namespace forms
