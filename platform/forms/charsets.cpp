/*
 * Finds a character set by the name of its constant in a fixed table. The match is exact, case
 * included. An unknown name gives an empty optional rather than 0, because 0 is itself a character
 * set, ANSI_CHARSET.
 */
#include "forms/charsets.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

using NamedCharset = std::pair<std::string_view, TFontCharset>;

// Each value has to fit the single byte of TFontCharset; 255 is the largest that does.
constexpr NamedCharset kNamedCharsets[] = {
    {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", 2},          {"MAC_CHARSET", 77},
    {"SHIFTJIS_CHARSET", 128},      {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET", 130},         {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136},   {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},       {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},        {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},        {"RUSSIAN_CHARSET", RUSSIAN_CHARSET},
    {"THAI_CHARSET", 222},          {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
};

} // namespace

namespace forms {

std::optional<TFontCharset> CharsetFromName(std::string_view name) {
    const auto* found = std::ranges::find(kNamedCharsets, name, &NamedCharset::first);
    if (found == std::end(kNamedCharsets)) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace forms
