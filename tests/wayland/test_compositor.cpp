/*
 * Runs a small Wayland compositor inside the test's own process, so a test can read what a client
 * asked for and send it chosen events. Requests reach one dispatcher, which keeps records keyed by
 * wl_resource; a surface's attached buffer, scale and frame callbacks wait there until Commit
 * turns them into what is shown. No thread runs the event loop: requests are handled, and queued
 * events flushed, while a test sits in WaitFor, so a test sends events or changes state first and
 * then waits for the effect. When a tracked resource is destroyed its records are dropped, so
 * pointers handed out to them last only that long.
 */
#include "test_compositor.h"

#include <cstring>
#include <cursor-shape-v1-server-protocol.h>
#include <list>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <wayland-server.h>
#include <xdg-decoration-unstable-v1-server-protocol.h>
#include <xdg-shell-server-protocol.h>

namespace waylandtest {
namespace {

using namespace std::chrono_literals;

std::filesystem::path MakeRuntimeDir() {
    // mkdtemp replaces the six X characters in place, so the string returned below already holds
    // the real folder's name.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "test-compositor-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot make a runtime folder for the test compositor");
    }
    return pattern;
}

// Returns a listening socket that the caller owns; on failure the descriptor is closed before the
// throw.
int ListenOn(const std::filesystem::path& path) {
    sockaddr_un address{};
    const std::string name = path.string();
    // Equality is refused as well, to leave room for the closing zero: where sun_path has 108
    // bytes, as on Linux, the longest path taken is 107 characters. The address starts zeroed, so
    // the copy below needs no terminator of its own.
    if (name.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + name);
    }
    address.sun_family = AF_UNIX;
    name.copy(address.sun_path, name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 8) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot listen on " + name);
    }
    return fd;
}

// The arguments of a request as the signature lists them: its letters
// without the version prefix and the nullable marks.
std::string ArgumentLetters(const char* signature) {
    // With the marks gone, letter i describes argument i and types[i]: "2?oii" becomes "oii", so
    // index 0 is the object. Handle relies on this match.
    std::string letters;
    for (const char* c = signature; *c != '\0'; ++c) {
        if (*c != '?' && (*c < '0' || *c > '9')) {
            letters += *c;
        }
    }
    return letters;
}

// A file of the given size, all zeros, to send as a keymap.
int ZeroFile(std::size_t bytes) {
    // A size of 0 still gives a valid descriptor, which the keymap event has to carry even when it
    // announces that there is no keymap.
    const int fd = memfd_create("test-compositor-keymap", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        throw std::runtime_error("cannot make the keymap's file");
    }
    return fd;
}

} // namespace

// Takes over fd after closing the descriptor held so far; a negative value means that nothing is
// held.
void TestCompositor::Fd::Reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

// Coordinates count buffer pixels, not scaled surface units. With a bufferWidth of 100, x 3 and y
// 2 read index 2 * 100 + 3 = 203. The top byte is masked off, so no pixel inside can equal the
// 0xffffffff returned for a point outside.
std::uint32_t TestCompositor::Surface::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= bufferWidth || y >= bufferHeight) {
        return 0xffffffffU;
    }
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bufferWidth) +
                  static_cast<std::size_t>(x)] &
           0x00ffffffU;
}

struct TestCompositor::Impl {
    // What a resource stands for beyond its interface.
    struct Object {
        wl_resource* surface = nullptr; // xdg_surface, xdg_toplevel, decoration: their wl_surface
        wl_resource* xdgSurface = nullptr; // xdg_toplevel, xdg_popup
    };
    // The pending fields collect requests until the next commit; shown is what the tests read.
    struct SurfaceRecord {
        Surface shown;
        wl_resource* pendingBuffer = nullptr;
        // Tells an attach of no buffer, which unmaps the surface, from a commit without any
        // attach, which keeps the present content.
        bool pendingAttach = false;
        // Stays in force from commit to commit until the client sets another scale.
        int pendingScale = 1;
        std::vector<wl_resource*> pendingFrames;
        wl_resource* xdgSurface = nullptr;
        wl_resource* toplevel = nullptr;
        wl_resource* popup = nullptr;
        wl_resource* decoration = nullptr;
        // Set by the first configure and cleared when the xdg_surface goes, so a new role on the
        // same wl_surface gets a first configure again.
        bool roleConfigured = false;
    };
    struct Global {
        Impl* impl;
        const wl_interface* interface;
        std::uint32_t version;
    };
    struct ClientWatch {
        wl_listener created{};
        Impl* impl = nullptr;
    };
    // A connected client: each needs a listener of its own, as a listener
    // is on one list at a time.
    struct ClientEnd {
        wl_listener destroyed{};
        Impl* impl = nullptr;
    };

    TestCompositor& owner;
    wl_display* display = nullptr;
    wl_protocol_logger* logger = nullptr;
    // libwayland keeps the address of each Global as Bind's data, so each is allocated on its own
    // and stays put when the vector grows.
    std::vector<std::unique_ptr<Global>> globals;
    // Holds each live resource that went through Track; Devices counts from it.
    std::map<wl_resource*, Object> objects;
    std::map<wl_resource*, SurfaceRecord> surfaces;
    std::map<wl_resource*, Toplevel> toplevels; // by xdg_toplevel
    std::vector<wl_resource*> seats;
    ClientWatch watch;
    // A list, because libwayland links to the listener inside each element and the elements must
    // not move as clients come and go.
    std::list<ClientEnd> clients;

    explicit Impl(TestCompositor& o) : owner(o) {}

    // The version is the highest one offered; a client may bind a lower one, which is what Bind
    // receives.
    void AddGlobal(const wl_interface* interface, std::uint32_t version) {
        globals.push_back(std::make_unique<Global>(Global{this, interface, version}));
        wl_global_create(display, interface, static_cast<int>(version), globals.back().get(),
                         &Impl::Bind);
    }

    static void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        auto* global = static_cast<Global*>(data);
        Impl& impl = *global->impl;
        wl_resource* resource =
            wl_resource_create(client, global->interface, static_cast<int>(version), id);
        // Tracked before any event is sent, so the resource's later requests and its destruction
        // reach this Impl.
        impl.Track(resource);
        const std::string_view name = global->interface->name;
        if (name == "wl_seat") {
            impl.seats.push_back(resource);
            impl.SendCapabilities(resource, true);
            // A client that bound version 1 does not know the name event, so it must not be sent
            // one.
            if (version >= WL_SEAT_NAME_SINCE_VERSION) {
                wl_seat_send_name(resource, "seat0");
            }
        } else if (name == "wl_output") {
            impl.SendOutput(resource);
        }
    }

    // The event states the whole set, not a change: pointer and keyboard give 1 | 2 = 3, touch
    // makes it 7, and 0 tells the client that its devices are gone.
    void SendCapabilities(wl_resource* seat, bool devices) {
        std::uint32_t caps = 0;
        if (devices) {
            caps = WL_SEAT_CAPABILITY_POINTER | WL_SEAT_CAPABILITY_KEYBOARD;
            if (owner.options_.touch) {
                caps |= WL_SEAT_CAPABILITY_TOUCH;
            }
        }
        wl_seat_send_capabilities(seat, caps);
    }

    void SendOutput(wl_resource* output) {
        wl_output_send_geometry(output, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "test",
                                WL_OUTPUT_TRANSFORM_NORMAL);
        // The refresh rate is in thousandths of a hertz, so 60000 is 60 Hz.
        wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED, 1024, 768,
                            60000);
        if (wl_resource_get_version(output) >= WL_OUTPUT_SCALE_SINCE_VERSION) {
            wl_output_send_scale(output, owner.options_.scale);
        }
        // Closes the group of events above, so that the client applies them together.
        if (wl_resource_get_version(output) >= WL_OUTPUT_DONE_SINCE_VERSION) {
            wl_output_send_done(output);
        }
    }

    // wl_shm is libwayland's own; its requests are seen only as they are
    // logged, before they are carried out or refused.
    static void Log(void* data, wl_protocol_logger_type type,
                    const wl_protocol_logger_message* logged) {
        if (type != WL_PROTOCOL_LOGGER_REQUEST) {
            return;
        }
        TestCompositor& owner = static_cast<Impl*>(data)->owner;
        const std::string_view interface = wl_resource_get_class(logged->resource);
        const std::string_view request = logged->message->name;
        const wl_argument* arguments = logged->arguments;
        // Positions count the new object's id as an argument too: create_pool is id, descriptor,
        // size, so the size is at 2. create_buffer is id, offset, width, height, stride, format,
        // hence 2, 3 and 4 below.
        if (interface == "wl_shm" && request == "create_pool") {
            owner.poolSizes_.push_back(arguments[2].i);
        } else if (interface == "wl_shm_pool" && request == "resize") {
            owner.poolSizes_.push_back(arguments[0].i);
        } else if (interface == "wl_shm_pool" && request == "create_buffer") {
            owner.buffersMade_.push_back(
                BufferMade{arguments[2].i, arguments[3].i, arguments[4].i});
        }
    }

    // The size told to the client is announced, while the file was made with fileBytes; the two
    // are set apart, so a test can make them differ.
    void SendKeymap(wl_resource* keyboard) {
        const std::optional<Keymap>& keymap = owner.options_.keymap;
        wl_keyboard_send_keymap(keyboard,
                                keymap ? WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                                       : WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP,
                                owner.keymapFile_.Get(), keymap ? keymap->announced : 0);
    }

    void AckConfigure(wl_resource* surface, std::uint32_t serial) {
        // Looked up with find, since indexing the map would add a record for an unknown surface.
        // Acks of a popup's configure end here too, as its record has no toplevel.
        const auto record = surfaces.find(surface);
        if (record == surfaces.end() || !record->second.toplevel) {
            return;
        }
        Toplevel& toplevel = toplevels[record->second.toplevel];
        toplevel.lastAcked = serial;
        // Counting starts over with each ack, and Commit adds to it only while the latest
        // configure is the one acked. After configures 7 and 8, an ack of 7 leaves new buffers
        // uncounted until 8 is acked.
        toplevel.buffersSinceAck = 0;
    }

    // The xdg_toplevel of the only top-level window, null when there is none.
    wl_resource* OnlyToplevelRole() const {
        if (toplevels.size() > 1) {
            throw std::logic_error("the client made more than one top-level window");
        }
        return toplevels.empty() ? nullptr : toplevels.begin()->first;
    }

    wl_resource* Track(wl_resource* resource) {
        // One dispatcher stands in for a table of handlers per interface. Gone runs however the
        // resource ends, by a request or with its client.
        wl_resource_set_dispatcher(resource, &Impl::Dispatch, this, this, &Impl::Gone);
        objects[resource] = Object{};
        return resource;
    }

    static void Gone(wl_resource* resource) {
        auto* impl = static_cast<Impl*>(wl_resource_get_user_data(resource));
        impl->Forget(resource);
    }

    // Clears the resource out of every map and link, since libwayland may give a later resource
    // the same address, and a stale entry would then be taken for the new one.
    void Forget(wl_resource* resource) {
        objects.erase(resource);
        toplevels.erase(resource);
        std::erase(seats, resource);
        if (owner.cursorSurface_ == resource) {
            owner.cursorSurface_ = nullptr;
        }
        // The surface's own record goes first; the loop then only has to unlink the resource from
        // the records that remain.
        surfaces.erase(resource);
        for (auto& [surface, record] : surfaces) {
            for (wl_resource** link :
                 {&record.xdgSurface, &record.toplevel, &record.popup, &record.decoration,
                  &record.shown.parent, &record.pendingBuffer}) {
                if (*link == resource) {
                    *link = nullptr;
                }
            }
            std::erase(record.pendingFrames, resource);
            if (record.xdgSurface == nullptr) {
                record.roleConfigured = false;
            }
        }
    }

    static int Dispatch(const void* data, void* target, std::uint32_t, const wl_message* message,
                        wl_argument* arguments) {
        // libwayland passes the implementation pointer given to Track back as const, though the
        // records behind it are changed here.
        auto* impl = const_cast<Impl*>(static_cast<const Impl*>(data));
        impl->Handle(static_cast<wl_resource*>(target), *message, arguments);
        return 0;
    }

    // Every request of every interface comes here; the ones that matter to
    // a test are recorded, new objects made, destructors honoured.
    void Handle(wl_resource* resource, const wl_message& message, wl_argument* arguments) {
        const std::string_view interface = wl_resource_get_class(resource);
        const std::string_view request = message.name;
        const std::string letters = ArgumentLetters(message.signature);
        wl_client* client = wl_resource_get_client(resource);
        std::vector<wl_resource*> made;
        // New objects are created before the request is looked at, so the branches below can take
        // made[0]. Each gets its parent's version, as the protocol prescribes.
        for (std::size_t i = 0; i < letters.size(); ++i) {
            if (letters[i] == 'n' && message.types[i]) {
                made.push_back(Track(wl_resource_create(
                    client, message.types[i], wl_resource_get_version(resource), arguments[i].n)));
            }
        }
        // Valid only for an argument whose letter is 'o'; it gives null where the client passed no
        // object.
        const auto object = [&](std::size_t i) {
            return reinterpret_cast<wl_resource*>(arguments[i].o);
        };
        if (interface == "wl_compositor" && request == "create_surface") {
            surfaces[made[0]] = SurfaceRecord{};
        } else if (interface == "wl_surface") {
            HandleSurface(resource, request, arguments, made);
        } else if (interface == "wl_subcompositor" && request == "get_subsurface") {
            // The arguments are the new id, the surface and its parent, so 1 is the child and 2
            // the parent.
            SurfaceRecord& child = surfaces[object(1)];
            child.shown.subsurface = true;
            child.shown.parent = object(2);
        } else if (interface == "xdg_wm_base" && request == "get_xdg_surface") {
            objects[made[0]].surface = object(1);
            surfaces[object(1)].xdgSurface = made[0];
        } else if (interface == "xdg_surface" && request == "get_toplevel") {
            // The wl_surface was noted on the xdg_surface by get_xdg_surface, so that request has
            // to have come first.
            wl_resource* surface = objects[resource].surface;
            objects[made[0]] = Object{surface, resource};
            surfaces[surface].toplevel = made[0];
            Toplevel toplevel;
            toplevel.surface = surface;
            toplevels[made[0]] = toplevel;
        } else if (interface == "xdg_surface" && request == "get_popup") {
            wl_resource* surface = objects[resource].surface;
            objects[made[0]] = Object{surface, resource};
            surfaces[surface].popup = made[0];
        } else if (interface == "xdg_toplevel" && request == "set_title") {
            toplevels[resource].title = arguments[0].s ? arguments[0].s : "";
        } else if (interface == "xdg_toplevel" && request == "set_app_id") {
            toplevels[resource].appId = arguments[0].s ? arguments[0].s : "";
        } else if (interface == "zxdg_decoration_manager_v1" &&
                   request == "get_toplevel_decoration") {
            // The request names the xdg_toplevel, and its Object leads back to the wl_surface
            // whose record holds the decoration for ConfigureRole.
            wl_resource* surface = objects[object(1)].surface;
            objects[made[0]].surface = surface;
            surfaces[surface].decoration = made[0];
        } else if (interface == "xdg_surface" && request == "ack_configure") {
            AckConfigure(objects[resource].surface, arguments[0].u);
        } else if (interface == "wl_seat" && request == "get_keyboard") {
            SendKeymap(made[0]);
        } else if (interface == "wp_cursor_shape_device_v1" && request == "set_shape") {
            owner.cursorShape_ = arguments[1].u;
        } else if (interface == "wl_pointer" && request == "set_cursor") {
            owner.cursorSurface_ = object(1);
        }
        // Counted per interface before the resource is destroyed below, so the count outlives the
        // device.
        if (request == "release") {
            ++owner.released_[std::string(interface)];
        }
        // Destroying the resource calls Gone and with it Forget, so this stays the last step:
        // nothing after it may use the resource.
        if (request == "destroy" || request == "release") {
            wl_resource_destroy(resource);
        }
    }

    // Attach, scale and frame are only noted here and take effect together at the commit; other
    // surface requests pass without a record.
    void HandleSurface(wl_resource* surface, std::string_view request, wl_argument* arguments,
                       const std::vector<wl_resource*>& made) {
        SurfaceRecord& record = surfaces[surface];
        if (request == "attach") {
            record.pendingBuffer = reinterpret_cast<wl_resource*>(arguments[0].o);
            record.pendingAttach = true;
        } else if (request == "set_buffer_scale") {
            record.pendingScale = arguments[0].i;
        } else if (request == "frame") {
            record.pendingFrames.push_back(made[0]);
        } else if (request == "commit") {
            owner.Commit(surface);
        }
    }

    // A configure of the role's surface: the first answers the commit that
    // carries no buffer, and the decoration's mode comes with it.
    std::uint32_t ConfigureRole(SurfaceRecord& record, std::int32_t width, std::int32_t height) {
        // Sent ahead of the first configure only, because the xdg_surface configure further down
        // is what makes the client apply the mode.
        if (!record.roleConfigured && record.decoration) {
            const std::uint32_t mode = owner.options_.decorations == Decorations::ClientSide
                                           ? ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                                           : ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
            zxdg_toplevel_decoration_v1_send_configure(record.decoration, mode);
        }
        record.roleConfigured = true;
        const std::uint32_t serial = owner.NextSerial();
        if (record.toplevel) {
            // Left empty: the window is told of no state, such as activated or maximized.
            wl_array states;
            wl_array_init(&states);
            xdg_toplevel_send_configure(record.toplevel, width, height, &states);
            wl_array_release(&states);
            Toplevel& toplevel = toplevels[record.toplevel];
            toplevel.configured = true;
            // Kept so that Commit can compare it with lastAcked.
            toplevel.lastConfigure = serial;
        } else if (record.popup) {
            xdg_popup_send_configure(record.popup, 0, 0, 100, 40);
        }
        // Comes last, as it closes the sequence: the role's events before it take effect with the
        // serial that the client acks.
        xdg_surface_send_configure(record.xdgSurface, serial);
        return serial;
    }

    // Runs for clients that came through the socket and for those made by ConnectClient.
    static void ClientCreated(wl_listener* listener, void* data) {
        ClientWatch* w = wl_container_of(listener, w, created);
        ClientEnd& end = w->impl->clients.emplace_back();
        end.impl = w->impl;
        end.destroyed.notify = &Impl::ClientDestroyed;
        wl_client_add_destroy_listener(static_cast<wl_client*>(data), &end.destroyed);
    }
    static void ClientDestroyed(wl_listener* listener, void*) {
        ClientEnd* end = wl_container_of(listener, end, destroyed);
        // Unlinked before the element is freed on the next line; otherwise libwayland's list would
        // still point into freed memory.
        wl_list_remove(&listener->link);
        end->impl->clients.remove_if([end](const ClientEnd& kept) { return &kept == end; });
    }
};

TestCompositor::TestCompositor(Options options)
    : options_(options), runtimeDir_(MakeRuntimeDir()), socketName_("test-compositor"),
      keymapFile_(ZeroFile(options.keymap ? options.keymap->fileBytes : 0)),
      impl_(std::make_unique<Impl>(*this)) {
    Impl& impl = *impl_;
    impl.display = wl_display_create();
    const int fd = ListenOn(runtimeDir_ / socketName_);
    // On success the display owns the descriptor and closes it; only on failure is it closed here.
    if (!impl.display || wl_display_add_socket_fd(impl.display, fd) != 0) {
        close(fd);
        throw std::runtime_error("cannot start the test compositor");
    }
    impl.watch.impl = &impl;
    impl.watch.created.notify = &Impl::ClientCreated;
    // Clients on the socket are accepted only once WaitFor runs the loop, so this listener, the
    // logger and the globals below are all in place before the first one.
    wl_display_add_client_created_listener(impl.display, &impl.watch.created);
    impl.logger = wl_display_add_protocol_logger(impl.display, &Impl::Log, &impl);
    wl_display_init_shm(impl.display);
    impl.AddGlobal(&wl_compositor_interface, 4);
    impl.AddGlobal(&wl_subcompositor_interface, 1);
    impl.AddGlobal(&xdg_wm_base_interface, 2);
    impl.AddGlobal(&wl_seat_interface, options_.seatVersion);
    impl.AddGlobal(&wl_output_interface, 2);
    if (options_.decorations != Decorations::NotOffered) {
        impl.AddGlobal(&zxdg_decoration_manager_v1_interface, 1);
    }
    if (options_.cursorShape) {
        impl.AddGlobal(&wp_cursor_shape_manager_v1_interface, 1);
    }
}

TestCompositor::~TestCompositor() {
    // Destroying the display ends the clients and their resources, which
    // the records hear of.
    wl_display_destroy_clients(impl_->display);
    // The logger goes after the clients, and before the display it was added to.
    if (impl_->logger) {
        wl_protocol_logger_destroy(impl_->logger);
    }
    wl_display_destroy(impl_->display);
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

// A client joins the folder and the name into the path of the listening socket, so both have to be
// passed.
std::vector<std::string> TestCompositor::ClientEnvironment() const {
    return {"XDG_RUNTIME_DIR=" + runtimeDir_.string(), "WAYLAND_DISPLAY=" + socketName_, "DISPLAY",
            "WAYLAND_SOCKET", "SWIVLET_BACKEND=wayland"};
}

// Connects a client without the socket path. The returned descriptor still belongs to clientEnd_,
// and a second call closes the earlier one.
int TestCompositor::ConnectClient() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::runtime_error("cannot make a socket pair for the test compositor's client");
    }
    clientEnd_.Reset(ends[1]);
    // Once the client is made, libwayland owns ends[0] and closes it with the client.
    if (!wl_client_create(impl_->display, ends[0])) {
        close(ends[0]);
        clientEnd_.Reset();
        throw std::runtime_error("cannot make the test compositor's client");
    }
    return clientEnd_.Get();
}

// While this copy is open the compositor's end sees no hangup, even if a process holding another
// copy of it has ended.
void TestCompositor::CloseClientEnd() {
    clientEnd_.Reset();
}

// Returns whether the condition held in time. The condition is tried before the deadline is
// checked, so even a timeout of 0 tests it once; a false result can come up to about 20 ms late.
bool TestCompositor::WaitFor(const std::function<bool()>& condition,
                             std::chrono::milliseconds timeout) {
    wl_event_loop* loop = wl_display_get_event_loop(impl_->display);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Events that the test queued go out before each wait; without this the client might never
        // answer them and the loop would wait in vain.
        wl_display_flush_clients(impl_->display);
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Wakes for every request; the short bound only lets the deadline
        // and conditions on other things (a process's end) be seen.
        wl_event_loop_dispatch(loop, 20);
    }
}

// Applies the pending state in order: buffer, scale, frame callbacks, then the window's counters
// and the first configure.
void TestCompositor::Commit(wl_resource* surface) {
    Impl::SurfaceRecord& record = impl_->surfaces[surface];
    bool newBuffer = false;
    if (record.pendingAttach) {
        record.pendingAttach = false;
        Surface& shown = record.shown;
        // Emptied first, so an attach of no buffer leaves width 0, which the rest of the code
        // reads as unmapped. A buffer that is not shared memory leaves it at 0 too.
        shown.bufferWidth = 0;
        shown.bufferHeight = 0;
        shown.pixels.clear();
        if (wl_resource* buffer = record.pendingBuffer) {
            if (wl_shm_buffer* shm = wl_shm_buffer_get(buffer)) {
                // Between begin and end, libwayland catches the fault raised when the client has
                // shrunk the file behind its pool, which would otherwise end the test process.
                wl_shm_buffer_begin_access(shm);
                shown.bufferWidth = wl_shm_buffer_get_width(shm);
                shown.bufferHeight = wl_shm_buffer_get_height(shm);
                const int stride = wl_shm_buffer_get_stride(shm);
                const auto* data = static_cast<const unsigned char*>(wl_shm_buffer_get_data(shm));
                shown.pixels.resize(static_cast<std::size_t>(shown.bufferWidth) *
                                    static_cast<std::size_t>(shown.bufferHeight));
                // Copied row by row because a stride may be longer than a row: at width 10 and
                // stride 64, 40 bytes are taken from every 64. Pixels are taken to be 4 bytes
                // each.
                for (int y = 0; y < shown.bufferHeight; ++y) {
                    std::memcpy(&shown.pixels[static_cast<std::size_t>(y) *
                                              static_cast<std::size_t>(shown.bufferWidth)],
                                data + static_cast<std::ptrdiff_t>(y) * stride,
                                static_cast<std::size_t>(shown.bufferWidth) * 4);
                }
                wl_shm_buffer_end_access(shm);
            }
            // The pixels are copied by now, so the client may reuse its buffer at once.
            wl_buffer_send_release(buffer);
            record.pendingBuffer = nullptr;
            newBuffer = true;
        }
    }
    record.shown.bufferScale = record.pendingScale;
    // Moved out before the loop, because destroying a callback calls Forget, which erases from
    // pendingFrames while this loop would be walking it.
    const std::vector<wl_resource*> frames = std::move(record.pendingFrames);
    record.pendingFrames.clear();
    for (wl_resource* callback : frames) {
        // Each callback is answered at once, with a clock that moves 16 ms a time rather than real
        // time.
        wl_callback_send_done(callback, time_ += 16);
        wl_resource_destroy(callback);
    }
    if (record.toplevel) {
        Toplevel& toplevel = impl_->toplevels[record.toplevel];
        toplevel.committed = true;
        if (newBuffer && toplevel.lastAcked == toplevel.lastConfigure) {
            ++toplevel.buffersSinceAck;
        }
    }
    // Answers the first commit without a buffer. Size 0 by 0 leaves the choice of size to the
    // client. With configuresFirst off, the test has to call Configure itself.
    if (options_.configuresFirst && record.xdgSurface && !record.roleConfigured &&
        record.shown.bufferWidth == 0) {
        impl_->ConfigureRole(record, 0, 0);
    }
    if (record.toplevel && record.shown.bufferWidth > 0) {
        Toplevel& toplevel = impl_->toplevels[record.toplevel];
        // Filled once, at the first commit that shows a buffer, so later titles do not change what
        // the window was first mapped with.
        if (!toplevel.titleAtFirstBuffer) {
            toplevel.titleAtFirstBuffer = toplevel.title;
            toplevel.appIdAtFirstBuffer = toplevel.appId;
        }
    }
}

// Mapped means that the window's surface shows a buffer of some width. Null when no window does;
// unlike OnlyToplevel, it does not throw when there are several windows.
const TestCompositor::Toplevel* TestCompositor::MappedToplevel() const {
    for (const auto& [resource, toplevel] : impl_->toplevels) {
        const auto surface = impl_->surfaces.find(toplevel.surface);
        if (surface != impl_->surfaces.end() && surface->second.shown.bufferWidth > 0) {
            return &toplevel;
        }
    }
    return nullptr;
}

// Gives the window whether or not it is mapped, or null before the client makes one.
const TestCompositor::Toplevel* TestCompositor::OnlyToplevel() const {
    wl_resource* role = impl_->OnlyToplevelRole();
    return role ? &impl_->toplevels.at(role) : nullptr;
}

// Null for a surface that is unknown or already destroyed.
const TestCompositor::Surface* TestCompositor::SurfaceOf(wl_resource* surface) const {
    const auto found = impl_->surfaces.find(surface);
    return found == impl_->surfaces.end() ? nullptr : &found->second.shown;
}

// Counts direct children only; a subsurface of a subsurface counts for its own parent.
int TestCompositor::SubsurfacesOf(wl_resource* surface) const {
    int count = 0;
    for (const auto& [resource, record] : impl_->surfaces) {
        count += record.shown.subsurface && record.shown.parent == surface;
    }
    return count;
}

wl_resource* TestCompositor::DeviceOf(const std::string& interface) const {
    wl_resource* newest = nullptr;
    for (const auto& [resource, object] : impl_->objects) {
        if (interface == wl_resource_get_class(resource)) {
            newest = resource;
        }
    }
    return newest;
}

// Counts live resources, so a device that the client released is no longer in the number.
int TestCompositor::Devices(const std::string& interface) const {
    int count = 0;
    for (const auto& [resource, object] : impl_->objects) {
        count += interface == wl_resource_get_class(resource);
    }
    return count;
}

// Turns false only after the loop has noticed the hangup, so wait for it with WaitFor.
bool TestCompositor::ClientConnected() const {
    return !impl_->clients.empty();
}

// Returns the serial, to be compared with the window's lastAcked. It counts as the first configure
// if none was sent, and Commit then sends none of its own.
std::uint32_t TestCompositor::Configure(std::int32_t width, std::int32_t height) {
    wl_resource* role = impl_->OnlyToplevelRole();
    const auto record =
        role ? impl_->surfaces.find(impl_->toplevels.at(role).surface) : impl_->surfaces.end();
    if (record == impl_->surfaces.end() || !record->second.xdgSurface) {
        throw std::logic_error("configure before the client made its top-level window");
    }
    return impl_->ConfigureRole(record->second, width, height);
}

// Only asks: the window stays until the client destroys it. Does nothing when there is no window.
void TestCompositor::Close() {
    if (wl_resource* role = impl_->OnlyToplevelRole()) {
        xdg_toplevel_send_close(role);
    }
}

void TestCompositor::SetOutputScale(std::int32_t scale) {
    // Stored first, because SendOutput reads it, as does any later bind of the output.
    options_.scale = scale;
    for (const auto& [resource, object] : impl_->objects) {
        if (std::string_view(wl_resource_get_class(resource)) == "wl_output") {
            impl_->SendOutput(resource);
        }
    }
}

// The point is relative to the window's surface. wl_fixed has 8 fractional bits, so x 10 is sent
// as 2560.
void TestCompositor::PointerEnter(int x, int y) {
    const Toplevel* toplevel = MappedToplevel();
    wl_resource* pointer = DeviceOf("wl_pointer");
    if (!toplevel || !pointer) {
        throw std::logic_error("no mapped window or no pointer to enter it");
    }
    wl_pointer_send_enter(pointer, NextSerial(), toplevel->surface, wl_fixed_from_int(x),
                          wl_fixed_from_int(y));
    // Groups the pointer's events from version 5 on; older pointers do not know it.
    if (wl_resource_get_version(pointer) >= WL_POINTER_FRAME_SINCE_VERSION) {
        wl_pointer_send_frame(pointer);
    }
}

// The id names the finger until TouchUp is called with the same one.
void TestCompositor::TouchDown(std::int32_t id, int x, int y) {
    const Toplevel* toplevel = MappedToplevel();
    wl_resource* touch = DeviceOf("wl_touch");
    if (!toplevel || !touch) {
        throw std::logic_error("no mapped window or no touch screen");
    }
    wl_touch_send_down(touch, NextSerial(), time_ += 10, toplevel->surface, id,
                       wl_fixed_from_int(x), wl_fixed_from_int(y));
    wl_touch_send_frame(touch);
}

void TestCompositor::TouchUp(std::int32_t id) {
    wl_resource* touch = DeviceOf("wl_touch");
    if (!touch) {
        throw std::logic_error("no touch screen");
    }
    wl_touch_send_up(touch, NextSerial(), time_ += 10, id);
    wl_touch_send_frame(touch);
}

// Sends a focus enter with no keys held, then a press and a release 10 ms apart. The code is the
// raw evdev one, 8 less than the XKB keycode: 30 here is 38 in a keymap.
void TestCompositor::PressKey(std::uint32_t evdevCode) {
    const Toplevel* toplevel = OnlyToplevel();
    wl_resource* keyboard = DeviceOf("wl_keyboard");
    if (!toplevel || !keyboard) {
        throw std::logic_error("no window or no keyboard to enter it");
    }
    wl_array keys;
    wl_array_init(&keys);
    wl_keyboard_send_enter(keyboard, NextSerial(), toplevel->surface, &keys);
    wl_array_release(&keys);
    wl_keyboard_send_key(keyboard, NextSerial(), time_ += 10, evdevCode,
                         WL_KEYBOARD_KEY_STATE_PRESSED);
    wl_keyboard_send_key(keyboard, NextSerial(), time_ += 10, evdevCode,
                         WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Withdraws the capabilities only; the device resources live on until the client releases them,
// which released_ then counts.
void TestCompositor::RemoveSeatDevices() {
    for (wl_resource* seat : impl_->seats) {
        impl_->SendCapabilities(seat, false);
    }
}

// The client has to ask the seat for new devices after this, as none are made here.
void TestCompositor::RestoreSeatDevices() {
    for (wl_resource* seat : impl_->seats) {
        impl_->SendCapabilities(seat, true);
    }
}

} // namespace waylandtest
