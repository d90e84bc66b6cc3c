/*
 * Gives each Wayland and xkbcommon type the call that ends it, as overloads of one name.
 * ReleaseObject picks the overload by pointer type when an Owned goes, and passes no null on.
 * Order is left to the owners: a proxy must go before its display, and a role object before the
 * surface it belongs to.
 */
#include "wayland/proxy.h"

#include <cursor-shape-v1-client-protocol.h>
#include <fractional-scale-v1-client-protocol.h>
#include <viewporter-client-protocol.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

namespace wayland {
namespace {

// A device released tells the compositor it may forget it; destroying it
// alone leaves its resource behind there until the client goes.
template <typename T>
void ReleaseOrDestroy(T* object, std::uint32_t releaseSince, void (*release)(T*),
                      void (*destroy)(T*)) {
    // Children take the version of the object that made them. On a seat bound at 4, a pointer is
    // released, as its request came with 3, while the seat itself is destroyed, as its request
    // needs 5. Each call also frees the local proxy, so only one may run.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(object)) >= releaseSince) {
        release(object);
    } else {
        destroy(object);
    }
}

} // namespace

void Release(wl_buffer* object) {
    wl_buffer_destroy(object);
}

// Sends nothing; it only drops the local proxy, so an answer still to come is discarded.
void Release(wl_callback* object) {
    wl_callback_destroy(object);
}

void Release(wl_compositor* object) {
    wl_compositor_destroy(object);
}

void Release(wl_cursor_theme* object) {
    wl_cursor_theme_destroy(object);
}

// Closes the socket and frees the connection, so this must be the last release of all.
void Release(wl_display* object) {
    wl_display_disconnect(object);
}

void Release(wl_event_queue* object) {
    wl_event_queue_destroy(object);
}

void Release(wl_keyboard* object) {
    ReleaseOrDestroy(object, WL_KEYBOARD_RELEASE_SINCE_VERSION, wl_keyboard_release,
                     wl_keyboard_destroy);
}

// The release request for outputs needs version 3, and Display binds them at 2 at most.
void Release(wl_output* object) {
    wl_output_destroy(object);
}

void Release(wl_pointer* object) {
    ReleaseOrDestroy(object, WL_POINTER_RELEASE_SINCE_VERSION, wl_pointer_release,
                     wl_pointer_destroy);
}

void Release(wl_registry* object) {
    wl_registry_destroy(object);
}

void Release(wl_seat* object) {
    ReleaseOrDestroy(object, WL_SEAT_RELEASE_SINCE_VERSION, wl_seat_release, wl_seat_destroy);
}

void Release(wl_shm* object) {
    wl_shm_destroy(object);
}

// May go before the buffers cut from it: the compositor keeps the memory until they are gone too.
void Release(wl_shm_pool* object) {
    wl_shm_pool_destroy(object);
}

void Release(wl_subcompositor* object) {
    wl_subcompositor_destroy(object);
}

void Release(wl_subsurface* object) {
    wl_subsurface_destroy(object);
}

void Release(wl_surface* object) {
    wl_surface_destroy(object);
}

void Release(wp_fractional_scale_manager_v1* object) {
    wp_fractional_scale_manager_v1_destroy(object);
}

void Release(wp_fractional_scale_v1* object) {
    wp_fractional_scale_v1_destroy(object);
}

void Release(wp_viewport* object) {
    wp_viewport_destroy(object);
}

void Release(wp_viewporter* object) {
    wp_viewporter_destroy(object);
}

void Release(wl_touch* object) {
    ReleaseOrDestroy(object, WL_TOUCH_RELEASE_SINCE_VERSION, wl_touch_release, wl_touch_destroy);
}

void Release(wp_cursor_shape_device_v1* object) {
    wp_cursor_shape_device_v1_destroy(object);
}

void Release(wp_cursor_shape_manager_v1* object) {
    wp_cursor_shape_manager_v1_destroy(object);
}

void Release(xdg_popup* object) {
    xdg_popup_destroy(object);
}

void Release(xdg_positioner* object) {
    xdg_positioner_destroy(object);
}

// Must follow the release of its xdg_toplevel or xdg_popup; the reverse order is a protocol error.
void Release(xdg_surface* object) {
    xdg_surface_destroy(object);
}

void Release(xdg_toplevel* object) {
    xdg_toplevel_destroy(object);
}

// Must follow all xdg_surfaces made from it, for the same reason.
void Release(xdg_wm_base* object) {
    xdg_wm_base_destroy(object);
}

// Drops one reference only. A keymap holds its context and a state its keymap, so these three may
// go in any order.
void Release(xkb_context* object) {
    xkb_context_unref(object);
}

void Release(xkb_keymap* object) {
    xkb_keymap_unref(object);
}

void Release(xkb_state* object) {
    xkb_state_unref(object);
}

void Release(zxdg_decoration_manager_v1* object) {
    zxdg_decoration_manager_v1_destroy(object);
}

// Goes before the xdg_toplevel it decorates, or the compositor may answer with a protocol error.
void Release(zxdg_toplevel_decoration_v1* object) {
    zxdg_toplevel_decoration_v1_destroy(object);
}

} // namespace wayland
