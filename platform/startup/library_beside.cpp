/*
 * Asks the dynamic linker which file holds this very function and opens the named library from
 * that file's directory. Failures come back in error with a null handle; nothing is thrown for
 * them here.
 */
#include "startup/library_beside.h"

#include <dlfcn.h>

namespace startup {

LibraryBeside LoadLibraryBeside(std::string_view fileName) {
    LibraryBeside library;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&LoadLibraryBeside), &info) == 0 || !info.dli_fname) {
        library.error = "cannot tell where the platform library is";
        return library;
    }
    library.path = std::filesystem::path(info.dli_fname).parent_path() / fileName;
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    library.handle = dlopen(library.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) {
        const char* reason = dlerror();
        library.error = reason ? reason : library.path.string();
    }
    return library;
}

} // namespace startup
