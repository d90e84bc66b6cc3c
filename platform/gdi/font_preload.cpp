#include "gdi/font_preload.h"

#include "gdi/sized_font.h"

#include <stop_token>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace gdi {
namespace {

// The preload must not slow the start it runs beside: on a busy machine the
// main thread's way to the first frame goes first. Not the lowest priority:
// a first press that waits for the preload waits for this thread, and a
// thread cannot get its priority back. On Linux a thread has a nice value of
// its own.
void RunAtLowerPriority() {
    constexpr int kNice = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
}

void PreloadAll(const std::stop_token& stop, const std::vector<FontToPreload>& fonts) noexcept {
    RunAtLowerPriority();
    try {
        for (const FontToPreload& font : fonts) {
            if (stop.stop_requested()) {
                return;
            }
            PreloadSizedFont(font.font, font.uprightText);
        }
    } catch (...) {
        // Only time is lost: whoever draws makes the font then.
    }
}

} // namespace

FontPreload::FontPreload(std::vector<FontToPreload> fonts)
    : thread_(
          [fonts = std::move(fonts)](const std::stop_token& stop) { PreloadAll(stop, fonts); }) {}

FontPreload::~FontPreload() {
    thread_.request_stop();
    thread_.detach();
}

} // namespace gdi
