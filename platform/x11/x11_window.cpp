/*
 * Makes one X window with a cairo surface and a device context over it, and keeps them in step
 * while the window is resized, lost or made anew. The wanted outer bounds and the frame go through
 * PlaceWindow into placement_, which sizes both the X window and the surface; sizes the server
 * reports come back through AdoptConfiguredSize. A sync request is noted by SyncRequested, becomes
 * due in AdoptConfiguredSize and is answered by FlushDrawing. The X window can go before its
 * object does, and xWindow_.alive tells whether requests may still name it.
 */
#include "x11/x11_window.h"

#include "x11/server_glyphs.h"
#include "x11/window_properties.h"

#include <cairo-xcb.h>
#include <chrono>
#include <stdexcept>
#include <utility>
#include <xcb/sync.h>

namespace x11 {
namespace {

using Kind = forms::WindowParams::Kind;

// A window manager that offers to announce its frame answers within a few
// round trips; one that does not should not hold up the program for long.
constexpr std::chrono::milliseconds kFrameExtentsWait{250};

constexpr std::uint32_t kTrackingEvents = XCB_EVENT_MASK_BUTTON_RELEASE |
                                          XCB_EVENT_MASK_POINTER_MOTION |
                                          XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
constexpr std::uint32_t kCommonEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS;
// Keys are selected on the top-level window alone: the server passes a key event that a child did
// not select up to its parent. Property changes are needed by LearnFrameExtents, whose answer
// arrives as one.
constexpr std::uint32_t kTopLevelEvents = kCommonEvents | XCB_EVENT_MASK_KEY_PRESS |
                                          XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE |
                                          XCB_EVENT_MASK_PROPERTY_CHANGE;

X11Window* ParentOf(const forms::WindowParams& params) {
    if (params.kind != Kind::Child) {
        return nullptr;
    }
    auto* parent = dynamic_cast<X11Window*>(params.parent);
    if (!parent) {
        throw std::invalid_argument("a child window needs a parent window of the same backend");
    }
    return parent;
}

bool IsFrameExtentsNotify(const xcb_generic_event_t& event, xcb_window_t window,
                          xcb_atom_t frameExtents) {
    // The top bit of response_type marks an event another client sent with SendEvent, so it is
    // masked off before the type is compared.
    if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
    return notify.window == window && notify.atom == frameExtents;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

X11Window::XWindowHandle::~XWindowHandle() {
    // Not alive means the server has destroyed the window already, and a second request would name
    // an id that no longer exists.
    if (alive) {
        xcb_destroy_window(connection, id);
    }
}

X11Window::SyncCounterHandle::~SyncCounterHandle() {
    if (connection) {
        xcb_sync_destroy_counter(connection, id);
    }
}

void X11Window::SurfaceRelease::operator()(cairo_surface_t* surface) const {
    // Finishing cuts the surface off from the X window at once, even if something else still holds
    // a reference; destroying only drops ours.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

X11Window::Registration::Registration(WindowRegistry& registry, xcb_window_t id,
                                      xcb_window_t parent, X11Window* window)
    : registry_(registry), id_(id) {
    registry_.Add(id, parent, window);
}

X11Window::Registration::~Registration() {
    registry_.Remove(id_);
}

// frame_ is declared before placement_, so the first placement is computed with the default frame.
// The properties come before reportedSize_ and the surface because learning the real frame can
// change placement_. Registering is last: a constructor that throws leaves no entry behind.
X11Window::X11Window(std::shared_ptr<Session> session, const forms::WindowParams& params,
                     forms::WindowListener& listener)
    : session_(std::move(session)), listener_(listener), kind_(params.kind), bounds_(params.bounds),
      titleUtf8_(params.titleUtf8), tracksPointer_(params.tracksPointer),
      placement_(PlaceWindow(params.kind, params.bounds, frame_)) {
    Conn().ThrowIfBroken();
    X11Window* parent = ParentOf(params);
    const xcb_window_t parentId = parent ? parent->Id() : Conn().Root();
    xWindow_.connection = Conn().Get();
    xWindow_.id = CreateXWindow(parentId);
    xWindow_.alive = true;
    SetUpProperties(params);
    reportedSize_ = ClientSize();
    CreateSurfaceAndDC();
    registration_.emplace(session_->windows, xWindow_.id, parentId, this);
}

// The server destroys subwindows together with their parent, while their objects may live on. They
// are told here, before the members go and xWindow_ sends the destroy request, so their surfaces
// are finished while the windows still exist.
X11Window::~X11Window() {
    for (X11Window* descendant : session_->windows.DescendantsOf(xWindow_.id)) {
        descendant->ForgetXWindow();
    }
}

xcb_window_t X11Window::CreateXWindow(xcb_window_t parent) {
    xcb_connection_t* c = Conn().Get();
    const xcb_window_t id = xcb_generate_id(c);
    xcb_create_window_value_list_t values{};
    // No background: the server leaves exposed areas alone and the listener
    // paints them, so nothing drawn survives an Expose by accident.
    values.background_pixmap = XCB_BACK_PIXMAP_NONE;
    // The server drops the old contents on a resize instead of keeping a corner of them, so the
    // whole visible area is exposed and drawn for the new size.
    values.bit_gravity = XCB_GRAVITY_BIT_FORGET;
    // A popup bypasses the window manager, which neither places nor frames it.
    values.override_redirect = kind_ == Kind::Popup;
    values.event_mask = EventMask();
    // Named, not copied from the parent: the root's visual may not be the
    // one drawn on, and a window of another visual needs its colormap and
    // border pixel given.
    values.border_pixel = 0;
    values.colormap = Conn().Colormap();
    const std::uint32_t mask = XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY |
                               XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP;
    const DrawingVisual& visual = Conn().Visual();
    xcb_create_window_aux(c, visual.depth, id, parent, static_cast<std::int16_t>(placement_.x),
                          static_cast<std::int16_t>(placement_.y),
                          static_cast<std::uint16_t>(placement_.width),
                          static_cast<std::uint16_t>(placement_.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, visual.type->visual_id, mask, &values);
    return id;
}

void X11Window::SetUpProperties(const forms::WindowParams& params) {
    if (kind_ == Kind::Popup) {
        SetTooltipType(Conn(), Id());
        return;
    }
    if (kind_ != Kind::TopLevel) {
        return;
    }
    // The counter comes first because the identity properties carry its id. The hints come last
    // because LearnFrameExtents may move the client area, and they must describe the final
    // placement.
    MakeSyncCounter();
    SetIdentityProperties(Conn(), Id(), syncCounter_.id);
    session_->startup.TagWindow(Conn(), Id());
    SetTitleProperties(Conn(), Id(), params.titleUtf8);
    LearnFrameExtents();
    SetPlacementHints(Conn(), Id(), placement_);
}

void X11Window::MakeSyncCounter() {
    if (!Conn().HasSync()) {
        return;
    }
    xcb_connection_t* c = Conn().Get();
    syncCounter_.id = xcb_generate_id(c);
    xcb_sync_create_counter(c, syncCounter_.id, xcb_sync_int64_t{0, 0});
    // A set connection is the sign that the counter exists: SyncRequested and the handle's
    // destructor go by it. Without one the id stays XCB_NONE.
    syncCounter_.connection = c;
}

void X11Window::LearnFrameExtents() {
    xcb_ewmh_connection_t* ewmh = Conn().Ewmh();
    if (!Conn().WindowManagerSupports(ewmh->_NET_REQUEST_FRAME_EXTENTS)) {
        return;
    }
    RequestFrameExtents(Conn(), Id());
    const xcb_window_t id = Id();
    const xcb_atom_t frameExtents = ewmh->_NET_FRAME_EXTENTS;
    Conn().WaitForEvent(
        [&](const xcb_generic_event_t& e) { return IsFrameExtentsNotify(e, id, frameExtents); },
        kFrameExtentsWait);
    // Runs after a timeout as well: if no usable frame was announced, TrustedFrame gives the
    // default, which frame_ already holds, and nothing is sent.
    FrameExtentsChanged();
}

void X11Window::CreateSurfaceAndDC() {
    Conn().ThrowIfBroken(); // cairo would only say that it failed
    surface_.reset(cairo_xcb_surface_create(Conn().Get(), Id(), Conn().Visual().type,
                                            placement_.width, placement_.height));
    // cairo returns an error surface rather than null, so only the status shows a failure.
    // Throwing here needs no clean-up, as the members already set release the surface and the
    // window.
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) {
        throw forms::BackendError(std::string("cannot draw on an X window: ") +
                                  cairo_status_to_string(cairo_surface_status(surface_.get())));
    }
    Conn().AdoptCairoDevice(surface_.get());
    glyphs_ = std::make_unique<ServerGlyphs>(Conn().Get(), Id(), Conn().Visual().type->visual_id);
    gdi::AttachTurnedTextStore(surface_.get(), glyphs_.get());
    dc_.Reset(CreateSurfaceDC(surface_.get()));
    if (!dc_.Get()) {
        throw forms::BackendError("cannot make a device context for an X window");
    }
}

void X11Window::ApplyPlacement() {
    if (!xWindow_.alive) {
        return;
    }
    // The values must stand in the order of their mask bits: x, y, width, height. A negative
    // position survives the cast: -5 becomes 0xFFFFFFFB, whose low 16 bits the server reads as -5
    // again.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(placement_.x),
                                    static_cast<std::uint32_t>(placement_.y),
                                    static_cast<std::uint32_t>(placement_.width),
                                    static_cast<std::uint32_t>(placement_.height)};
    xcb_configure_window(Conn().Get(), Id(),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    if (IsTopLevel()) {
        SetPlacementHints(Conn(), Id(), placement_);
    }
    ResizeSurface();
}

void X11Window::ResizeSurface() {
    // There is no surface yet when the constructor learns the frame and applies a new placement;
    // the surface is then created in the right size.
    if (surface_) {
        cairo_xcb_surface_set_size(surface_.get(), placement_.width, placement_.height);
    }
}

void X11Window::Show() {
    // Must precede the check of alive, which is false for a lost popup until it is remade. A child
    // that lost its window stops at that check.
    if (lostToAnotherClient_ && kind_ == Kind::Popup) {
        RemakeLostPopup();
    }
    if (!xWindow_.alive) {
        return;
    }
    xcb_connection_t* c = Conn().Get();
    if (kind_ == Kind::Popup) {
        // A popup shows above the windows made after it, too.
        const std::uint32_t above[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, Id(), XCB_CONFIG_WINDOW_STACK_MODE, above);
    }
    xcb_map_window(c, Id());
    // Without a window manager nobody gives the window the keyboard; keys
    // would go wherever the pointer happens to be.
    if (IsTopLevel() && !Conn().WindowManagerRuns()) {
        // The server refuses the focus to a window that is not viewable, so this has to follow the
        // map request.
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, Id(), XCB_CURRENT_TIME);
    }
    // The server handles requests in order: the launcher hears of the end of
    // the launch after the window was mapped.
    if (IsTopLevel()) {
        session_->startup.Complete(Conn());
    }
    xcb_flush(c);
}

std::optional<POINT> X11Window::ClientOriginOnScreen() const {
    if (!xWindow_.alive) {
        return std::nullopt;
    }
    xcb_connection_t* c = Conn().Get();
    // Asks the server, at the cost of a round trip, because placement_ holds the position that was
    // requested, not where a window manager's frame or a parent put the window.
    XcbPtr<xcb_translate_coordinates_reply_t> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, Id(), Conn().Root(), 0, 0), nullptr));
    if (!reply) {
        return std::nullopt;
    }
    return POINT{reply->dst_x, reply->dst_y};
}

void X11Window::Hide() {
    if (!xWindow_.alive) {
        return;
    }
    xcb_unmap_window(Conn().Get(), Id());
    xcb_flush(Conn().Get());
}

std::uint32_t X11Window::EventMask() const {
    return (kind_ == Kind::TopLevel ? kTopLevelEvents : kCommonEvents) |
           (tracksPointer_ ? kTrackingEvents : 0);
}

void X11Window::SetTracksPointer(bool tracks) {
    if (tracks == tracksPointer_) {
        return;
    }
    tracksPointer_ = tracks;
    if (xWindow_.alive) {
        const std::uint32_t mask[] = {EventMask()};
        // The request replaces the whole mask, so EventMask builds it in full. Without a window
        // the flag is just kept, and CreateXWindow uses it if a popup is remade.
        xcb_change_window_attributes(Conn().Get(), Id(), XCB_CW_EVENT_MASK, mask);
    }
}

void X11Window::SetTitle(std::string_view utf8) {
    // Kept even without a window: RemakeLostPopup sets it on the new one.
    titleUtf8_ = utf8;
    if (xWindow_.alive) {
        SetTitleProperties(Conn(), Id(), utf8);
    }
}

void X11Window::SetIcons(std::span<const forms::IconImage> sizes) {
    if (xWindow_.alive) {
        SetIconProperty(Conn(), Id(), sizes);
    } else {
        IconPropertyValue(sizes); // the same refusal of a malformed icon
    }
}

void X11Window::SetBounds(const RECT& bounds) {
    bounds_ = bounds;
    // reportedSize_ is left alone, so the server's ConfigureNotify still counts as news. If
    // 300x200 was last reported and the client area becomes 400x200, AdoptConfiguredSize gets
    // 400x200 and returns true.
    placement_ = PlaceWindow(kind_, bounds_, frame_);
    ApplyPlacement();
}

void X11Window::Flush() {
    FlushDrawing();
    // During a loop turn the loop flushes the connection itself, once for all windows; outside it
    // the requests must go out here.
    if (!session_->loopFlushes) {
        xcb_flush(Conn().Get());
    }
}

bool X11Window::AdoptConfiguredSize(int width, int height) {
    if (syncRequested_) {
        // A new size exposes what shows of the window, in the same turn of
        // the server as this event; the frame is drawn once those are. A
        // window that is hidden or covered gets none.
        syncDue_ = std::exchange(syncRequested_, std::nullopt);
        const xcb_window_t id = Id();
        // Has to be worked out before placement_ takes the new size. If the size is unchanged or
        // no Expose has been sent, waiting could last indefinitely, so the request can be answered
        // at the next FlushDrawing.
        syncAwaitsExposures_ =
            (width != placement_.width || height != placement_.height) &&
            Conn().EventSentAlready([id](const xcb_generic_event_t& e) {
                return (e.response_type & 0x7f) == XCB_EXPOSE &&
                       reinterpret_cast<const xcb_expose_event_t&>(e).window == id;
            });
    }
    placement_.width = width;
    placement_.height = height;
    ResizeSurface();
    const SIZE size = ClientSize();
    if (size.cx == reportedSize_.cx && size.cy == reportedSize_.cy) {
        return false;
    }
    reportedSize_ = size;
    return true;
}

void X11Window::FrameExtentsChanged() {
    const RECT frame = TrustedFrame(Conn(), Id(), bounds_);
    // An unchanged frame stops here, so a repeated announcement does not configure the window
    // again.
    if (SameRect(frame, frame_)) {
        return;
    }
    frame_ = frame;
    placement_ = PlaceWindow(kind_, bounds_, frame_);
    ApplyPlacement();
}

void X11Window::ForgetXWindow() {
    // lostToAnotherClient_ stays false, so Show does not make this window anew.
    xWindow_.alive = false;
    if (glyphs_) {
        glyphs_->WindowGone();
    }
    if (surface_) {
        cairo_surface_finish(surface_.get());
    }
}

void X11Window::DestroyedByAnotherClient() {
    if (IsTopLevel()) {
        throw forms::BackendError("another client destroyed the window \"" + titleUtf8_ +
                                  "\" on X display \"" + Conn().DisplayName() + "\"");
    }
    // The surface stays bound to the window that is gone until it has a new
    // one: finishing it would free a picture the server freed already.
    xWindow_.alive = false;
    // Makes FlushDrawing leave the surface alone, since its drawing would go to a window that is
    // gone, and lets Show remake a popup.
    lostToAnotherClient_ = true;
    if (glyphs_) {
        glyphs_->WindowGone();
    }
}

void X11Window::RemakeLostPopup() {
    // The entry is keyed by the old id, so it goes before the window gets a new one. CreateXWindow
    // reads the present placement_ and tracksPointer_, so changes made while the popup was lost
    // take effect. The surface is pointed at the new window rather than replaced, which keeps the
    // device context handed out by DC() valid.
    registration_.reset();
    xWindow_.id = CreateXWindow(Conn().Root());
    xWindow_.alive = true;
    lostToAnotherClient_ = false;
    if (glyphs_) {
        glyphs_->WindowRemade(Id());
    }
    SetTooltipType(Conn(), Id());
    SetTitleProperties(Conn(), Id(), titleUtf8_);
    // cairo frees its picture of the old window, which went with the window.
    Conn().SendExpectingErrors([&] {
        cairo_xcb_surface_set_drawable(surface_.get(), Id(), placement_.width, placement_.height);
    });
    registration_.emplace(session_->windows, Id(), Conn().Root(), this);
}

void X11Window::FlushDrawing() {
    if (surface_ && !lostToAnotherClient_) {
        cairo_surface_flush(surface_.get());
    }
    if (syncDue_ && !syncAwaitsExposures_ && xWindow_.alive) {
        // The server carries out requests in order: the counter moves after
        // the drawing before it.
        const std::uint64_t value = *syncDue_;
        // The counter is a signed high half and an unsigned low half: 4294967301, which is 2^32 +
        // 5, goes out as 1 and 5. Clearing syncDue_ afterwards answers each request once.
        xcb_sync_set_counter(Conn().Get(), syncCounter_.id,
                             xcb_sync_int64_t{static_cast<std::int32_t>(value >> 32),
                                              static_cast<std::uint32_t>(value)});
        syncDue_.reset();
    }
}

void X11Window::SyncRequested(std::uint64_t value) {
    if (syncCounter_.connection) {
        // A later request replaces one still waiting for its ConfigureNotify, so only the newest
        // value is answered.
        syncRequested_ = value;
    }
}

void X11Window::ExposuresDrawn() {
    // Only lifts the hold; the counter moves in the next FlushDrawing, after the drawing has been
    // handed over.
    syncAwaitsExposures_ = false;
}

} // namespace x11
