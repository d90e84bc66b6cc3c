#pragma once
// FormatFloat: a number formatted by a picture.
//
// Picture language:
//   0        a digit, always written
//   #        a digit, written only where significant
//   .        the decimal separator's place (the first '.'; later ones are
//            text). It is written as format.DecimalSeparator, and only when a
//            fraction digit follows it.
//   ,        before the decimal point: group the integer digits by three with
//            format.ThousandSeparator (none when that is '\0'); never written
//   E+ E- e+ e-  followed by one to four '0's: scientific notation, the '0's
//            the least number of exponent digits; E+ always writes the
//            exponent's sign, E- only a minus. The mantissa has as many
//            integer digits as the picture has integer placeholders.
//   "..." '...'  text copied as it stands; an unterminated quote runs to the
//            end of its section
//   ;        separates up to three sections: positive; negative; zero
//   anything else is copied as it stands.
//
// Integer digits beyond the placeholders are written at the first one ("#"
// with 12345 gives "12345"). With one section a negative value is written
// with a leading '-'; with an own negative section, without one. A value that
// rounds to zero is zero: it is written by the zero section where there is
// one, else by the positive one, never as "-0". An empty negative or zero
// section falls back to the positive one. A section with no digit
// placeholder, decimal point or exponent writes its text only.
//
// Rounding is decimal, half away from zero, on the exact value of the long
// double (0.125 with "0.00" gives "0.13"; 0.15, which is stored below 0.15,
// gives "0.1" with "0.0"). At most 19 significant digits are shown; places
// beyond them are written as 0.
//
// NaN gives "NAN", infinities "INF" and "-INF". An empty picture (or an empty
// positive section) gives the shortest form that reads back as the same long
// double, in fixed or exponent notation, whichever is shorter ("0.1", "123",
// "1e+20", "1.5e-07"), with format.DecimalSeparator.
//
// Any picture is accepted; the work is bounded by the picture's length plus
// the value's digits (at most about 5,000 before the point).

#include "runtime/number_format.h"
#include "runtime/text.h"

#include <string_view>

// Formats with the user's number format.
AnsiString FormatFloat(std::string_view picture, long double value);
AnsiString FormatFloat(std::string_view picture, long double value,
                       const runtime::NumberFormat& format);
