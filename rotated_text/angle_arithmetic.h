#pragma once
// The numbers of one press: the drawn angle, the float it travels in, the
// font escapement made from that float, the label, and the marker's bounds.

#include "runtime/number_format.h"
#include "runtime/text.h"

#include <cstdint>

// An angle in tenths of a degree, 0 to 3599, from the process-wide generator.
std::int32_t RandomAngle();

// The 32-bit float nearest to A / 10.
float AngleToDegrees(std::int32_t A);

// d * 10, held exactly, truncated toward zero. For a draw A this is A, or
// A - 1 where the float nearest to A / 10 lies below it (A = 7 gives 6).
std::int32_t DegreesToEscapement(float d);

// "##0.0" of A / 10 in the user's number format, then the degree sign 0xB0.
AnsiString FormatAngleLabel(std::int32_t A);
AnsiString FormatAngleLabel(std::int32_t A, const runtime::NumberFormat& format);

struct MarkerBounds {
    std::int32_t left, top, right, bottom;
    friend bool operator==(const MarkerBounds&, const MarkerBounds&) = default;
};

// The 2 x 2 marker whose lower-right pixel is the pressed point, given as
// bounds whose right and bottom edges are excluded. Neither clamped nor checked.
MarkerBounds MarkerRect(std::int32_t X, std::int32_t Y);
