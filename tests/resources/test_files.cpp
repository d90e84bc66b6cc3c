/*
 * Reads and makes the files the tests work on; an unreadable file or a failed mkstemp is reported
 * through gtest, and the caller goes on with empty bytes or an empty path.
 */
#include "test_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace resources::test_support {

Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    EXPECT_TRUE(stream) << "cannot open " << path;
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

TemporaryFile::TemporaryFile(const Bytes& contents) {
    std::string name = (std::filesystem::temp_directory_path() / "resources_test_XXXXXX").string();
    const int descriptor = ::mkstemp(name.data());
    if (descriptor < 0) {
        ADD_FAILURE() << "mkstemp: " << std::strerror(errno);
        return;
    }
    ::close(descriptor);
    // Set only once the file exists, so the destructor removes nothing after a failed mkstemp.
    path_ = name;
    std::ofstream stream(path_, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(contents.data()),
                 static_cast<std::streamsize>(contents.size()));
    EXPECT_TRUE(stream) << "cannot write " << path_;
}

TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

} // namespace resources::test_support
