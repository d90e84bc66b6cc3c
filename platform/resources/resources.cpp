/*
 * Reads the named sections of an executable and hands their bytes to the decoders. Each loader
 * without a path forwards to its overload with kOwnExecutable, and LoadWindowIcons builds on
 * LoadMainIcon. A missing section and malformed content both come back as nullopt, so callers
 * cannot tell them apart.
 */
#include "resources/resources.h"

#include <utility>

namespace resources {

std::optional<IconPixels> LoadMainIcon() {
    return LoadMainIcon(kOwnExecutable);
}

std::optional<IconPixels> LoadMainIcon(const std::filesystem::path& executable) {
    const auto ico = ReadElfSection(executable, kMainIconSection);
    if (!ico) {
        return std::nullopt;
    }
    return DecodeIcon(*ico);
}

std::optional<std::vector<IconPixels>> LoadWindowIcons() {
    return LoadWindowIcons(kOwnExecutable);
}

std::optional<std::vector<IconPixels>> LoadWindowIcons(const std::filesystem::path& executable) {
    auto design = LoadMainIcon(executable);
    if (!design) {
        return std::nullopt;
    }
    // Callers must not count on one picture per side: this case returns a single one, in its own
    // size.
    if (design->width != design->height) {
        std::vector<IconPixels> sizes;
        sizes.push_back(std::move(*design));
        return sizes;
    }
    return IconSizesFrom(*design, kWindowIconSides);
}

std::optional<VersionRecord> LoadVersionRecord() {
    return LoadVersionRecord(kOwnExecutable);
}

std::optional<VersionRecord> LoadVersionRecord(const std::filesystem::path& executable) {
    const auto fixed = ReadElfSection(executable, kVersionFixedSection);
    const auto info = ReadElfSection(executable, kVersionInfoSection);
    const auto ansi = ReadElfSection(executable, kVersionAnsiSection);
    if (!fixed || !info || !ansi) {
        return std::nullopt;
    }
    return ParseVersionRecord(*fixed, *info, *ansi);
}

} // namespace resources
