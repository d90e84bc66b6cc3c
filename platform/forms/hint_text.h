#pragma once
// The lines a hint text shows.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace forms {

// Each CR (0x0D), LF (0x0A) or CR LF pair ends the line in front of it and
// belongs to no line; the text after the last break, unless empty, is the
// last line. So "a\rb" and "a\r\nb" are two lines, "a\r" is one, "\r\r" is two
// empty lines and "" is none. At most maxLines lines are given, the first
// ones; the views point into text.
std::vector<std::string_view> SplitHintLines(std::string_view text,
                                             std::size_t maxLines = SIZE_MAX);

} // namespace forms
