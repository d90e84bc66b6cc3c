/*
 * Turns a Wayland seat's pointer, keyboard and touch events into calls on the listener of the
 * window concerned. The capabilities event creates or drops the devices; their static callbacks
 * get the Seat through the data pointer and update its state before they call a window. Windows
 * are looked up from the remembered wl_surface for each event, and again between two calls,
 * because a handler may destroy one. Pointer, touch and key events share CurrentModifiers, which
 * must be read before a press or release changes the held state. Keymap and cursor theme are
 * loaded on first need, and key repeat is a chain of one-shot timers that StopRepeat must break
 * before the keyboard or the Seat goes.
 */
#include "wayland/seat.h"

#include "forms/key_translation.h"
#include "runtime/visible_text.h"
#include "wayland/bounds.h"
#include "wayland/wayland_window.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/input-event-codes.h>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace wayland {
namespace {

// In unscaled pixels: LoadCursor multiplies it by the session's scale, so 24 at scale 2 asks the
// theme for 48.
constexpr int kDefaultCursorSize = 24;
// Larger sizes are no cursor anyone asks for, and would overflow at a scale.
constexpr int kLargestCursorSize = 1024;

// XCURSOR_SIZE as toolkits read it: a whole number of pixels. Anything else
// gives the default size and says so, once.
int CursorSize() {
    // An empty variable counts as unset and gives no message.
    const char* text = std::getenv("XCURSOR_SIZE");
    if (!text || *text == '\0') {
        return kDefaultCursorSize;
    }
    const std::string_view value(text);
    int size = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The end check refuses trailing text: "24px" parses as 24 but stops at the p. "+24" and " 24"
    // fail too, since from_chars takes neither a plus sign nor leading space.
    if (error != std::errc{} || end != value.data() + value.size() || size <= 0 ||
        size > kLargestCursorSize) {
        std::fprintf(stderr,
                     "Wayland backend: XCURSOR_SIZE=\"%s\" is no size in pixels; the cursor "
                     "is %d pixels\n",
                     runtime::VisibleText(text).c_str(), kDefaultCursorSize);
        return kDefaultCursorSize;
    }
    return size;
}

// Null, the theme libwayland-cursor finds by itself, unless one is named.
const char* CursorTheme() {
    const char* name = std::getenv("XCURSOR_THEME");
    return name && *name != '\0' ? name : nullptr;
}

// Side buttons and the like become Other; Button still delivers them but keeps no held state for
// them.
forms::PointerButton ButtonFromCode(std::uint32_t code) {
    switch (code) {
    case BTN_LEFT:
        return forms::PointerButton::Left;
    case BTN_RIGHT:
        return forms::PointerButton::Right;
    case BTN_MIDDLE:
        return forms::PointerButton::Middle;
    default:
        return forms::PointerButton::Other;
    }
}

// The keymap's text without its terminating null. Read, not mapped: the
// compositor may still shrink the file, and a mapping would then fault.
std::optional<std::string> ReadKeymap(int fd, std::uint32_t size) noexcept {
    // KeymapFits has bounded the size by now, so the allocation stays within kMaxKeymapBytes.
    std::string text;
    try {
        text.resize(size);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Wayland backend: keyboard: no memory for the keymap; keys go "
                             "without one\n");
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        // pread takes its own offset and leaves the descriptor's file position alone, which other
        // holders of the same open file may share. A short read just goes round the loop again.
        const ssize_t got =
            pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before the announced size, so it shrank after KeymapFits
        // measured it. A partial keymap is dropped rather than compiled.
        if (got <= 0) {
            std::fprintf(stderr, "Wayland backend: keyboard: cannot read the keymap; keys go "
                                 "without one\n");
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    // The announced size normally counts the terminating null; the text is cut at the first one,
    // and text without one is kept whole.
    if (const auto end = text.find('\0'); end != std::string::npos) {
        text.resize(end);
    }
    return text;
}

} // namespace

Seat::KeymapSource::~KeymapSource() {
    Take(-1, 0);
}

// Takes ownership of newFd and closes the one held before. Take(-1, 0) therefore just releases it.
// Passing the descriptor already held would close it and keep a dead number.
void Seat::KeymapSource::Take(int newFd, std::uint32_t newSize) {
    if (fd >= 0) {
        close(fd);
    }
    fd = newFd;
    size = newSize;
}

// libwayland keeps the listener's address and the data pointer, hence the static listener and a
// Seat that cannot be copied. Without a seat no device is created and the object stays idle.
Seat::Seat(Session& session, forms::TimerQueue& timers)
    : session_(session), seat_(session.display.BindSeat()), timers_(timers) {
    if (seat_) {
        static const wl_seat_listener listener{.capabilities = Capabilities, .name = Name};
        wl_seat_add_listener(seat_.get(), &listener, this);
    }
}

Owned<wl_cursor_theme> Seat::LoadCursor() {
    // Recorded before the load is known to work, so a theme that fails is not tried again until
    // the scale changes.
    cursorScale_ = session_.scale;
    // The cursor belongs to the theme about to be replaced, so the pointer to it must not outlive
    // this step.
    cursor_ = nullptr;
    Owned<wl_cursor_theme> previous = std::exchange(
        cursorTheme_, Owned<wl_cursor_theme>(wl_cursor_theme_load(
                          CursorTheme(), CursorSize() * session_.scale, session_.display.Shm())));
    if (cursorTheme_) {
        // Themes name the arrow either way; if neither name exists cursor_ stays null and
        // ShowCursor leaves the cursor alone.
        cursor_ = wl_cursor_theme_get_cursor(cursorTheme_.get(), "left_ptr");
        if (!cursor_) {
            cursor_ = wl_cursor_theme_get_cursor(cursorTheme_.get(), "default");
        }
    }
    // The surface is made once and reused for later themes; only its buffer changes.
    if (cursor_ && !cursorSurface_) {
        cursorSurface_.reset(wl_compositor_create_surface(session_.display.Compositor()));
    }
    return previous;
}

// The repeat timer's callback holds this Seat, so it is stopped first. The shape device goes
// before the pointer it was made from.
Seat::~Seat() {
    StopRepeat();
    cursorShape_.reset();
    pointer_.reset();
    keyboard_.reset();
    touch_.reset();
}

void Seat::Capabilities(void* data, wl_seat*, std::uint32_t caps) {
    static_cast<Seat*>(data)->UpdateDevices(caps);
}

// The event carries the full set of capabilities, so a missing bit means the device is gone.
// Repeating the same set changes nothing, as each helper creates a device only when it has none.
void Seat::UpdateDevices(std::uint32_t caps) {
    UpdatePointer((caps & WL_SEAT_CAPABILITY_POINTER) != 0);
    UpdateKeyboard((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0);
    UpdateTouch((caps & WL_SEAT_CAPABILITY_TOUCH) != 0);
}

void Seat::UpdatePointer(bool present) {
    if (present && !pointer_) {
        static const wl_pointer_listener listener{.enter = Enter,
                                                  .leave = Leave,
                                                  .motion = Motion,
                                                  .button = Button,
                                                  .axis = Axis,
                                                  .frame = Frame,
                                                  .axis_source = AxisSource,
                                                  .axis_stop = AxisStop,
                                                  .axis_discrete = AxisDiscrete};
        pointer_.reset(wl_seat_get_pointer(seat_.get()));
        wl_pointer_add_listener(pointer_.get(), &listener, this);
        if (wp_cursor_shape_manager_v1* shapes = session_.display.CursorShapeManager()) {
            cursorShape_.reset(wp_cursor_shape_manager_v1_get_pointer(shapes, pointer_.get()));
        }
    } else if (!present) {
        cursorShape_.reset();
        pointer_.reset();
        // No leave event will come from a destroyed pointer, so the surface is forgotten here.
        pointerSurface_ = nullptr;
    }
}

void Seat::UpdateKeyboard(bool present) {
    if (present && !keyboard_) {
        static const wl_keyboard_listener listener{.keymap = Keymap,
                                                   .enter = KeyboardEnter,
                                                   .leave = KeyboardLeave,
                                                   .key = Key,
                                                   .modifiers = KeyModifiers,
                                                   .repeat_info = RepeatInfo};
        keyboard_.reset(wl_seat_get_keyboard(seat_.get()));
        wl_keyboard_add_listener(keyboard_.get(), &listener, this);
    } else if (!present) {
        // The held key's release will not arrive any more, and without this it would repeat on.
        StopRepeat();
        keyboard_.reset();
        keyboardSurface_ = nullptr;
    }
}

void Seat::UpdateTouch(bool present) {
    if (present && !touch_) {
        static const wl_touch_listener listener{.down = TouchDown,
                                                .up = TouchUp,
                                                .motion = TouchMotion,
                                                .frame = TouchFrame,
                                                .cancel = TouchCancel};
        touch_.reset(wl_seat_get_touch(seat_.get()));
        wl_touch_add_listener(touch_.get(), &listener, this);
    } else if (!present) {
        touch_.reset();
        touchPoint_.reset();
    }
}

// Null when the pointer is over nothing or over a surface the session does not know, such as a
// decoration's. The lookup is made each time so that no window pointer is kept across handlers.
WaylandWindow* Seat::PointerWindow() const {
    return pointerSurface_ ? session_.Find(pointerSurface_) : nullptr;
}

// Keeps the position twice: in the surface's pixels for events, and offset into the top-level
// window for PointerInToplevel. Over no window of ours the second keeps its last value. At a scale
// of 180, a logical 10.5 gives 10.5 * 180 / 120 = 15.75, rounded to 16.
void Seat::SetPointerPosition(wl_fixed_t x, wl_fixed_t y) {
    // Scaled before rounding: at scale 2 a press between two logical
    // pixels lands on the odd device pixel it was on.
    pointerX_ = ToDevicePixels(wl_fixed_to_double(x), session_.scale120);
    pointerY_ = ToDevicePixels(wl_fixed_to_double(y), session_.scale120);
    if (WaylandWindow* window = PointerWindow()) {
        const POINT offset = window->OffsetInToplevel();
        lastInToplevel_ = POINT{offset.x + pointerX_, offset.y + pointerY_};
    }
}

POINT Seat::PointerInToplevel() const {
    return lastInToplevel_;
}

void Seat::FollowScale() {
    // Elsewhere, the next entry loads the theme at the new scale.
    if (cursorShape_ || cursorScale_ == 0 || cursorScale_ == session_.scale || !PointerWindow()) {
        return;
    }
    // set_cursor is accepted only with the serial of an enter event, so the last entry's is used
    // again.
    ShowCursor(enterSerial_);
}

void Seat::ShowCursor(std::uint32_t serial) {
    if (cursorShape_) {
        // The compositor picks image and size itself, so the theme code below is not reached and
        // cursorScale_ stays 0.
        wp_cursor_shape_device_v1_set_shape(cursorShape_.get(), serial,
                                            WP_CURSOR_SHAPE_DEVICE_V1_SHAPE_DEFAULT);
        return;
    }
    // Freed only once the new image is attached.
    Owned<wl_cursor_theme> previous;
    if (cursorScale_ != session_.scale) {
        previous = LoadCursor();
    }
    if (!cursor_ || !pointer_ || cursor_->image_count == 0) {
        return;
    }
    wl_cursor_image* image = cursor_->images[0];
    // A theme without the size asked gives its nearest; an image that does
    // not divide by the scale is shown at scale 1 rather than refused.
    const int scale = image->width % static_cast<unsigned>(session_.scale) == 0 &&
                              image->height % static_cast<unsigned>(session_.scale) == 0
                          ? session_.scale
                          : 1;
    // The protocol demands a buffer whose sides are multiples of its scale. At session scale 2 a
    // 48-pixel image is shown at scale 2, covering 24 logical pixels; a 25-pixel one leaves a
    // remainder and goes out at scale 1.
    wl_surface_set_buffer_scale(cursorSurface_.get(), scale);
    wl_surface_attach(cursorSurface_.get(), wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(cursorSurface_.get(), 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface_.get());
    // The hotspot is given in the surface's logical pixels, so it is divided by the scale chosen
    // for this image, not by the session's: 8 becomes 4 at scale 2.
    wl_pointer_set_cursor(pointer_.get(), serial, cursorSurface_.get(),
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

void Seat::Enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                 wl_fixed_t y) {
    auto* self = static_cast<Seat*>(data);
    // Stored before the lookup, as PointerWindow reads it, and even for a surface that is not
    // ours, so that later motion and buttons there find no window.
    self->pointerSurface_ = surface;
    self->enterSerial_ = serial;
    WaylandWindow* window = self->PointerWindow();
    if (!window) {
        return; // a decoration's surface; its library handles it
    }
    // The protocol leaves the cursor undefined after each entry, so it is set every time, even
    // when the image has not changed.
    self->ShowCursor(serial);
    self->SetPointerPosition(x, y);
    if (WaylandWindow* toplevel = window->Toplevel()) {
        self->session_.pointerToplevel = toplevel;
    }
    self->session_.drawingMayHaveChanged = true;
    // An entry brings a position but no motion event, so the window is told both: that the pointer
    // came in, then where it is.
    window->Listener().PointerEntered();
    // The window may be gone after any handler.
    if (WaylandWindow* still = self->PointerWindow()) {
        still->Listener().PointerMoved(self->pointerX_, self->pointerY_, self->CurrentModifiers());
    }
}

void Seat::Leave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
    auto* self = static_cast<Seat*>(data);
    // libwayland passes a null surface when the client has already destroyed it.
    WaylandWindow* window = surface ? self->session_.Find(surface) : nullptr;
    // Cleared before the handler runs, so that nothing it calls still sees the pointer over this
    // window.
    self->pointerSurface_ = nullptr;
    if (window) {
        self->session_.drawingMayHaveChanged = true;
        window->Listener().PointerLeft();
    }
}

void Seat::Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* self = static_cast<Seat*>(data);
    self->SetPointerPosition(x, y);
    if (WaylandWindow* window = self->PointerWindow()) {
        self->session_.drawingMayHaveChanged = true;
        window->Listener().PointerMoved(self->pointerX_, self->pointerY_, self->CurrentModifiers());
    }
}

void Seat::Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t code,
                  std::uint32_t state) {
    auto* self = static_cast<Seat*>(data);
    const bool pressed = state == WL_POINTER_BUTTON_STATE_PRESSED;
    forms::PointerEvent event;
    event.button = ButtonFromCode(code);
    // As on X11: the state just before the event, so a press does not list
    // its own button yet and a release still does.
    event.modifiers = self->CurrentModifiers();
    event.x = self->pointerX_;
    event.y = self->pointerY_;
    event.timeMs = self->clock_.Widen(time);
    // Done before the window is looked up: a release over a surface that is not ours must still
    // clear the flag, or later events would list a button nobody holds.
    switch (event.button) {
    case forms::PointerButton::Left:
        self->leftHeld_ = pressed;
        break;
    case forms::PointerButton::Right:
        self->rightHeld_ = pressed;
        break;
    case forms::PointerButton::Middle:
        self->middleHeld_ = pressed;
        break;
    case forms::PointerButton::Other:
        break;
    }
    WaylandWindow* window = self->PointerWindow();
    if (!window) {
        return;
    }
    self->session_.drawingMayHaveChanged = true;
    if (pressed) {
        window->Listener().PointerPressed(event);
    } else {
        window->Listener().PointerReleased(event);
    }
}

// The descriptor is ours from here on, so each path either closes it or hands it to keymapSource_.
// The old keymap is dropped even when the new one is refused, and the repeat ends because key
// codes may now mean something else. Compiling waits for EnsureKeymap.
void Seat::Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                  std::uint32_t size) {
    auto* self = static_cast<Seat*>(data);
    self->StopRepeat();
    self->keyState_.reset();
    self->keymap_.reset();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0 || !KeymapFits(fd, size)) {
        close(fd);
        self->keymapSource_.Take(-1, 0);
        return;
    }
    self->keymapSource_.Take(fd, size);
}

bool Seat::KeymapFits(int fd, std::uint32_t size) {
    if (size > kMaxKeymapBytes) {
        std::fprintf(stderr,
                     "Wayland backend: keyboard: refused a keymap of %u bytes, past the %zu "
                     "allowed; keys go without one\n",
                     size, kMaxKeymapBytes);
        return false;
    }
    struct stat file {};
    // A file longer than announced is fine, since only the announced bytes are read; a shorter one
    // would end the read early.
    if (fstat(fd, &file) != 0 || file.st_size < static_cast<off_t>(size)) {
        std::fprintf(stderr,
                     "Wayland backend: keyboard: refused a keymap announced as %u bytes whose "
                     "file holds fewer; keys go without one\n",
                     size);
        return false;
    }
    return true;
}

// keyState_ marks success: it and keymap_ are set together at the end, so a failure on the way
// leaves both null. After a failure the source is gone as well, and later calls return false at
// once until the compositor sends another keymap.
bool Seat::EnsureKeymap() {
    if (keyState_) {
        return true;
    }
    if (keymapSource_.fd < 0) {
        return false;
    }
    if (!xkbContext_) {
        xkbContext_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    }
    const std::optional<std::string> text =
        xkbContext_ ? ReadKeymap(keymapSource_.fd, keymapSource_.size) : std::nullopt;
    keymapSource_.Take(-1, 0); // one try: a keymap that fails once fails again
    if (!text) {
        return false;
    }
    Owned<xkb_keymap> keymap(xkb_keymap_new_from_buffer(xkbContext_.get(), text->data(),
                                                        text->size(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return false;
    }
    Owned<xkb_state> state(xkb_state_new(keymap.get()));
    if (!state) {
        return false;
    }
    const ModifierMask& m = modifierMask_;
    // Modifiers may have changed before the keymap was compiled, so the last mask is replayed into
    // the new state. The compositor's group goes in as the locked layout, with the depressed and
    // latched layouts 0.
    xkb_state_update_mask(state.get(), m.depressed, m.latched, m.locked, 0, 0, m.group);
    keyState_ = std::move(state);
    keymap_ = std::move(keymap);
    return true;
}

// The list of keys already down is not used: they are neither reported as presses nor repeated.
void Seat::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    static_cast<Seat*>(data)->keyboardSurface_ = surface;
}

void Seat::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    auto* self = static_cast<Seat*>(data);
    // The release goes to whoever has the focus next, so the repeat must end here.
    self->StopRepeat();
    self->keyboardSurface_ = nullptr;
}

WaylandWindow* Seat::KeyboardWindow() const {
    WaylandWindow* window = keyboardSurface_ ? session_.Find(keyboardSurface_) : nullptr;
    if (!window) {
        return nullptr;
    }
    WaylandWindow* toplevel = window->Toplevel();
    // A window without a top-level one receives the keys itself.
    return toplevel ? toplevel : window; // keys go to the top-level window only
}

void Seat::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
               std::uint32_t state) {
    auto* self = static_cast<Seat*>(data);
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    // A new key takes over the repeat; the held one's release ends it.
    if (pressed || self->repeatingKey_ == key) {
        self->StopRepeat();
    }
    // Delivered before the repeat starts: this compiles the keymap on the first key, and
    // StartRepeat needs it. The handler may also move the focus away, which StartRepeat checks
    // afterwards.
    self->DeliverKey(key, pressed, time);
    if (pressed) {
        self->StartRepeat(key);
    }
}

void Seat::DeliverKey(std::uint32_t key, bool pressed, std::uint64_t timeMs) {
    WaylandWindow* window = KeyboardWindow();
    if (!window || !EnsureKeymap()) {
        return;
    }
    // Evdev codes are X keycodes less 8.
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(keyState_.get(), key + 8);
    const forms::KeyEvent event = forms::KeyEventFor(keysym, CurrentModifiers(), key + 8, timeMs);
    session_.drawingMayHaveChanged = true;
    if (pressed) {
        window->Listener().KeyPressed(event);
    } else {
        window->Listener().KeyReleased(event);
    }
}

void Seat::RepeatInfo(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    auto* self = static_cast<Seat*>(data);
    // Negative values become 0. A new rate also reaches a key already repeating, because RepeatKey
    // works out its interval each time.
    self->repeatInfo_ = RepeatSettings{std::max(rate, 0), std::max(delay, 0)};
    if (rate <= 0) {
        self->StopRepeat();
    }
}

void Seat::StartRepeat(std::uint32_t key) {
    // Modifiers and the like do not repeat: the keymap says which keys do.
    if (repeatInfo_.ratePerSecond <= 0 || !keymap_ || !KeyboardWindow() ||
        xkb_keymap_key_repeats(keymap_.get(), key + 8) == 0) {
        return;
    }
    // The caller has stopped the previous repeat; otherwise its timer's id would be overwritten
    // here and could no longer be stopped. This timer covers only the initial delay, and RepeatKey
    // arms the following ones.
    repeatingKey_ = key;
    repeatTimer_ =
        timers_.StartAfter(forms::SteadyClockMs(), static_cast<std::uint64_t>(repeatInfo_.delayMs),
                           [this] { RepeatKey(); });
}

// Does nothing when no key repeats, so callers need not check. A timer id of 0 stands for none.
void Seat::StopRepeat() {
    repeatingKey_.reset();
    if (repeatTimer_ != 0) {
        timers_.Stop(repeatTimer_);
        repeatTimer_ = 0;
    }
}

void Seat::RepeatKey() {
    // This timer has fired, so its id is dropped before anything below could try to stop it.
    repeatTimer_ = 0;
    if (!repeatingKey_ || repeatInfo_.ratePerSecond <= 0 || !KeyboardWindow()) {
        repeatingKey_.reset();
        return;
    }
    // 25 a second gives 40 ms and 30 gives 33, as the division rounds down. Above 1000 a second it
    // would give 0, hence the floor of 1 ms.
    const auto interval = static_cast<std::uint64_t>(std::max(1, 1000 / repeatInfo_.ratePerSecond));
    // The next one first: a handler may end the repeat (a dialog takes the
    // keyboard), which stops this timer.
    repeatTimer_ = timers_.StartAfter(forms::SteadyClockMs(), interval, [this] { RepeatKey(); });
    // The compositor's clock is the monotonic one in milliseconds, as ours.
    DeliverKey(*repeatingKey_, true, forms::SteadyClockMs());
}

void Seat::TouchDown(void* data, wl_touch*, std::uint32_t, std::uint32_t time, wl_surface* surface,
                     std::int32_t id, wl_fixed_t x, wl_fixed_t y) {
    auto* self = static_cast<Seat*>(data);
    WaylandWindow* window = surface ? self->session_.Find(surface) : nullptr;
    if (self->touchPoint_ || !window) {
        return; // a second finger, or a decoration's surface
    }
    forms::PointerEvent event;
    event.button = forms::PointerButton::Left;
    event.modifiers = self->CurrentModifiers(); // before the press, as for a button
    // Set only after the modifiers were read, since CurrentModifiers counts a touch as the left
    // button, and before MoveTouch, which writes into it.
    self->touchPoint_ = TouchPoint{id, surface, 0, 0, time};
    self->MoveTouch(x, y);
    if (WaylandWindow* toplevel = window->Toplevel()) {
        self->session_.pointerToplevel = toplevel;
    }
    event.x = self->touchPoint_->x;
    event.y = self->touchPoint_->y;
    event.timeMs = self->clock_.Widen(time);
    self->session_.drawingMayHaveChanged = true;
    // A finger arrives without moving there first, so the window gets the position before the
    // press, as it would from a mouse. The move's handler may destroy the window, hence the second
    // lookup.
    window->Listener().PointerMoved(event.x, event.y, event.modifiers);
    if (WaylandWindow* still = self->session_.Find(surface)) {
        still->Listener().PointerPressed(event);
    }
}

void Seat::TouchMotion(void* data, wl_touch*, std::uint32_t time, std::int32_t id, wl_fixed_t x,
                       wl_fixed_t y) {
    auto* self = static_cast<Seat*>(data);
    if (!self->touchPoint_ || self->touchPoint_->id != id) {
        return;
    }
    // Kept because a cancel carries no time of its own.
    self->touchPoint_->time = time;
    self->MoveTouch(x, y);
    if (WaylandWindow* window = self->session_.Find(self->touchPoint_->surface)) {
        self->session_.drawingMayHaveChanged = true;
        window->Listener().PointerMoved(self->touchPoint_->x, self->touchPoint_->y,
                                        self->CurrentModifiers());
    }
}

void Seat::TouchUp(void* data, wl_touch*, std::uint32_t, std::uint32_t time, std::int32_t id) {
    auto* self = static_cast<Seat*>(data);
    // The up event has no position; EndTouch releases at the point last stored. Other fingers fail
    // the id check, so lifting them does not end the press.
    if (self->touchPoint_ && self->touchPoint_->id == id) {
        self->touchPoint_->time = time;
        self->EndTouch();
    }
}

// The compositor took the touch sequence for itself (a gesture): the press
// ends where the finger was, so that no button stays held.
void Seat::TouchCancel(void* data, wl_touch*) {
    auto* self = static_cast<Seat*>(data);
    if (self->touchPoint_) {
        self->EndTouch();
    }
}

// touchPoint_ must hold a value.
void Seat::MoveTouch(wl_fixed_t x, wl_fixed_t y) {
    touchPoint_->x = wl_fixed_to_int(x) * session_.scale;
    touchPoint_->y = wl_fixed_to_int(y) * session_.scale;
    // The pointer's position in the top-level window is shared with the mouse: whichever moved
    // last sets it.
    if (WaylandWindow* window = session_.Find(touchPoint_->surface)) {
        const POINT offset = window->OffsetInToplevel();
        lastInToplevel_ = POINT{offset.x + touchPoint_->x, offset.y + touchPoint_->y};
    }
}

void Seat::EndTouch() {
    // Copied because the touch is cleared before the handler runs; a handler asking for the
    // modifiers then finds the finger lifted. Clearing it also when the window is gone lets the
    // next finger start a new press.
    const TouchPoint point = *touchPoint_;
    forms::PointerEvent event;
    event.button = forms::PointerButton::Left;
    event.modifiers = CurrentModifiers(); // still lists the left button
    event.x = point.x;
    event.y = point.y;
    event.timeMs = clock_.Widen(point.time);
    touchPoint_.reset();
    if (WaylandWindow* window = session_.Find(point.surface)) {
        session_.drawingMayHaveChanged = true;
        window->Listener().PointerReleased(event);
    }
}

void Seat::KeyModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* self = static_cast<Seat*>(data);
    // Kept even before the keymap is compiled, so that EnsureKeymap can apply it later.
    self->modifierMask_ = ModifierMask{depressed, latched, locked, group};
    if (self->keyState_) {
        xkb_state_update_mask(self->keyState_.get(), depressed, latched, locked, 0, 0, group);
    }
}

// Combines the keyboard's modifiers with the buttons held. Not const, because it may compile the
// keymap; if that fails, the keyboard's modifiers stay at their defaults and the buttons are still
// filled in.
forms::Modifiers Seat::CurrentModifiers() {
    forms::Modifiers modifiers;
    // With no modifier down or locked there is nothing to look up, so a
    // press does not compile the keymap.
    const ModifierMask& m = modifierMask_;
    const bool anyModifier = m.depressed != 0 || m.latched != 0 || m.locked != 0;
    if (anyModifier && EnsureKeymap()) {
        const auto active = [&](const char* name) {
            // xkbcommon returns -1 for a modifier the keymap does not have, so the test is for
            // more than 0 rather than for nonzero. The effective state counts held, latched and
            // locked modifiers alike.
            return xkb_state_mod_name_is_active(keyState_.get(), name, XKB_STATE_MODS_EFFECTIVE) >
                   0;
        };
        modifiers.shift = active(XKB_MOD_NAME_SHIFT);
        modifiers.ctrl = active(XKB_MOD_NAME_CTRL);
        modifiers.alt = active(XKB_MOD_NAME_ALT);
    }
    // A finger down counts as the left button, which is why TouchDown and EndTouch read the
    // modifiers before they change touchPoint_.
    modifiers.leftButton = leftHeld_ || touchPoint_.has_value();
    modifiers.rightButton = rightHeld_;
    modifiers.middleButton = middleHeld_;
    return modifiers;
}

} // namespace wayland
