#pragma once
// The user's number format, read from the locale without touching the
// process locale.

#include <string>
#include <string_view>

namespace runtime {

struct NumberFormat {
    char DecimalSeparator = '.';
    char ThousandSeparator = ','; // '\0' when the locale groups no digits
};

// The format of a named locale ("de_DE.UTF-8"), its separators converted to
// the code page of that locale (CodePageForLocale). "." and "," for "C",
// "POSIX", an empty name or a locale that is not installed. A decimal
// separator that does not fit one byte of the code page becomes '.'. A
// thousands separator that is a no-break or narrow no-break space
// (U+00A0, U+202F) becomes the code page's no-break space byte (0xA0 in every
// Windows code page); any other that does not fit one byte becomes '\0', no
// grouping, as does an empty one.
NumberFormat NumberFormatForLocale(std::string_view localeName);

// The same, with the separators converted to the given code page.
NumberFormat NumberFormatForLocale(std::string_view localeName, const std::string& codePage);

// The user's format: read once, from LC_ALL, LC_NUMERIC or LANG, the first set,
// its separators in the user's code page (UserCodePage), since that is the
// code page of the text they are written into.
const NumberFormat& UserNumberFormat();

} // namespace runtime
