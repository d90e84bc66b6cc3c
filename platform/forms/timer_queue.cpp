/*
 * Keeps one-shot timers in two maps, one sorted by due time and id for firing, one by id for
 * stopping; each change updates both, so they hold the same timers.
 */
#include "forms/timer_queue.h"

#include <limits>

namespace forms {

TimerQueue::TimerId TimerQueue::Start(std::uint64_t dueMs, std::function<void()> callback) {
    const TimerId id = ++lastId_;
    byDue_.emplace(Key{dueMs, id}, std::move(callback));
    dueById_.emplace(id, dueMs);
    return id;
}

TimerQueue::TimerId TimerQueue::StartAfter(std::uint64_t nowMs, std::uint64_t delayMs,
                                           std::function<void()> callback) {
    const std::uint64_t latest = std::numeric_limits<std::uint64_t>::max();
    // Compares before adding so that the sum cannot wrap: with nowMs 10 below the maximum, a delay
    // of 20 is due at the maximum.
    const std::uint64_t dueMs = delayMs > latest - nowMs ? latest : nowMs + delayMs;
    return Start(dueMs, std::move(callback));
}

void TimerQueue::Stop(TimerId id) {
    const auto found = dueById_.find(id);
    if (found == dueById_.end()) {
        return;
    }
    byDue_.erase(Key{found->second, id});
    dueById_.erase(found);
}

std::optional<std::uint64_t> TimerQueue::NextDueMs() const {
    if (byDue_.empty()) {
        return std::nullopt;
    }
    return byDue_.begin()->first.first;
}

std::optional<std::function<void()>> TimerQueue::TakeDue(std::uint64_t nowMs) {
    if (byDue_.empty() || byDue_.begin()->first.first > nowMs) {
        return std::nullopt;
    }
    auto node = byDue_.extract(byDue_.begin());
    // Forgotten before the callback is handed out, so Stop with this id finds nothing.
    dueById_.erase(node.key().second);
    return std::move(node.mapped());
}

} // namespace forms
