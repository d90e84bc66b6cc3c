/*
 * Connects to a compositor within a time limit, binds the globals it announces, and then moves
 * requests out and events in with bounded waits. The constructor drives two round trips, in which
 * registry events reach Bind and output events reach OutputScale and OutputDone; these fill the
 * members that the accessors hand out. Those callbacks run inside libwayland's C dispatch, so an
 * exception is parked in callbackError_ and thrown once the dispatch has returned. Sending goes
 * through Flush in the loop and SendQueued outside it. stalled_ and releasesStalled_ remember a
 * wait that ran out, so that later calls do not wait again in vain.
 */
#include "wayland/display.h"

#include "forms/backend.h"
#include "forms/wayland_socket.h"
#include "wayland/bounds.h"
#include "wayland/scale.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <utility>

namespace wayland {
namespace {

// Newest versions whose requests and events the backend knows.
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
constexpr std::uint32_t kCompositorVersion = 6; // wl_surface.preferred_buffer_scale
#else
// The client library is older than wl_surface.preferred_buffer_scale: it
// could not read the event, so the scale comes from the outputs alone.
constexpr std::uint32_t kCompositorVersion = 4; // wl_surface.damage_buffer
#endif
// The first version in which wl_seat has a release request, which Release(wl_seat*) sends where
// the bound version allows it.
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kOutputVersion = 2; // wl_output.scale
constexpr std::uint32_t kWmBaseVersion = 2;

// An empty variable counts as unset, and "wayland-0" is libwayland's own default. The result names
// the display in error messages; the connection reads the environment for itself.
std::string DisplayName() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

// Binds at the lower of the two versions: offered 4 and wanted 2 gives 2, offered 1 gives 1.
// Asking for more than the offer is a protocol error, and going beyond the wanted version would
// bring events that the listeners have no entry for. T must be the type that belongs to the
// interface, as the cast checks nothing.
template <typename T>
T* BindGlobal(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
              std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// The compositor matches the answer by its serial, and may treat a client that does not answer as
// hung.
void Ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
// libwayland keeps the pointer to a listener table and does not copy it, so each table here has
// static storage.
const xdg_wm_base_listener kWmBaseListener{Ping};

// Does nothing, but must be there: libwayland aborts when an event arrives whose listener entry is
// null, and each bound output sends its geometry and mode.
void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}

void DiscardLibraryMessage(const char*, std::va_list) {}

// libwayland's own connect waits as long as a listener's full backlog stays
// full; this one waits a bounded time. A socket handed over in
// WAYLAND_SOCKET is connected already.
wl_display* ConnectWithin(std::chrono::milliseconds patience) {
    // The patience plays no part here, since there is no connection left to make.
    if (const char* handed = std::getenv("WAYLAND_SOCKET"); handed && *handed) {
        return wl_display_connect(nullptr);
    }
    // Without a path the null goes back to the constructor, which adds WhyNoSocket's reason to its
    // error.
    const std::optional<std::string> path =
        forms::WaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    if (!path) {
        return nullptr;
    }
    forms::SocketFd socket = forms::ConnectUnixSocket(*path, patience);
    // The display owns the descriptor from here, and closes it if it fails.
    return socket ? wl_display_connect_to_fd(socket.Release()) : nullptr;
}

// What keeps libwayland from finding the socket at all, if anything.
std::string WhyNoSocket() {
    const char* handed = std::getenv("WAYLAND_SOCKET");
    // Makes the same path test as ConnectWithin. When a path can be formed the failure lies
    // elsewhere, and the message gets no suffix.
    const bool named =
        (handed && *handed) ||
        forms::WaylandSocketPath(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR"));
    return named ? "" : ": XDG_RUNTIME_DIR is not set";
}

// The data is the local flag of the RoundTripBy call that asked for this callback.
void SyncDone(void* data, wl_callback*, std::uint32_t) {
    *static_cast<bool*>(data) = true;
}

// Gives a timeout for poll. Rounding up turns 0.3 ms left into 1, where 0 would make poll return
// before the deadline and the caller take that for a timeout. A deadline 5 ms past gives 0, as a
// negative timeout would make poll wait without end.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

Display::Display() : name_(DisplayName()) {
    // Each failure libwayland prints also fails the call that met it, and
    // the backend says so in one line naming the display: the user gets
    // that line alone.
    wl_log_set_handler_client(DiscardLibraryMessage);
    // Taken before connecting, so that the connection and both round trips share one patience:
    // what connecting uses up is gone from the round trips.
    const auto deadline = std::chrono::steady_clock::now() + forms::kWaylandAnswerPatience;
    display_.reset(ConnectWithin(forms::kWaylandAnswerPatience));
    if (!display_) {
        // A throw from the constructor skips the destructor, and the members then go in reverse
        // order of declaration. display_ is declared before the proxies and the queue, so the
        // connection still outlives them.
        throw forms::BackendError("cannot connect to Wayland display \"" + name_ + "\"" +
                                  WhyNoSocket());
    }
    bufferQueue_.reset(wl_display_create_queue(Get()));
    if (!bufferQueue_) {
        throw forms::BackendError("cannot make an event queue on Wayland display \"" + name_ +
                                  "\"");
    }
    // The listener gets this object's address as its data, so a Display must stay where it was
    // made.
    static const wl_registry_listener listener{Global, GlobalRemove};
    registry_.reset(wl_display_get_registry(Get()));
    wl_registry_add_listener(registry_.get(), &listener, this);
    // The first round trip lists the globals, the second their first events
    // (output scales).
    RoundTripBy(deadline);
    // The binds are queued while the first reply is being dispatched, after its sync was sent.
    // Only a second sync is answered after the events those binds cause.
    RoundTripBy(deadline);
    // The other globals may be missing: their members stay null, and without a seat or outputs the
    // start still succeeds.
    if (!compositor_ || !shm_ || !wmBase_ || !subcompositor_) {
        throw forms::BackendError(
            "Wayland display \"" + name_ +
            "\" lacks wl_compositor, wl_subcompositor, wl_shm or xdg_wm_base");
    }
}

// Releasing a proxy needs the live connection, so display_ is left to go as a member after this
// body. The queue goes after the proxies, and whatever callers made from this display, buffers on
// the queue included, must be released before it.
Display::~Display() {
    outputs_.clear();
    fractional_.reset();
    viewporter_.reset();
    cursorShapes_.reset();
    decorations_.reset();
    wmBase_.reset();
    shm_.reset();
    subcompositor_.reset();
    compositor_.reset();
    registry_.reset();
    bufferQueue_.reset();
}

template <typename Body> void Display::InCallback(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        // Later exceptions are dropped until RethrowCallbackError has emptied the slot; the
        // callbacks themselves go on running.
        if (!callbackError_) {
            callbackError_ = std::current_exception();
        }
    }
}

void Display::RethrowCallbackError() {
    if (callbackError_) {
        // The slot is emptied before the throw, so each error is reported once and the next one
        // finds room.
        std::rethrow_exception(std::exchange(callbackError_, nullptr));
    }
}

void Display::Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) noexcept {
    auto* self = static_cast<Display*>(data);
    self->InCallback([&] { self->Bind(registry, name, interface, version); });
}

void Display::GlobalRemove(void* data, wl_registry*, std::uint32_t name) noexcept {
    auto* self = static_cast<Display*>(data);
    self->InCallback([&] {
        // The name is the registry's number for the global. Erasing the entry releases the proxy
        // together with the Output its listener points to; a number that belongs to no output
        // erases nothing and tells nobody.
        const auto removed =
            std::erase_if(self->outputs_, [&](const auto& output) { return output->name == name; });
        if (removed > 0) {
            self->TellOutputsChanged();
        }
    });
}

// Runs for each global the registry announces, at the start and whenever one appears later, such
// as a monitor plugged in. Interfaces are compared by their text, and one that matches no branch
// is ignored.
void Display::Bind(wl_registry* registry, std::uint32_t name, std::string_view interface,
                   std::uint32_t version) {
    if (interface == wl_compositor_interface.name) {
        compositor_.reset(BindGlobal<wl_compositor>(registry, name, &wl_compositor_interface,
                                                    version, kCompositorVersion));
    } else if (interface == wl_subcompositor_interface.name) {
        subcompositor_.reset(
            BindGlobal<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1));
    } else if (interface == wl_shm_interface.name) {
        shm_.reset(BindGlobal<wl_shm>(registry, name, &wl_shm_interface, version, 1));
    } else if (interface == xdg_wm_base_interface.name) {
        wmBase_.reset(BindGlobal<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version,
                                              kWmBaseVersion));
        // Added right after the bind, before another dispatch can run, so that no ping arrives
        // without a listener.
        xdg_wm_base_add_listener(wmBase_.get(), &kWmBaseListener, nullptr);
    } else if (interface == zxdg_decoration_manager_v1_interface.name) {
        decorations_.reset(BindGlobal<zxdg_decoration_manager_v1>(
            registry, name, &zxdg_decoration_manager_v1_interface, version, 1));
    } else if (interface == wp_cursor_shape_manager_v1_interface.name) {
        cursorShapes_.reset(BindGlobal<wp_cursor_shape_manager_v1>(
            registry, name, &wp_cursor_shape_manager_v1_interface, version, 1));
    } else if (interface == wl_seat_interface.name && seatName_ == 0) {
        // Only noted here and bound in BindSeat, since binding at once would bring the seat's
        // events before its user has a listener. Zero stands for no seat yet, so further seats
        // match no branch.
        seatName_ = name;
        seatVersion_ = version;
    } else if (interface == wl_output_interface.name) {
        AddOutput(registry, name, version);
    } else if (interface == wp_viewporter_interface.name) {
        viewporter_.reset(
            BindGlobal<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1));
    } else if (interface == wp_fractional_scale_manager_v1_interface.name) {
        fractional_.reset(BindGlobal<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1));
    }
}

void Display::AddOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
    // Entries not named here stay null. That holds because outputs are bound at version 2 at most,
    // and the later events, name and description, need version 4.
    static const wl_output_listener listener{
        .geometry = OutputGeometry, .mode = OutputMode, .done = OutputDone, .scale = OutputScale};
    // Allocated on its own because libwayland keeps the address as listener data: when outputs_
    // grows, the pointers move but the Output does not.
    auto output = std::make_unique<Output>();
    output->display = this;
    output->name = name;
    output->proxy.reset(
        BindGlobal<wl_output>(registry, name, &wl_output_interface, version, kOutputVersion));
    wl_output_add_listener(output->proxy.get(), &listener, output.get());
    outputs_.push_back(std::move(output));
}

void Display::OutputScale(void* data, wl_output* proxy, std::int32_t factor) noexcept {
    auto* output = static_cast<Output*>(data);
    output->pendingScale = BoundedScale(factor);
    // A changed value means that the factor was out of bounds, and the bounded value is what stays
    // pending.
    if (output->pendingScale != factor) {
        std::fprintf(stderr, "Wayland backend: output: ignored a scale of %d, outside 1..%d\n",
                     factor, kMaxScale);
    }
    // Before wl_output.done there is no end of an update to wait for.
    if (wl_output_get_version(proxy) < WL_OUTPUT_DONE_SINCE_VERSION) {
        OutputDone(data, proxy);
    }
}

void Display::OutputDone(void* data, wl_output*) noexcept {
    auto* output = static_cast<Output*>(data);
    // A new output starts at scale 1, so one that reports 2 causes a notice and one that reports 1
    // does not.
    if (output->scale != output->pendingScale) {
        output->scale = output->pendingScale;
        // The new scale is stored first, so a handler that calls Scale or ScaleOf already sees it.
        output->display->InCallback([output] { output->display->TellOutputsChanged(); });
    }
}

void Display::TellOutputsChanged() const {
    // Empty until OnOutputsChanged is called, as it is during the constructor's round trips.
    if (outputsChanged_) {
        outputsChanged_();
    }
}

std::optional<int> Display::ScaleOf(const wl_output* proxy) const {
    // Compares addresses and never follows the pointer asked about, so asking about an output that
    // is gone is allowed.
    const auto found = std::ranges::find_if(
        outputs_, [&](const auto& output) { return output->proxy.get() == proxy; });
    if (found == outputs_.end()) {
        return std::nullopt;
    }
    return (*found)->scale;
}

wl_seat* Display::BindSeat() const {
    if (seatName_ == 0) {
        return nullptr;
    }
    // Each call makes a new proxy, which the caller owns and must release before the Display goes.
    return BindGlobal<wl_seat>(registry_.get(), seatName_, &wl_seat_interface, seatVersion_,
                               kSeatVersion);
}

int Display::Scale() const {
    // Starting at 1 gives a usable scale without outputs; scales of 1 and 2 give 2.
    int scale = 1;
    for (const auto& output : outputs_) {
        scale = std::max(scale, output->scale);
    }
    return scale;
}

bool Display::Flush() const {
    if (wl_display_flush(Get()) >= 0) {
        // Everything went out, so the compositor is reading again and SendQueued may wait once
        // more.
        stalled_ = false;
        return true;
    }
    // A connection that libwayland broke itself (its buffer overflowed while
    // the socket was full) keeps answering EAGAIN.
    if (errno != EAGAIN || wl_display_get_error(Get()) != 0) {
        ThrowLost();
    }
    return false;
}

void Display::SendQueued(bool waitForRoom) const noexcept {
    while (wl_display_flush(Get()) < 0) {
        // A broken connection fails here without a word; the loop reports it.
        if (errno != EAGAIN || wl_display_get_error(Get()) != 0) {
            return;
        }
        // The rest is left for the loop.
        if (!waitForRoom || stalled_) {
            return;
        }
        // The patience starts afresh after each bit of room, so a slow compositor that keeps
        // reading can hold this loop longer than kSendPatience; only one that takes nothing for
        // that long counts as stalled.
        if (!WaitForRoom(kSendPatience)) {
            stalled_ = true;
            return;
        }
    }
    stalled_ = false;
}

bool Display::WaitForRoom(std::chrono::milliseconds patience) const {
    // Fixed once, so that signals interrupting poll do not stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        pollfd fd{wl_display_get_fd(Get()), POLLOUT, 0};
        const int ready = poll(&fd, 1, MillisecondsUntil(deadline));
        if (ready > 0) {
            // Room, or a hang-up that the next flush meets.
            return true;
        }
        // Zero is the timeout. Of the failures only an interruption by a signal is worth another
        // try.
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

void Display::RoundTripBy(std::chrono::steady_clock::time_point deadline) {
    bool done = false;
    static const wl_callback_listener listener{.done = SyncDone};
    // Declared after the flag and so destroyed before it, on a throw too: the callback cannot
    // write to a flag that is gone.
    Owned<wl_callback> sync(wl_display_sync(Get()));
    wl_callback_add_listener(sync.get(), &listener, &done);
    while (!done) {
        // Fails as long as events wait in the queue, so these are dispatched first. Once it
        // succeeds, each path must either read or cancel, or other readers of the display would be
        // blocked.
        while (wl_display_prepare_read(Get()) != 0) {
            if (wl_display_dispatch_pending(Get()) < 0) {
                ThrowLost();
            }
        }
        // The dispatch above may have run the callback already, and polling then could wait for
        // events that never come.
        if (done) {
            wl_display_cancel_read(Get());
            break;
        }
        const bool sent = wl_display_flush(Get()) >= 0;
        if (!sent && errno != EAGAIN) {
            wl_display_cancel_read(Get());
            ThrowLost();
        }
        // With requests left over, room in the socket must wake the poll too, or the sync might
        // never go out.
        pollfd fd{wl_display_get_fd(Get()), static_cast<short>(sent ? POLLIN : POLLIN | POLLOUT),
                  0};
        const int ready = poll(&fd, 1, MillisecondsUntil(deadline));
        const bool interrupted = ready < 0 && errno == EINTR;
        // Waking for POLLOUT alone cancels the read, and the next turn flushes the rest. A hang-up
        // is read as well, so that libwayland meets the error; a failed read needs no cancel.
        if (ready > 0 && (fd.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            if (wl_display_read_events(Get()) < 0) {
                ThrowLost();
            }
        } else {
            wl_display_cancel_read(Get());
        }
        if (ready == 0 || (ready < 0 && !interrupted)) {
            throw forms::BackendError("cannot connect to Wayland display \"" + name_ +
                                      "\": it does not answer");
        }
        // Reading only sorts events into their queues; the callbacks run here.
        if (wl_display_dispatch_pending(Get()) < 0) {
            ThrowLost();
        }
        RethrowCallbackError();
    }
    // Needed for the break above, which leaves the loop after a dispatch without passing the check
    // at its end.
    RethrowCallbackError();
}

int Display::DispatchBufferReleases() const {
    // Reads nothing from the socket: it runs releases that an earlier read, by the loop or a round
    // trip, put into this queue.
    const int count = wl_display_dispatch_queue_pending(Get(), bufferQueue_.get());
    if (count < 0) {
        ThrowLost();
    }
    if (count > 0) {
        // A release shows that the compositor hands buffers back again, so AwaitBufferRelease may
        // wait once more.
        releasesStalled_ = false;
    }
    return count;
}

// True means that the caller should look for a free buffer again, not that one was released: an
// interrupted poll or events for another queue give true as well. Callers that repeat the call
// should keep the same deadline.
bool Display::AwaitBufferRelease(std::chrono::steady_clock::time_point deadline) const noexcept {
    if (releasesStalled_) {
        return false;
    }
    wl_display* display = Get();
    wl_event_queue* queue = bufferQueue_.get();
    // Releases read already (along with another queue's events) come first.
    if (wl_display_prepare_read_queue(display, queue) != 0) {
        return wl_display_dispatch_queue_pending(display, queue) >= 0;
    }
    // The commits waiting for a release must reach the compositor first.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        return false;
    }
    pollfd fd{wl_display_get_fd(display), POLLIN, 0};
    const int ready = poll(&fd, 1, MillisecondsUntil(deadline));
    if (ready < 0 && errno == EINTR) {
        wl_display_cancel_read(display);
        return true;
    }
    if (ready <= 0 || (fd.revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
        wl_display_cancel_read(display);
        // Only a timeout marks the releases as stalled; a failed poll does not.
        releasesStalled_ = ready == 0;
        return false;
    }
    if (wl_display_read_events(display) < 0) {
        return false;
    }
    // Runs this queue alone, so events for windows and input stay queued for the loop.
    const int released = wl_display_dispatch_queue_pending(display, queue);
    if (released > 0) {
        releasesStalled_ = false;
    }
    return released >= 0;
}

void Display::ThrowIfBroken() const {
    // Asks for the recorded error without touching the socket, which lets a caller learn what the
    // calls that never throw have met.
    if (wl_display_get_error(Get()) != 0) {
        ThrowLost();
    }
}

void Display::ThrowLost() const {
    std::string message = "lost the connection to Wayland display \"" + name_ + "\"";
    // EPROTO is how libwayland marks an error the compositor sent. Code 3 on xdg_surface 12 adds
    // ": protocol error 3 on xdg_surface 12"; other losses keep the plain message.
    if (wl_display_get_error(Get()) == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t object = 0;
        const std::uint32_t code = wl_display_get_protocol_error(Get(), &interface, &object);
        message += ": protocol error " + std::to_string(code) + " on " +
                   (interface ? std::string(interface->name) : std::string("an object")) + " " +
                   std::to_string(object);
    }
    throw forms::BackendError(message);
}

} // namespace wayland
