#pragma once
// Text of the class library: counted bytes in the user's single-byte code
// page. It is turned into Unicode only at the edge (drawing, window titles).

#include <string>
#include <string_view>

// A caption, hint or label: any bytes, any length, NULs included.
using AnsiString = std::string;

namespace runtime {

// The iconv name of the user's single-byte code page ("CP1252", "CP1251", ...),
// chosen from the locale's language (LC_ALL, LC_CTYPE, LANG) once per process.
const std::string& UserCodePage();

// The code page a locale name implies, by its language: "ru_RU.UTF-8" ->
// "CP1251"; CP1252 for "C", "POSIX" and anything unknown, empty or malformed.
std::string CodePageForLocale(std::string_view localeName);

// Both conversions take any bytes, NULs included, and always convert all of
// them. A code page name iconv does not know, or an empty one, is taken as
// CP1252. The converters are cached per thread and ASCII text is copied
// unconverted, so a call per drawn label is cheap.

// Code page bytes to UTF-8. Bytes the code page leaves undefined become U+FFFD.
std::string AnsiToUtf8(std::string_view text, const std::string& codePage = UserCodePage());

// UTF-8 to code page bytes. Characters the code page cannot hold become '?';
// so does each malformed or truncated UTF-8 sequence (its longest malformed
// prefix), once.
AnsiString Utf8ToAnsi(std::string_view utf8, const std::string& codePage = UserCodePage());

} // namespace runtime
