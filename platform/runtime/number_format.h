#pragma once
// The user's number format, read from the locale without touching the
// process locale.

#include <string_view>

namespace runtime {

struct NumberFormat {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';  // '\0' when the locale groups no digits
};

// The format of a named locale ("de_DE.UTF-8"), its separators converted to
// the code page of that locale; "." and "," where the locale is unknown or a
// separator does not fit the code page in one byte.
NumberFormat NumberFormatForLocale(std::string_view localeName);

// The user's format: read once, from LC_ALL, LC_NUMERIC or LANG, the first set.
const NumberFormat& UserNumberFormat();

} // namespace runtime
