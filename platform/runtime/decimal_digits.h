#pragma once
// Exact decimal digits of a long double and their rounding, for FormatFloat.

#include <cstdint>
#include <string>

namespace runtime::detail {

// At most this many significant digits are ever shown: the 64-bit significand
// of the x86-64 long double carries 19.3 decimal digits, so every 19-digit
// integer is exact and a 20th digit would be noise. Digits past it are
// written as 0.
constexpr std::int64_t kMaxSignificantDigits = 19;

// A non-negative decimal 0.d1d2d3... x 10^exponent. `digits` has no leading
// and no trailing zeros; it is empty (and the exponent 0) for zero.
struct DecimalDigits {
    std::string digits;
    std::int64_t exponent = 0;

    bool isZero() const { return digits.empty(); }
};

// The exact decimal expansion of a finite, non-negative value. It is as long
// as the binary value needs: a few dozen digits for everyday values, up to
// about 11,500 significant digits for the smallest subnormals.
DecimalDigits ExactDecimal(long double magnitude);

// Rounds to `count` significant digits, half away from zero. As the digits
// are exact, a tie is a true tie of the binary value. A negative count
// rounds everything away (to zero).
void RoundToSignificantDigits(DecimalDigits& number, std::int64_t count);

} // namespace runtime::detail
