#include "runtime/decimal_digits.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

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

void StripLeadingZeros(DecimalDigits& number) {
    const std::size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        number = {};
        return;
    }
    number.digits.erase(0, first);
    number.exponent -= static_cast<std::int64_t>(first);
}

void StripTrailingZeros(DecimalDigits& number) {
    const std::size_t last = number.digits.find_last_not_of('0');
    if (last == std::string::npos) {
        number = {};
        return;
    }
    number.digits.resize(last + 1);
}

// Adds one unit in the last digit; "999" becomes "1" one place up.
void IncrementLastDigit(DecimalDigits& number) {
    std::string& digits = number.digits;
    std::size_t position = digits.size();
    while (position > 0 && digits[position - 1] == '9') {
        digits[--position] = '0';
    }
    if (position == 0) {
        digits.insert(digits.begin(), '1');
        ++number.exponent;
        return;
    }
    ++digits[position - 1];
}

} // namespace

DecimalDigits ExactDecimal(long double magnitude) {
    if (magnitude == 0 || !std::isfinite(magnitude)) {
        return {};
    }
    const int places = ExactDecimalPlaces(magnitude);
    std::string text(kMaxIntegerDigits + 2 + static_cast<std::size_t>(places), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::fixed, places);
    if (result.ec != std::errc{}) {
        return {}; // cannot happen: the buffer holds the longest exact form
    }
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));

    DecimalDigits number;
    const std::size_t point = text.find('.');
    number.exponent = static_cast<std::int64_t>(point == std::string::npos ? text.size() : point);
    if (point != std::string::npos) {
        text.erase(point, 1);
    }
    number.digits = std::move(text);
    StripLeadingZeros(number);
    StripTrailingZeros(number);
    return number;
}

void RoundToSignificantDigits(DecimalDigits& number, std::int64_t count) {
    if (count < 0) {
        number = {};
        return;
    }
    const auto keep = static_cast<std::size_t>(count);
    if (number.digits.size() <= keep) {
        return;
    }
    // The digits are exact, so the rest is at least half a unit exactly when
    // its first digit is 5 or more.
    const bool roundUp = number.digits[keep] >= '5';
    number.digits.resize(keep);
    if (roundUp) {
        IncrementLastDigit(number);
    }
    StripTrailingZeros(number);
}

} // namespace runtime::detail
