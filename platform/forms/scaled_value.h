#pragma once
// What screen scaling remembers of a value it changed, so that scaling it
// again (the desktop's resolution changed while the program runs) gives what
// a start at the new resolution gives, not a sum of rounded steps.

#include "forms/mul_div.h"

namespace forms {

class ScaledValue {
public:
    // The value at toDpi of one that is now current at fromDpi: scaled from
    // where the last scaling started, unless it changed since (the program
    // or the user set it), in which case from itself.
    int Scale(int current, int fromDpi, int toDpi) {
        if (!scaled_ || current != produced_) {
            base_ = current;
            baseDpi_ = fromDpi;
        }
        produced_ = MulDiv(base_, toDpi, baseDpi_);
        scaled_ = true;
        return produced_;
    }

private:
    int base_ = 0;
    int baseDpi_ = 0;
    int produced_ = 0;
    bool scaled_ = false;
};

// A control's values that scaling changes.
struct ScaledMetrics {
    ScaledValue left, top, width, height, fontHeight;
};

} // namespace forms
