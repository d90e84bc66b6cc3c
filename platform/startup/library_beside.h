#pragma once
// Loads a library that lies beside the platform library, in the build tree
// and installed alike (the Wayland backend, the accessibility layer). It
// stays loaded for the rest of the process: its code and types live until
// exit.

#include <filesystem>
#include <string>
#include <string_view>

namespace startup {

struct LibraryBeside {
    void* handle = nullptr; // dlopen's, or null when it could not be loaded
    std::filesystem::path path;
    std::string error; // why not, when handle is null
};

LibraryBeside LoadLibraryBeside(std::string_view fileName);

} // namespace startup
