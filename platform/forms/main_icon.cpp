/*
 * Turns the icons the resources give into IconImage values, moving the pixel arrays out of the
 * loaded result rather than copying them.
 */
#include "forms/main_icon.h"

#include "resources/resources.h"

#include <utility>

namespace forms {

std::optional<IconImage> LoadMainIcon() {
    std::optional<resources::IconPixels> pixels = resources::LoadMainIcon();
    if (!pixels) {
        return std::nullopt;
    }
    return IconImage{pixels->width, pixels->height, std::move(pixels->argb)};
}

std::vector<IconImage> LoadWindowIcons() {
    std::vector<IconImage> sizes;
    // No result leaves the list empty; otherwise the order stays as loaded.
    if (auto pixels = resources::LoadWindowIcons()) {
        for (resources::IconPixels& size : *pixels) {
            sizes.push_back({size.width, size.height, std::move(size.argb)});
        }
    }
    return sizes;
}

} // namespace forms
