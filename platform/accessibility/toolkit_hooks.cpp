#include "accessibility/toolkit_hooks.h"

#include "accessibility/accessible_object.h"

#include <array>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <xkbcommon/xkbcommon.h>

namespace accessibility {
namespace {

constexpr const char* kToolkitName = "Swivlet platform";
constexpr const char* kToolkitVersion = "1.0";

// The live instance for ATK's plain functions; set only by its constructor.
ToolkitHooks*& Live() {
    static ToolkitHooks* live = nullptr;
    return live;
}

AtkObject* GetRoot() {
    return Live() ? Live()->Root() : nullptr;
}

const gchar* GetToolkitName() {
    return kToolkitName;
}

const gchar* GetToolkitVersion() {
    return kToolkitVersion;
}

guint AddKeyEventListener(AtkKeySnoopFunc listener, gpointer data) {
    return Live() ? Live()->AddKeyListener(listener, data) : 0;
}

void RemoveKeyEventListener(guint id) {
    if (Live()) {
        Live()->RemoveKeyListener(id);
    }
}

// The modifiers as an X server's state mask, which ATK's key events carry.
guint StateMask(const forms::Modifiers& modifiers) {
    constexpr guint kShift = 1 << 0, kControl = 1 << 2, kMod1 = 1 << 3;
    constexpr guint kButton1 = 1 << 8, kButton2 = 1 << 9, kButton3 = 1 << 10;
    return (modifiers.shift ? kShift : 0) | (modifiers.ctrl ? kControl : 0) |
           (modifiers.alt ? kMod1 : 0) | (modifiers.leftButton ? kButton1 : 0) |
           (modifiers.middleButton ? kButton2 : 0) | (modifiers.rightButton ? kButton3 : 0);
}

// What a key's event says it is: the text it types where that shows (or
// with Ctrl), else the keysym's name ("Tab", "space"), as screen readers
// expect from a toolkit.
std::string KeyString(const forms::KeyEvent& key) {
    const bool shows = !key.text.empty() && g_unichar_isgraph(g_utf8_get_char(key.text.c_str()));
    if (shows || (!key.text.empty() && key.modifiers.ctrl)) {
        return key.text;
    }
    std::array<char, 64> name{};
    if (key.keysym != 0 && xkb_keysym_get_name(key.keysym, name.data(), name.size()) > 0) {
        return name.data();
    }
    return key.text;
}

void InstallIntoAtk() {
    // Held for the life of the process: the vfuncs live in the class.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = GetRoot;
    util->get_toolkit_name = GetToolkitName;
    util->get_toolkit_version = GetToolkitVersion;
    util->add_key_event_listener = AddKeyEventListener;
    util->remove_key_event_listener = RemoveKeyEventListener;
}

} // namespace

ToolkitHooks::ToolkitHooks(AtkObject& root, std::function<void()> listening)
    : root_(&root), listening_(std::move(listening)) {
    InstallIntoAtk();
    // ATK's signal listeners find a signal by its type's name; the types
    // and their signals must exist before the bridge asks.
    RegisterAccessibleTypes();
    Live() = this;
}

ToolkitHooks::~ToolkitHooks() {
    if (listeningIdle_ != 0) {
        g_source_remove(listeningIdle_);
    }
    if (Live() == this) {
        Live() = nullptr;
    }
}

guint ToolkitHooks::AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
    if (!listener) {
        return 0;
    }
    keyListeners_.emplace(++lastId_, std::pair{listener, data});
    if (listening_ && listeningIdle_ == 0) {
        listeningIdle_ = g_idle_add(TellListening, this);
    }
    return lastId_;
}

gboolean ToolkitHooks::TellListening(gpointer self) {
    auto* hooks = static_cast<ToolkitHooks*>(self);
    hooks->listeningIdle_ = 0;
    hooks->listening_();
    return G_SOURCE_REMOVE;
}

void ToolkitHooks::RemoveKeyListener(guint id) {
    keyListeners_.erase(id);
}

bool ToolkitHooks::DispatchKey(const forms::KeyEvent& key, bool pressed) {
    if (keyListeners_.empty()) {
        return false;
    }
    // The listeners take the text as writable, but only read it.
    std::string text = KeyString(key);
    AtkKeyEventStruct event{
        .type = pressed ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE,
        .state = StateMask(key.modifiers),
        .keyval = key.keysym,
        .length = static_cast<gint>(text.size()),
        .string = text.data(),
        .keycode = static_cast<guint16>(key.keycode),
        .timestamp = static_cast<guint32>(key.timeMs),
    };
    // By id, looked up afresh each time: a listener may remove itself or
    // another while it runs (the bridge, when its bus goes away).
    std::vector<guint> ids;
    for (const auto& entry : keyListeners_) {
        ids.push_back(entry.first);
    }
    bool consumed = false;
    for (const guint id : ids) {
        const auto found = keyListeners_.find(id);
        if (found != keyListeners_.end() &&
            found->second.first(&event, found->second.second) != FALSE) {
            consumed = true;
        }
    }
    return consumed;
}

// The name the launcher of the accessibility bus holds on the session bus.
constexpr const char* kBusLauncherName = "org.a11y.Bus";

BridgeBusWatch::BridgeBusWatch()
    : watch_(g_bus_watch_name(G_BUS_TYPE_SESSION, kBusLauncherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                              Appeared, Vanished, this, nullptr)) {}

BridgeBusWatch::~BridgeBusWatch() {
    g_bus_unwatch_name(watch_);
    if (bridgeFd_ >= 0) {
        close(bridgeFd_);
    }
}

// The bridge's connection is libatspi's; both libraries are loaded with the
// bridge, so they are looked up rather than linked. Asked right after the
// bridge connected, libatspi gives that connection without a new one.
void BridgeBusWatch::FollowBridgeConnection() {
    using GetBus = void* (*)();
    using GetFd = unsigned (*)(void*, int*);
    const auto getBus = reinterpret_cast<GetBus>(dlsym(RTLD_DEFAULT, "atspi_get_a11y_bus"));
    const auto getFd = reinterpret_cast<GetFd>(dlsym(RTLD_DEFAULT, "dbus_connection_get_unix_fd"));
    void* bus = getBus ? getBus() : nullptr;
    int fd = -1;
    if (bus && getFd && getFd(bus, &fd) && fd >= 0) {
        bridgeFd_ = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
}

// A bus that ended hangs up every connection at once; the bridge drops its
// own later (when the launcher leaves), and a key in between must not reach
// it then either.
bool BridgeBusWatch::BridgeHasBus() const {
    if (gone_) {
        return false;
    }
    if (bridgeFd_ < 0) {
        return true;
    }
    pollfd fd{bridgeFd_, POLLIN, 0};
    return poll(&fd, 1, 0) <= 0 || (fd.revents & (POLLHUP | POLLERR)) == 0;
}

void BridgeBusWatch::Appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
    auto* watch = static_cast<BridgeBusWatch*>(self);
    // Back after it went: a new bus, which the bridge connects to anew,
    // where the old descriptor cannot follow.
    if (watch->gone_ && watch->bridgeFd_ >= 0) {
        close(watch->bridgeFd_);
        watch->bridgeFd_ = -1;
    }
    watch->seen_ = true;
    watch->gone_ = false;
}

void BridgeBusWatch::Vanished(GDBusConnection*, const gchar*, gpointer self) {
    auto* watch = static_cast<BridgeBusWatch*>(self);
    watch->gone_ = watch->seen_;
}

} // namespace accessibility
