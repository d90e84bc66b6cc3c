#pragma once
// One native window: a wl_surface in one of three roles (a top-level xdg
// window with its decorations, a subsurface for a child, an xdg popup for a
// hint), the cairo image surface the window's DC draws on, and the shm
// buffers that carry it to the compositor.
//
// The compositor keeps nothing for us and may still read the last committed
// buffer, so drawing goes to the window's own image (which keeps every mark
// until the window erases it) and each presentation copies it into a free
// buffer. A new size makes a new, bare image.
//
// A window tree (a top-level window or a popup with the children below it)
// shows at most one frame per compositor frame: its root asks a frame
// callback with each commit, and until it is done, presenting only marks a
// window owed; the callback presents what is owed. Children are synchronized
// subsurfaces, so a child's new image shows with its root's commit.
//
// A frame copies into the buffer only what differs from the older frame it
// holds, and damages only what differs from the frame the compositor shows.
//
// The compositor says which outputs a window is on (and, where it offers
// fractional scaling, which scale it prefers): the session's scale follows
// the top-level windows. At a new scale each window draws at it and the
// program lays its windows out anew for the new resolution.

#include "forms/backend.h"
#include "forms/owned_dc.h"
#include "gdi/cairo_handles.h"
#include "wayland/guarded_listener.h"
#include "wayland/proxy.h"
#include "wayland/session.h"
#include "wayland/shm_buffers.h"
#include "wayland/toplevel_role.h"

#include <cairo.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wayland {

class WaylandWindow final : public forms::BackendWindow, private ToplevelRole::Events {
public:
    WaylandWindow(std::shared_ptr<Session> session, const forms::WindowParams& params,
                  forms::WindowListener& listener);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    HDC DC() override { return dc_.Get(); }
    void Show() override;
    void Hide() override;
    void SetTitle(std::string_view utf8) override;
    // The compositor takes the icon from the desktop entry the app id names;
    // a malformed one is still the caller's fault.
    // No window icon protocol here: the desktop entry's Icon= names it.
    void SetIcons(std::span<const forms::IconImage> sizes) override { forms::CheckIcons(sizes); }
    void SetBounds(const RECT& bounds) override;
    SIZE ClientSize() const override { return clientSize_; }
    // The compositor frames the window and tells no client how; the class
    // library's frame is taken at the current scale, so that a design's
    // outer size, scaled with the resolution, leaves the design's client
    // area scaled alike.
    RECT Frame() const override;
    void Flush() override;

    // For the seat and the event loop; what it throws waits for the loop.
    forms::WindowListener& Listener() { return listener_; }
    bool IsTopLevel() const { return kind_ == forms::WindowParams::Kind::TopLevel; }
    WaylandWindow* Toplevel();
    // Where this window's client area starts in its top-level window's.
    POINT OffsetInToplevel() const;
    wl_surface* Surface() const { return surface_.get(); }
    // The image may have changed: it goes to the compositor with the tree's
    // next frame, now when no frame is pending (or when asked to).
    void Present(bool evenWhileFramePending = false);
    // Tells the listener of a new client size, from inside Run.
    void TellResized();
    // The scale, in 120ths, the compositor asks of this window; 0 before it
    // says.
    int WantedScale120() const;
    // The session's scale changed: the window draws at it from its next
    // frame on, wholly.
    void ApplyScale();
    // After the program laid the window out for a new scale: the size the
    // compositor last asked for (logical) holds, at the new scale.
    void KeepAskedSize();
    // Forgets the outputs the display no longer has.
    void ForgetGoneOutputs();

private:
    using Kind = forms::WindowParams::Kind;
    struct PopupRole {
        Owned<xdg_surface> xdgSurface;
        Owned<xdg_popup> popup;
    };

    // ToplevelRole::Events
    void Configured(std::optional<SIZE> logicalSize) override;
    void ActivationConfigured(bool activated) override;
    // Tells the listener of a change of the configured activation.
    void TellActivation();
    void CloseRequested() override;

    void ConfiguredBy(std::optional<SIZE> logicalSize);
    void MakeImage(SIZE size);
    void FollowSurface();
    static void SurfaceEnter(void* data, wl_surface* surface, wl_output* output);
    static void SurfaceLeave(void* data, wl_surface* surface, wl_output* output);
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    static void SurfacePreferredScale(void* data, wl_surface* surface, std::int32_t factor);
    static void SurfacePreferredTransform(void*, wl_surface*, std::uint32_t) {}
#endif
    static void FractionalPreferredScale(void* data, wp_fractional_scale_v1* object,
                                         std::uint32_t scale120);
    PixelRows ImageRows() const;
    // The buffer scale and the viewport's destination this frame needs,
    // sent when they differ from the last frame's.
    void SendScale(int bufferScale);
    void Damage(const RECT& area);
    void ShowPopup();
    void HidePopup();
    void PlaceChild();
    void ConfigurePopup();
    static void PopupSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);
    static void PopupConfigure(void*, xdg_popup*, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t) {}
    static void PopupDone(void* data, xdg_popup* popup);
    // A new, bare image of the size; false when the size is the same.
    bool AdoptSize(SIZE size);
    void OweExpose();
    // Outside the loop, where the drawing owed waits for a free buffer:
    // reads the compositor's releases, a while, and presents at the first.
    void AwaitFreeBuffer();
    SIZE ClientSizeFor(const RECT& bounds) const;
    // The window whose commit shows this one's: the end of its parent chain.
    WaylandWindow& Root();
    bool CanPresent() const;
    // Root only: commits the owed images of the tree, then the root with a
    // frame callback asked unless one is pending. While one is, it waits
    // for it unless asked not to (outside the loop, where none is read).
    void PresentTree(bool evenWhileFramePending);
    // The image in a free buffer, attached and damaged; false when all
    // buffers are busy (it stays owed).
    bool AttachImage();
    void AskFrame();
    void OnBufferReleased();
    static void FrameDone(void* data, wl_callback* callback, std::uint32_t time);
    int Logical(int pixels) const {
        return session_->LogicalPixels(pixels);
    }

    std::shared_ptr<Session> session_;
    GuardedListener listener_;
    Kind kind_;
    WaylandWindow* parent_ = nullptr; // Child only
    RECT bounds_;
    SIZE clientSize_{0, 0};
    std::string title_;
    Owned<wl_surface> surface_;
    Owned<wl_subsurface> subsurface_;
    std::unique_ptr<ToplevelRole> toplevel_;
    std::optional<PopupRole> popup_;
    gdi::CairoSurface image_;
    std::uint64_t imageId_ = 0; // a new one with each new image
    // Where the compositor shows the window, and the scale it prefers.
    std::vector<wl_output*> outputs_;
    int preferredScale120_ = 0;
    Owned<wp_fractional_scale_v1> fractional_;
    Owned<wp_viewport> viewport_;
    int bufferScaleSent_ = 1;
    SIZE destinationSent_{0, 0};
    std::optional<SIZE> askedLogical_; // the compositor's last asked size
    forms::OwnedDc dc_;
    ShmBuffers buffers_;
    bool shown_ = false;
    bool configured_ = false;  // the compositor let the role show a buffer
    bool presentOwed_ = false; // drawing waits for a frame, a buffer or a configure
    // Root only: asked with the tree's last commit; done when the compositor
    // shows it, which for a top-level window's first is FirstFrameShown.
    Owned<wl_callback> frame_;
    bool commitOwed_ = false; // a child's new state waits for this root's commit
    bool firstFrameShown_ = false;
    // As last told to the listener: told again only when it changes.
    bool active_ = false;           // as last told to the listener
    bool configuredActive_ = false; // as the last configure said
};

// Sets the session's scale from what the compositor asks of its top-level
// windows (the outputs' largest before it says); the loop tells the windows.
void FollowCompositorScale(Session& session);

} // namespace wayland
