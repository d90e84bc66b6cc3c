#include "angle_arithmetic.h"

#include "runtime/format_float.h"
#include "runtime/random.h"

#include <cmath>
#include <limits>

namespace {

constexpr std::int32_t kTenthsPerTurn = 3600;
constexpr char kDegreeSign = '\xB0';

} // namespace

std::int32_t RandomAngle() {
    return Random(kTenthsPerTurn);
}

float AngleToDegrees(std::int32_t A) {
    // A is exact in a float while |A| <= 2^24 and IEEE division rounds once,
    // so this is the float nearest to A / 10 with no double rounding.
    return static_cast<float>(A) / 10.0f;
}

std::int32_t DegreesToEscapement(float d) {
    // In double the product is exact (24 + 4 significant bits); rounding it
    // to float first would turn 6.99999... back into 7.
    const double tenths = static_cast<double>(d) * 10.0;
    if (std::isnan(tenths)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (tenths <= lowest) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (tenths >= highest) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(tenths); // truncates toward zero
}

AnsiString FormatAngleLabel(std::int32_t A) {
    return FormatAngleLabel(A, runtime::UserNumberFormat());
}

AnsiString FormatAngleLabel(std::int32_t A, const runtime::NumberFormat& format) {
    AnsiString label = FormatFloat("##0.0", A / 10.0L, format);
    label += kDegreeSign;
    return label;
}

MarkerBounds MarkerRect(std::int32_t X, std::int32_t Y) {
    // Wraps like the 32-bit arithmetic it stands for instead of overflowing.
    auto step = [](std::int32_t v, std::int32_t by) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) +
                                         static_cast<std::uint32_t>(by));
    };
    return {step(X, -1), step(Y, -1), step(X, 1), step(Y, 1)};
}
