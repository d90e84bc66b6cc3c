#pragma once
// The double-click rule: a press is the second of a double click when the
// press before it, the first of a pair, was of the same button, at most
// kDoubleClickMs earlier and at most kDoubleClickDistance pixels away on each
// axis. The second press closes the pair, so a third press starts a new one.

#include "forms/events.h"

#include <cstdint>
#include <optional>

namespace forms {

inline constexpr std::uint64_t kDoubleClickMs = 500;
inline constexpr int kDoubleClickDistance = 4;

class ClickTracker {
public:
    // Records a press; true when it is the second press of a double click.
    bool Press(TMouseButton button, int x, int y, std::uint64_t timeMs);

private:
    struct FirstPress {
        TMouseButton button;
        int x, y;
        std::uint64_t timeMs;
    };
    bool PairsWith(const FirstPress& first, TMouseButton button, int x, int y,
                   std::uint64_t timeMs) const;

    std::optional<FirstPress> first_;
};

} // namespace forms
