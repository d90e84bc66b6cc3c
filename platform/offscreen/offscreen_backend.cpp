/*
 * Runs windows without a screen: input calls append items to a queue, and Run hands them one at a
 * time to Deliver, which calls the listener of the window concerned. Callers own the windows; the
 * list here holds plain pointers in creation order, which is also the stacking order. Queued
 * items, the grab and the window under the pointer are kept as ids and looked up again at use,
 * because a listener may destroy windows. Time is the counter now_, which Advance moves, firing
 * due timers on the way.
 */
#include "offscreen/offscreen_backend.h"

#include "forms/frame_rule.h"
#include "forms/key_translation.h"

#include <algorithm>
#include <stdexcept>

namespace offscreen {

namespace {

// Joins the lambdas in Deliver into one visitor; an item type that no lambda accepts fails to
// compile.
template <class... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

// The right and bottom edges lie outside: in a 10 by 10 area, (9, 9) is inside and (10, 9) is not.
bool Contains(SIZE size, int x, int y) {
    return x >= 0 && y >= 0 && x < size.cx && y < size.cy;
}

} // namespace

OffscreenBackend::OffscreenBackend(ScreenSettings screen) : screen_(screen) {}

OffscreenBackend::~OffscreenBackend() {
    // Windows that outlive the backend must not call back into it.
    for (OffscreenWindow* window : windows_) {
        window->backend_ = nullptr;
    }
}

std::unique_ptr<forms::BackendWindow>
OffscreenBackend::CreateWindow(const forms::WindowParams& params, forms::WindowListener& listener) {
    Id parentId = 0;
    if (params.kind == forms::WindowParams::Kind::Child) {
        const OffscreenWindow* parent = Find(params.parent);
        if (!parent) {
            throw std::invalid_argument(
                "offscreen: a child window needs a parent this backend made");
        }
        parentId = parent->WindowId();
    }
    auto window =
        std::make_unique<OffscreenWindow>(*this, nextWindowId_++, parentId, params, listener);
    // The list does not own the window: the caller does, and Unregister has to take the pointer
    // out before the window is gone.
    windows_.push_back(window.get());
    return window;
}

RECT OffscreenBackend::ScreenBounds() const {
    return RECT{0, 0, screen_.size.cx, screen_.size.cy};
}

forms::Backend::TimerId OffscreenBackend::StartTimer(std::uint64_t delayMs,
                                                     std::function<void()> callback) {
    return timers_.StartAfter(now_, delayMs, std::move(callback));
}

void OffscreenBackend::StopTimer(TimerId id) {
    timers_.Stop(id);
}

// Returns once the queue is empty or Quit was called; items left behind by Quit stay queued for
// the next Run. Pending timers do not keep it going.
void OffscreenBackend::Run() {
    quit_ = false;
    const auto turnSources = [this] {
        if (!sources_.Empty()) {
            sources_.Turn(-1, std::chrono::milliseconds{0});
        }
    };
    while (!quit_ && !queue_.empty()) {
        turnSources();
        // The item leaves the queue before it is delivered, since a listener may append items
        // while it is handled.
        const Item item = std::move(queue_.front());
        queue_.pop_front();
        Deliver(item);
    }
    // One more turn lets sources react to the last item; anything they queue now waits for the
    // next Run.
    turnSources();
}

bool OffscreenBackend::AddLoopSource(forms::LoopSource& source) {
    sources_.Add(source);
    return true;
}

void OffscreenBackend::RemoveLoopSource(forms::LoopSource& source) {
    sources_.Remove(source);
}

void OffscreenBackend::Quit() {
    // Ends the loop after the item in hand. Run clears quit_ when it starts, while quitCalled_
    // keeps the fact that Quit was called.
    quit_ = true;
    quitCalled_ = true;
}

OffscreenWindow* OffscreenBackend::Find(const forms::BackendWindow* window) const {
    const auto found = std::ranges::find(windows_, window, [](const OffscreenWindow* w) {
        return static_cast<const forms::BackendWindow*>(w);
    });
    return found == windows_.end() ? nullptr : *found;
}

COLORREF OffscreenBackend::PixelAt(const forms::BackendWindow& window, int x, int y) const {
    OffscreenWindow* own = Find(&window);
    if (!own || !Contains(own->ClientSize(), x, y)) {
        return CLR_INVALID;
    }
    // WindowAt rewrites x and y to the found child's coordinates, so OwnPixel has to be called
    // after it. A shown child covering the point supplies the colour in place of its parent.
    const OffscreenWindow& shown = WindowAt(*own, x, y);
    return shown.OwnPixel(x, y);
}

// In screen pixels, summed up the chain of parents, as a child's bounds are relative to its
// parent's client area. A top-level client area at (104, 74) and a child at (10, 20) give (114,
// 94).
POINT OffscreenBackend::ClientOrigin(const OffscreenWindow& window) const {
    // Only a top-level window has a frame; the others' Frame() is empty.
    const forms::ClientArea area = forms::ClientAreaIn(window.Bounds(), window.Frame());
    POINT origin{static_cast<LONG>(area.left), static_cast<LONG>(area.top)};
    if (const OffscreenWindow* parent = window.Parent()) {
        const POINT parentOrigin = ClientOrigin(*parent);
        origin.x += parentOrigin.x;
        origin.y += parentOrigin.y;
    }
    return origin;
}

// Like the other input calls, this checks the window at once, and IdOf throws for a foreign one.
// The item holds just the id, so it is dropped if the window is gone by delivery.
void OffscreenBackend::Press(const forms::BackendWindow& window, int x, int y,
                             forms::PointerButton button, forms::Modifiers modifiers) {
    queue_.emplace_back(PointerItem{IdOf(window), x, y, button, modifiers, true});
}

void OffscreenBackend::Release(const forms::BackendWindow& window, int x, int y,
                               forms::PointerButton button, forms::Modifiers modifiers) {
    queue_.emplace_back(PointerItem{IdOf(window), x, y, button, modifiers, false});
}

void OffscreenBackend::Click(const forms::BackendWindow& window, int x, int y,
                             forms::PointerButton button, forms::Modifiers modifiers) {
    Press(window, x, y, button, modifiers);
    Release(window, x, y, button, modifiers);
}

void OffscreenBackend::Move(const forms::BackendWindow& window, int x, int y,
                            forms::Modifiers modifiers) {
    queue_.emplace_back(MoveItem{IdOf(window), x, y, modifiers});
}

void OffscreenBackend::Key(const forms::BackendWindow& window, forms::Key key,
                           forms::Modifiers modifiers) {
    queue_.emplace_back(KeyItem{IdOf(window), key, modifiers});
}

void OffscreenBackend::KeyDown(const forms::BackendWindow& window, forms::Key key,
                               forms::Modifiers modifiers) {
    queue_.emplace_back(KeyItem{IdOf(window), key, modifiers, true, false});
}

void OffscreenBackend::KeyUp(const forms::BackendWindow& window, forms::Key key,
                             forms::Modifiers modifiers) {
    queue_.emplace_back(KeyItem{IdOf(window), key, modifiers, false, true});
}

void OffscreenBackend::Close(const forms::BackendWindow& window) {
    queue_.emplace_back(CloseItem{IdOf(window)});
}

void OffscreenBackend::Activate(const forms::BackendWindow& window, bool active) {
    queue_.emplace_back(ActivateItem{IdOf(window), active});
}

void OffscreenBackend::Resize(const forms::BackendWindow& window, int width, int height) {
    queue_.emplace_back(ResizeItem{IdOf(window), width, height});
}

void OffscreenBackend::Expose(const forms::BackendWindow& window, const RECT& area) {
    queue_.emplace_back(ExposeItem{IdOf(window), area});
}

// Queued, so time passes between the inputs around it: with Wait(100) between Press and Release,
// the release's timeMs is 100 later than the press's.
void OffscreenBackend::Wait(std::uint64_t ms) {
    queue_.emplace_back(WaitItem{ms});
}

// Moves the clock at once, stopping at due times on the way. From 100, Advance(50) runs a timer
// due at 120 with now_ at 120 and ends at 150. The next due time is read afresh each round, so a
// timer started by a callback also fires if due by 150.
void OffscreenBackend::Advance(std::uint64_t ms) {
    const std::uint64_t target = now_ + ms;
    // The earliest due timer first; among equals the one started first.
    for (auto due = timers_.NextDueMs(); due && *due <= target; due = timers_.NextDueMs()) {
        now_ = std::max(now_, *due);
        if (auto callback = timers_.TakeDue(now_)) {
            (*callback)();
        }
    }
    now_ = target;
}

OffscreenWindow* OffscreenBackend::FindWindow(Id id) const {
    const auto found = std::ranges::find(windows_, id, &OffscreenWindow::WindowId);
    return found == windows_.end() ? nullptr : *found;
}

// Clearing the pointer and grab ids lets the next input pick a new target. Queued items may stay;
// their lookup by id finds nothing.
void OffscreenBackend::Unregister(OffscreenWindow& window) {
    std::erase(windows_, &window);
    if (pointerWindow_ == window.WindowId()) {
        pointerWindow_ = 0;
    }
    if (grabWindow_ == window.WindowId()) {
        grabWindow_ = 0;
    }
}

void OffscreenBackend::QueueExposeTree(const OffscreenWindow& window) {
    queue_.emplace_back(ExposeNotice{window.WindowId()});
    for (const OffscreenWindow* child : ChildrenOf(window)) {
        if (child->IsShown()) {
            QueueExposeTree(*child);
        }
    }
}

void OffscreenBackend::QueueResizeNotice(const OffscreenWindow& window) {
    // One pending notice is enough for several resizes, because Deliver reads the client size at
    // delivery: after 200, then 300 wide, the listener hears 300 once.
    const bool queued = std::ranges::any_of(queue_, [&](const Item& item) {
        const auto* notice = std::get_if<ResizeNotice>(&item);
        return notice && notice->window == window.WindowId();
    });
    if (!queued) {
        queue_.emplace_back(ResizeNotice{window.WindowId()});
    }
    // The new surface holds nothing: the window system asks for a repaint.
    if (window.IsViewable()) {
        queue_.emplace_back(ExposeNotice{window.WindowId()});
    }
}

OffscreenBackend::Id OffscreenBackend::IdOf(const forms::BackendWindow& window) const {
    const OffscreenWindow* own = Find(&window);
    if (!own) {
        throw std::invalid_argument("offscreen: the window was not made by this backend");
    }
    return own->WindowId();
}

void OffscreenBackend::Deliver(const Item& item) {
    std::visit(Overloaded{
                   [&](const PointerItem& pointer) { DeliverPointer(pointer); },
                   [&](const MoveItem& move) { DeliverMove(move); },
                   [&](const KeyItem& key) { DeliverKey(key); },
                   [&](const CloseItem& close) {
                       if (OffscreenWindow* window = FindWindow(close.window)) {
                           window->listener_->CloseRequested();
                       }
                   },
                   [&](const ActivateItem& activate) {
                       if (OffscreenWindow* window = FindWindow(activate.window)) {
                           TopLevelOf(*window).listener_->ActivationChanged(activate.active);
                       }
                   },
                   [&](const ResizeItem& resize) { DeliverResize(resize); },
                   [&](const ExposeItem& expose) {
                       if (OffscreenWindow* window = FindWindow(expose.window)) {
                           window->listener_->Exposed(expose.area);
                       }
                   },
                   [&](const WaitItem& wait) { Advance(wait.ms); },
                   [&](const ExposeNotice& notice) {
                       OffscreenWindow* window = FindWindow(notice.window);
                       if (!window || !window->IsViewable()) {
                           return;
                       }
                       const SIZE size = window->ClientSize();
                       window->listener_->Exposed(RECT{0, 0, size.cx, size.cy});
                   },
                   [&](const ResizeNotice& notice) {
                       if (OffscreenWindow* window = FindWindow(notice.window)) {
                           const SIZE size = window->ClientSize();
                           window->listener_->Resized(size.cx, size.cy);
                       }
                   },
               },
               item);
}

// Finds the window that gets a pointer event and rewrites x and y to its client coordinates. A
// grab wins, and then no enter or leave is reported; otherwise it is the topmost shown window
// under the point.
OffscreenWindow* OffscreenBackend::PointerTarget(Id windowId, int& x, int& y) {
    OffscreenWindow* window = FindWindow(windowId);
    if (!window) {
        return nullptr;
    }
    const POINT origin = ClientOrigin(*window);
    pointer_ = POINT{origin.x + x, origin.y + y};
    if (OffscreenWindow* grabbed = FindWindow(grabWindow_)) {
        const POINT grabbedOrigin = ClientOrigin(*grabbed);
        // With the pointer at (110, 55) and the grabbing window's origin at (130, 50), x becomes
        // -20: during a drag, coordinates may lie outside the window.
        x = pointer_.x - grabbedOrigin.x;
        y = pointer_.y - grabbedOrigin.y;
        return grabbed;
    }
    PointerOver(WindowAt(*window, x, y));
    return FindWindow(pointerWindow_); // null when the window went away while it was told
}

void OffscreenBackend::DeliverPointer(const PointerItem& item) {
    int x = item.x;
    int y = item.y;
    OffscreenWindow* target = PointerTarget(item.window, x, y);
    if (!target) {
        return;
    }
    forms::PointerEvent event;
    event.button = item.button;
    // Taken before SetHeld, so a press does not list its own button as newly held and a release
    // still does.
    event.modifiers = WithHeldButtons(item.modifiers);
    event.x = x;
    event.y = y;
    event.timeMs = now_;
    const Id targetId = target->WindowId();
    SetHeld(item.button, item.press);
    // Settled before the listener runs, as it may destroy the target, and Unregister then clears
    // the grab. With left and right down, releasing left keeps the grab until right is released
    // too.
    grabWindow_ = AnyButtonHeld() ? targetId : 0;
    // A press is delivered even to a window that does not track the pointer; releases and moves
    // are not.
    if (item.press) {
        target->listener_->PointerPressed(event);
    } else if (target->TracksPointer()) {
        target->listener_->PointerReleased(event);
    }
}

void OffscreenBackend::DeliverMove(const MoveItem& item) {
    int x = item.x;
    int y = item.y;
    OffscreenWindow* target = PointerTarget(item.window, x, y);
    if (!target || !target->TracksPointer()) {
        return;
    }
    target->listener_->PointerMoved(x, y, WithHeldButtons(item.modifiers));
}

void OffscreenBackend::DeliverKey(const KeyItem& item) {
    OffscreenWindow* window = FindWindow(item.window);
    if (!window) {
        return;
    }
    // Keys go to the top-level window, whichever child was named. Its id is kept because the press
    // may destroy it, and the release then goes nowhere.
    const Id top = TopLevelOf(*window).WindowId();
    forms::KeyEvent event =
        forms::KeyEventFor(forms::KeysymOfKey(item.key), WithHeldButtons(item.modifiers));
    event.key = item.key; // Other has no keysym of its own
    event.timeMs = now_;
    if (item.press) {
        FindWindow(top)->listener_->KeyPressed(event);
    }
    if (OffscreenWindow* still = FindWindow(top); still && item.release) {
        still->listener_->KeyReleased(event);
    }
}

void OffscreenBackend::DeliverResize(const ResizeItem& item) {
    OffscreenWindow* window = FindWindow(item.window);
    if (!window) {
        return;
    }
    // The top-left corner stays and the item's size replaces that of the bounds, while the
    // listener hears the client size. If ApplyBounds returns false, nothing is reported.
    const RECT bounds = window->Bounds();
    if (!window->ApplyBounds(
            RECT{bounds.left, bounds.top, bounds.left + item.width, bounds.top + item.height})) {
        return;
    }
    const SIZE size = window->ClientSize();
    window->listener_->Resized(size.cx, size.cy);
}

// Descends to the deepest shown child at the point. With a child at (10, 20), the point (15, 26)
// becomes (5, 6) in it; without a match, x and y stay unchanged.
OffscreenWindow& OffscreenBackend::WindowAt(OffscreenWindow& window, int& x, int& y) const {
    // Children made later lie on top.
    const std::vector<OffscreenWindow*> children = ChildrenOf(window);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        OffscreenWindow* child = *it;
        if (!child->IsShown()) {
            continue;
        }
        const RECT b = child->Bounds();
        const int cx = x - b.left;
        const int cy = y - b.top;
        if (Contains(child->ClientSize(), cx, cy)) {
            x = cx;
            y = cy;
            return WindowAt(*child, x, y);
        }
    }
    return window;
}

OffscreenWindow& OffscreenBackend::TopLevelOf(OffscreenWindow& window) const {
    OffscreenWindow* top = &window;
    while (OffscreenWindow* parent = top->Parent()) {
        top = parent;
    }
    return *top;
}

std::vector<OffscreenWindow*> OffscreenBackend::ChildrenOf(const OffscreenWindow& window) const {
    std::vector<OffscreenWindow*> children;
    for (OffscreenWindow* candidate : windows_) {
        if (candidate->parentId_ == window.WindowId()) {
            children.push_back(candidate);
        }
    }
    return children;
}

// Leaving is reported before entering. Either call may destroy windows, so pointerWindow_ is set
// before it, and the entered window is looked up again by id instead of through the reference. A
// window that does not track the pointer is recorded but not told.
void OffscreenBackend::PointerOver(OffscreenWindow& window) {
    if (pointerWindow_ == window.WindowId()) {
        return;
    }
    const Id entered = window.WindowId();
    if (OffscreenWindow* left = FindWindow(pointerWindow_)) {
        pointerWindow_ = 0;
        if (left->TracksPointer()) {
            left->listener_->PointerLeft();
        }
    }
    if (OffscreenWindow* now = FindWindow(entered)) {
        pointerWindow_ = entered;
        if (now->TracksPointer()) {
            now->listener_->PointerEntered();
        }
    }
}

forms::Modifiers OffscreenBackend::WithHeldButtons(forms::Modifiers modifiers) const {
    modifiers.leftButton = modifiers.leftButton || held_.leftButton;
    modifiers.rightButton = modifiers.rightButton || held_.rightButton;
    modifiers.middleButton = modifiers.middleButton || held_.middleButton;
    return modifiers;
}

void OffscreenBackend::SetHeld(forms::PointerButton button, bool held) {
    switch (button) {
    case forms::PointerButton::Left:
        held_.leftButton = held;
        break;
    case forms::PointerButton::Right:
        held_.rightButton = held;
        break;
    case forms::PointerButton::Middle:
        held_.middleButton = held;
        break;
    case forms::PointerButton::Other:
        break; // the wheel clicks; nothing stays held
    }
}

// Buttons other than these three do not count, so a wheel click alone starts no grab.
bool OffscreenBackend::AnyButtonHeld() const {
    return held_.leftButton || held_.rightButton || held_.middleButton;
}

} // namespace offscreen
