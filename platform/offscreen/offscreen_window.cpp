/*
 * Keeps a window's bounds, shown state and pixels in memory. The bounds give a client size, and
 * the client size a memory DC, which is replaced only when that size changes. Showing the window
 * or changing its client size queues a notice in the backend rather than calling the listener
 * here. Once the backend pointer is null the window still keeps its state, but it queues nothing
 * and finds no parent.
 */
#include "offscreen/offscreen_window.h"

#include "forms/frame_rule.h"
#include "offscreen/offscreen_backend.h"

#include <algorithm>

namespace offscreen {

namespace {

constexpr RECT kNoFrame{0, 0, 0, 0};

} // namespace

OffscreenWindow::OffscreenWindow(OffscreenBackend& backend, Id id, Id parentId,
                                 const forms::WindowParams& params, forms::WindowListener& listener)
    : backend_(&backend), id_(id), parentId_(parentId), kind_(params.kind), bounds_(params.bounds),
      title_(params.titleUtf8), tracksPointer_(params.tracksPointer), listener_(&listener) {
    // MakeSurface reads clientSize_, so the size has to be set first.
    clientSize_ = ClientSizeFor(bounds_);
    MakeSurface();
}

OffscreenWindow::~OffscreenWindow() {
    if (backend_) {
        backend_->Unregister(*this);
    }
    ReleaseSurface();
}

void OffscreenWindow::Show() {
    shown_ = true;
    // A child shown inside a hidden parent queues nothing yet; showing the parent exposes both.
    if (backend_ && IsViewable()) {
        backend_->QueueExposeTree(*this);
    }
}

void OffscreenWindow::SetIcons(std::span<const forms::IconImage> sizes) {
    forms::CheckIcons(sizes);
    icons_.clear();
    for (const forms::IconImage& icon : sizes) {
        if (!icon.argb.empty()) {
            icons_.push_back(icon);
        }
    }
}

void OffscreenWindow::SetBounds(const RECT& bounds) {
    // A plain move leaves the client size alone, so it queues no notice.
    if (ApplyBounds(bounds) && backend_) {
        backend_->QueueResizeNotice(*this);
    }
}

RECT OffscreenWindow::Frame() const {
    return kind_ == Kind::TopLevel ? forms::kDefaultFrame : kNoFrame;
}

OffscreenWindow* OffscreenWindow::Parent() const {
    return backend_ && parentId_ ? backend_->FindWindow(parentId_) : nullptr;
}

bool OffscreenWindow::IsViewable() const {
    if (!shown_) {
        return false;
    }
    if (kind_ != Kind::Child) {
        return true;
    }
    const OffscreenWindow* parent = Parent();
    return parent && parent->IsViewable();
}

bool OffscreenWindow::ApplyBounds(const RECT& bounds) {
    // The bounds are kept even when the client size is unchanged. When it does change, the old DC
    // is deleted, and a handle taken earlier from DC() must not be used again.
    bounds_ = bounds;
    const SIZE size = ClientSizeFor(bounds);
    if (size.cx == clientSize_.cx && size.cy == clientSize_.cy) {
        return false;
    }
    clientSize_ = size;
    ReleaseSurface();
    MakeSurface();
    return true;
}

void OffscreenWindow::MakeSurface() {
    // A memory DC needs at least one pixel; an empty window still has one.
    dc_ = CreateMemoryDC(std::max<LONG>(clientSize_.cx, 1), std::max<LONG>(clientSize_.cy, 1));
}

void OffscreenWindow::ReleaseSurface() {
    if (dc_) {
        DeleteDC(dc_);
    }
    dc_ = HDC{};
}

SIZE OffscreenWindow::ClientSizeFor(const RECT& bounds) const {
    // A window in memory is an image of its size: no side longer than the
    // widest screens, so that the image stays within 256 MiB.
    constexpr LONG kMostSide = 8192;
    // Only the client size is capped: bounds_ keeps the size asked for.
    const SIZE size = forms::ClientSizeIn(bounds, Frame());
    return SIZE{std::min(size.cx, kMostSide), std::min(size.cy, kMostSide)};
}

std::optional<POINT> OffscreenWindow::ClientOriginOnScreen() const {
    if (!backend_) {
        return std::nullopt;
    }
    return backend_->ClientOrigin(*this);
}

} // namespace offscreen
