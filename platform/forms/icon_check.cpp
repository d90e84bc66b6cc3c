/*
 * Checks that an icon's pixel array has exactly width times height entries and throws
 * std::invalid_argument if not; a list fails at its first bad icon.
 */
#include "forms/backend.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace forms {

void CheckIcon(const IconImage& icon) {
    if (icon.width < 0 || icon.height < 0) {
        throw std::invalid_argument("icon size " + std::to_string(icon.width) + "x" +
                                    std::to_string(icon.height) + " is negative");
    }
    // Negative sizes are gone by now, so the casts keep the values: 16x16 needs 256 entries, 0x0
    // needs none.
    const auto pixels =
        static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height);
    if (pixels != icon.argb.size()) {
        throw std::invalid_argument("icon of " + std::to_string(icon.width) + "x" +
                                    std::to_string(icon.height) + " needs " +
                                    std::to_string(pixels) + " pixels, got " +
                                    std::to_string(icon.argb.size()));
    }
}

void CheckIcons(std::span<const IconImage> sizes) {
    for (const IconImage& icon : sizes) {
        CheckIcon(icon);
    }
}

} // namespace forms
