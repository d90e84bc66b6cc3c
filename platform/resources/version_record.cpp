/*
 * Turns the raw sections of a version record into typed values, and formats version numbers as
 * text. ParseVersionRecord drives the parsing: one fixed-size parse for the numbers, the same text
 * parser for both string tables, then a check of the tables against each other. A failure at any
 * step gives nullopt, so no partly filled record gets out.
 */
#include "resources/version_record.h"

#include "resources/byte_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace resources {
namespace {

constexpr std::string_view kFixedSignature = "VREC";
constexpr std::uint32_t kFixedLayout = 1;
// Signature 4 bytes, layout 4, two versions of 8 and three fields of 4: 4 + 4 + 16 + 12 = 36.
constexpr std::size_t kFixedSize = 36;
constexpr std::string_view kTranslationKey = "Translation";

// Integers of the numeric part are in the byte order of the file, which the
// section reader has already checked is this machine's.
template <typename T> T ReadNative(std::span<const std::uint8_t> bytes, std::size_t offset) {
    T value;
    // Copied rather than cast, as the offset need not be aligned for T. Bounds are not checked
    // here: the caller must have checked the size.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

VersionNumber ReadVersionNumber(std::span<const std::uint8_t> bytes, std::size_t offset) {
    VersionNumber version{};
    for (std::size_t i = 0; i < version.size(); ++i) {
        version[i] = ReadNative<std::uint16_t>(bytes, offset + 2 * i);
    }
    return version;
}

bool SameKeys(const VersionTexts& a, const VersionTexts& b) {
    // Both maps iterate in key order, so equal key sets line up pair by pair; tables of different
    // sizes compare unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.first == y.first; });
}

} // namespace

std::string VersionText(const VersionNumber& version) {
    std::string text;
    for (const std::uint16_t part : version) {
        if (!text.empty()) {
            text += '.';
        }
        text += std::to_string(part);
    }
    return text;
}

std::optional<FixedVersion> ParseFixedVersion(std::span<const std::uint8_t> section) {
    // The size test comes first, so that the signature compare and the fixed offsets below stay
    // inside the section.
    if (section.size() != kFixedSize ||
        !std::equal(kFixedSignature.begin(), kFixedSignature.end(), section.begin()) ||
        ReadNative<std::uint32_t>(section, 4) != kFixedLayout) {
        return std::nullopt;
    }
    return FixedVersion{
        .fileVersion = ReadVersionNumber(section, 8),
        .productVersion = ReadVersionNumber(section, 16),
        .flags = ReadNative<std::uint32_t>(section, 24),
        .os = ReadNative<std::uint32_t>(section, 28),
        .fileType = ReadNative<std::uint32_t>(section, 32),
    };
}

std::optional<VersionTexts> ParseVersionTexts(std::span<const std::uint8_t> section) {
    const std::string_view all(reinterpret_cast<const char*>(section.data()), section.size());
    // An empty section passes and gives an empty table. The final NUL demanded here means the find
    // below cannot miss.
    if (!all.empty() && all.back() != '\0') {
        return std::nullopt;
    }
    VersionTexts texts;
    // A plain loop: clang 14 cannot compile std::views::split over libstdc++ 12.
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find('\0', start);
        const std::string_view text = all.substr(start, end - start);
        start = end + 1;
        if (text.empty()) {
            continue; // padding after the last string
        }
        // Only the first '=' splits: "A=b=c" is key "A" with value "b=c", and "A=" has an empty
        // value.
        const auto equals = text.find('=');
        if (equals == 0 || equals == std::string_view::npos) {
            return std::nullopt;
        }
        if (!texts.emplace(text.substr(0, equals), text.substr(equals + 1)).second) {
            return std::nullopt;
        }
    }
    return texts;
}

std::optional<Translation> ParseTranslation(std::string_view text) {
    constexpr std::string_view kHexPrefix = "0x";
    if (!text.starts_with(kHexPrefix)) {
        return std::nullopt;
    }
    const char* const end = text.data() + text.size();
    Translation translation;
    // from_chars does not accept "0x" itself, so it starts after the prefix; a value above 0xFFFF
    // fails as out of range.
    const auto language =
        std::from_chars(text.data() + kHexPrefix.size(), end, translation.language, 16);
    if (language.ec != std::errc{} || language.ptr == end || *language.ptr != ' ') {
        return std::nullopt;
    }
    const auto codePage = std::from_chars(language.ptr + 1, end, translation.codePage);
    if (codePage.ec != std::errc{} || codePage.ptr != end) {
        return std::nullopt;
    }
    return translation;
}

std::optional<VersionRecord> ParseVersionRecord(std::span<const std::uint8_t> fixedSection,
                                                std::span<const std::uint8_t> infoSection,
                                                std::span<const std::uint8_t> ansiSection) {
    auto fixed = ParseFixedVersion(fixedSection);
    auto texts = ParseVersionTexts(infoSection);
    auto ansiTexts = ParseVersionTexts(ansiSection);
    if (!fixed || !texts || !ansiTexts) {
        return std::nullopt;
    }
    const auto translationText = texts->find(kTranslationKey);
    if (translationText == texts->end()) {
        return std::nullopt;
    }
    // extract takes Translation out of the UTF-8 table, so that the key comparison below can match
    // an ANSI table without it. The extracted node lives until the end of this statement, long
    // enough for the parser's view of its string.
    const auto translation = ParseTranslation(texts->extract(translationText).mapped());
    if (!translation || !SameKeys(*texts, *ansiTexts)) {
        return std::nullopt;
    }
    return VersionRecord{*fixed, *translation, std::move(*texts), std::move(*ansiTexts)};
}

} // namespace resources
