#pragma once
// MulDiv: value * numerator / denominator in 64 bits, rounded half away from
// zero; the value unchanged when the denominator is 0.

#include <cstdint>
#include <cstdlib>

namespace forms {

constexpr int MulDiv(int value, int numerator, int denominator) {
    if (denominator == 0) {
        return value;
    }
    const std::int64_t product = std::int64_t{value} * numerator;
    const std::int64_t magnitude = product < 0 ? -product : product;
    const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : denominator;
    const std::int64_t quotient = (magnitude + divisor / 2) / divisor;
    const bool negative = (product < 0) != (denominator < 0);
    return static_cast<int>(negative ? -quotient : quotient);
}

} // namespace forms
