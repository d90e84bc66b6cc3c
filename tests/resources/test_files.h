#pragma once
// Files the resource tests read and write.

#include "resources/elf_section.h"

#include <filesystem>
#include <string>

namespace resources::test_support {

// Names the cases of a parameterised test after their `name` member.
struct CaseName {
    template <typename TestParamInfo> std::string operator()(const TestParamInfo& test) const {
        return test.param.name;
    }
};

// The whole file; fails the test (and gives nothing) if it cannot be read.
Bytes ReadWholeFile(const std::filesystem::path& path);

// A file of the given bytes under a fresh name in the temporary folder,
// removed again on destruction.
class TemporaryFile {
public:
    explicit TemporaryFile(const Bytes& contents);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace resources::test_support
