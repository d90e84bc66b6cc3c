#pragma once
// The backend's live windows by X id, for routing events to them.

#include <map>
#include <vector>
#include <xcb/xcb.h>

namespace x11 {

class X11Window;

class WindowRegistry {
public:
    void Add(xcb_window_t id, xcb_window_t parent, X11Window* window);
    void Remove(xcb_window_t id);
    // Null for a window that is not (or no longer) ours.
    X11Window* Find(xcb_window_t id) const;
    // Children, grandchildren and so on, which X destroys with the window.
    std::vector<X11Window*> DescendantsOf(xcb_window_t id) const;
    // A snapshot, safe to walk while handlers create and destroy windows.
    std::vector<X11Window*> All() const;

private:
    struct Entry {
        xcb_window_t parent;
        X11Window* window;
    };
    std::map<xcb_window_t, Entry> windows_;
};

} // namespace x11
