#pragma once
// One native window: an X window, the cairo surface over it and the device
// context that draws on that surface. The X window has no background, so the
// server never paints it: what shows is what was drawn, until the next Expose.

#include "forms/backend.h"
#include "forms/owned_dc.h"
#include "x11/placement.h"
#include "x11/session.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace x11 {

class ServerGlyphs;

class X11Window final : public forms::BackendWindow {
public:
    // Creates the X window, hidden. A top-level window learns the window
    // manager's frame first when the manager offers to tell it.
    X11Window(std::shared_ptr<Session> session, const forms::WindowParams& params,
              forms::WindowListener& listener);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    HDC DC() override { return dc_.Get(); }
    void Show() override;
    void Hide() override;
    void SetTitle(std::string_view utf8) override;
    void SetIcons(std::span<const forms::IconImage> sizes) override;
    void SetBounds(const RECT& bounds) override;
    SIZE ClientSize() const override { return SIZE{placement_.width, placement_.height}; }
    RECT Frame() const override { return frame_; }
    std::optional<POINT> ClientOriginOnScreen() const override;
    void Flush() override;
    void SetTracksPointer(bool tracks) override;

    // For the event loop.
    xcb_window_t Id() const { return xWindow_.id; }
    forms::WindowListener& Listener() const { return listener_; }
    bool IsTopLevel() const { return kind_ == forms::WindowParams::Kind::TopLevel; }
    // Adopts the size the server reports; true when it differs from the size
    // the listener last heard of (or was created with).
    bool AdoptConfiguredSize(int width, int height);
    // The window manager changed _NET_FRAME_EXTENTS: the client area is
    // fitted again so that the outer bounds stay as they were set. A frame
    // that TrustedFrame does not take counts as the default frame.
    void FrameExtentsChanged();
    // X destroyed the window with an ancestor: nothing may be sent to it any more.
    void ForgetXWindow();
    // Another client destroyed the X window. A popup is made anew at its
    // next Show; a child stays without one. Throws forms::BackendError for a
    // top-level window: the program can no longer show its form.
    void DestroyedByAnotherClient();
    // Hands cairo's pending drawing to XCB (the caller flushes XCB), then
    // tells the window manager, through the sync counter, that the frame of
    // the size it asked for is drawn.
    void FlushDrawing();
    // The window manager asks to hear, by the counter reaching value, when
    // the frame for its next configuration has been drawn. Ignored without
    // a counter.
    void SyncRequested(std::uint64_t value);
    // The last Expose of a series was drawn.
    void ExposuresDrawn();

private:
    struct XWindowHandle {
        xcb_connection_t* connection = nullptr;
        xcb_window_t id = XCB_WINDOW_NONE;
        bool alive = false;
        ~XWindowHandle();
    };
    struct SyncCounterHandle {
        xcb_connection_t* connection = nullptr; // null while there is none
        std::uint32_t id = XCB_NONE;
        ~SyncCounterHandle();
    };
    struct SurfaceRelease {
        void operator()(cairo_surface_t* surface) const;
    };
    class Registration {
    public:
        Registration(WindowRegistry& registry, xcb_window_t id, xcb_window_t parent,
                     X11Window* window);
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        WindowRegistry& registry_;
        xcb_window_t id_;
    };

    Connection& Conn() const { return session_->connection; }
    xcb_window_t CreateXWindow(xcb_window_t parent);
    std::uint32_t EventMask() const;
    void SetUpProperties(const forms::WindowParams& params);
    void CreateSurfaceAndDC();
    void LearnFrameExtents();
    void ApplyPlacement();
    void ResizeSurface();
    void RemakeLostPopup();
    void MakeSyncCounter();

    std::shared_ptr<Session> session_;
    forms::WindowListener& listener_;
    forms::WindowParams::Kind kind_;
    RECT bounds_;
    std::string titleUtf8_;
    bool tracksPointer_;
    RECT frame_ = forms::kDefaultFrame;
    Placement placement_;
    SIZE reportedSize_{0, 0};
    XWindowHandle xWindow_;
    bool lostToAnotherClient_ = false;
    SyncCounterHandle syncCounter_;
    std::optional<std::uint64_t> syncRequested_; // before its ConfigureNotify came
    std::optional<std::uint64_t> syncDue_;       // set once the frame is drawn
    bool syncAwaitsExposures_ = false;           // a new size brings Exposes to draw first
    // Before the surface, which points at it, and after the window, whose
    // picture it frees first.
    std::unique_ptr<ServerGlyphs> glyphs_;
    std::unique_ptr<cairo_surface_t, SurfaceRelease> surface_;
    forms::OwnedDc dc_;
    std::optional<Registration> registration_;
};

} // namespace x11
