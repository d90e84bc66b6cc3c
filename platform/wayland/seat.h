#pragma once
// The seat's pointer, keyboard and touch screen: Wayland input turned into
// the seam's events for the window under the pointer, with the keyboard
// focus or under the finger. Keys go through xkbcommon with the compositor's
// keymap and repeat while held, as the compositor's repeat rate and delay
// say (the client repeats them itself); the first finger on a touch screen
// presses, moves and releases the left button, as on X11. The pointer shows
// the default cursor over our surfaces: named to the compositor where it
// offers cursor shapes, else the arrow of the user's cursor theme
// (XCURSOR_THEME, XCURSOR_SIZE) at the windows' scale, loaded again when
// it changes.
//
// Both the keymap and the cursor theme cost milliseconds that the first
// frame need not wait for: the keymap is compiled when a key or a modifier
// first matters, the theme loaded when the pointer first enters.

#include "forms/server_clock.h"
#include "forms/timer_queue.h"
#include "wayland/proxy.h"
#include "wayland/session.h"

#include <optional>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

namespace wayland {

class Seat {
public:
    // Repeated keys run on timers, fired by the backend's loop.
    Seat(Session& session, forms::TimerQueue& timers);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // Where the pointer is, in the coordinates of the top-level window it is
    // over (or was last over), in pixels.
    POINT PointerInToplevel() const;
    // The session's scale changed: a theme's cursor over our window is shown
    // again at the new scale (one the compositor draws by name needs nothing).
    void FollowScale();

private:
    static void Capabilities(void* data, wl_seat* seat, std::uint32_t caps);
    static void Name(void*, wl_seat*, const char*) {}

    static void Enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                      wl_fixed_t x, wl_fixed_t y);
    static void Leave(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface);
    static void Motion(void* data, wl_pointer* pointer, std::uint32_t time, wl_fixed_t x,
                       wl_fixed_t y);
    static void Button(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time,
                       std::uint32_t button, std::uint32_t state);
    static void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
    static void Frame(void*, wl_pointer*) {}
    static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
    static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
    static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

    static void Keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                       std::uint32_t size);
    // The keymap's file holds the size announced, which is within reason;
    // else says so on stderr.
    static bool KeymapFits(int fd, std::uint32_t size);
    static void KeyboardEnter(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                              wl_surface* surface, wl_array* keys);
    static void KeyboardLeave(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                              wl_surface* surface);
    static void Key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time,
                    std::uint32_t key, std::uint32_t state);
    static void KeyModifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                             std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                             std::uint32_t group);
    static void RepeatInfo(void* data, wl_keyboard* keyboard, std::int32_t rate,
                           std::int32_t delay);

    static void TouchDown(void* data, wl_touch* touch, std::uint32_t serial, std::uint32_t time,
                          wl_surface* surface, std::int32_t id, wl_fixed_t x, wl_fixed_t y);
    static void TouchUp(void* data, wl_touch* touch, std::uint32_t serial, std::uint32_t time,
                        std::int32_t id);
    static void TouchMotion(void* data, wl_touch* touch, std::uint32_t time, std::int32_t id,
                            wl_fixed_t x, wl_fixed_t y);
    static void TouchFrame(void*, wl_touch*) {}
    static void TouchCancel(void* data, wl_touch* touch);

    void UpdateDevices(std::uint32_t caps);
    void UpdatePointer(bool present);
    void UpdateKeyboard(bool present);
    void UpdateTouch(bool present);
    void SetPointerPosition(wl_fixed_t x, wl_fixed_t y);
    // Loads the theme at the session's scale; gives the one it replaces,
    // whose buffer the cursor surface may still hold until the next attach.
    Owned<wl_cursor_theme> LoadCursor();
    void ShowCursor(std::uint32_t serial);
    // The compositor's keymap, compiled now if it has not been; false when
    // there is none that xkbcommon can read.
    bool EnsureKeymap();
    forms::Modifiers CurrentModifiers();
    WaylandWindow* PointerWindow() const;
    WaylandWindow* KeyboardWindow() const;
    // Tells the key's press or release to the window with the keyboard focus.
    void DeliverKey(std::uint32_t key, bool pressed);
    void StartRepeat(std::uint32_t key);
    void StopRepeat();
    void RepeatKey();
    // The first finger: where it is on which surface, in pixels.
    void MoveTouch(wl_fixed_t x, wl_fixed_t y);
    void EndTouch();

    Session& session_;
    Owned<wl_seat> seat_;
    Owned<wl_pointer> pointer_;
    Owned<wl_keyboard> keyboard_;
    Owned<wl_touch> touch_;
    // Where the compositor draws the cursor by name, no theme is loaded.
    Owned<wp_cursor_shape_device_v1> cursorShape_;
    int cursorScale_ = 0;           // the scale the theme was loaded at; 0: not loaded yet
    std::uint32_t enterSerial_ = 0; // of the pointer's last entry, which set_cursor needs
    Owned<wl_cursor_theme> cursorTheme_;
    Owned<wl_surface> cursorSurface_;
    wl_cursor* cursor_ = nullptr;
    // The keymap as the compositor sent it, until it is compiled.
    struct KeymapSource {
        int fd = -1;
        std::uint32_t size = 0;
        ~KeymapSource();
        void Take(int newFd, std::uint32_t newSize);
    } keymapSource_;
    struct ModifierMask {
        std::uint32_t depressed = 0;
        std::uint32_t latched = 0;
        std::uint32_t locked = 0;
        std::uint32_t group = 0;
    } modifierMask_;
    Owned<xkb_context> xkbContext_;
    Owned<xkb_keymap> keymap_;
    Owned<xkb_state> keyState_;

    wl_surface* pointerSurface_ = nullptr;
    wl_surface* keyboardSurface_ = nullptr;
    int pointerX_ = 0; // pixels, in the pointer surface
    int pointerY_ = 0;
    POINT lastInToplevel_{0, 0};
    bool leftHeld_ = false;
    bool rightHeld_ = false;
    bool middleHeld_ = false;
    forms::ServerClock clock_;

    forms::TimerQueue& timers_;
    // As the compositor last said; until it says (seats before version 4),
    // what an X server does by default.
    struct RepeatSettings {
        int ratePerSecond = 25; // 0: keys do not repeat
        int delayMs = 600;
    } repeatInfo_;
    std::optional<std::uint32_t> repeatingKey_; // evdev code of the held key
    forms::TimerQueue::TimerId repeatTimer_ = 0;

    // Only the first finger down counts, until it lifts.
    struct TouchPoint {
        std::int32_t id = 0;
        wl_surface* surface = nullptr;
        int x = 0; // pixels, in the surface
        int y = 0;
        std::uint32_t time = 0; // of its last event, for a cancel's release
    };
    std::optional<TouchPoint> touchPoint_;
};

} // namespace wayland
