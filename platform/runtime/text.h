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

// The code page a locale name implies: "ru_RU.UTF-8" -> "CP1251"; CP1252 for
// anything unknown, empty or malformed.
std::string CodePageForLocale(std::string_view localeName);

// Code page bytes to UTF-8. Bytes the code page leaves undefined become U+FFFD.
std::string AnsiToUtf8(std::string_view text, const std::string& codePage = UserCodePage());

// UTF-8 to code page bytes. Characters the code page cannot hold, and malformed
// UTF-8, become '?'.
AnsiString Utf8ToAnsi(std::string_view utf8, const std::string& codePage = UserCodePage());

} // namespace runtime
