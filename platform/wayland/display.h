#pragma once
// The connection to a Wayland compositor and the globals the backend binds:
// compositor, subcompositor, shm, xdg_wm_base, the decoration and cursor
// shape managers, viewporter and fractional scale manager where the
// compositor offers them, the seat and the outputs (whose scales it follows
// as they come, change and go).

#include "wayland/proxy.h"

#include <chrono>
#include <cursor-shape-v1-client-protocol.h>
#include <exception>
#include <fractional-scale-v1-client-protocol.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

namespace wayland {

class Display {
public:
    // Connects to $WAYLAND_DISPLAY (or wayland-0) and binds the globals.
    // Throws forms::BackendError naming the display when it cannot, when the
    // compositor does not take the connection or answer it within
    // forms::kWaylandAnswerPatience, or when it lacks what every window
    // needs. From then on libwayland's own diagnostics are silenced: each
    // failure it would print also fails the call, and the backend reports
    // that in one line of its own.
    Display();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    wl_display* Get() const { return display_.get(); }
    const std::string& Name() const { return name_; }
    wl_compositor* Compositor() const { return compositor_.get(); }
    wl_subcompositor* Subcompositor() const { return subcompositor_.get(); }
    wl_shm* Shm() const { return shm_.get(); }
    xdg_wm_base* WmBase() const { return wmBase_.get(); }
    // Null where the compositor leaves decorations to the client.
    zxdg_decoration_manager_v1* DecorationManager() const { return decorations_.get(); }
    // Null where the compositor does not draw cursors by name.
    wp_cursor_shape_manager_v1* CursorShapeManager() const { return cursorShapes_.get(); }
    // Binds the first seat, or gives null when there is none; the caller adds
    // its listener before the next dispatch, which brings the capabilities.
    wl_seat* BindSeat() const;
    // Both null unless the compositor offers both: windows then draw at the
    // fractional scale it prefers for them and give their logical size
    // through a viewport.
    wp_viewporter* Viewporter() const { return fractional_ ? viewporter_.get() : nullptr; }
    wp_fractional_scale_manager_v1* FractionalScale() const {
        return viewporter_ ? fractional_.get() : nullptr;
    }
    // The outputs' largest integer scale, bounded: what windows draw at
    // before the compositor says which outputs they are on.
    int Scale() const;
    // The bounded scale of one of the outputs; nullopt for one that is gone
    // (or was never bound).
    std::optional<int> ScaleOf(const wl_output* output) const;
    // Runs after an output's scale changed, or an output went; from inside
    // the dispatch of the compositor's events.
    void OnOutputsChanged(std::function<void()> changed) { outputsChanged_ = std::move(changed); }

    // A compositor that stops reading. The loop never waits for the socket:
    // it sends what the socket takes (Flush) and polls for room beside its
    // events, so a busy compositor holds up no timer or event. A window's
    // Flush (SendQueued) waits for room only outside the loop, where nothing
    // else would send its requests, and only up to kSendPatience: a
    // compositor that took nothing for that long is stalled, and until it
    // reads again later flushes leave their requests queued without waiting;
    // the loop sends them once it runs. A compositor that never reads again
    // fills libwayland's buffer, which breaks the connection at the next
    // request; the loop then reports it lost, as when the compositor goes.
    static constexpr std::chrono::milliseconds kSendPatience = std::chrono::seconds(2);

    // Sends what is queued as far as the socket takes it: false when some is
    // left because the compositor is slow to read (wait for POLLOUT, then
    // again). Throws forms::BackendError when the connection has broken.
    bool Flush() const;
    // Sends what is queued for a window, waiting for room as above when
    // waitForRoom. Never throws: a window is hidden and destroyed on a broken
    // connection too (the program's end, after the loop reported the loss),
    // and what is sent then no longer matters.
    void SendQueued(bool waitForRoom) const noexcept;
    // The windows' buffers tell their release on a queue of their own, so
    // that a flush outside the loop can read a release (and nothing else's
    // events) to find a free buffer.
    wl_event_queue* BufferQueue() const { return bufferQueue_.get(); }
    // Runs the buffer releases already read; the loop's part. Throws
    // forms::BackendError when the connection has broken.
    int DispatchBufferReleases() const;
    // Outside the loop: reads what the compositor sent, up to the deadline,
    // and runs the buffer releases among it (the rest waits for the loop);
    // false once the deadline passed or the connection broke. A compositor
    // that let the patience run out with no release is not waited for again
    // until it releases a buffer.
    bool AwaitBufferRelease(std::chrono::steady_clock::time_point deadline) const noexcept;
    static constexpr std::chrono::milliseconds kReleasePatience = std::chrono::seconds(2);
    // Throws forms::BackendError when the connection has broken.
    void ThrowIfBroken() const;
    // What a registry or output callback met (no memory for an output, say):
    // kept, as nothing may unwind through libwayland's C frames, and thrown
    // here once the dispatch has returned.
    void RethrowCallbackError();
    // The loss, with the compositor's protocol error where it gave one.
    [[noreturn]] void ThrowLost() const;

private:
    struct Output {
        Display* display = nullptr;
        std::uint32_t name = 0;
        Owned<wl_output> proxy;
        int scale = 1;
        int pendingScale = 1; // applies with the output's done event
    };
    static void OutputScale(void* data, wl_output* output, std::int32_t factor) noexcept;
    static void OutputDone(void* data, wl_output* output) noexcept;

    static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version) noexcept;
    static void GlobalRemove(void* data, wl_registry* registry, std::uint32_t name) noexcept;
    // Runs a callback's work, keeping the first exception for
    // RethrowCallbackError.
    template <typename Body> void InCallback(Body&& body) noexcept;
    void Bind(wl_registry* registry, std::uint32_t name, std::string_view interface,
              std::uint32_t version);
    void AddOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version);
    void TellOutputsChanged() const;
    // wl_display_roundtrip with a deadline: a compositor that takes the
    // connection but never answers cannot hold the start.
    void RoundTripBy(std::chrono::steady_clock::time_point deadline);
    bool WaitForRoom(std::chrono::milliseconds patience) const;

    std::string name_;
    Owned<wl_display> display_;
    Owned<wl_registry> registry_;
    Owned<wl_event_queue> bufferQueue_;
    Owned<wl_compositor> compositor_;
    Owned<wl_subcompositor> subcompositor_;
    Owned<wl_shm> shm_;
    Owned<xdg_wm_base> wmBase_;
    Owned<zxdg_decoration_manager_v1> decorations_;
    Owned<wp_viewporter> viewporter_;
    Owned<wp_fractional_scale_manager_v1> fractional_;
    Owned<wp_cursor_shape_manager_v1> cursorShapes_;
    std::uint32_t seatName_ = 0;
    std::uint32_t seatVersion_ = 0;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::function<void()> outputsChanged_;
    std::exception_ptr callbackError_;
    // A wait for room ran out and the compositor has not read since.
    mutable bool stalled_ = false;
    // A wait for a buffer's release ran out and none came since.
    mutable bool releasesStalled_ = false;
};

} // namespace wayland
