#pragma once
// FormatFloat: a number formatted by a picture.
//
// Picture language: '0' a digit always written, '#' a digit written only
// where significant, '.' the decimal separator's place, ',' anywhere in the
// integer part asks for thousands separators, "E+" "E-" "e+" "e-" followed by
// '0's an exponent, text in '"' or '\'' copied as it stands, and up to three
// sections split by ';': positive; negative; zero. Values are rounded in
// decimal, half away from zero. NaN and infinities give "NAN", "INF", "-INF";
// an empty picture gives the shortest exact form.

#include "runtime/number_format.h"
#include "runtime/text.h"

#include <string_view>

AnsiString FormatFloat(std::string_view picture, long double value);
AnsiString FormatFloat(std::string_view picture, long double value,
                       const runtime::NumberFormat& format);
