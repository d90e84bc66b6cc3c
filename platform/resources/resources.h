#pragma once
// The resources a program carries in its own executable, each in a named ELF
// section: the version record and the application icon MAINICON.

#include "resources/elf_section.h"
#include "resources/icon.h"
#include "resources/icon_sizes.h"
#include "resources/version_record.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace resources {

inline constexpr std::string_view kMainIconSection = ".mainicon";

// MAINICON of the running program, decoded; nullopt if the program carries
// none or it is malformed.
std::optional<IconPixels> LoadMainIcon();
std::optional<IconPixels> LoadMainIcon(const std::filesystem::path& executable);

// The sizes the running program's windows show it by, smallest first, made
// from MAINICON at kWindowIconSides (a MAINICON that is not square is offered
// alone, as squares of it would stretch it); nullopt if the program carries
// no MAINICON or it is malformed.
std::optional<std::vector<IconPixels>> LoadWindowIcons();
std::optional<std::vector<IconPixels>> LoadWindowIcons(const std::filesystem::path& executable);

// The version record of the running program; nullopt if a section is missing
// or malformed.
std::optional<VersionRecord> LoadVersionRecord();
std::optional<VersionRecord> LoadVersionRecord(const std::filesystem::path& executable);

} // namespace resources
