#include "startup/accessibility_loader.h"

#include "accessibility/accessibility.h"
#include "startup/library_beside.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <string_view>
#include <xcb/xcb.h>

namespace startup {
namespace {

constexpr std::string_view kLayerFile = "libplatform_accessibility.so";
constexpr std::string_view kBusProperty = "AT_SPI_BUS";

bool EnvironmentSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
struct Free {
    void operator()(void* p) const { std::free(p); }
};

// A connection of its own: the backend's belongs to the backend, and this
// is asked once, after the first frame.
bool RootPropertySet() {
    if (!EnvironmentSet("DISPLAY")) {
        return false;
    }
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get())) {
        return false;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; screens.rem > 0 && i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        return false;
    }
    const std::unique_ptr<xcb_intern_atom_reply_t, Free> atom(xcb_intern_atom_reply(
        c.get(),
        xcb_intern_atom(c.get(), 1, static_cast<std::uint16_t>(kBusProperty.size()),
                        kBusProperty.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return false;
    }
    const std::unique_ptr<xcb_get_property_reply_t, Free> property(
        xcb_get_property_reply(c.get(),
                               xcb_get_property(c.get(), 0, screens.data->root, atom->atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
                               nullptr));
    return property && xcb_get_property_value_length(property.get()) > 0;
}

} // namespace

bool AccessibilityBusAnnounced() {
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0) {
        return false;
    }
    return EnvironmentSet("AT_SPI_BUS_ADDRESS") || RootPropertySet();
}

void LoadAccessibility(TApplication& application) {
    if (!AccessibilityBusAnnounced()) {
        return;
    }
    // Never closed: GLib and its types cannot be unloaded.
    const LibraryBeside layer = LoadLibraryBeside(kLayerFile);
    if (!layer.handle) {
        return;
    }
    if (auto start =
            reinterpret_cast<AccessibilityStart>(dlsym(layer.handle, kAccessibilityStartSymbol))) {
        start(&application);
    }
}

} // namespace startup
