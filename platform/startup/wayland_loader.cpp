#include "startup/wayland_loader.h"

#include <dlfcn.h>
#include <string>

namespace startup {
namespace {

constexpr const char* kLibraryName = "libplatform_wayland.so";
constexpr const char* kEntryName = "SwivletWaylandBackendFactory";

std::string FolderOfThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&LoadWaylandBackend), &info) == 0 || !info.dli_fname) {
        return {};
    }
    const std::string path(info.dli_fname);
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
}

} // namespace

forms::BackendFactory LoadWaylandBackend() {
    const std::string path = FolderOfThisLibrary() + kLibraryName;
    // Kept loaded for the rest of the process: the backend's code runs until exit.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        throw forms::BackendError(std::string("cannot load the Wayland backend: ") +
                                  (reason ? reason : path));
    }
    using Entry = forms::BackendFactory (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library, kEntryName));
    forms::BackendFactory factory = entry ? entry() : nullptr;
    if (!factory) {
        throw forms::BackendError("the Wayland backend library " + path + " has no " + kEntryName);
    }
    return factory;
}

} // namespace startup
