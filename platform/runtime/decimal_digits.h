#pragma once
// Exact decimal digits of a long double and their rounding, for FormatFloat.

#include <array>
#include <cstdint>
#include <string_view>

namespace runtime::detail {

// At most this many significant digits are ever shown: the 64-bit significand
// of the x86-64 long double carries 19.3 decimal digits, so every 19-digit
// integer is exact and a 20th digit would be noise. Digits past it are
// written as 0.
constexpr std::int64_t kMaxSignificantDigits = 19;

// A non-negative decimal 0.d1d2d3... x 10^exponent of at most one digit more
// than is ever shown: the digit that decides the rounding. The digits have no
// leading and no trailing zeros; there are none (and the exponent is 0) for
// zero. Held in place, so that formatting a number allocates nothing.
class DecimalDigits {
public:
    static constexpr std::size_t kCapacity = kMaxSignificantDigits + 1;

    std::string_view digits() const { return {digits_.data(), size_}; }
    std::int64_t exponent = 0;

    bool isZero() const { return size_ == 0; }

    // Takes the first kCapacity significant digits of `text` (a digit string,
    // leading zeros allowed) as the digits of 0.text x 10^exponent.
    static DecimalDigits FromDigits(std::string_view text, std::int64_t exponent);

    // Keeps the first `count` digits, rounded half away from zero.
    void roundTo(std::size_t count);

private:
    void stripTrailingZeros();

    std::array<char, kCapacity> digits_{};
    std::size_t size_ = 0;
};

// The exact decimal expansion of a finite, non-negative value, cut (not
// rounded) after its first DecimalDigits::kCapacity significant digits. As
// they are exact, the last of them tells whether whatever is cut at a shown
// digit is at least half a unit.
DecimalDigits ExactDecimal(long double magnitude);

// Rounds to `count` significant digits, half away from zero. As the digits
// are exact, a tie is a true tie of the binary value. A negative count
// rounds everything away (to zero); a count above kMaxSignificantDigits is
// taken as that.
void RoundToSignificantDigits(DecimalDigits& number, std::int64_t count);

} // namespace runtime::detail
