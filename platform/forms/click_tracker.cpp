/*
 * Recognises double clicks by remembering one press, the possible first of a pair. A press that
 * does not pair with it takes its place, so it can still begin a pair of its own.
 */
#include "forms/click_tracker.h"

#include <cstdlib>

namespace forms {

bool ClickTracker::Press(TMouseButton button, int x, int y, std::uint64_t timeMs) {
    if (first_ && PairsWith(*first_, button, x, y, timeMs)) {
        first_.reset();
        return true;
    }
    first_ = FirstPress{button, x, y, timeMs};
    return false;
}

// The limits are inclusive: a press at 1500 ms pairs with one at 1000 ms, and an offset of 4
// pixels passes where 5 fails.
bool ClickTracker::PairsWith(const FirstPress& first, TMouseButton button, int x, int y,
                             std::uint64_t timeMs) const {
    // A clock that went backwards pairs nothing.
    return button == first.button && timeMs >= first.timeMs &&
           timeMs - first.timeMs <= kDoubleClickMs &&
           std::abs(x - first.x) <= kDoubleClickDistance &&
           std::abs(y - first.y) <= kDoubleClickDistance;
}

} // namespace forms
