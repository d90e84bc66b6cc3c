/*
 * Opens the backend library, looks up one entry function in it and returns the factory which that
 * function hands out. Failures to load or to find a factory become forms::BackendError, which lets
 * a caller fall back.
 */
#include "startup/wayland_loader.h"

#include "startup/library_beside.h"

#include <dlfcn.h>
#include <string>

namespace startup {
namespace {

constexpr const char* kLibraryName = "libplatform_wayland.so";
// dlsym matches this string exactly, so the library must export the function unmangled.
constexpr const char* kEntryName = "SwivletWaylandBackendFactory";

} // namespace

forms::BackendFactory LoadWaylandBackend() {
    const LibraryBeside library = LoadLibraryBeside(kLibraryName);
    if (!library.handle) {
        throw forms::BackendError("cannot load the Wayland backend: " + library.error);
    }
    using Entry = forms::BackendFactory (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(library.handle, kEntryName));
    // A missing symbol and an entry that returns null end in the same error.
    forms::BackendFactory factory = entry ? entry() : nullptr;
    if (!factory) {
        throw forms::BackendError("the Wayland backend library " + library.path.string() +
                                  " has no " + kEntryName);
    }
    return factory;
}

} // namespace startup
