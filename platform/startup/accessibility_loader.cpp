#include "startup/accessibility_loader.h"

#include "accessibility/accessibility.h"
#include "forms/application.h"
#include "forms/backend_timer.h"
#include "forms/control_observer.h"
#include "forms/loop_source.h"
#include "startup/library_beside.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <unistd.h>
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

// The AT_SPI_BUS property on the X root window, which the bus launcher sets
// to the bus's address. A connection of its own: the backend's belongs to
// the drawing thread, and this is asked on the probe's thread.
std::optional<std::string> RootPropertyAddress() {
    if (!EnvironmentSet("DISPLAY")) {
        return std::nullopt;
    }
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, Disconnect> c(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(c.get())) {
        return std::nullopt;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; screens.rem > 0 && i < screenNumber; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem <= 0) {
        return std::nullopt;
    }
    const std::unique_ptr<xcb_intern_atom_reply_t, Free> atom(xcb_intern_atom_reply(
        c.get(),
        xcb_intern_atom(c.get(), 1, static_cast<std::uint16_t>(kBusProperty.size()),
                        kBusProperty.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    // An address is a few dozen bytes; a kilobyte is plenty.
    constexpr std::uint32_t kLongestAddressWords = 256;
    const std::unique_ptr<xcb_get_property_reply_t, Free> property(
        xcb_get_property_reply(c.get(),
                               xcb_get_property(c.get(), 0, screens.data->root, atom->atom,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kLongestAddressWords),
                               nullptr));
    if (!property || property->format != 8 || xcb_get_property_value_length(property.get()) <= 0) {
        return std::nullopt;
    }
    std::string address(static_cast<const char*>(xcb_get_property_value(property.get())),
                        static_cast<std::size_t>(xcb_get_property_value_length(property.get())));
    address.erase(address.find_last_not_of('\0') + 1); // the launcher's terminator
    if (address.empty()) {
        return std::nullopt;
    }
    return address;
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

// A deadline the probe's waits keep to.
using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1'000'000));
}

constexpr const char* kLauncherPath = "/org/a11y/bus";
constexpr const char* kStatus = "org.a11y.Status";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// The calls of libdbus the probe makes, found once. Each call to a bus waits
// until the deadline at most: libdbus's own default is 25 s, and a bus that
// takes the connection and never answers must not hold anything long.
class BusCalls {
public:
    explicit BusCalls(const DbusLibrary& dbus) : dbus_(dbus) {}

    bool Usable() const {
        return errorInit_ && errorFree_ && open_ && close_ && unrefConnection_ && newCall_ &&
               appendArgs_ && getArgs_ && unrefMessage_ && call_ && iterInit_ && iterType_ &&
               iterRecurse_ && iterBasic_ && iterNext_ && readWrite_ && popMessage_ && isSignal_ &&
               connected_;
    }

    using Connection = std::shared_ptr<DBusConnection>;
    using Message = std::unique_ptr<DBusMessage, std::function<void(DBusMessage*)>>;

    // A private connection to address that has answered Hello (the daemon
    // answers nothing else before it); null when it did not by the deadline.
    Connection Greeted(const std::string& address, Clock::time_point deadline) const {
        Error error(*this);
        DBusConnection* raw = open_(address.c_str(), &error.error);
        if (!raw) {
            return nullptr;
        }
        Connection connection(raw, [this](DBusConnection* c) {
            close_(c);
            unrefConnection_(c);
        });
        return AskString(connection.get(), kDaemon, kDaemonPath, kDaemon, "Hello", {}, deadline)
                   ? connection
                   : nullptr;
    }

    bool NameHasOwner(DBusConnection* connection, const char* name,
                      Clock::time_point deadline) const {
        const Message reply =
            Ask(connection, kDaemon, kDaemonPath, kDaemon, "NameHasOwner", {name}, deadline);
        dbus_bool_t owned = false;
        return reply && ReadArgs(reply.get(), DBUS_TYPE_BOOLEAN, &owned) && owned;
    }

    // Signals that match rule are sent to connection from now on.
    bool AddMatch(DBusConnection* connection, const char* rule, Clock::time_point deadline) const {
        return Ask(connection, kDaemon, kDaemonPath, kDaemon, "AddMatch", {rule}, deadline) !=
               nullptr;
    }

    // A method that answers one string, or nothing by the deadline.
    std::optional<std::string> AskString(DBusConnection* connection, const char* destination,
                                         const char* path, const char* interface,
                                         const char* method,
                                         std::initializer_list<const char*> arguments,
                                         Clock::time_point deadline) const {
        const Message reply =
            Ask(connection, destination, path, interface, method, arguments, deadline);
        const char* text = nullptr;
        if (!reply || !ReadArgs(reply.get(), DBUS_TYPE_STRING, &text) || !text) {
            return std::nullopt;
        }
        return std::string(text);
    }

    // A boolean property of the launcher's Status; nothing when it has none
    // or does not answer by the deadline.
    std::optional<bool> StatusFlag(DBusConnection* connection, const char* property,
                                   Clock::time_point deadline) const {
        const Message reply = Ask(connection, kBusLauncherName, kLauncherPath, kProperties, "Get",
                                  {kStatus, property}, deadline);
        DBusMessageIter args;
        if (!reply || !iterInit_(reply.get(), &args)) {
            return std::nullopt;
        }
        return Boolean(args);
    }

    // Waits up to timeoutMs for traffic, then hands out what came, one
    // message a call; null when nothing is queued.
    Message Next(DBusConnection* connection, int timeoutMs) const {
        if (DBusMessage* queued = popMessage_(connection)) {
            return Owned(queued);
        }
        readWrite_(connection, timeoutMs);
        return Owned(popMessage_(connection));
    }
    bool Connected(DBusConnection* connection) const { return connected_(connection) != 0; }

    // Whether message is the launcher's PropertiesChanged for Status that
    // turns IsEnabled or ScreenReaderEnabled true.
    bool TurnsAccessibilityOn(DBusMessage* message) const {
        if (!isSignal_(message, kProperties, "PropertiesChanged")) {
            return false;
        }
        DBusMessageIter args;
        const char* interface = nullptr;
        if (!iterInit_(message, &args) || iterType_(&args) != DBUS_TYPE_STRING) {
            return false;
        }
        iterBasic_(&args, &interface);
        if (!interface || std::strcmp(interface, kStatus) != 0 || !iterNext_(&args) ||
            iterType_(&args) != DBUS_TYPE_ARRAY) {
            return false;
        }
        DBusMessageIter entries;
        iterRecurse_(&args, &entries);
        for (; iterType_(&entries) == DBUS_TYPE_DICT_ENTRY; iterNext_(&entries)) {
            DBusMessageIter entry;
            iterRecurse_(&entries, &entry);
            const char* name = nullptr;
            if (iterType_(&entry) != DBUS_TYPE_STRING) {
                continue;
            }
            iterBasic_(&entry, &name);
            if (name && WantsAccessibility(name) && iterNext_(&entry) &&
                Boolean(entry).value_or(false)) {
                return true;
            }
        }
        return false;
    }

    static bool WantsAccessibility(const char* property) {
        return std::strcmp(property, "IsEnabled") == 0 ||
               std::strcmp(property, "ScreenReaderEnabled") == 0;
    }

private:
    static constexpr const char* kDaemon = "org.freedesktop.DBus";
    static constexpr const char* kDaemonPath = "/org/freedesktop/DBus";

    struct Error {
        explicit Error(const BusCalls& calls) : free(calls.errorFree_) { calls.errorInit_(&error); }
        ~Error() { free(&error); }
        Error(const Error&) = delete;
        Error& operator=(const Error&) = delete;
        DBusError error;
        decltype(&dbus_error_free) free;
    };

    Message Owned(DBusMessage* message) const {
        return Message(message, [unref = unrefMessage_](DBusMessage* m) { unref(m); });
    }

    template <typename T> bool ReadArgs(DBusMessage* message, int type, T* value) const {
        Error error(*this);
        return getArgs_(message, &error.error, type, value, DBUS_TYPE_INVALID) != 0;
    }

    // A variant that holds a boolean, at iter.
    std::optional<bool> Boolean(DBusMessageIter& iter) const {
        if (iterType_(&iter) != DBUS_TYPE_VARIANT) {
            return std::nullopt;
        }
        DBusMessageIter inner;
        iterRecurse_(&iter, &inner);
        if (iterType_(&inner) != DBUS_TYPE_BOOLEAN) {
            return std::nullopt;
        }
        dbus_bool_t value = false;
        iterBasic_(&inner, &value);
        return value != 0;
    }

    Message Ask(DBusConnection* connection, const char* destination, const char* path,
                const char* interface, const char* method,
                std::initializer_list<const char*> arguments, Clock::time_point deadline) const {
        const int timeoutMs = MillisecondsLeft(deadline);
        if (timeoutMs <= 0) {
            return nullptr;
        }
        const Message call = Owned(newCall_(destination, path, interface, method));
        if (!call) {
            return nullptr;
        }
        for (const char* argument : arguments) {
            if (!appendArgs_(call.get(), DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID)) {
                return nullptr;
            }
        }
        Error error(*this);
        return Owned(call_(connection, call.get(), timeoutMs, &error.error));
    }

    template <typename F> F Find(const char* name) const { return dbus_.Find<F>(name); }

    const DbusLibrary& dbus_;
    decltype(&dbus_error_init) errorInit_ = Find<decltype(&dbus_error_init)>("dbus_error_init");
    decltype(&dbus_error_free) errorFree_ = Find<decltype(&dbus_error_free)>("dbus_error_free");
    decltype(&dbus_connection_open_private) open_ =
        Find<decltype(&dbus_connection_open_private)>("dbus_connection_open_private");
    decltype(&dbus_connection_close) close_ =
        Find<decltype(&dbus_connection_close)>("dbus_connection_close");
    decltype(&dbus_connection_unref) unrefConnection_ =
        Find<decltype(&dbus_connection_unref)>("dbus_connection_unref");
    decltype(&dbus_message_new_method_call) newCall_ =
        Find<decltype(&dbus_message_new_method_call)>("dbus_message_new_method_call");
    decltype(&dbus_message_append_args) appendArgs_ =
        Find<decltype(&dbus_message_append_args)>("dbus_message_append_args");
    decltype(&dbus_message_get_args) getArgs_ =
        Find<decltype(&dbus_message_get_args)>("dbus_message_get_args");
    decltype(&dbus_message_unref) unrefMessage_ =
        Find<decltype(&dbus_message_unref)>("dbus_message_unref");
    decltype(&dbus_connection_send_with_reply_and_block) call_ =
        Find<decltype(&dbus_connection_send_with_reply_and_block)>(
            "dbus_connection_send_with_reply_and_block");
    decltype(&dbus_message_iter_init) iterInit_ =
        Find<decltype(&dbus_message_iter_init)>("dbus_message_iter_init");
    decltype(&dbus_message_iter_get_arg_type) iterType_ =
        Find<decltype(&dbus_message_iter_get_arg_type)>("dbus_message_iter_get_arg_type");
    decltype(&dbus_message_iter_recurse) iterRecurse_ =
        Find<decltype(&dbus_message_iter_recurse)>("dbus_message_iter_recurse");
    decltype(&dbus_message_iter_get_basic) iterBasic_ =
        Find<decltype(&dbus_message_iter_get_basic)>("dbus_message_iter_get_basic");
    decltype(&dbus_message_iter_next) iterNext_ =
        Find<decltype(&dbus_message_iter_next)>("dbus_message_iter_next");
    decltype(&dbus_connection_read_write) readWrite_ =
        Find<decltype(&dbus_connection_read_write)>("dbus_connection_read_write");
    decltype(&dbus_connection_pop_message) popMessage_ =
        Find<decltype(&dbus_connection_pop_message)>("dbus_connection_pop_message");
    decltype(&dbus_message_is_signal) isSignal_ =
        Find<decltype(&dbus_message_is_signal)>("dbus_message_is_signal");
    decltype(&dbus_connection_get_is_connected) connected_ =
        Find<decltype(&dbus_connection_get_is_connected)>("dbus_connection_get_is_connected");
};

// The session bus's answer to a question it is given a second for: a
// session bus that does not answer in that time counts as none.
constexpr auto kSessionBusAnswer = std::chrono::seconds(1);

Clock::time_point SessionBusDeadline() {
    return Clock::now() + kSessionBusAnswer;
}

#endif

// How long a bus that is announced but does not answer is waited for: one
// that starts late still joins; one that never answers is given up on.
constexpr auto kBusPatience = std::chrono::seconds(30);
// Between two tries at a bus that is not there yet.
constexpr auto kRetryPause = std::chrono::milliseconds(250);

// What the probe's thread and the drawing thread share: the verdict goes
// through a pipe that the drawing thread's loop watches, and a cancelled
// probe stops at its next pause. Both ends stay open while either side
// holds this, so a write never meets a closed pipe.
class ProbeChannel {
public:
    ProbeChannel() {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) {
            fds_[0] = fds_[1] = -1;
        }
    }
    ~ProbeChannel() {
        for (const int fd : fds_) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    ProbeChannel(const ProbeChannel&) = delete;
    ProbeChannel& operator=(const ProbeChannel&) = delete;

    bool Open() const { return fds_[0] >= 0; }
    int ReadEnd() const { return fds_[0]; }

    void Tell(bool join) {
        const char verdict = join ? 'y' : 'n';
        ssize_t written = 0;
        do {
            written = write(fds_[1], &verdict, 1);
        } while (written < 0 && errno == EINTR);
    }
    // The verdict, once it came: whether to load the layer.
    std::optional<bool> Heard() const {
        char verdict = 0;
        if (read(fds_[0], &verdict, 1) != 1) {
            return std::nullopt;
        }
        return verdict == 'y';
    }

    void Cancel() {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        wake_.notify_all();
    }
    // Pauses for the time given; false when cancelled meanwhile.
    bool Pause(std::chrono::milliseconds pause) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, pause, [this] { return cancelled_; });
    }
    bool Cancelled() {
        const std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    int fds_[2] = {-1, -1};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
};

#ifdef SWIVLET_HAVE_DBUS_HEADERS

// Whether the launcher's Status wants accessibility: IsEnabled or
// ScreenReaderEnabled is true, or there is no Status to ask.
bool AccessibilityWanted(const BusCalls& calls, DBusConnection* session) {
    const std::optional<bool> enabled =
        calls.StatusFlag(session, "IsEnabled", SessionBusDeadline());
    if (!enabled) {
        return true;
    }
    return *enabled ||
           calls.StatusFlag(session, "ScreenReaderEnabled", SessionBusDeadline()).value_or(false);
}

// Waits on the session connection for the launcher to turn accessibility
// on (a screen reader started after the program); false when the probe is
// cancelled or the session bus goes. Wakes four times a second to look.
bool WaitUntilWanted(const BusCalls& calls, DBusConnection* session, ProbeChannel& channel) {
    constexpr int kLookMs = 250;
    while (!channel.Cancelled() && calls.Connected(session)) {
        if (const BusCalls::Message message = calls.Next(session, kLookMs)) {
            if (calls.TurnsAccessibilityOn(message.get())) {
                return true;
            }
        }
    }
    return false;
}

// Until the bus at address completes its handshake and answers Hello; a bus
// not there yet is tried again. False when the deadline passes first.
bool BusAnswers(const BusCalls& calls, const std::string& address, ProbeChannel& channel) {
    const Clock::time_point deadline = Clock::now() + kBusPatience;
    while (!channel.Cancelled() && Clock::now() < deadline) {
        if (calls.Greeted(address, deadline)) {
            return true;
        }
        if (!channel.Pause(kRetryPause)) {
            return false;
        }
    }
    return false;
}

// On the probe's thread, the rule: the layer loads when a bus is announced
// and the launcher on the session bus wants accessibility (or there is none
// to ask), and the bus answers. Where the launcher does not want it yet,
// its PropertiesChanged are waited for. The thread touches nothing of the
// drawing thread's: a connection of its own to the X server, libdbus
// loaded for it.
bool BusJoinable(ProbeChannel& channel) {
    std::optional<std::string> address;
    if (EnvironmentSet("AT_SPI_BUS_ADDRESS")) {
        address = std::getenv("AT_SPI_BUS_ADDRESS");
    } else {
        address = RootPropertyAddress();
    }
    const std::optional<std::string> sessionAddress = SessionBusAddress();
    if (!address && !sessionAddress) {
        return false; // nothing to ask: libdbus is not even loaded
    }
    const DbusLibrary dbus;
    const BusCalls calls(dbus);
    if (!calls.Usable()) {
        return false;
    }
    BusCalls::Connection session =
        sessionAddress ? calls.Greeted(*sessionAddress, SessionBusDeadline()) : nullptr;
    const bool launcher =
        session && calls.NameHasOwner(session.get(), kBusLauncherName, SessionBusDeadline());
    if (launcher) {
        // Before the question, so that a change right after it is heard.
        const std::string rule = std::string("type='signal',sender='") + kBusLauncherName +
                                 "',path='" + kLauncherPath + "',interface='" + kProperties +
                                 "',member='PropertiesChanged'";
        const bool watching = calls.AddMatch(session.get(), rule.c_str(), SessionBusDeadline());
        if (!AccessibilityWanted(calls, session.get()) &&
            (!watching || !WaitUntilWanted(calls, session.get(), channel))) {
            return false;
        }
        if (!address) {
            address = calls.AskString(session.get(), kBusLauncherName, kLauncherPath,
                                      "org.a11y.Bus", "GetAddress", {}, SessionBusDeadline());
        }
    }
    session.reset();
    return address && BusAnswers(calls, *address, channel);
}

#else

// Without libdbus's declarations the bus cannot be asked; the bridge is
// left to find out.
bool BusJoinable(ProbeChannel&) {
    return EnvironmentSet("AT_SPI_BUS_ADDRESS") || RootPropertyAddress();
}

#endif

void LoadLayer(TApplication& application) {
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

// Holds the application's observer slot while the bus is asked, the one
// thing an application keeps for the start-up step, and hears nothing
// meanwhile: the layer builds its tree from what is there when it starts.
// The asking runs on a thread of its own, so the event loop never waits
// for a bus; the verdict comes into the loop through the channel's pipe.
// When it says join, the slot is handed to the layer from a timer, as the
// layer refuses a slot that is taken.
class PendingAccessibility final : public forms::ControlObserver, public forms::LoopSource {
public:
    explicit PendingAccessibility(TApplication& application)
        : application_(application), backend_(application.GetBackend()),
          channel_(std::make_shared<ProbeChannel>()) {}

    ~PendingAccessibility() override {
        StopWatching();
        channel_->Cancel();
        if (!probe_.joinable()) {
            return;
        }
        // A thread stuck in a connect to a bus with a full backlog cannot be
        // woken; it holds its own share of the channel and ends with the
        // process.
        if (heard_) {
            probe_.join();
        } else {
            probe_.detach();
        }
    }
    PendingAccessibility(const PendingAccessibility&) = delete;
    PendingAccessibility& operator=(const PendingAccessibility&) = delete;

    // Starts the probe; false (and nothing running) when the loop cannot
    // watch it or no thread can be made.
    bool Start() {
        if (!channel_->Open() || !(watching_ = backend_.AddLoopSource(*this))) {
            return false;
        }
        try {
            probe_ = std::thread([channel = channel_] { channel->Tell(BusJoinable(*channel)); });
        } catch (const std::system_error&) {
            return false;
        }
        return true;
    }

    std::optional<std::chrono::milliseconds> Prepare(std::vector<pollfd>& fds) override {
        fds.push_back(pollfd{channel_->ReadEnd(), POLLIN, 0});
        return std::nullopt;
    }

    void Dispatch(std::span<const pollfd> fds) override {
        if (fds.empty() || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            return;
        }
        if (const std::optional<bool> join = channel_->Heard()) {
            heard_ = true;
            Finish(*join);
        }
    }

private:
    void StopWatching() {
        if (watching_) {
            backend_.RemoveLoopSource(*this);
            watching_ = false;
        }
    }

    // Ends this object from a timer, out of its own dispatch; the layer
    // takes the slot after it when the bus answered.
    void Finish(bool join) {
        StopWatching();
        channel_->Cancel();
        handOver_.Start(backend_, 0, [&application = application_, self = this, join] {
            if (application.GetControlObserver() != self) {
                return;
            }
            application.SetControlObserver(nullptr);
            if (join) {
                LoadLayer(application);
            }
        });
    }

    TApplication& application_;
    forms::Backend& backend_;
    std::shared_ptr<ProbeChannel> channel_;
    std::thread probe_;
    forms::BackendTimer handOver_;
    bool watching_ = false;
    bool heard_ = false;
};

} // namespace

void LoadAccessibility(TApplication& application) {
    const char* off = std::getenv("NO_AT_BRIDGE");
    if (off && std::strcmp(off, "1") == 0) {
        return;
    }
    if (application.GetControlObserver()) {
        return;
    }
    auto pending = std::make_unique<PendingAccessibility>(application);
    PendingAccessibility& probe = *pending;
    // In the slot before the thread starts, so that the verdict always
    // finds it there.
    application.SetControlObserver(std::move(pending));
    if (!probe.Start()) {
        application.SetControlObserver(nullptr);
    }
}

} // namespace startup
