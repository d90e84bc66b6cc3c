#pragma once
// What the floor programs share: the root visual, which their cairo surfaces
// draw with, and their window, mapped at once with a title the probe finds.

#include <cstdint>
#include <cstring>
#include <xcb/xcb.h>

namespace floor_window {

inline xcb_visualtype_t* RootVisual(const xcb_screen_t& screen) {
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem;
         xcb_depth_next(&depth)) {
        for (auto v = xcb_depth_visuals_iterator(depth.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen.root_visual) {
                return v.data;
            }
        }
    }
    return nullptr;
}

// A top-level window of the root visual with no background (what is exposed
// is the program's to erase), asking for events, mapped and flushed.
inline xcb_window_t MapWindow(xcb_connection_t* c, const xcb_screen_t& screen, int x, int y,
                              int width, int height, std::uint32_t events, const char* title) {
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen.root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(std::strlen(title)), title);
    xcb_map_window(c, window);
    xcb_flush(c);
    return window;
}

} // namespace floor_window
