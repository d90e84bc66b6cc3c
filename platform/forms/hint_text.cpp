/*
 * Cuts hint text into line views in one forward scan that stops at maxLines.
 */
#include "forms/hint_text.h"

namespace forms {

std::vector<std::string_view> SplitHintLines(std::string_view text, std::size_t maxLines) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size() && lines.size() < maxLines) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // In "a\r\nb" end is 1 and the pair moves start to 3; a step of 1 would add an empty line.
        const bool pair = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        start = end + (pair ? 2 : 1);
    }
    return lines;
}

} // namespace forms
