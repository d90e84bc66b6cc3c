#include "resources/elf_section.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

namespace resources {
namespace {

// With extended numbering the section count lives in section 0; this bounds
// what a corrupt count can make us allocate (64 MiB of headers).
constexpr std::uint64_t kMaxSectionCount = kMaxSectionSize / sizeof(Elf64_Shdr);

// An open file descriptor, closed on destruction.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// An open file that hands out byte ranges only when they lie inside it. Read
// with POSIX calls: a file stream would set up the C++ locales, whose pages
// a program that reads its icon at start would then keep resident.
class FileRanges {
public:
    explicit FileRanges(const std::filesystem::path& path)
        : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status {};
        if (fd_.Get() >= 0 && fstat(fd_.Get(), &status) == 0 && S_ISREG(status.st_mode)) {
            size_ = static_cast<std::uint64_t>(status.st_size);
        }
    }

    std::optional<Bytes> Read(std::uint64_t offset, std::uint64_t size) {
        if (!size_ || offset > *size_ || size > *size_ - offset || size > kMaxSectionSize) {
            return std::nullopt;
        }
        Bytes bytes(size);
        std::uint64_t done = 0;
        while (done < size) {
            const ssize_t got = pread(fd_.Get(), bytes.data() + done, size - done,
                                      static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return std::nullopt;
            }
            done += static_cast<std::uint64_t>(got);
        }
        return bytes;
    }

    template <typename Record> std::optional<Record> ReadRecord(std::uint64_t offset) {
        const auto bytes = Read(offset, sizeof(Record));
        if (!bytes) {
            return std::nullopt;
        }
        Record record;
        std::memcpy(&record, bytes->data(), sizeof(Record));
        return record;
    }

private:
    FileDescriptor fd_;
    std::optional<std::uint64_t> size_;
};

bool IsNativeElf64(const Elf64_Ehdr& header) {
    constexpr unsigned char kNativeData =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == kNativeData &&
           header.e_ident[EI_VERSION] == EV_CURRENT && header.e_shentsize == sizeof(Elf64_Shdr) &&
           header.e_shoff != 0;
}

std::optional<std::vector<Elf64_Shdr>> ReadSectionHeaders(FileRanges& file,
                                                          const Elf64_Ehdr& header) {
    const auto first = file.ReadRecord<Elf64_Shdr>(header.e_shoff);
    if (!first) {
        return std::nullopt;
    }
    // A count of 0 means the real count did not fit the header field.
    const std::uint64_t count = header.e_shnum != 0 ? header.e_shnum : first->sh_size;
    if (count == 0 || count > kMaxSectionCount) {
        return std::nullopt;
    }
    const auto table = file.Read(header.e_shoff, count * sizeof(Elf64_Shdr));
    if (!table) {
        return std::nullopt;
    }
    std::vector<Elf64_Shdr> sections(count);
    std::memcpy(sections.data(), table->data(), table->size());
    return sections;
}

std::optional<std::uint64_t> NameTableIndex(const Elf64_Ehdr& header,
                                            const std::vector<Elf64_Shdr>& sections) {
    const std::uint64_t index =
        header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : sections.front().sh_link;
    if (index == SHN_UNDEF || index >= sections.size() || sections[index].sh_type != SHT_STRTAB) {
        return std::nullopt;
    }
    return index;
}

std::optional<Bytes> ReadContents(FileRanges& file, const Elf64_Shdr& section) {
    if (section.sh_type == SHT_NOBITS) {
        return std::nullopt;
    }
    return file.Read(section.sh_offset, section.sh_size);
}

// The NUL-terminated name at `offset` of the name table; nullopt if it runs
// past the end of the table.
std::optional<std::string_view> NameAt(const Bytes& names, std::uint64_t offset) {
    if (offset >= names.size()) {
        return std::nullopt;
    }
    const std::string_view rest(reinterpret_cast<const char*>(names.data()) + offset,
                                names.size() - offset);
    const auto end = rest.find('\0');
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return rest.substr(0, end);
}

} // namespace

std::optional<Bytes> ReadElfSection(const std::filesystem::path& path, std::string_view name) {
    FileRanges file(path);
    const auto header = file.ReadRecord<Elf64_Ehdr>(0);
    if (!header || !IsNativeElf64(*header)) {
        return std::nullopt;
    }
    const auto sections = ReadSectionHeaders(file, *header);
    if (!sections) {
        return std::nullopt;
    }
    const auto namesIndex = NameTableIndex(*header, *sections);
    if (!namesIndex) {
        return std::nullopt;
    }
    const auto names = ReadContents(file, (*sections)[*namesIndex]);
    if (!names) {
        return std::nullopt;
    }
    // Section 0 is a placeholder, not a section.
    for (const Elf64_Shdr& section : std::span(*sections).subspan(1)) {
        if (NameAt(*names, section.sh_name) == name) {
            return ReadContents(file, section);
        }
    }
    return std::nullopt;
}

std::optional<Bytes> ReadOwnElfSection(std::string_view name) {
    return ReadElfSection(kOwnExecutable, name);
}

} // namespace resources
