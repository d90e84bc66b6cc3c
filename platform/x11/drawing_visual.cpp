/*
 * Picks the visual to draw on by searching the screen's list of depths and visuals with one
 * predicate after another, from the most to the least preferred.
 */
#include "x11/drawing_visual.h"

namespace x11 {
namespace {

constexpr std::uint8_t kFewestRootBits = 15;

// The first match in the server's order wins. The result points into the connection's setup data,
// so it is valid only while the connection is open.
std::optional<DrawingVisual> FindVisual(const xcb_screen_t& screen, auto&& wanted) {
    for (auto depth = xcb_screen_allowed_depths_iterator(&screen); depth.rem > 0;
         xcb_depth_next(&depth)) {
        for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem > 0;
             xcb_visualtype_next(&visual)) {
            if (wanted(*visual.data, depth.data->depth)) {
                return DrawingVisual{visual.data, depth.data->depth,
                                     visual.data->visual_id == screen.root_visual};
            }
        }
    }
    return std::nullopt;
}

bool IsTrueColor(const xcb_visualtype_t& visual) {
    return visual._class == XCB_VISUAL_CLASS_TRUE_COLOR;
}

} // namespace

std::optional<DrawingVisual> ChooseDrawingVisual(const xcb_screen_t& screen) {
    if (auto root = FindVisual(screen, [&](const xcb_visualtype_t& v, std::uint8_t depth) {
            return v.visual_id == screen.root_visual && IsTrueColor(v) && depth >= kFewestRootBits;
        })) {
        return root;
    }
    // Each depth gets a full search of its own, so a 24-bit visual wins even where the server
    // lists 32 first.
    for (const std::uint8_t bits : {std::uint8_t{24}, std::uint8_t{32}}) {
        if (auto other = FindVisual(screen, [&](const xcb_visualtype_t& v, std::uint8_t depth) {
                return IsTrueColor(v) && depth == bits;
            })) {
            return other;
        }
    }
    return std::nullopt;
}

} // namespace x11
