#include "gdi/font_preload.h"

#include "gdi/sized_font.h"

#include <utility>

namespace gdi {
namespace {

void PreloadAll(const std::vector<LOGFONTA>& fonts) noexcept {
    try {
        for (const LOGFONTA& lf : fonts) {
            PreloadSizedFont(lf);
        }
    } catch (...) {
        // Only time is lost: whoever draws makes the font then.
    }
}

} // namespace

FontPreload::FontPreload(std::vector<LOGFONTA> fonts)
    : thread_([fonts = std::move(fonts)] { PreloadAll(fonts); }) {}

} // namespace gdi
