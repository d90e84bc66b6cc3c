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

} // namespace forms
