// The floor for the start-up benchmark: the least a program must do to show a
// window like Swivlet's with one line of text: connect, map, wait for the
// first expose, paint the background and one cairo text, flush.

#include <cairo-xcb.h>
#include <cairo.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace {

// Searches the visuals of each depth for the id of the root visual, because X names a visual by id
// while cairo needs the whole structure. The pointer returned lies in the connection's setup data,
// so it is valid only until the disconnect.
xcb_visualtype_t* FindVisual(xcb_screen_t* screen) {
    for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                return v.data;
            }
        }
    }
    return nullptr;
}

void Paint(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 240 / 255.0, 240 / 255.0, 240 / 255.0);
    cairo_paint(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 16);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The y of 20 is the text's baseline, not its top edge.
    cairo_move_to(cr, 10, 20);
    cairo_show_text(cr, "Rotierte Schrift");
    cairo_destroy(cr);
    // Hands cairo's pending drawing to xcb; the caller's xcb_flush then sends it to the server.
    cairo_surface_flush(surface);
}

} // namespace

int main() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_floor: cannot open the X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    // The values must follow the order of the mask bits, back pixmap before event mask. With no
    // background pixmap the server clears nothing itself.
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 254, 227, 419, 261, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    const char title[] = "Startup floor";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        std::strlen(title), title);
    xcb_map_window(c, window);
    // Without this the map request could stay in the client's buffer and the wait below would
    // never see an expose.
    xcb_flush(c);

    cairo_surface_t* surface = cairo_xcb_surface_create(c, window, FindVisual(screen), 419, 261);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        // The top bit marks an event sent by another client, so 0x8c and 0x0c both count as an
        // expose (12).
        const bool exposed = (event->response_type & ~0x80) == XCB_EXPOSE;
        std::free(event);
        if (exposed) {
            Paint(surface);
            xcb_flush(c);
        }
    }
    cairo_surface_destroy(surface);
    xcb_disconnect(c);
}
