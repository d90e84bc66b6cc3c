#pragma once
// Named sections of an ELF64 executable, read from the file itself.
//
// Every offset and size in the file is checked against the file before it is
// used: a truncated or malformed file, a file of another class or byte order,
// a missing section, one without contents in the file (SHT_NOBITS) or an
// unreadable file gives nullopt.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace resources {

using Bytes = std::vector<std::uint8_t>;

// A section larger than this is taken as a sign of a corrupt header rather
// than read into memory.
inline constexpr std::uint64_t kMaxSectionSize = 64 * 1024 * 1024;

// The contents of the first section called `name` in the ELF64 file at `path`.
std::optional<Bytes> ReadElfSection(const std::filesystem::path& path, std::string_view name);

// The running program's own executable.
inline constexpr const char* kOwnExecutable = "/proc/self/exe";

// ReadElfSection of the running program's own executable.
std::optional<Bytes> ReadOwnElfSection(std::string_view name);

} // namespace resources
