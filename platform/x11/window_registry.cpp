/*
 * Maps each X window id to its parent's id and its window object, which the map does not own; the
 * walks copy pointers out, so the map may change meanwhile.
 */
#include "x11/window_registry.h"

namespace x11 {

void WindowRegistry::Add(xcb_window_t id, xcb_window_t parent, X11Window* window) {
    windows_[id] = Entry{parent, window};
}

void WindowRegistry::Remove(xcb_window_t id) {
    windows_.erase(id);
}

X11Window* WindowRegistry::Find(xcb_window_t id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : found->second.window;
}

// Scans the whole map for each id taken off the stack. With 2 under 1 and 3 under 2, id 1 gives 2,
// then 3; 1 itself is left out.
std::vector<X11Window*> WindowRegistry::DescendantsOf(xcb_window_t id) const {
    std::vector<X11Window*> found;
    std::vector<xcb_window_t> parents{id};
    while (!parents.empty()) {
        const xcb_window_t parent = parents.back();
        parents.pop_back();
        for (const auto& [child, entry] : windows_) {
            if (entry.parent == parent) {
                found.push_back(entry.window);
                parents.push_back(child);
            }
        }
    }
    return found;
}

std::vector<X11Window*> WindowRegistry::All() const {
    std::vector<X11Window*> all;
    all.reserve(windows_.size());
    for (const auto& [id, entry] : windows_) {
        all.push_back(entry.window);
    }
    return all;
}

} // namespace x11
