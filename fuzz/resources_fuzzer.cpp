// Feeds outside input to the resource reader. The input picks its reader:
//   starts with the ELF magic   a whole executable, read from a file;
//   first byte 0                an .ico file (whose reserved first bytes are 0);
//   anything else               a version record: the first 36 bytes the
//                               numeric part, then a 16-bit little-endian
//                               length and that many bytes of UTF-8 texts,
//                               the rest the code-page texts.
// Besides the sanitizers' checks it asserts that every section read lies in
// the file, that a decoded icon has the size it claims and does not change
// with bytes appended, that parsed records write back to what was read, and
// that the whole-file loaders agree with the parsers of their sections, and
// that the window's sizes made from a decoded icon are whole and keep the
// design at its own side and in repeats at a multiple of it.

#include "fuzz_check.h"
#include "resources/elf_section.h"
#include "resources/icon.h"
#include "resources/icon_sizes.h"
#include "resources/resources.h"
#include "resources/version_record.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using resources::Bytes;
using ByteSpan = std::span<const std::uint8_t>;

constexpr std::array<std::uint8_t, 4> kElfMagic{0x7F, 'E', 'L', 'F'};
constexpr std::size_t kFixedSize = 36;

// A file in memory the reader opens by path like any other.
class MemoryFile {
public:
    MemoryFile() : descriptor_(memfd_create("resources_fuzzer", MFD_CLOEXEC)) {
        Check(descriptor_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }
    ~MemoryFile() { close(descriptor_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::filesystem::path& Hold(ByteSpan bytes) {
        Check(ftruncate(descriptor_, 0) == 0);
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = pwrite(descriptor_, bytes.data() + written, bytes.size() - written,
                                     static_cast<off_t>(written));
            Check(n > 0);
            written += static_cast<std::size_t>(n);
        }
        return path_;
    }

private:
    int descriptor_;
    std::filesystem::path path_;
};

bool SameIcon(const std::optional<resources::IconPixels>& a,
              const std::optional<resources::IconPixels>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->width == b->width && a->height == b->height && a->argb == b->argb;
}

// The sizes made from a decoded icon: each whole and square; at the design's
// own side the design itself; at twice it every pixel repeated, with no
// colour where there is no alpha.
void CheckIconSizesFrom(const resources::IconPixels& design) {
    const int sides[] = {1, design.width, 2 * design.width, 16, 256};
    const auto made = resources::IconSizesFrom(design, sides);
    Check(made.size() == std::size(sides));
    for (std::size_t i = 0; i < made.size(); ++i) {
        const resources::IconPixels& picture = made[i];
        Check(picture.width == sides[i] && picture.height == sides[i]);
        Check(picture.argb.size() == static_cast<std::size_t>(picture.width) * picture.height);
    }
    if (design.width != design.height) {
        return;
    }
    Check(SameIcon(made[1], design));
    const resources::IconPixels& twice = made[2];
    for (int y = 0; y < twice.height; ++y) {
        for (int x = 0; x < twice.width; ++x) {
            const std::uint32_t pixel =
                design.argb[static_cast<std::size_t>(y / 2 * design.width + x / 2)];
            const std::uint32_t repeated = (pixel >> 24) == 0 ? 0 : pixel;
            Check(twice.argb[static_cast<std::size_t>(y * twice.width + x)] == repeated);
        }
    }
}

void CheckIcon(ByteSpan ico) {
    const auto icon = resources::DecodeIcon(ico);
    Check(SameIcon(icon, resources::DecodeIcon(ico)));
    if (!icon) {
        return;
    }
    Check(icon->width >= 1 && icon->width <= 256 && icon->height >= 1 && icon->height <= 256);
    Check(icon->argb.size() == static_cast<std::size_t>(icon->width) * icon->height);
    // Every image lies inside the file, so what follows it is never read.
    Bytes longer(ico.begin(), ico.end());
    longer.resize(longer.size() + 16, 0xA5);
    Check(SameIcon(icon, resources::DecodeIcon(longer)));
    CheckIconSizesFrom(*icon);
}

void AppendNative(Bytes& out, const void* value, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    out.insert(out.end(), bytes, bytes + size);
}

Bytes WriteFixed(const resources::FixedVersion& fixed) {
    Bytes out{'V', 'R', 'E', 'C'};
    const std::uint32_t layout = 1;
    AppendNative(out, &layout, sizeof layout);
    AppendNative(out, fixed.fileVersion.data(), sizeof fixed.fileVersion);
    AppendNative(out, fixed.productVersion.data(), sizeof fixed.productVersion);
    AppendNative(out, &fixed.flags, sizeof fixed.flags);
    AppendNative(out, &fixed.os, sizeof fixed.os);
    AppendNative(out, &fixed.fileType, sizeof fixed.fileType);
    return out;
}

Bytes WriteTexts(const resources::VersionTexts& texts) {
    Bytes out;
    for (const auto& [key, value] : texts) {
        const std::string text = key + '=' + value;
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
    return out;
}

std::string WriteTranslation(const resources::Translation& translation) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "0x%04x %u", unsigned{translation.language},
                  unsigned{translation.codePage});
    return text.data();
}

void CheckTexts(ByteSpan section) {
    const auto texts = resources::ParseVersionTexts(section);
    if (!texts) {
        return;
    }
    for (const auto& [key, value] : *texts) {
        Check(!key.empty() && key.find('=') == std::string::npos);
        Check(key.find('\0') == std::string::npos && value.find('\0') == std::string::npos);
    }
    Check(resources::ParseVersionTexts(WriteTexts(*texts)) == texts);
}

void CheckTranslation(std::string_view text) {
    const auto translation = resources::ParseTranslation(text);
    if (translation) {
        Check(text.starts_with("0x"));
        Check(resources::ParseTranslation(WriteTranslation(*translation)) == translation);
    }
}

void CheckVersionRecord(ByteSpan fixedSection, ByteSpan infoSection, ByteSpan ansiSection) {
    const auto fixed = resources::ParseFixedVersion(fixedSection);
    if (fixed) {
        const Bytes written = WriteFixed(*fixed);
        Check(std::ranges::equal(written, fixedSection));
    }
    CheckTexts(infoSection);
    CheckTexts(ansiSection);
    CheckTranslation({reinterpret_cast<const char*>(infoSection.data()), infoSection.size()});

    const auto record = resources::ParseVersionRecord(fixedSection, infoSection, ansiSection);
    Check(record == resources::ParseVersionRecord(fixedSection, infoSection, ansiSection));
    if (!record) {
        return;
    }
    Check(fixed && record->fixed == *fixed);
    Check(!record->texts.contains("Translation"));
    Check(std::equal(record->texts.begin(), record->texts.end(), record->ansiTexts.begin(),
                     record->ansiTexts.end(),
                     [](const auto& a, const auto& b) { return a.first == b.first; }));
    // The UTF-8 table is the section's, less its translation.
    auto texts = *resources::ParseVersionTexts(infoSection);
    Check(resources::ParseTranslation(texts.at("Translation")) == record->translation);
    texts.erase("Translation");
    Check(texts == record->texts);
    Check(resources::ParseVersionTexts(ansiSection) == record->ansiTexts);
}

// The sections the programs carry, and one that every linked file has.
constexpr std::array kSectionNames{
    resources::kMainIconSection,    resources::kVersionFixedSection, resources::kVersionInfoSection,
    resources::kVersionAnsiSection, std::string_view(".text"),       std::string_view(""),
};

void CheckElfFile(ByteSpan file) {
    static MemoryFile memory;
    const std::filesystem::path& path = memory.Hold(file);
    std::array<std::optional<Bytes>, kSectionNames.size()> sections;
    for (std::size_t i = 0; i < kSectionNames.size(); ++i) {
        sections[i] = resources::ReadElfSection(path, kSectionNames[i]);
        if (const auto& section = sections[i]) {
            Check(section->size() <= file.size());
            Check(std::search(file.begin(), file.end(), section->begin(), section->end()) !=
                      file.end() ||
                  section->empty());
        }
    }
    const auto& icon = sections[0];
    const auto& fixed = sections[1];
    const auto& info = sections[2];
    const auto& ansi = sections[3];

    const auto loadedIcon = resources::LoadMainIcon(path);
    Check(SameIcon(loadedIcon, icon ? resources::DecodeIcon(*icon) : std::nullopt));
    if (icon) {
        CheckIcon(*icon);
    }
    // The window's sizes, made from MAINICON.
    const auto windowIcons = resources::LoadWindowIcons(path);
    if (!loadedIcon) {
        Check(!windowIcons);
    } else if (loadedIcon->width != loadedIcon->height) {
        Check(windowIcons && windowIcons->size() == 1 &&
              SameIcon(windowIcons->front(), loadedIcon));
    } else {
        const auto made = resources::IconSizesFrom(*loadedIcon, resources::kWindowIconSides);
        Check(windowIcons && windowIcons->size() == made.size());
        for (std::size_t i = 0; windowIcons && i < std::min(windowIcons->size(), made.size());
             ++i) {
            Check(SameIcon((*windowIcons)[i], made[i]));
        }
    }
    const auto record = resources::LoadVersionRecord(path);
    if (fixed && info && ansi) {
        Check(record == resources::ParseVersionRecord(*fixed, *info, *ansi));
        CheckVersionRecord(*fixed, *info, *ansi);
    } else {
        Check(!record);
    }
}

void CheckVersionInput(ByteSpan input) {
    const ByteSpan fixed = input.first(std::min(input.size(), kFixedSize));
    ByteSpan rest = input.subspan(fixed.size());
    std::size_t infoSize = 0;
    if (rest.size() >= 2) {
        infoSize = std::min<std::size_t>(rest[0] | (rest[1] << 8), rest.size() - 2);
        rest = rest.subspan(2);
    }
    CheckVersionRecord(fixed, rest.first(infoSize), rest.subspan(infoSize));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteSpan input(data, size);
    if (input.size() >= kElfMagic.size() && std::ranges::equal(input.first(4), kElfMagic)) {
        CheckElfFile(input);
    } else if (!input.empty() && input[0] == 0) {
        CheckIcon(input);
    } else {
        CheckVersionInput(input);
    }
    return 0;
}
