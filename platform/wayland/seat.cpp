#include "wayland/seat.h"

#include "forms/key_translation.h"
#include "wayland/wayland_window.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

namespace wayland {
namespace {

constexpr int kCursorSize = 24;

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

} // namespace

Seat::KeymapSource::~KeymapSource() {
    Take(-1, 0);
}

void Seat::KeymapSource::Take(int newFd, std::uint32_t newSize) {
    if (fd >= 0) {
        close(fd);
    }
    fd = newFd;
    size = newSize;
}

Seat::Seat(Session& session) : session_(session), seat_(session.display.BindSeat()) {
    if (seat_) {
        static const wl_seat_listener listener{.capabilities = Capabilities, .name = Name};
        wl_seat_add_listener(seat_.get(), &listener, this);
    }
}

void Seat::LoadCursor() {
    cursorLoaded_ = true;
    cursorTheme_.reset(
        wl_cursor_theme_load(nullptr, kCursorSize * session_.scale, session_.display.Shm()));
    if (cursorTheme_) {
        cursor_ = wl_cursor_theme_get_cursor(cursorTheme_.get(), "left_ptr");
        if (!cursor_) {
            cursor_ = wl_cursor_theme_get_cursor(cursorTheme_.get(), "default");
        }
    }
    if (cursor_) {
        cursorSurface_.reset(wl_compositor_create_surface(session_.display.Compositor()));
        wl_surface_set_buffer_scale(cursorSurface_.get(), session_.scale);
    }
}

Seat::~Seat() {
    pointer_.reset();
    keyboard_.reset();
}

void Seat::Capabilities(void* data, wl_seat*, std::uint32_t caps) {
    static_cast<Seat*>(data)->UpdateDevices(caps);
}

void Seat::UpdateDevices(std::uint32_t caps) {
    wl_seat* seat = seat_.get();
    const bool hasPointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (hasPointer && !pointer_) {
        static const wl_pointer_listener listener{.enter = Enter,
                                                  .leave = Leave,
                                                  .motion = Motion,
                                                  .button = Button,
                                                  .axis = Axis,
                                                  .frame = Frame,
                                                  .axis_source = AxisSource,
                                                  .axis_stop = AxisStop,
                                                  .axis_discrete = AxisDiscrete};
        pointer_.reset(wl_seat_get_pointer(seat));
        wl_pointer_add_listener(pointer_.get(), &listener, this);
    } else if (!hasPointer) {
        pointer_.reset();
        pointerSurface_ = nullptr;
    }
    const bool hasKeyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    if (hasKeyboard && !keyboard_) {
        static const wl_keyboard_listener listener{.keymap = Keymap,
                                                   .enter = KeyboardEnter,
                                                   .leave = KeyboardLeave,
                                                   .key = Key,
                                                   .modifiers = KeyModifiers,
                                                   .repeat_info = RepeatInfo};
        keyboard_.reset(wl_seat_get_keyboard(seat));
        wl_keyboard_add_listener(keyboard_.get(), &listener, this);
    } else if (!hasKeyboard) {
        keyboard_.reset();
        keyboardSurface_ = nullptr;
    }
}

WaylandWindow* Seat::PointerWindow() const {
    return pointerSurface_ ? session_.Find(pointerSurface_) : nullptr;
}

void Seat::SetPointerPosition(wl_fixed_t x, wl_fixed_t y) {
    pointerX_ = wl_fixed_to_int(x) * session_.scale;
    pointerY_ = wl_fixed_to_int(y) * session_.scale;
    if (WaylandWindow* window = PointerWindow()) {
        const POINT offset = window->OffsetInToplevel();
        lastInToplevel_ = POINT{offset.x + pointerX_, offset.y + pointerY_};
    }
}

POINT Seat::PointerInToplevel() const {
    return lastInToplevel_;
}

void Seat::ShowCursor(std::uint32_t serial) {
    if (!cursorLoaded_) {
        LoadCursor();
    }
    if (!cursor_ || !pointer_ || cursor_->image_count == 0) {
        return;
    }
    wl_cursor_image* image = cursor_->images[0];
    wl_surface_attach(cursorSurface_.get(), wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(cursorSurface_.get(), 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface_.get());
    const int scale = session_.scale;
    wl_pointer_set_cursor(pointer_.get(), serial, cursorSurface_.get(),
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

void Seat::Enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                 wl_fixed_t y) {
    auto* self = static_cast<Seat*>(data);
    self->pointerSurface_ = surface;
    WaylandWindow* window = self->PointerWindow();
    if (!window) {
        return; // a decoration's surface; its library handles it
    }
    self->ShowCursor(serial);
    self->SetPointerPosition(x, y);
    if (WaylandWindow* toplevel = window->Toplevel()) {
        self->session_.pointerToplevel = toplevel;
    }
    self->session_.drawingMayHaveChanged = true;
    window->Listener().PointerEntered();
    // The window may be gone after any handler.
    if (WaylandWindow* still = self->PointerWindow()) {
        still->Listener().PointerMoved(self->pointerX_, self->pointerY_, self->CurrentModifiers());
    }
}

void Seat::Leave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
    auto* self = static_cast<Seat*>(data);
    WaylandWindow* window = surface ? self->session_.Find(surface) : nullptr;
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

void Seat::Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                  std::uint32_t size) {
    auto* self = static_cast<Seat*>(data);
    self->keyState_.reset();
    self->keymap_.reset();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        self->keymapSource_.Take(-1, 0);
        return;
    }
    self->keymapSource_.Take(fd, size);
}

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
    const std::uint32_t size = keymapSource_.size;
    void* text =
        xkbContext_ ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, keymapSource_.fd, 0) : MAP_FAILED;
    keymapSource_.Take(-1, 0); // one try: a keymap that fails once fails again
    if (text == MAP_FAILED) {
        return false;
    }
    Owned<xkb_keymap> keymap(
        xkb_keymap_new_from_buffer(xkbContext_.get(), static_cast<const char*>(text), size - 1,
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    munmap(text, size);
    if (!keymap) {
        return false;
    }
    Owned<xkb_state> state(xkb_state_new(keymap.get()));
    if (!state) {
        return false;
    }
    const ModifierMask& m = modifierMask_;
    xkb_state_update_mask(state.get(), m.depressed, m.latched, m.locked, 0, 0, m.group);
    keyState_ = std::move(state);
    keymap_ = std::move(keymap);
    return true;
}

void Seat::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    static_cast<Seat*>(data)->keyboardSurface_ = surface;
}

void Seat::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    static_cast<Seat*>(data)->keyboardSurface_ = nullptr;
}

void Seat::Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
               std::uint32_t state) {
    auto* self = static_cast<Seat*>(data);
    WaylandWindow* window =
        self->keyboardSurface_ ? self->session_.Find(self->keyboardSurface_) : nullptr;
    if (!window || !self->EnsureKeymap()) {
        return;
    }
    if (WaylandWindow* toplevel = window->Toplevel()) {
        window = toplevel; // keys go to the top-level window only
    }
    // Evdev codes are X keycodes less 8.
    const xkb_keysym_t keysym = xkb_state_key_get_one_sym(self->keyState_.get(), key + 8);
    const forms::KeyEvent event = forms::KeyEventFor(keysym, self->CurrentModifiers());
    self->session_.drawingMayHaveChanged = true;
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        window->Listener().KeyPressed(event);
    } else {
        window->Listener().KeyReleased(event);
    }
}

void Seat::KeyModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* self = static_cast<Seat*>(data);
    self->modifierMask_ = ModifierMask{depressed, latched, locked, group};
    if (self->keyState_) {
        xkb_state_update_mask(self->keyState_.get(), depressed, latched, locked, 0, 0, group);
    }
}

forms::Modifiers Seat::CurrentModifiers() {
    forms::Modifiers modifiers;
    // With no modifier down or locked there is nothing to look up, so a
    // press does not compile the keymap.
    const ModifierMask& m = modifierMask_;
    const bool anyModifier = m.depressed != 0 || m.latched != 0 || m.locked != 0;
    if (anyModifier && EnsureKeymap()) {
        const auto active = [&](const char* name) {
            return xkb_state_mod_name_is_active(keyState_.get(), name, XKB_STATE_MODS_EFFECTIVE) >
                   0;
        };
        modifiers.shift = active(XKB_MOD_NAME_SHIFT);
        modifiers.ctrl = active(XKB_MOD_NAME_CTRL);
        modifiers.alt = active(XKB_MOD_NAME_ALT);
    }
    modifiers.leftButton = leftHeld_;
    modifiers.rightButton = rightHeld_;
    modifiers.middleButton = middleHeld_;
    return modifiers;
}

} // namespace wayland
