#include "forms/server_clock.h"

namespace forms {

std::uint64_t ServerClock::Widen(std::uint32_t timestamp) {
    // A step back of more than half the range is a wrap; a small one is an
    // event that was stamped a little earlier than the previous one.
    // A big step forward just after a wrap is such a late event from before it.
    constexpr std::uint32_t kHalfRange = 0x80000000u;
    const bool bigStepForward = last_ && timestamp > *last_ && timestamp - *last_ > kHalfRange;
    if (bigStepForward && wraps_ > 0) {
        return ((wraps_ - 1) << 32) | timestamp;
    }
    const bool bigStepBack = last_ && (timestamp < *last_) && (*last_ - timestamp > kHalfRange);
    if (bigStepBack) {
        ++wraps_;
    }
    last_ = timestamp;
    return (wraps_ << 32) | timestamp;
}

} // namespace forms
