#include "gdi/font_preload.h"

#include "gdi/font_face.h"
#include "gdi/font_request.h"
#include "gdi/sized_font.h"

#include <atomic>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace gdi {
namespace {

// fontconfig parses its configuration with a recursive XML reader: 128 KiB
// was seen to be enough, so this leaves room. Chosen here rather than taken
// from the stack limit, which may be anything (64 KiB overflowed).
constexpr std::size_t kWarmerStackBytes = 512 * 1024;

// A thread's first allocation reserves a malloc arena of its own, 64 MiB of
// address space on 64-bit glibc, besides its stack. Under a tight address
// space limit (ulimit -v) that reservation fails and the thread's
// allocations with it, deep inside fontconfig, so no thread is made there:
// the drawing thread then does the work, which costs only time.
bool RoomForAThread() {
    constexpr std::uint64_t kThreadAddressSpace = 256ull << 20; // arena, alignment, stack
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    std::uint64_t pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        if (std::fscanf(statm, "%" SCNu64, &pages) != 1) {
            pages = 0;
        }
        std::fclose(statm);
    }
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    return limit.rlim_cur > used && limit.rlim_cur - used >= kThreadAddressSpace;
}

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
        if (started_) {
            stop_.store(true, std::memory_order_relaxed);
            pthread_join(thread_, nullptr);
        }
    }
    Warmer(const Warmer&) = delete;
    Warmer& operator=(const Warmer&) = delete;

    // Called once by each of the two threads when it is done with the first
    // fonts; true for whichever comes second, which then lets fontconfig go.
    bool LastToFinish() { return finished_.fetch_add(1, std::memory_order_acq_rel) == 1; }

    // False when no thread could be made (a process or memory limit).
    bool Start() {
        if (!RoomForAThread()) {
            return false;
        }
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) {
            return false;
        }
        pthread_attr_setstacksize(&attr, kWarmerStackBytes);
        started_ = pthread_create(&thread_, &attr, &Warmer::Main, this) == 0;
        pthread_attr_destroy(&attr);
        return started_;
    }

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
            if (stop_.load(std::memory_order_relaxed)) {
                return;
            }
            WarmFaceLookup(request);
        }
    }

    const std::vector<FaceRequest> requests_;
    std::atomic<bool> stop_{false};
    std::atomic<int> finished_{0};
    pthread_t thread_{};
    bool started_ = false;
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

FontPreload::FontPreload(std::vector<FontToPreload> fonts) : fonts_(std::move(fonts)) {
    // The requests are worked out here: the face name's conversion from the
    // user's code page belongs to this thread.
    auto warmer = std::make_unique<Warmer>(FaceRequestsOf(fonts_));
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
