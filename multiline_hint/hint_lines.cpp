/*
 * Swaps bytes in a copy, so the caller's text stays untouched.
 */
#include "hint_lines.h"

#include <algorithm>

AnsiString BreakHintLines(std::string_view text) {
    AnsiString lines(text);
    std::ranges::replace(lines, '@', '\r');
    return lines;
}
