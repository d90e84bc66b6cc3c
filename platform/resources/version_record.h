#pragma once
// The version record a program carries, as the build writes it:
//
//   .version_fixed      the numeric part: signature "VREC", layout 1 (uint32),
//                       file version and product version (4 x uint16 each:
//                       major, minor, patch, build), flags, operating system
//                       and file type (uint32 each); in the file's byte order.
//   .version_info       the texts in UTF-8 as NUL-terminated "Key=Value"
//                       strings, among them "Translation=0x<language> <code page>".
//   .version_info.ansi  the same texts, Translation left out, in the bytes of
//                       the translation's code page.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace resources {

inline constexpr std::string_view kVersionFixedSection = ".version_fixed";
inline constexpr std::string_view kVersionInfoSection = ".version_info";
inline constexpr std::string_view kVersionAnsiSection = ".version_info.ansi";

// Values of the numeric part.
inline constexpr std::uint32_t kVersionFlagsRelease = 0; // no debug, pre-release or patch flags
inline constexpr std::uint32_t kVersionOsLinux = 1;
inline constexpr std::uint32_t kVersionFileApplication = 1;

// Major, minor, patch, build.
using VersionNumber = std::array<std::uint16_t, 4>;

// "1.0.0.0"
std::string VersionText(const VersionNumber& version);

struct FixedVersion {
    VersionNumber fileVersion{};
    VersionNumber productVersion{};
    std::uint32_t flags = 0;
    std::uint32_t os = 0;
    std::uint32_t fileType = 0;
    friend bool operator==(const FixedVersion&, const FixedVersion&) = default;
};

struct Translation {
    std::uint16_t language = 0; // 0x0419: Russian
    std::uint16_t codePage = 0; // 1251
    friend bool operator==(const Translation&, const Translation&) = default;
};

using VersionTexts = std::map<std::string, std::string, std::less<>>;

struct VersionRecord {
    FixedVersion fixed;
    Translation translation;
    VersionTexts texts;     // UTF-8
    VersionTexts ansiTexts; // in translation.codePage; the same keys as texts
    friend bool operator==(const VersionRecord&, const VersionRecord&) = default;
};

// Each parser gives nullopt for a malformed section: wrong size, signature or
// layout; a string without "=" or with an empty key, a key given twice, a
// last string without its NUL.
std::optional<FixedVersion> ParseFixedVersion(std::span<const std::uint8_t> section);
std::optional<VersionTexts> ParseVersionTexts(std::span<const std::uint8_t> section);
// "0x0419 1251": the language in hex, the code page in decimal.
std::optional<Translation> ParseTranslation(std::string_view text);

// The whole record from its three sections; nullopt if one is malformed, the
// UTF-8 texts lack a valid Translation, or the two tables differ in their keys.
std::optional<VersionRecord> ParseVersionRecord(std::span<const std::uint8_t> fixedSection,
                                                std::span<const std::uint8_t> infoSection,
                                                std::span<const std::uint8_t> ansiSection);

} // namespace resources
