/*
 * Tests the reader that extracts a named section from a 64-bit ELF file, mostly by feeding it
 * damaged copies of a probe executable. The fixture loads the probe and locates the headers of its
 * icon section and name table; each case then overwrites or cuts bytes in memory, writes them to a
 * temporary file and expects no result. An undamaged copy must still read, which shows that the
 * damage causes the refusals. The remaining tests cover intact files, the running test program,
 * missing sections and files that are not executables.
 */
#include "resources/elf_section.h"
#include "resources/resources.h"
#include "test_files.h"

#include <cstddef>
#include <cstring>
#include <elf.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <string>

namespace resources {
namespace {

using test_support::ReadWholeFile;
using test_support::TemporaryFile;

// Where the parts of the probe executable that the cases below damage lie.
struct ElfLayout {
    Elf64_Ehdr header{};
    // Stays 0 if the section is not found. That cannot be mistaken for a real position, as the ELF
    // header occupies the start of the file.
    std::size_t iconHeaderAt = 0;  // file offset of .mainicon's section header
    std::size_t namesHeaderAt = 0; // file offset of the name table's section header
    Elf64_Shdr icon{};
    Elf64_Shdr names{};
};

// Copies the bytes because the offset need not be aligned for T. There is no bounds check: offset
// + sizeof(T) must lie within the bytes.
template <typename T> T Peek(const Bytes& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The width of T decides how many bytes are overwritten, so callers name the field's type.
// Poke<Elf64_Half> writes two bytes, where a plain int literal would write four and spoil the next
// field as well.
template <typename T> void Poke(Bytes& bytes, std::size_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Found with <elf.h> directly, independently of the reader under test.
ElfLayout LayoutOf(const Bytes& elf) {
    ElfLayout layout;
    layout.header = Peek<Elf64_Ehdr>(elf, 0);
    // Section headers form an array, so header i lies at e_shoff + i * 64; the name table is the
    // one with index e_shstrndx.
    layout.namesHeaderAt = layout.header.e_shoff + layout.header.e_shstrndx * sizeof(Elf64_Shdr);
    layout.names = Peek<Elf64_Shdr>(elf, layout.namesHeaderAt);
    for (std::size_t i = 0; i < layout.header.e_shnum; ++i) {
        const std::size_t at = layout.header.e_shoff + i * sizeof(Elf64_Shdr);
        const auto section = Peek<Elf64_Shdr>(elf, at);
        // sh_name is an offset into the name table's contents, where the name runs up to its NUL.
        // Nothing is checked here, so this works only on the intact probe.
        const char* name =
            reinterpret_cast<const char*>(elf.data()) + layout.names.sh_offset + section.sh_name;
        if (std::string(name) == kMainIconSection) {
            layout.iconHeaderAt = at;
            layout.icon = section;
        }
    }
    return layout;
}

// Turns a field's offset within a section header into its offset in the file, ready for Poke.
std::size_t IconField(const ElfLayout& layout, std::size_t fieldOffset) {
    return layout.iconHeaderAt + fieldOffset;
}

std::size_t NamesField(const ElfLayout& layout, std::size_t fieldOffset) {
    return layout.namesHeaderAt + fieldOffset;
}

// The layout passed in describes the probe before the damage, so a case can use its offsets and
// sizes even after its first write.
struct DamageCase {
    const char* name;
    std::function<void(Bytes&, const ElfLayout&)> damage;
};

void PrintTo(const DamageCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class DamagedElfTest : public ::testing::TestWithParam<DamageCase> {
protected:
    // Reads the probe anew for each test, so one case's damage never reaches another. A fatal
    // failure here keeps the test body from running, and so from poking at offset 0.
    void SetUp() override {
        probe_ = ReadWholeFile(RESOURCE_PROBE);
        layout_ = LayoutOf(probe_);
        ASSERT_NE(layout_.iconHeaderAt, 0u) << "the probe has no .mainicon section";
    }

    Bytes probe_;
    ElfLayout layout_;
};

// The control for the cases below: the same copying through a temporary file, but without damage,
// must give the icon. It is not parameterised, so GetParam must not be used in it.
TEST_F(DamagedElfTest, UndamagedCopyReads) {
    const TemporaryFile copy(probe_);
    EXPECT_EQ(ReadElfSection(copy.Path(), kMainIconSection), ReadWholeFile(MAINICON_ICO));
}

TEST_P(DamagedElfTest, GivesNothing) {
    // The damage comes first, since the temporary file is made from the changed bytes.
    GetParam().damage(probe_, layout_);
    const TemporaryFile damaged(probe_);
    EXPECT_EQ(ReadElfSection(damaged.Path(), kMainIconSection), std::nullopt);
}

constexpr auto kHuge = std::numeric_limits<std::uint64_t>::max();

const DamageCase kDamageCases[] = {
    {"Empty", [](Bytes& elf, const ElfLayout&) { elf.clear(); }},
    {"CutInElfHeader", [](Bytes& elf, const ElfLayout&) { elf.resize(40); }},
    {"CutInSectionHeaders",
     [](Bytes& elf, const ElfLayout& layout) {
         // Makes sure the resize really cuts. If the file ended sooner, resize would lengthen it
         // with zero bytes instead. What remains is the first two section headers.
         ASSERT_LT(layout.header.e_shoff + 2 * sizeof(Elf64_Shdr), elf.size());
         elf.resize(layout.header.e_shoff + 2 * sizeof(Elf64_Shdr));
     }},
    {"BadMagic", [](Bytes& elf, const ElfLayout&) { elf[EI_MAG1] = 'X'; }},
    {"Class32", [](Bytes& elf, const ElfLayout&) { elf[EI_CLASS] = ELFCLASS32; }},
    {"ForeignByteOrder", [](Bytes& elf, const ElfLayout&) { elf[EI_DATA] = ELFDATA2MSB; }},
    {"NoSectionHeaders",
     [](Bytes& elf, const ElfLayout&) { Poke<Elf64_Off>(elf, offsetof(Elf64_Ehdr, e_shoff), 0); }},
    {"SectionHeadersPastEnd",
     [](Bytes& elf, const ElfLayout&) {
         // An offset equal to the file size is the smallest one that already lies outside.
         Poke<Elf64_Off>(elf, offsetof(Elf64_Ehdr, e_shoff), elf.size());
     }},
    {"SectionHeaderOffsetOverflows",
     [](Bytes& elf, const ElfLayout&) {
         // Adding the 64 bytes of one header wraps round to 55, so a check that only compares
         // offset plus size with the file size would let this through.
         Poke<Elf64_Off>(elf, offsetof(Elf64_Ehdr, e_shoff), kHuge - 8);
     }},
    {"WrongSectionHeaderSize",
     [](Bytes& elf, const ElfLayout&) {
         Poke<Elf64_Half>(elf, offsetof(Elf64_Ehdr, e_shentsize), 40);
     }},
    {"SectionCountBeyondFile",
     [](Bytes& elf, const ElfLayout&) {
         // 65534 headers of 64 bytes would take 4194176 bytes, more than follows e_shoff in the
         // probe.
         Poke<Elf64_Half>(elf, offsetof(Elf64_Ehdr, e_shnum), 0xFFFE);
     }},
    {"HugeExtendedSectionCount",
     [](Bytes& elf, const ElfLayout& layout) {
         // In ELF a count of 0 means that the real count stands in sh_size of section header 0, so
         // this case needs two writes. 2^40 headers of 64 bytes would fill 2^46 bytes.
         Poke<Elf64_Half>(elf, offsetof(Elf64_Ehdr, e_shnum), 0);
         Poke<Elf64_Xword>(elf, layout.header.e_shoff + offsetof(Elf64_Shdr, sh_size),
                           std::uint64_t{1} << 40);
     }},
    {"NameTableIndexOutOfRange",
     [](Bytes& elf, const ElfLayout& layout) {
         // Valid indexes end at e_shnum - 1, so the count itself is the first one out of range.
         Poke<Elf64_Half>(elf, offsetof(Elf64_Ehdr, e_shstrndx), layout.header.e_shnum);
     }},
    {"NameTableNotAStringTable",
     [](Bytes& elf, const ElfLayout& layout) {
         Poke<Elf64_Word>(elf, NamesField(layout, offsetof(Elf64_Shdr, sh_type)), SHT_PROGBITS);
     }},
    {"NameTablePastEnd",
     [](Bytes& elf, const ElfLayout& layout) {
         Poke<Elf64_Off>(elf, NamesField(layout, offsetof(Elf64_Shdr, sh_offset)), elf.size());
     }},
    {"NameOffsetPastNameTable",
     [](Bytes& elf, const ElfLayout& layout) {
         Poke<Elf64_Word>(elf, IconField(layout, offsetof(Elf64_Shdr, sh_name)),
                          static_cast<Elf64_Word>(layout.names.sh_size + 100));
     }},
    {"NameCutByEndOfNameTable",
     [](Bytes& elf, const ElfLayout& layout) {
         // ".ma", with the rest of the name and its NUL outside the table
         Poke<Elf64_Xword>(elf, NamesField(layout, offsetof(Elf64_Shdr, sh_size)),
                           layout.icon.sh_name + 3);
     }},
    {"ContentsPastEnd",
     [](Bytes& elf, const ElfLayout& layout) {
         Poke<Elf64_Off>(elf, IconField(layout, offsetof(Elf64_Shdr, sh_offset)), elf.size());
     }},
    {"ContentsEndPastEnd",
     [](Bytes& elf, const ElfLayout& layout) {
         // The file size minus the section's offset is the most that fits, and one more byte is
         // too many: with 1000 bytes and an offset of 900, a size of 101 ends at 1001.
         Poke<Elf64_Xword>(elf, IconField(layout, offsetof(Elf64_Shdr, sh_size)),
                           elf.size() - layout.icon.sh_offset + 1);
     }},
    {"ContentsSizeOverflows",
     [](Bytes& elf, const ElfLayout& layout) {
         // Offset plus size wraps round to the offset minus 1, which looks like an end inside the
         // file.
         Poke<Elf64_Xword>(elf, IconField(layout, offsetof(Elf64_Shdr, sh_size)), kHuge);
     }},
    {"SectionWithoutContents",
     [](Bytes& elf, const ElfLayout& layout) {
         // A SHT_NOBITS section occupies no space in the file. Its offset and size still look
         // valid here, so only the type tells that there is nothing to read.
         Poke<Elf64_Word>(elf, IconField(layout, offsetof(Elf64_Shdr, sh_type)), SHT_NOBITS);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedElfTest, ::testing::ValuesIn(kDamageCases),
                         test_support::CaseName());

TEST(ElfSectionTest, ReadsSectionsOfTheProbe) {
    EXPECT_EQ(ReadElfSection(RESOURCE_PROBE, kMainIconSection), ReadWholeFile(MAINICON_ICO));
    const auto info = ReadElfSection(RESOURCE_PROBE, kVersionInfoSection);
    ASSERT_TRUE(info);
    EXPECT_TRUE(std::string(info->begin(), info->end()).starts_with("Translation="));
}

// Needs the icon section to be linked into this test program too, with the same contents as in the
// probe.
TEST(ElfSectionTest, ReadsItsOwnExecutable) {
    EXPECT_EQ(ReadOwnElfSection(kMainIconSection), ReadWholeFile(MAINICON_ICO));
}

TEST(ElfSectionTest, MissingSectionGivesNothing) {
    EXPECT_EQ(ReadElfSection(RESOURCE_PROBE, ".no_such_section"), std::nullopt);
    EXPECT_EQ(ReadElfSection(RESOURCE_PROBE, ""), std::nullopt) << "section 0 has the empty name";
}

TEST(ElfSectionTest, FilesThatAreNoExecutableGiveNothing) {
    Bytes garbage(4096);
    // A fixed seed makes the garbage the same on every run. The unsigned arithmetic wraps modulo
    // 2^32, and the top byte is taken because the low bits of such a generator repeat quickly.
    std::uint32_t state = 12345;
    for (auto& byte : garbage) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const TemporaryFile garbageFile(garbage);
    EXPECT_EQ(ReadElfSection(garbageFile.Path(), kMainIconSection), std::nullopt);
    EXPECT_EQ(ReadElfSection("/nonexistent/program", kMainIconSection), std::nullopt);
    // A directory does exist, unlike the path above, so it tests a different failure from a
    // missing file.
    EXPECT_EQ(ReadElfSection(std::filesystem::temp_directory_path(), kMainIconSection),
              std::nullopt);
}

} // namespace
} // namespace resources
