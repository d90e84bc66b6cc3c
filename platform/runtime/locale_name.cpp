/*
 * Takes a locale name from the environment and cuts the language off its front. Finding nothing is
 * reported as an empty string by both functions. Letters are tested by their ASCII ranges, so the
 * process locale has no influence.
 */
#include "runtime/locale_name.h"

#include <cstdlib>

namespace runtime::detail {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ToLowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string FirstSetVariable(std::initializer_list<const char*> variables) {
    for (const char* name : variables) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return {};
}

std::string LocaleLanguage(std::string_view localeName) {
    std::size_t length = 0;
    while (length < localeName.size() && IsAsciiLetter(localeName[length])) {
        ++length;
    }
    // "C" stops the scan at 1 and "POSIX" at 5, so neither passes for a language.
    if (length < 2 || length > 3) {
        return {};
    }
    // "de-DE" is turned away here because of its '-'.
    if (length < localeName.size()) {
        const char next = localeName[length];
        if (next != '_' && next != '.' && next != '@') {
            return {};
        }
    }
    std::string language(localeName.substr(0, length));
    for (char& c : language) {
        c = ToLowerAscii(c);
    }
    return language;
}

} // namespace runtime::detail
