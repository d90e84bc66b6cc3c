#pragma once
// Reading locale names from the environment, for the run-time library's own
// use.

#include <initializer_list>
#include <string>
#include <string_view>

namespace runtime::detail {

// The value of the first of `variables` that is set and not empty; empty
// when none is.
std::string FirstSetVariable(std::initializer_list<const char*> variables);

// The language of a locale name, lower case: "ru" for "ru_RU.UTF-8", "sr" for
// "sr_RS@latin". Empty unless the name starts with two or three ASCII letters
// that end the name or are followed by '_', '.' or '@'.
std::string LocaleLanguage(std::string_view localeName);

} // namespace runtime::detail
