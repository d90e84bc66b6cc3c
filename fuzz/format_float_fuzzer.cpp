// Feeds any picture, value and separators to FormatFloat. An input is
//   byte 0        how bytes 3..12 make the value (mod 4): 0 the raw 80-bit
//                 long double (made canonical), 1 a double, 2 a 32-bit
//                 integer over a power of ten, 3 one over a power of two
//                 (exact halves, the ties of rounding);
//   byte 1, 2     the decimal and the thousands separator;
//   bytes 3..12   the value;
//   the rest      the picture.
// Besides the sanitizers' checks it asserts that the result is the same twice
// and stays within the length the picture and the value's digits allow, and,
// for pictures of placeholders alone whose separators can be told from digits,
// that the result reads back as the value within the rounding the picture
// asks for (exactly, for the empty picture).

#include "fuzz_check.h"
#include "runtime/format_float.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kHeadSize = 13;
// Digits before the point of the largest long double, and of the exponent of
// the smallest.
constexpr std::size_t kMaxIntegerDigits = std::numeric_limits<long double>::max_exponent10 + 1;
constexpr long double kMaxSignificantDigits = 19;

template <typename T> T Load(const std::uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The x87 format has an explicit integer bit; arithmetic never makes the
// encodings where it disagrees with the exponent, so neither does this.
long double CanonicalLongDouble(const std::uint8_t* bytes) {
    static_assert(std::numeric_limits<long double>::digits == 64);
    auto significand = Load<std::uint64_t>(bytes);
    const auto signAndExponent = Load<std::uint16_t>(bytes + 8);
    constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    significand =
        (signAndExponent & 0x7FFF) != 0 ? significand | kIntegerBit : significand & ~kIntegerBit;
    unsigned char raw[sizeof(long double)] = {};
    std::memcpy(raw, &significand, sizeof significand);
    std::memcpy(raw + 8, &signAndExponent, sizeof signAndExponent);
    long double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
}

long double ValueOf(const std::uint8_t* head) {
    const std::uint8_t* bytes = head + 3;
    switch (head[0] % 4) {
    case 0:
        return CanonicalLongDouble(bytes);
    case 1:
        return Load<double>(bytes);
    case 2:
        return Load<std::int32_t>(bytes) / std::pow(10.0L, bytes[4] % 24);
    default:
        return std::ldexp(static_cast<long double>(Load<std::int32_t>(bytes)), -(bytes[4] % 40));
    }
}

// What a picture of placeholders alone asks for.
struct PlainPicture {
    bool scientific = false;
    long double integers = 0;
    long double places = 0;
    bool grouping = false; // a ',' before the point
};

// Placeholders and grouping commas from `at`; returns how many placeholders.
long double SkipPlaceholders(std::string_view text, std::size_t& at) {
    long double placeholders = 0;
    for (; at < text.size() && std::strchr("0#,", text[at]) && text[at] != '\0'; ++at) {
        placeholders += text[at] != ',';
    }
    return placeholders;
}

// One exponent placeholder ("E+00") and nothing after it.
bool IsFinalExponent(std::string_view text) {
    if (text.size() < 3 || text.size() > 6 || (text[0] != 'E' && text[0] != 'e') ||
        (text[1] != '+' && text[1] != '-')) {
        return false;
    }
    return text.find_first_not_of('0', 2) == std::string_view::npos;
}

// Placeholders, one point and one final exponent, and nothing else.
std::optional<PlainPicture> ReadPlainPicture(std::string_view picture) {
    PlainPicture plain;
    std::size_t at = 0;
    plain.integers = SkipPlaceholders(picture, at);
    plain.grouping = picture.substr(0, at).find(',') != std::string_view::npos;
    const bool point = at < picture.size() && picture[at] == '.';
    if (point) {
        ++at;
        plain.places = SkipPlaceholders(picture, at);
    }
    if (at < picture.size()) {
        if (!IsFinalExponent(picture.substr(at))) {
            return std::nullopt;
        }
        plain.scientific = true;
    }
    if (plain.integers == 0 && plain.places == 0 && !point && !plain.scientific) {
        return std::nullopt; // no number at all: the text alone is written
    }
    return plain;
}

bool IsNumberCharacter(char c) {
    return std::strchr("0123456789+-eE", c) != nullptr && c != '\0';
}

// The separators can be taken out again without mistaking them for the
// number's own characters.
bool SeparatorsReadBack(const runtime::NumberFormat& format) {
    if (IsNumberCharacter(format.DecimalSeparator)) {
        return false;
    }
    return format.ThousandSeparator == '\0' ||
           (!IsNumberCharacter(format.ThousandSeparator) &&
            format.ThousandSeparator != format.DecimalSeparator);
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at;
}

// -?[0-9]*(\.[0-9]+)?([Ee][+-]?[0-9]+)?
bool IsCNumber(std::string_view text) {
    std::size_t at = text.starts_with('-') ? 1 : 0;
    at = SkipDigits(text, at);
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = at + 1;
        at = SkipDigits(text, fraction);
        if (at == fraction) {
            return false;
        }
    }
    if (at < text.size() && (text[at] == 'E' || text[at] == 'e')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        const std::size_t exponent = at;
        at = SkipDigits(text, exponent);
        if (at == exponent) {
            return false;
        }
    }
    return at == text.size();
}

// The result in C notation; the form itself is part of what is checked.
std::string Normalised(const std::string& text, const runtime::NumberFormat& format) {
    std::string out;
    for (const char c : text) {
        if (format.ThousandSeparator != '\0' && c == format.ThousandSeparator) {
            continue;
        }
        out += c == format.DecimalSeparator ? '.' : c;
    }
    Check(IsCNumber(out));
    return out;
}

long double ReadBack(const std::string& normalised) {
    std::string text = normalised;
    const std::size_t mantissaEnd = text.find_first_of("Ee");
    const std::string_view mantissa = std::string_view(text).substr(0, mantissaEnd);
    if (mantissa.empty() || mantissa == "-") {
        text.insert(mantissa.size(), "0"); // no digit shown: zero
    }
    char* end = nullptr;
    const long double value = std::strtold(text.c_str(), &end);
    Check(*end == '\0');
    return value;
}

// Thousands separators only between groups of three integer digits, and only
// where the picture groups.
void CheckGrouping(std::string_view out, const PlainPicture& plain,
                   const runtime::NumberFormat& format) {
    const char separator = format.ThousandSeparator;
    if (separator == '\0') {
        return;
    }
    if (out.starts_with('-')) {
        out.remove_prefix(1);
    }
    const std::size_t integerEnd =
        std::min({out.find(format.DecimalSeparator), out.find_first_of("Ee"), out.size()});
    Check(out.find(separator, integerEnd) == std::string_view::npos);
    std::string_view integer = out.substr(0, integerEnd);
    if (!plain.grouping) {
        Check(integer.find(separator) == std::string_view::npos);
        return;
    }
    while (!integer.empty()) {
        const std::size_t last = integer.rfind(separator);
        const std::size_t start = last == std::string_view::npos ? 0 : last + 1;
        const std::size_t digits = integer.size() - start;
        Check(last == std::string_view::npos ? digits >= 1 && digits <= 3 : digits == 3);
        integer = integer.substr(0, last == std::string_view::npos ? 0 : last);
        Check(last == std::string_view::npos || !integer.empty());
    }
}

// Whether the value lies exactly halfway between two numbers of `places`
// decimals, where that can be told exactly: a product that needs no rounding
// and few enough digits that the significant-digit limit plays no part.
bool IsExactTie(long double magnitude, long double places) {
    if (places > 12) {
        return false;
    }
    long double scale = 1;
    for (long double i = 0; i < places; ++i) {
        scale *= 10;
    }
    const long double scaled = magnitude * scale;
    return scaled < 0x1p53L && std::fma(magnitude, scale, -scaled) == 0 &&
           scaled - std::floor(scaled) == 0.5L;
}

// How far the shown number may lie from the value.
long double Tolerance(const PlainPicture& plain, long double magnitude) {
    const long double ten = 10;
    long double rounding = 0;
    if (plain.scientific) {
        const long double mantissa = plain.integers + plain.places;
        const long double digits = std::min(std::max(mantissa, 1.0L), kMaxSignificantDigits);
        rounding = magnitude * 0.5L * std::pow(ten, 1 - digits);
    } else {
        rounding = 0.5L * std::pow(ten, -plain.places) +
                   magnitude * 0.5L * std::pow(ten, 1 - kMaxSignificantDigits);
    }
    // strtold's own rounding, relative and at the subnormal end.
    const long double reading = magnitude * std::numeric_limits<long double>::epsilon() +
                                std::numeric_limits<long double>::denorm_min();
    return rounding * (1 + 1e-9L) + reading;
}

void CheckReadsBack(const std::string& picture, long double value, const std::string& out,
                    const runtime::NumberFormat& format) {
    if (!std::isfinite(value) || !SeparatorsReadBack(format)) {
        return;
    }
    if (picture.empty()) {
        Check(ReadBack(Normalised(out, format)) == value);
        return;
    }
    const auto plain = ReadPlainPicture(picture);
    if (!plain) {
        return;
    }
    CheckGrouping(out, *plain, format);
    const long double shown = ReadBack(Normalised(out, format));
    if (std::isinf(shown)) {
        // Rounded up past the largest long double.
        Check(std::fabs(value) > std::numeric_limits<long double>::max() / 2);
        return;
    }
    Check(std::fabs(shown - value) <= Tolerance(*plain, std::fabs(value)));
    if (!plain->scientific && IsExactTie(std::fabs(value), plain->places)) {
        Check(std::fabs(shown) > std::fabs(value)); // half away from zero
    }
    if (shown == 0) {
        Check(out.empty() || out[0] != '-');
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeadSize) {
        return 0;
    }
    const long double value = ValueOf(data);
    const runtime::NumberFormat format{static_cast<char>(data[1]), static_cast<char>(data[2])};
    const std::string picture(reinterpret_cast<const char*>(data + kHeadSize), size - kHeadSize);

    const AnsiString out = FormatFloat(picture, value, format);
    Check(FormatFloat(picture, value, format) == out);
    // Each picture byte writes at most a digit and a separator; the first
    // integer placeholder also every digit beyond the others.
    Check(out.size() <= 2 * picture.size() + 2 * kMaxIntegerDigits + 16);
    CheckReadsBack(picture, value, out, format);
    return 0;
}
