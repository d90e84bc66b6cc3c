#pragma once
// Owning pointers for Wayland proxies and xkbcommon objects: each kind is
// released by its own destroy or unref function (input devices and seats by
// their release request where the bound version has it). The protocol headers make
// those static inline, so they are wrapped here once, out of line.

#include <memory>

struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_cursor_theme;
struct wl_display;
struct wl_event_queue;
struct wl_keyboard;
struct wl_output;
struct wl_pointer;
struct wl_registry;
struct wl_seat;
struct wl_shm;
struct wl_shm_pool;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;
struct wp_fractional_scale_manager_v1;
struct wp_fractional_scale_v1;
struct wp_viewport;
struct wp_viewporter;
struct wl_touch;
struct wp_cursor_shape_device_v1;
struct wp_cursor_shape_manager_v1;
struct xdg_popup;
struct xdg_positioner;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_wm_base;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct zxdg_decoration_manager_v1;
struct zxdg_toplevel_decoration_v1;

namespace wayland {

void Release(wl_buffer* object);
void Release(wl_callback* object);
void Release(wl_compositor* object);
void Release(wl_cursor_theme* object);
void Release(wl_display* object);
void Release(wl_event_queue* object);
void Release(wl_keyboard* object);
void Release(wl_output* object);
void Release(wl_pointer* object);
void Release(wl_registry* object);
void Release(wl_seat* object);
void Release(wl_shm* object);
void Release(wl_shm_pool* object);
void Release(wl_subcompositor* object);
void Release(wl_subsurface* object);
void Release(wl_surface* object);
void Release(wp_fractional_scale_manager_v1* object);
void Release(wp_fractional_scale_v1* object);
void Release(wp_viewport* object);
void Release(wp_viewporter* object);
void Release(wl_touch* object);
void Release(wp_cursor_shape_device_v1* object);
void Release(wp_cursor_shape_manager_v1* object);
void Release(xdg_popup* object);
void Release(xdg_positioner* object);
void Release(xdg_surface* object);
void Release(xdg_toplevel* object);
void Release(xdg_wm_base* object);
void Release(xkb_context* object);
void Release(xkb_keymap* object);
void Release(xkb_state* object);
void Release(zxdg_decoration_manager_v1* object);
void Release(zxdg_toplevel_decoration_v1* object);

struct ReleaseObject {
    template <typename T> void operator()(T* object) const {
        if (object) {
            Release(object);
        }
    }
};

template <typename T> using Owned = std::unique_ptr<T, ReleaseObject>;

} // namespace wayland
