#include "x11/xresources.h"

#include <charconv>
#include <cmath>

namespace x11 {
namespace {

constexpr std::string_view kWhitespace = " \t\r";
// Half and ten times the usual 96: anything past these would make the
// designs a few pixels small or far larger than any screen.
constexpr double kMinDpi = 48;
constexpr double kMaxDpi = 960;

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kWhitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kWhitespace);
    return s.substr(first, last - first + 1);
}

// The value of one "name: value" line if its name is Xft.dpi.
std::optional<std::string_view> XftDpiValue(std::string_view line) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") {
        return std::nullopt;
    }
    return Trim(line.substr(colon + 1));
}

std::optional<int> DpiFromText(std::string_view text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc{} || ptr != end || !(value >= kMinDpi && value <= kMaxDpi)) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(value));
}

} // namespace

std::optional<int> ParseXftDpi(std::string_view resources) {
    std::optional<int> dpi;
    while (!resources.empty()) {
        const auto newline = resources.find('\n');
        const auto line = resources.substr(0, newline);
        resources =
            newline == std::string_view::npos ? std::string_view{} : resources.substr(newline + 1);
        if (const auto value = XftDpiValue(line)) {
            dpi = DpiFromText(*value);
        }
    }
    return dpi;
}

} // namespace x11
