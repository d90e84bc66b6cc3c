#include "runtime/decimal_digits.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace runtime::detail {

namespace {

constexpr int kSignificandBits = std::numeric_limits<long double>::digits; // 64
// Decimal digits before the point of the largest long double.
constexpr std::size_t kMaxIntegerDigits = std::numeric_limits<long double>::max_exponent10 + 1;

// How many decimal places write a finite value exactly: a binary fraction
// of k bits needs exactly k decimal places.
int ExactDecimalPlaces(long double magnitude) {
    int binaryExponent = 0;
    const long double fraction = std::frexp(magnitude, &binaryExponent);
    static_assert(kSignificandBits == 64, "the significand must fit std::uint64_t");
    const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, kSignificandBits));
    const int fractionBits = kSignificandBits - binaryExponent - std::countr_zero(significand);
    return fractionBits > 0 ? fractionBits : 0;
}

// Exact in 128-bit integers: a fraction of up to this many bits times ten
// still fits.
using Wide = unsigned __int128;
constexpr int kWideFractionBits = 124;
constexpr std::size_t kUint64Digits = std::numeric_limits<std::uint64_t>::digits10 + 1;

// Everyday values, below 2^64 and with a binary fraction of at most
// kWideFractionBits bits, in integer arithmetic: the integer part through
// std::to_chars, then the fraction digit by digit, each the integer part of
// ten times the rest. std::to_chars itself is of no help here, as it formats
// a long double with a given precision through printf, which this avoids on
// every label drawn.
std::optional<DecimalDigits> ExactDecimalInIntegers(long double magnitude) {
    const int places = ExactDecimalPlaces(magnitude);
    if (magnitude >= 0x1p64L || places > kWideFractionBits) {
        return std::nullopt;
    }
    const long double whole = std::floor(magnitude);
    // The fraction's bits are some of the significand's, so they fit 64 bits.
    Wide rest = static_cast<std::uint64_t>(std::ldexp(magnitude - whole, places));
    const Wide below = (Wide{1} << places) - 1;

    std::array<char, kUint64Digits + kWideFractionBits> text{};
    char* end =
        std::to_chars(text.data(), text.data() + kUint64Digits, static_cast<std::uint64_t>(whole))
            .ptr;
    const auto integerDigits = static_cast<std::int64_t>(end - text.data());
    std::size_t significant = whole == 0 ? 0 : static_cast<std::size_t>(integerDigits);
    while (rest != 0 && significant < DecimalDigits::kCapacity) {
        rest *= 10;
        const char digit = static_cast<char>('0' + static_cast<int>(rest >> places));
        rest &= below;
        *end++ = digit;
        if (significant > 0 || digit != '0') {
            ++significant;
        }
    }
    return DecimalDigits::FromDigits(std::string_view(text.data(), end), integerDigits);
}

// Any other finite value: std::to_chars with as many places as the value
// needs, which for the few values outside the everyday range may be
// thousands of digits.
DecimalDigits ExactDecimalThroughText(long double magnitude) {
    const int places = ExactDecimalPlaces(magnitude);
    std::string text(kMaxIntegerDigits + 2 + static_cast<std::size_t>(places), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::fixed, places);
    if (result.ec != std::errc{}) {
        return {}; // cannot happen: the buffer holds the longest exact form
    }
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    const std::size_t point = text.find('.');
    const auto integerDigits =
        static_cast<std::int64_t>(point == std::string::npos ? text.size() : point);
    if (point != std::string::npos) {
        text.erase(point, 1);
    }
    return DecimalDigits::FromDigits(text, integerDigits);
}

} // namespace

DecimalDigits DecimalDigits::FromDigits(std::string_view text, std::int64_t exponent) {
    const std::size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) {
        return {};
    }
    DecimalDigits number;
    number.exponent = exponent - static_cast<std::int64_t>(first);
    const std::string_view kept = text.substr(first, kCapacity);
    std::copy(kept.begin(), kept.end(), number.digits_.begin());
    number.size_ = kept.size();
    number.stripTrailingZeros();
    return number;
}

void DecimalDigits::roundTo(std::size_t count) {
    if (size_ <= count) {
        return;
    }
    // The digits are exact, so the rest is at least half a unit exactly when
    // its first digit is 5 or more.
    const bool roundUp = digits_[count] >= '5';
    size_ = count;
    if (roundUp) {
        // Adds one unit in the last digit; "999" becomes "1" one place up.
        std::size_t position = size_;
        while (position > 0 && digits_[position - 1] == '9') {
            --position;
        }
        if (position == 0) {
            digits_[0] = '1';
            size_ = 1;
            ++exponent;
        } else {
            ++digits_[position - 1];
            size_ = position;
        }
    }
    stripTrailingZeros();
}

void DecimalDigits::stripTrailingZeros() {
    while (size_ > 0 && digits_[size_ - 1] == '0') {
        --size_;
    }
    if (size_ == 0) {
        exponent = 0;
    }
}

DecimalDigits ExactDecimal(long double magnitude) {
    if (magnitude == 0 || !std::isfinite(magnitude)) {
        return {};
    }
    if (const std::optional<DecimalDigits> everyday = ExactDecimalInIntegers(magnitude)) {
        return *everyday;
    }
    return ExactDecimalThroughText(magnitude);
}

void RoundToSignificantDigits(DecimalDigits& number, std::int64_t count) {
    if (count < 0) {
        number = {};
        return;
    }
    number.roundTo(static_cast<std::size_t>(std::min(count, kMaxSignificantDigits)));
}

} // namespace runtime::detail
