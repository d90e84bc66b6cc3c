/*
 * Plays the server side of the Wayland protocol for one client and records what that client does.
 * The constructor sets up the display, the globals and the client's connection; after that,
 * requests are read only while RunUntil turns the loop. A bind goes through Bind to Adopt and
 * Greet. Later requests reach Dispatch, which creates the new objects, then Handle, which updates
 * the records the accessors read. Configure, PressKey and Close queue events that the next
 * RunUntil flushes. When a resource is destroyed, Forget and Unlink take its pointer out of the
 * records.
 */
#include "fake_compositor.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <wayland-server-protocol.h>
#include <xdg-decoration-unstable-v1-server-protocol.h>
#include <xdg-shell-server-protocol.h>

namespace waylandtest {
namespace {

using namespace std::chrono;

// Closes its descriptor on scope exit, also when SendKeymap throws. Closing right after the send
// is fine, because libwayland duplicates a descriptor when it queues the event.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

bool Is(wl_resource* resource, const wl_interface& interface) {
    return std::string_view(wl_resource_get_class(resource)) == interface.name;
}

// The interfaces of a message's new_id arguments, by argument index.
std::vector<std::pair<int, const wl_interface*>> NewObjects(const wl_message& message) {
    std::vector<std::pair<int, const wl_interface*>> found;
    int index = 0;
    for (const char* c = message.signature; *c != '\0'; ++c) {
        // Digits (the version that added the message) and the nullable mark take no argument slot,
        // so they must not advance the index. For "?oii" the object is argument 0; for
        // create_pool's "nhi" the new id is 0, the descriptor 1 and the size 2.
        if (*c == '?' || (*c >= '0' && *c <= '9')) {
            continue;
        }
        if (*c == 'n') {
            found.emplace_back(index, message.types[index]);
        }
        ++index;
    }
    return found;
}

} // namespace

FakeCompositor::FakeCompositor(Settings settings)
    : settings_(settings), display_(wl_display_create()) {
    if (!display_) {
        throw std::runtime_error("cannot make a Wayland display");
    }
    globals_ = {
        {this, &wl_compositor_interface, 4},
        {this, &wl_subcompositor_interface, 1},
        {this, &wl_shm_interface, 1},
        {this, &xdg_wm_base_interface, 2},
        {this, &zxdg_decoration_manager_v1_interface, 1},
        {this, &wl_output_interface, 2},
        {this, &wl_seat_interface, 5},
    };
    // libwayland keeps the address of each element as Bind's data, so globals_ is filled first and
    // must not grow or be reassigned afterwards.
    for (GlobalData& global : globals_) {
        wl_global_create(display_, global.interface, global.version, &global, Bind);
    }
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        // The destructor does not run when a constructor throws, so each failure path from here on
        // releases by hand what was made so far.
        wl_display_destroy(display_);
        throw std::runtime_error("cannot make a socket pair");
    }
    clientFd_ = fds[1];
    client_ = wl_client_create(display_, fds[0]);
    if (!client_) {
        close(fds[0]);
        close(clientFd_);
        wl_display_destroy(display_);
        throw std::runtime_error("cannot make the Wayland client");
    }
    clientWatch_.owner = this;
    clientWatch_.listener.notify = ClientDestroyed;
    wl_client_add_destroy_listener(client_, &clientWatch_.listener);
}

FakeCompositor::~FakeCompositor() {
    // Destroys the client and its resources while this object still holds
    // what their destructors update.
    wl_display_destroy(display_);
    CloseClientSocket();
}

void FakeCompositor::CloseClientSocket() {
    if (clientFd_ >= 0) {
        // The stored descriptor becomes -1, so a second call, or the destructor's, closes nothing.
        close(std::exchange(clientFd_, -1));
    }
}

bool FakeCompositor::RunUntil(const std::function<bool()>& done,
                              std::chrono::milliseconds patience) {
    const auto deadline = steady_clock::now() + patience;
    wl_event_loop* loop = wl_display_get_event_loop(display_);
    while (true) {
        // Flushing comes before the check, so that queued events go out even when done() already
        // holds. The check in turn comes before the deadline, so done() is asked at least once,
        // and once more after the last dispatch.
        wl_display_flush_clients(display_);
        if (done()) {
            return true;
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // Sleeps until something arrives, for a second at most. With 2500 ms of patience and a
        // silent client, the waits are about 1000, 1000 and 500 ms.
        wl_event_loop_dispatch(loop, static_cast<int>(std::min<long>(left.count(), 1000)));
    }
}

void FakeCompositor::Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    auto* global = static_cast<GlobalData*>(data);
    wl_resource* resource =
        wl_resource_create(client, global->interface, static_cast<int>(version), id);
    global->owner->Adopt(resource);
    global->owner->Greet(resource);
}

void FakeCompositor::Adopt(wl_resource* resource) {
    // One dispatcher serves every interface, in place of a table of handlers for each. This object
    // is passed twice: as the implementation, which Dispatch receives, and as the user data, which
    // Forget reads.
    wl_resource_set_dispatcher(resource, Dispatch, this, this, Forget);
}

// The events a client expects as soon as it binds a global.
void FakeCompositor::Greet(wl_resource* resource) {
    if (Is(resource, wl_shm_interface)) {
        wl_shm_send_format(resource, WL_SHM_FORMAT_ARGB8888);
        wl_shm_send_format(resource, WL_SHM_FORMAT_XRGB8888);
    } else if (Is(resource, wl_output_interface)) {
        wl_output_send_geometry(resource, 0, 0, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN, "fake",
                                "fake", WL_OUTPUT_TRANSFORM_NORMAL);
        wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, 1024, 768, 60000);
        // The scale goes out as the test set it, with no range check. It must precede done, which
        // closes the group of output properties.
        wl_output_send_scale(resource, settings_.outputScale);
        wl_output_send_done(resource);
    } else if (Is(resource, wl_seat_interface)) {
        wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_KEYBOARD);
    }
}

int FakeCompositor::Dispatch(const void* implementation, void* target, std::uint32_t,
                             const wl_message* message, wl_argument* args) {
    auto* self = static_cast<FakeCompositor*>(const_cast<void*>(implementation));
    auto* resource = static_cast<wl_resource*>(target);
    // Objects are made even for requests that Handle ignores, so that the client's later requests
    // on them find a resource. They take their parent's version.
    for (const auto& [index, interface] : NewObjects(*message)) {
        wl_resource* made = wl_resource_create(wl_resource_get_client(resource), interface,
                                               wl_resource_get_version(resource), args[index].n);
        self->Adopt(made);
        // The argument is a union: this overwrites the id, which therefore has to be read before.
        args[index].o = reinterpret_cast<wl_object*>(made); // for Handle
    }
    self->Handle(resource, *message, args);
    return 0;
}

void FakeCompositor::Handle(wl_resource* resource, const wl_message& message, wl_argument* args) {
    const std::string_view request = message.name;
    const auto made = [&](int index) { return reinterpret_cast<wl_resource*>(args[index].o); };
    // Matched by name before any interface, so it covers every kind of object. Destroying the
    // resource runs Forget, which clears it from the records.
    if (request == "destroy" || request == "release") {
        wl_resource_destroy(resource);
    } else if (Is(resource, wl_compositor_interface) && request == "create_surface") {
        surfaces_[made(0)];
    } else if (Is(resource, wl_shm_interface) && request == "create_pool") {
        // The received descriptor belongs to the handler. The pool is never mapped, only its size
        // is kept, so it is closed at once.
        close(args[1].h);
        poolSizes_.push_back(args[2].i);
    } else if (Is(resource, wl_shm_pool_interface) && request == "resize") {
        poolSizes_.push_back(args[0].i);
    } else if (Is(resource, wl_shm_pool_interface) && request == "create_buffer") {
        buffers_.push_back(Buffer{args[2].i, args[3].i, args[4].i});
    } else if (Is(resource, wl_surface_interface) && request == "attach") {
        SurfaceState& surface = surfaces_[resource];
        surface.pending = reinterpret_cast<wl_resource*>(args[0].o);
        // A null buffer is a valid attach that removes the content; this flag tells it apart from
        // a commit with no attach at all.
        surface.attached = true;
    } else if (Is(resource, wl_surface_interface) && request == "set_buffer_scale") {
        surfaces_[resource].scale = args[0].i;
        if (resource == toplevelSurface_) {
            bufferScale_ = args[0].i;
        }
    } else if (Is(resource, wl_surface_interface) && request == "frame") {
        surfaces_[resource].frames.push_back(made(0));
    } else if (Is(resource, wl_surface_interface) && request == "commit") {
        Commit(resource);
    } else if (Is(resource, xdg_wm_base_interface) && request == "get_xdg_surface") {
        xdgSurfaceOf_[made(0)] = reinterpret_cast<wl_resource*>(args[1].o);
    } else if (Is(resource, xdg_surface_interface) && request == "get_toplevel") {
        toplevel_ = made(0);
        toplevelXdgSurface_ = resource;
        toplevelSurface_ = xdgSurfaceOf_[resource];
        // Picks up a scale set before the surface became the top-level one; later changes arrive
        // through set_buffer_scale above.
        bufferScale_ = surfaces_[toplevelSurface_].scale;
    } else if (Is(resource, xdg_surface_interface) && request == "ack_configure") {
        lastAcked_ = args[0].u;
        bufferCommitsSinceAck_ = 0;
    } else if (Is(resource, wl_seat_interface) && request == "get_keyboard") {
        keyboards_.push_back(made(0));
        SendKeymap(made(0));
    }
}

void FakeCompositor::Commit(wl_resource* resource) {
    SurfaceState& surface = surfaces_[resource];
    if (surface.attached) {
        // A real compositor lets the old buffer go once the new one shows.
        if (surface.shown && surface.shown != surface.pending) {
            wl_buffer_send_release(surface.shown);
        }
        surface.shown = surface.pending;
        surface.attached = false;
        // Counts only real buffers drawn after the newest configure was acknowledged. If serials 1
        // and 2 were sent and only 1 is acknowledged, a commit does not count.
        if (resource == toplevelSurface_ && surface.shown && lastAcked_ == lastSent_) {
            ++bufferCommitsSinceAck_;
        }
    }
    // The list is emptied before the loop, because destroying a callback runs Unlink, which erases
    // from the same frames vector and would upset the iteration.
    for (wl_resource* frame : std::exchange(surface.frames, {})) {
        wl_callback_send_done(frame, 0);
        wl_resource_destroy(frame);
    }
    if (resource == toplevelSurface_ && !initialCommitSeen_) {
        initialCommitSeen_ = true;
    }
}

void FakeCompositor::SendKeymap(wl_resource* keyboard) {
    if (!settings_.keymap) {
        // The event carries a descriptor even when there is no keymap, so an empty file stands in.
        const Fd empty{memfd_create("fake-no-keymap", MFD_CLOEXEC)};
        wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_NO_KEYMAP, empty.fd, 0);
        return;
    }
    const Fd file{memfd_create("fake-keymap", MFD_CLOEXEC)};
    // ftruncate fills the file with zeros to fileBytes, independently of the announced size: 16
    // announced over 0 bytes gives a file shorter than the client is told.
    if (file.fd < 0 || ftruncate(file.fd, static_cast<off_t>(settings_.keymap->fileBytes)) != 0) {
        throw std::runtime_error("cannot make the keymap's file");
    }
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file.fd,
                            settings_.keymap->announced);
}

std::uint32_t FakeCompositor::Configure(std::int32_t width, std::int32_t height) {
    if (!toplevel_) {
        throw std::logic_error("configure before the client made its top-level window");
    }
    wl_array states;
    wl_array_init(&states);
    xdg_toplevel_send_configure(toplevel_, width, height, &states);
    wl_array_release(&states);
    // The xdg_surface event ends the configure sequence and carries the serial to acknowledge, so
    // it follows the toplevel's size. Serials are shared with PressKey: after configure 1, a press
    // on one keyboard uses 2 to 4, and the next configure is 5.
    lastSent_ = ++serial_;
    xdg_surface_send_configure(toplevelXdgSurface_, lastSent_);
    return lastSent_;
}

// Needs a top-level surface, which the enter event names. Without a keyboard nothing is sent, so
// wait for HasKeyboard first.
void FakeCompositor::PressKey(std::uint32_t evdevCode) {
    wl_array keys;
    wl_array_init(&keys);
    for (wl_resource* keyboard : keyboards_) {
        wl_keyboard_send_enter(keyboard, ++serial_, toplevelSurface_, &keys);
        wl_keyboard_send_key(keyboard, ++serial_, 0, evdevCode, WL_KEYBOARD_KEY_STATE_PRESSED);
        wl_keyboard_send_key(keyboard, ++serial_, 0, evdevCode, WL_KEYBOARD_KEY_STATE_RELEASED);
    }
    wl_array_release(&keys);
}

void FakeCompositor::Close() {
    if (toplevel_) {
        xdg_toplevel_send_close(toplevel_);
    }
}

void FakeCompositor::Forget(wl_resource* resource) {
    static_cast<FakeCompositor*>(wl_resource_get_user_data(resource))->Unlink(resource);
}

// What the client destroyed leaves every record, so that nothing sends to it.
void FakeCompositor::Unlink(wl_resource* resource) {
    // The kind of resource is not known here, so its pointer is looked for in every role it could
    // have. Pool sizes and buffer measures hold no pointers and stay for the test to read.
    surfaces_.erase(resource);
    for (auto& [surface, state] : surfaces_) {
        if (state.pending == resource) {
            state.pending = nullptr;
        }
        if (state.shown == resource) {
            state.shown = nullptr;
        }
        std::erase(state.frames, resource);
    }
    xdgSurfaceOf_.erase(resource);
    std::erase_if(xdgSurfaceOf_, [&](const auto& entry) { return entry.second == resource; });
    for (wl_resource** kept : {&toplevel_, &toplevelXdgSurface_, &toplevelSurface_}) {
        if (*kept == resource) {
            *kept = nullptr;
        }
    }
    std::erase(keyboards_, resource);
}

void FakeCompositor::ClientDestroyed(wl_listener* listener, void*) {
    // Steps back from the listener to the ClientWatch around it; the plain struct keeps that
    // offset well defined.
    ClientWatch* watch = wl_container_of(listener, watch, listener);
    watch->owner->clientGone_ = true;
    watch->owner->client_ = nullptr;
}

} // namespace waylandtest
