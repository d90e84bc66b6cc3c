#include "startup/accessibility_loader.h"

#include "accessibility/accessibility.h"
#include "startup/library_beside.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <xcb/xcb.h>

#ifdef SWIVLET_HAVE_DBUS_HEADERS
#include <dbus/dbus.h>
#endif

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

#ifdef SWIVLET_HAVE_DBUS_HEADERS

constexpr const char* kDbusLibrary = "libdbus-1.so.3";
constexpr const char* kBusLauncherName = "org.a11y.Bus";

// The session bus as a desktop gives it: the variable, else the socket in
// the runtime folder; nothing is started for it.
std::optional<std::string> SessionBusAddress() {
    if (EnvironmentSet("DBUS_SESSION_BUS_ADDRESS")) {
        return std::getenv("DBUS_SESSION_BUS_ADDRESS");
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || *runtime == '\0') {
        return std::nullopt;
    }
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code error;
    if (!std::filesystem::is_socket(socket, error)) {
        return std::nullopt;
    }
    return "unix:path=" + socket.string();
}

// libdbus, loaded for one question: a program that finds no accessibility
// bus maps no D-Bus library afterwards. Where another library had loaded it
// already (libdecor's title-bar plugin does, on Wayland), its state is that
// library's too and stays: a shutdown would close that library's shared
// connection, and libdbus ends the process when such a one closes.
class DbusLibrary {
public:
    DbusLibrary()
        : loadedBefore_(dlopen(kDbusLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)),
          handle_(loadedBefore_ ? loadedBefore_ : dlopen(kDbusLibrary, RTLD_NOW | RTLD_LOCAL)) {}
    ~DbusLibrary() {
        if (!handle_) {
            return;
        }
        if (loadedBefore_) {
            dlclose(loadedBefore_);
            return;
        }
        if (auto shutdown = Find<decltype(&dbus_shutdown)>("dbus_shutdown")) {
            shutdown();
        }
        dlclose(handle_);
    }
    DbusLibrary(const DbusLibrary&) = delete;
    DbusLibrary& operator=(const DbusLibrary&) = delete;

    template <typename F> F Find(const char* name) const {
        return handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
    }

private:
    void* loadedBefore_;
    void* handle_;
};

// A session bus that takes the connection and never answers must not hold
// the program: each call waits this long at most (libdbus's own default is
// 25 s), and no answer counts as no launcher.
constexpr int kBusAnswerMs = 1000;

// Asks the bus daemon itself: Hello first (the daemon answers nothing
// else before it), then NameHasOwner. Each call bounded by kBusAnswerMs.
class BusQuestion {
public:
    explicit BusQuestion(const DbusLibrary& dbus)
        : newCall_(
              dbus.Find<decltype(&dbus_message_new_method_call)>("dbus_message_new_method_call")),
          appendArgs_(dbus.Find<decltype(&dbus_message_append_args)>("dbus_message_append_args")),
          getArgs_(dbus.Find<decltype(&dbus_message_get_args)>("dbus_message_get_args")),
          unrefMessage_(dbus.Find<decltype(&dbus_message_unref)>("dbus_message_unref")),
          call_(dbus.Find<decltype(&dbus_connection_send_with_reply_and_block)>(
              "dbus_connection_send_with_reply_and_block")) {}

    bool Usable() const { return newCall_ && appendArgs_ && getArgs_ && unrefMessage_ && call_; }

    bool NameHasOwner(DBusConnection* connection, const char* name, DBusError* error) const {
        DBusMessage* hello = Ask(connection, "Hello", nullptr, error);
        if (!hello) {
            return false;
        }
        unrefMessage_(hello);
        DBusMessage* reply = Ask(connection, "NameHasOwner", name, error);
        if (!reply) {
            return false;
        }
        dbus_bool_t owned = false;
        const bool read = getArgs_(reply, error, DBUS_TYPE_BOOLEAN, &owned, DBUS_TYPE_INVALID) != 0;
        unrefMessage_(reply);
        return read && owned;
    }

private:
    DBusMessage* Ask(DBusConnection* connection, const char* method, const char* argument,
                     DBusError* error) const {
        DBusMessage* call = newCall_("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                     "org.freedesktop.DBus", method);
        if (!call) {
            return nullptr;
        }
        if (argument && !appendArgs_(call, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID)) {
            unrefMessage_(call);
            return nullptr;
        }
        DBusMessage* reply = call_(connection, call, kBusAnswerMs, error);
        unrefMessage_(call);
        return reply;
    }

    decltype(&dbus_message_new_method_call) newCall_;
    decltype(&dbus_message_append_args) appendArgs_;
    decltype(&dbus_message_get_args) getArgs_;
    decltype(&dbus_message_unref) unrefMessage_;
    decltype(&dbus_connection_send_with_reply_and_block) call_;
};

// Whether the bus launcher is on the session bus: where the accessibility
// bus is announced when there is no X server to carry the root property (a
// Wayland session). Only asked, never started: its name has an owner.
bool LauncherOnSessionBus() {
    const std::optional<std::string> address = SessionBusAddress();
    if (!address) {
        return false;
    }
    const DbusLibrary dbus;
    const auto errorInit = dbus.Find<decltype(&dbus_error_init)>("dbus_error_init");
    const auto errorFree = dbus.Find<decltype(&dbus_error_free)>("dbus_error_free");
    const auto connect =
        dbus.Find<decltype(&dbus_connection_open_private)>("dbus_connection_open_private");
    const auto disconnect = dbus.Find<decltype(&dbus_connection_close)>("dbus_connection_close");
    const auto unref = dbus.Find<decltype(&dbus_connection_unref)>("dbus_connection_unref");
    const BusQuestion question(dbus);
    if (!errorInit || !errorFree || !connect || !disconnect || !unref || !question.Usable()) {
        return false;
    }
    DBusError error;
    errorInit(&error);
    bool owned = false;
    if (DBusConnection* connection = connect(address->c_str(), &error)) {
        owned = question.NameHasOwner(connection, kBusLauncherName, &error);
        disconnect(connection);
        unref(connection);
    }
    errorFree(&error);
    return owned;
}

#else

bool LauncherOnSessionBus() {
    return false;
}

#endif

} // namespace

bool AccessibilityBusAnnounced() {
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0) {
        return false;
    }
    return EnvironmentSet("AT_SPI_BUS_ADDRESS") || RootPropertySet() || LauncherOnSessionBus();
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
