#pragma once
// The resources a program carries in its own executable, each in a named ELF
// section: the version record and the application icon MAINICON.

#include "resources/elf_section.h"
#include "resources/icon.h"
#include "resources/version_record.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace resources {

inline constexpr std::string_view kMainIconSection = ".mainicon";

// MAINICON of the running program, decoded; nullopt if the program carries
// none or it is malformed.
std::optional<IconPixels> LoadMainIcon();
std::optional<IconPixels> LoadMainIcon(const std::filesystem::path& executable);

// The version record of the running program; nullopt if a section is missing
// or malformed.
std::optional<VersionRecord> LoadVersionRecord();
std::optional<VersionRecord> LoadVersionRecord(const std::filesystem::path& executable);

} // namespace resources
