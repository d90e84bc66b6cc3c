#include "gdi/font_preload.h"

#include "gdi/font_face.h"
#include "gdi/font_matching_load.h"
#include "gdi/font_request.h"
#include "gdi/font_thread.h"
#include "gdi/sized_font.h"

#include <atomic>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace gdi {
namespace {

// The warming must not slow the start it runs beside: on a busy machine the
// drawing thread's way to the first frame goes first. The drawing thread
// never waits for this one, so its low priority holds nothing up. On Linux a
// thread has a nice value of its own.
void RunAtLowerPriority() {
    constexpr int kNice = 10;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNice);
}

} // namespace

// The warming thread and what it reads: requests copied for it, and a stop
// flag. Both live in this object, which joins the thread before it goes.
class FontPreload::Warmer {
public:
    explicit Warmer(std::vector<FaceRequest> requests) : requests_(std::move(requests)) {}
    ~Warmer() {
        {
            const std::lock_guard<std::mutex> held(stopLock_);
            stop_ = true;
        }
        thread_.Join();
    }
    Warmer(const Warmer&) = delete;
    Warmer& operator=(const Warmer&) = delete;

    // Called once by each of the two threads when it is done with the first
    // fonts; true for whichever comes second, which then lets fontconfig go.
    bool LastToFinish() { return finished_.fetch_add(1, std::memory_order_acq_rel) == 1; }

    // False when no thread could be made (a process or memory limit).
    bool Start() { return thread_.Start(&Warmer::Main, this); }

private:
    static void* Main(void* self) {
        auto* warmer = static_cast<Warmer*>(self);
        warmer->Warm();
        if (warmer->LastToFinish()) {
            ReleaseFontMatching();
        }
        return nullptr;
    }

    void Warm() noexcept {
        RunAtLowerPriority();
        for (const FaceRequest& request : requests_) {
            if (Stopped()) {
                return;
            }
            WarmFaceLookup(request);
        }
    }

    // A lock rather than an atomic flag, which helgrind does not see as
    // synchronisation.
    bool Stopped() {
        const std::lock_guard<std::mutex> held(stopLock_);
        return stop_;
    }

    const std::vector<FaceRequest> requests_;
    std::mutex stopLock_;
    bool stop_ = false;
    std::atomic<int> finished_{0};
    FontThread thread_; // last: joined before the rest goes
};

namespace {

std::vector<FaceRequest> FaceRequestsOf(const std::vector<FontToPreload>& fonts) {
    std::vector<FaceRequest> requests;
    requests.reserve(fonts.size());
    for (const FontToPreload& font : fonts) {
        requests.push_back(FaceRequestFor(font.font));
    }
    return requests;
}

} // namespace

FontPreload::FontPreload(std::vector<FontToPreload> fonts, FontMatchingLoad* load)
    : fonts_(std::move(fonts)) {
    // The requests are worked out here: the face name's conversion from the
    // user's code page belongs to this thread.
    std::vector<FaceRequest> requests = FaceRequestsOf(fonts_);
    if (load && load->WarmAfterLoad(requests)) {
        return;
    }
    auto warmer = std::make_unique<Warmer>(std::move(requests));
    if (warmer->Start()) {
        warmer_ = std::move(warmer);
    }
}

FontPreload::~FontPreload() = default;

void FontPreload::FontsMade() {
    if (!warmer_ || warmer_->LastToFinish()) {
        ReleaseFontMatching();
    }
}

bool FontPreload::MakeNext() {
    if (next_ >= fonts_.size()) {
        return false;
    }
    const FontToPreload& font = fonts_[next_++];
    PreloadSizedFont(font.font, font.uprightText);
    return next_ < fonts_.size();
}

} // namespace gdi
