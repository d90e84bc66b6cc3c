#include "wayland/wayland_window.h"

#include "forms/frame_rule.h"
#include "forms/hint_placement.h"
#include "forms/mul_div.h"
#include "wayland/bounds.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace wayland {
namespace {

// The desktop entries are named org.swivlet.<program in lower case>
// (cmake/Resources.cmake); the compositor finds the icon through the app id.
std::string AppId() {
    std::string id = "org.swivlet.";
    for (const char* c = program_invocation_short_name; *c != '\0'; ++c) {
        id += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    }
    return id;
}

int RoundUpTo(int value, int multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

} // namespace

void FollowCompositorScale(Session& session) {
    int wanted = 0;
    for (WaylandWindow* window : session.order) {
        window->ForgetGoneOutputs();
        if (window->IsTopLevel()) {
            wanted = std::max(wanted, window->WantedScale120());
        }
    }
    if (wanted == 0) {
        wanted = kScaleDenominator * session.display.Scale();
    }
    session.AdoptScale(BoundedScale120(wanted));
}

WaylandWindow::WaylandWindow(std::shared_ptr<Session> session, const forms::WindowParams& params,
                             forms::WindowListener& listener)
    : session_(std::move(session)), listener_(*session_, listener), kind_(params.kind),
      bounds_(params.bounds), title_(params.titleUtf8),
      buffers_(session_->display.Shm(), session_->display.BufferQueue(),
               [this] { OnBufferReleased(); }) {
    session_->display.ThrowIfBroken();
    if (kind_ == Kind::Child) {
        parent_ = dynamic_cast<WaylandWindow*>(params.parent);
        if (!parent_) {
            throw std::invalid_argument("a child window needs a parent window of the same backend");
        }
    }
    clientSize_ = ClientSizeFor(bounds_);
    surface_.reset(wl_compositor_create_surface(session_->display.Compositor()));
    FollowSurface();
    if (kind_ == Kind::Child) {
        subsurface_.reset(wl_subcompositor_get_subsurface(session_->display.Subcompositor(),
                                                          surface_.get(), parent_->Surface()));
        // Synchronized, as a subsurface starts: a child's drawing shows with
        // its root's commit, which the root's frame callback paces.
        PlaceChild();
    }
    MakeImage(clientSize_);
    session_->windows.emplace(surface_.get(), this);
    session_->order.push_back(this);
}

WaylandWindow::~WaylandWindow() {
    std::erase(session_->order, this);
    session_->windows.erase(surface_.get());
    std::erase(session_->pendingExposes, surface_.get());
    std::erase(session_->pendingResizes, surface_.get());
    if (session_->pointerToplevel == this) {
        session_->pointerToplevel = nullptr;
    }
    for (WaylandWindow* window : session_->order) {
        if (window->parent_ == this) {
            window->parent_ = nullptr; // its subsurface goes with this surface's role
        }
    }
    frame_.reset();
    popup_.reset();
    toplevel_.reset();
    subsurface_.reset();
    fractional_.reset();
    viewport_.reset();
    surface_.reset();
}

void WaylandWindow::FollowSurface() {
    static const wl_surface_listener listener{
        .enter = SurfaceEnter,
        .leave = SurfaceLeave,
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
        .preferred_buffer_scale = SurfacePreferredScale,
        .preferred_buffer_transform = SurfacePreferredTransform,
#endif
    };
    wl_surface_add_listener(surface_.get(), &listener, this);
    if (wp_viewporter* viewporter = session_->display.Viewporter()) {
        viewport_.reset(wp_viewporter_get_viewport(viewporter, surface_.get()));
    }
    // A child is drawn at its top-level window's scale.
    wp_fractional_scale_manager_v1* manager = session_->display.FractionalScale();
    if (manager && kind_ != Kind::Child) {
        fractional_.reset(
            wp_fractional_scale_manager_v1_get_fractional_scale(manager, surface_.get()));
        static const wp_fractional_scale_v1_listener fractionalListener{
            .preferred_scale = FractionalPreferredScale};
        wp_fractional_scale_v1_add_listener(fractional_.get(), &fractionalListener, this);
    }
}

void WaylandWindow::SurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<WaylandWindow*>(data);
    self->session_->InCallback([self, output] {
        if (output && std::ranges::find(self->outputs_, output) == self->outputs_.end()) {
            self->outputs_.push_back(output);
            FollowCompositorScale(*self->session_);
        }
    });
}

void WaylandWindow::SurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto* self = static_cast<WaylandWindow*>(data);
    if (std::erase(self->outputs_, output) > 0) {
        FollowCompositorScale(*self->session_);
    }
}

#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
void WaylandWindow::SurfacePreferredScale(void* data, wl_surface*, std::int32_t factor) {
    auto* self = static_cast<WaylandWindow*>(data);
    // A fractional scale, where there is one, is the finer word.
    if (!self->fractional_) {
        self->preferredScale120_ = kScaleDenominator * BoundedScale(factor);
        FollowCompositorScale(*self->session_);
    }
}
#endif

void WaylandWindow::FractionalPreferredScale(void* data, wp_fractional_scale_v1*,
                                             std::uint32_t scale120) {
    auto* self = static_cast<WaylandWindow*>(data);
    self->preferredScale120_ = BoundedScale120(scale120);
    if (static_cast<std::uint32_t>(self->preferredScale120_) != scale120) {
        std::fprintf(stderr,
                     "Wayland backend: fractional scale: ignored a scale of %u/120, outside "
                     "1..%d\n",
                     scale120, kMaxScale);
    }
    FollowCompositorScale(*self->session_);
}

int WaylandWindow::WantedScale120() const {
    if (preferredScale120_ > 0) {
        return preferredScale120_;
    }
    int wanted = 0;
    for (const wl_output* output : outputs_) {
        if (const std::optional<int> scale = session_->display.ScaleOf(output)) {
            wanted = std::max(wanted, kScaleDenominator * *scale);
        }
    }
    return wanted;
}

void WaylandWindow::ForgetGoneOutputs() {
    std::erase_if(outputs_, [&](const wl_output* output) {
        return !session_->display.ScaleOf(output).has_value();
    });
}

void WaylandWindow::ApplyScale() {
    // The frame the compositor shows is at the old scale: all of the next
    // one is new.
    buffers_.MarkShown(nullptr);
    PlaceChild();
    if (toplevel_) {
        toplevel_->SetContentSize(Logical(clientSize_.cx), Logical(clientSize_.cy));
    }
    if (shown_) {
        presentOwed_ = true;
        session_->drawingMayHaveChanged = true;
    }
}

void WaylandWindow::KeepAskedSize() {
    if (!askedLogical_ || !toplevel_) {
        return;
    }
    const SIZE asked =
        BoundedClientSize(session_->DevicePixels(askedLogical_->cx),
                          session_->DevicePixels(askedLogical_->cy), session_->scale);
    if (AdoptSize(asked)) {
        std::erase(session_->pendingResizes, surface_.get());
        TellResized();
        session_->drawingMayHaveChanged = true;
    }
}

void WaylandWindow::MakeImage(SIZE size) {
    const int width = std::max<int>(size.cx, 1);
    const int height = std::max<int>(size.cy, 1);
    dc_.Reset();
    image_.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
    ++imageId_;
    if (cairo_surface_status(image_.get()) != CAIRO_STATUS_SUCCESS) {
        throw forms::BackendError("cannot make the image of a Wayland window");
    }
    dc_.Reset(CreateSurfaceDC(image_.get()));
    if (!dc_.Get()) {
        throw forms::BackendError("cannot make a device context for a Wayland window");
    }
}

RECT WaylandWindow::Frame() const {
    if (kind_ != Kind::TopLevel) {
        return RECT{0, 0, 0, 0};
    }
    const auto scaled = [&](LONG side) {
        return forms::MulDiv(static_cast<int>(side), session_->scale120, kScaleDenominator);
    };
    const RECT& frame = forms::kDefaultFrame;
    return RECT{scaled(frame.left), scaled(frame.top), scaled(frame.right), scaled(frame.bottom)};
}

SIZE WaylandWindow::ClientSizeFor(const RECT& bounds) const {
    const SIZE size = forms::ClientSizeIn(bounds, Frame());
    return BoundedClientSize(size.cx, size.cy, session_->scale);
}

WaylandWindow* WaylandWindow::Toplevel() {
    WaylandWindow* window = this;
    while (window->parent_) {
        window = window->parent_;
    }
    return window->IsTopLevel() ? window : nullptr;
}

POINT WaylandWindow::OffsetInToplevel() const {
    POINT offset{0, 0};
    for (const WaylandWindow* window = this; window && window->kind_ == Kind::Child;
         window = window->parent_) {
        offset.x += window->bounds_.left;
        offset.y += window->bounds_.top;
    }
    return offset;
}

void WaylandWindow::Show() {
    if (shown_) {
        return;
    }
    shown_ = true;
    switch (kind_) {
    case Kind::TopLevel:
        toplevel_ = MakeToplevelRole(*session_, surface_.get(), title_, AppId(), *this);
        toplevel_->SetContentSize(Logical(clientSize_.cx), Logical(clientSize_.cy));
        break;
    case Kind::Child:
        OweExpose();
        break;
    case Kind::Popup:
        ShowPopup();
        break;
    }
}

void WaylandWindow::Hide() {
    if (!shown_) {
        return;
    }
    shown_ = false;
    configured_ = false;
    // Without a buffer the surface is unmapped; a role made again later
    // needs a surface with none.
    wl_surface_attach(surface_.get(), nullptr, 0, 0);
    wl_surface_commit(surface_.get());
    buffers_.MarkShown(nullptr);
    presentOwed_ = false;
    frame_.reset();
    firstFrameShown_ = false;
    popup_.reset();
    toplevel_.reset();
    if (kind_ == Kind::Child) {
        // The child's commit is cached until its root commits.
        WaylandWindow& root = Root();
        root.commitOwed_ = true;
        root.PresentTree(false);
    }
}

void WaylandWindow::SetTitle(std::string_view utf8) {
    title_ = utf8;
    if (toplevel_) {
        toplevel_->SetTitle(title_);
    }
}

void WaylandWindow::SetBounds(const RECT& bounds) {
    bounds_ = bounds;
    if (kind_ == Kind::Child) {
        PlaceChild();
    }
    // A client cannot place its top-level window: only the size applies.
    if (!AdoptSize(ClientSizeFor(bounds))) {
        return;
    }
    if (toplevel_) {
        toplevel_->SetContentSize(Logical(clientSize_.cx), Logical(clientSize_.cy));
    }
    if (std::ranges::find(session_->pendingResizes, surface_.get()) ==
        session_->pendingResizes.end()) {
        session_->pendingResizes.push_back(surface_.get());
    }
    session_->drawingMayHaveChanged = true;
}

bool WaylandWindow::AdoptSize(SIZE size) {
    if (size.cx == clientSize_.cx && size.cy == clientSize_.cy) {
        return false;
    }
    clientSize_ = size;
    MakeImage(size);
    return true;
}

void WaylandWindow::TellResized() {
    // The new image is bare: all of it is to be drawn. Owed first, as the
    // listener may destroy the window.
    OweExpose();
    listener_.Resized(clientSize_.cx, clientSize_.cy);
}

void WaylandWindow::OweExpose() {
    if (shown_ && std::ranges::find(session_->pendingExposes, surface_.get()) ==
                      session_->pendingExposes.end()) {
        session_->pendingExposes.push_back(surface_.get());
    }
}

void WaylandWindow::Flush() {
    // Inside Run the frame callback presents what waits for it, and the
    // class library flushes after every event: that must not commit each
    // time. Outside Run no callback is read until the loop runs again, so
    // the drawing goes now.
    Present(!session_->running);
    if (!session_->running) {
        AwaitFreeBuffer();
    }
    // Outside Run nothing else would send the commit, so it waits for a full
    // socket, for a while; inside, the loop sends what the socket leaves.
    // Never a throw: Hide and the window's end flush too, also on a
    // connection that is gone, and the loop is where that is reported.
    session_->display.SendQueued(!session_->running);
}

void WaylandWindow::AwaitFreeBuffer() {
    const auto deadline = std::chrono::steady_clock::now() + Display::kReleasePatience;
    const auto waitsForBuffer = [&] {
        return presentOwed_ && !session_->layingOut && !session_->scaleChanged &&
               Root().CanPresent();
    };
    while (waitsForBuffer() && session_->display.AwaitBufferRelease(deadline)) {
        Present(true);
    }
}

void WaylandWindow::PlaceChild() {
    if (!subsurface_) {
        return;
    }
    wl_subsurface_set_position(subsurface_.get(), Logical(bounds_.left), Logical(bounds_.top));
    // The position applies with the parent's next commit.
    session_->drawingMayHaveChanged = true;
}

void WaylandWindow::ShowPopup() {
    WaylandWindow* parent = session_->pointerToplevel;
    if (!parent || !parent->toplevel_) {
        for (WaylandWindow* window : session_->order) {
            if (window->IsTopLevel() && window->toplevel_) {
                parent = window;
                break;
            }
        }
    }
    if (!parent || !parent->toplevel_ || !parent->toplevel_->XdgSurface()) {
        return; // nothing to attach a hint to; it stays unseen
    }
    Owned<xdg_positioner> positioner(xdg_wm_base_create_positioner(session_->display.WmBase()));
    // The class library places a hint a fixed distance below the pointer;
    // the anchor spans that distance, so that a hint that does not fit below
    // flips to above the pointer, as it does on X11.
    const int width = std::max(1, Logical(clientSize_.cx));
    const int height = std::max(1, Logical(clientSize_.cy));
    const POINT below =
        parent->toplevel_->InWindowGeometry(POINT{Logical(bounds_.left), Logical(bounds_.top)});
    const int gap = std::max(1, Logical(forms::kHintPointerOffset));
    xdg_positioner_set_size(positioner.get(), width, height);
    xdg_positioner_set_anchor_rect(positioner.get(), below.x, below.y - gap, 1, gap);
    xdg_positioner_set_anchor(positioner.get(), XDG_POSITIONER_ANCHOR_BOTTOM_LEFT);
    xdg_positioner_set_gravity(positioner.get(), XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(positioner.get(),
                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_FLIP_Y |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    PopupRole role;
    role.xdgSurface.reset(xdg_wm_base_get_xdg_surface(session_->display.WmBase(), surface_.get()));
    static const xdg_surface_listener surfaceListener{.configure = PopupSurfaceConfigure};
    xdg_surface_add_listener(role.xdgSurface.get(), &surfaceListener, this);
    role.popup.reset(xdg_surface_get_popup(role.xdgSurface.get(), parent->toplevel_->XdgSurface(),
                                           positioner.get()));
    static const xdg_popup_listener popupListener{.configure = PopupConfigure,
                                                  .popup_done = PopupDone};
    xdg_popup_add_listener(role.popup.get(), &popupListener, this);
    popup_ = std::move(role);
    wl_surface_commit(surface_.get());
}

void WaylandWindow::PopupSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* self = static_cast<WaylandWindow*>(data);
    xdg_surface_ack_configure(surface, serial);
    const bool first = !self->configured_;
    self->configured_ = true;
    if (first) {
        self->OweExpose();
    }
    // The acknowledged configure applies with the next commit.
    self->session_->InCallback([self] { self->Present(true); });
}

void WaylandWindow::PopupDone(void* data, xdg_popup*) {
    // The compositor took the hint down; it is shown again when asked.
    auto* self = static_cast<WaylandWindow*>(data);
    self->session_->InCallback([self] { self->Hide(); });
}

void WaylandWindow::Configured(std::optional<SIZE> logicalSize) {
    // Told from the role's callbacks.
    session_->InCallback([&] { ConfiguredBy(logicalSize); });
}

void WaylandWindow::ConfiguredBy(std::optional<SIZE> logicalSize) {
    const bool first = !configured_;
    configured_ = true;
    askedLogical_ = logicalSize;
    if (logicalSize) {
        // A size past the buffer limits keeps the window at the largest within
        // them; the compositor may show it smaller than it asked.
        const std::int64_t wantedWidth = session_->DevicePixels(logicalSize->cx);
        const std::int64_t wantedHeight = session_->DevicePixels(logicalSize->cy);
        const SIZE kept = BoundedClientSize(wantedWidth, wantedHeight, session_->scale);
        const bool bounded = kept.cx != wantedWidth || kept.cy != wantedHeight;
        if (bounded && toplevel_) {
            // The decorations and window geometry follow the size kept.
            toplevel_->SetContentSize(Logical(kept.cx), Logical(kept.cy));
        }
        if (AdoptSize(kept)) {
            std::erase(session_->pendingResizes, surface_.get());
            TellResized();
            session_->drawingMayHaveChanged = true;
        }
    }
    if (first) {
        OweExpose();
    }
    // The acknowledged configure, and the decorations' new state that
    // libdecor leaves to this surface's commit (their input region among
    // it), apply with the next commit: it goes now, not a frame later.
    Present(true);
    TellActivation();
}

// The compositor's activated state is the truth of which window is active:
// it is given to the top-level window as such, it is what the title bar
// shows, and it does not depend on the seat having a keyboard (keyboard
// focus comes along with it where there is one).
//
// The change is told once the configure's commit is on its way: weston
// weighs a later activation against the state the window last committed,
// so whoever hears of the change and acts on it (a screen reader, a test)
// must not overtake that commit.
void WaylandWindow::ActivationConfigured(bool activated) {
    configuredActive_ = activated;
}

void WaylandWindow::TellActivation() {
    if (configuredActive_ == active_) {
        return;
    }
    active_ = configuredActive_;
    session_->drawingMayHaveChanged = true;
    session_->display.SendQueued(false);
    listener_.ActivationChanged(active_);
}

void WaylandWindow::CloseRequested() {
    session_->drawingMayHaveChanged = true;
    listener_.CloseRequested();
}

WaylandWindow& WaylandWindow::Root() {
    WaylandWindow* window = this;
    while (window->parent_) {
        window = window->parent_;
    }
    return *window;
}

bool WaylandWindow::CanPresent() const {
    if (!shown_) {
        return false;
    }
    return kind_ == Kind::Child || configured_;
}

void WaylandWindow::Present(bool evenWhileFramePending) {
    if (!shown_) {
        return;
    }
    presentOwed_ = true;
    // A frame at a scale the windows are not laid out for yet would set
    // the compositor's idea of the window's size: the loop lays them out
    // first, then presents.
    if (session_->layingOut || session_->scaleChanged) {
        return;
    }
    Root().PresentTree(evenWhileFramePending);
}

void WaylandWindow::PresentTree(bool evenWhileFramePending) {
    if (!CanPresent() || (frame_ && !evenWhileFramePending)) {
        return; // a configure or the frame callback comes back for what is owed
    }
    for (WaylandWindow* window : session_->order) {
        if (window != this && window->presentOwed_ && &window->Root() == this &&
            window->AttachImage()) {
            wl_surface_commit(window->surface_.get());
            commitOwed_ = true;
        }
    }
    const bool attached = presentOwed_ && AttachImage();
    if (!attached && !commitOwed_) {
        return;
    }
    commitOwed_ = false;
    if (!frame_) {
        AskFrame();
    }
    wl_surface_commit(surface_.get());
}

bool WaylandWindow::AttachImage() {
    // Through a viewport the buffer is the image's size; with a buffer
    // scale its size must be a multiple of the scale.
    const int scale = viewport_ ? 1 : session_->scale;
    const int width = RoundUpTo(std::max<int>(clientSize_.cx, 1), scale);
    const int height = RoundUpTo(std::max<int>(clientSize_.cy, 1), scale);
    cairo_surface_flush(image_.get());
    const PixelRows image = ImageRows();
    const RECT whole{0, 0, width, height};
    // Unchanged, the frame still goes in a buffer of its own, undamaged: a
    // commit that keeps the shown buffer does not answer a configure for
    // weston, which then holds back the window's next activation.
    std::optional<RECT> damage = whole;
    if (const ShmBuffer* shown = buffers_.Shown(); shown && shown->ImageId() == imageId_) {
        damage = ChangedArea(
            image, PixelRows{shown->Pixels(), shown->Stride(), shown->Width(), shown->Height()});
    }
    ShmBuffer* buffer = buffers_.Acquire(width, height);
    if (!buffer) {
        return false; // the next release presents
    }
    presentOwed_ = false;
    const PixelRows held{buffer->Pixels(), buffer->Stride(), buffer->Width(), buffer->Height()};
    if (buffer->ImageId() == imageId_) {
        if (const auto stale = ChangedArea(image, held)) {
            CopyArea(image, *buffer, *stale);
        }
    } else {
        // Beyond a smaller image the buffer is black, never an older frame.
        std::memset(buffer->Pixels(), 0,
                    static_cast<std::size_t>(buffer->Stride()) * static_cast<std::size_t>(height));
        CopyArea(image, *buffer,
                 RECT{0, 0, std::min(image.width, width), std::min(image.height, height)});
        buffer->SetImageId(imageId_);
    }
    SendScale(scale);
    wl_surface_attach(surface_.get(), buffer->Get(), 0, 0);
    if (damage) {
        Damage(*damage);
    }
    buffer->MarkBusy();
    buffers_.MarkShown(buffer);
    return true;
}

PixelRows WaylandWindow::ImageRows() const {
    return PixelRows{
        cairo_image_surface_get_data(image_.get()), cairo_image_surface_get_stride(image_.get()),
        cairo_image_surface_get_width(image_.get()), cairo_image_surface_get_height(image_.get())};
}

void WaylandWindow::SendScale(int bufferScale) {
    if (bufferScale != bufferScaleSent_) {
        wl_surface_set_buffer_scale(surface_.get(), bufferScale);
        bufferScaleSent_ = bufferScale;
    }
    if (!viewport_) {
        return;
    }
    const SIZE destination{std::max(1, Logical(clientSize_.cx)),
                           std::max(1, Logical(clientSize_.cy))};
    if (destination.cx != destinationSent_.cx || destination.cy != destinationSent_.cy) {
        wp_viewport_set_destination(viewport_.get(), destination.cx, destination.cy);
        destinationSent_ = destination;
    }
}

void WaylandWindow::Damage(const RECT& area) {
    if (wl_surface_get_version(surface_.get()) >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
        wl_surface_damage_buffer(surface_.get(), area.left, area.top, area.right - area.left,
                                 area.bottom - area.top);
    } else {
        // Surface coordinates would need the scale's rounding: all of it.
        wl_surface_damage(surface_.get(), 0, 0, std::numeric_limits<std::int32_t>::max(),
                          std::numeric_limits<std::int32_t>::max());
    }
}

void WaylandWindow::AskFrame() {
    static const wl_callback_listener listener{.done = FrameDone};
    frame_.reset(wl_surface_frame(surface_.get()));
    wl_callback_add_listener(frame_.get(), &listener, this);
}

void WaylandWindow::FrameDone(void* data, wl_callback*, std::uint32_t) {
    auto* self = static_cast<WaylandWindow*>(data);
    self->frame_.reset();
    self->session_->InCallback([self] {
        if (self->toplevel_ && !self->firstFrameShown_) {
            self->firstFrameShown_ = true;
            self->toplevel_->FirstFrameShown();
        }
        self->PresentTree(false);
    });
}

void WaylandWindow::OnBufferReleased() {
    // Told from the buffer's release callback.
    if (presentOwed_) {
        session_->InCallback([this] { Root().PresentTree(false); });
    }
}

} // namespace wayland
