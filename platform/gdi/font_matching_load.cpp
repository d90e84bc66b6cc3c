#include "gdi/font_matching_load.h"

#include "gdi/font_face.h"

#include <algorithm>
#include <condition_variable>
#include <fontconfig/fontconfig.h>

namespace gdi {
namespace {

struct MatchingState {
    std::mutex lock;
    std::condition_variable changed; // a load ended, or a warming
    int loadsUnderWay = 0;
    // Warming queued on a load's thread, the one at work on first.
    std::vector<FaceRequest> queued;
};

MatchingState& Matching() {
    // Never destroyed, like the face cache whose lookups take its lock.
    static auto& state = *new MatchingState;
    return state;
}

template <class Ready> std::unique_lock<std::mutex> LockWhen(Ready ready) {
    std::unique_lock<std::mutex> held(Matching().lock);
    Matching().changed.wait(held, [&] { return Matching().loadsUnderWay == 0 && ready(); });
    return held;
}

bool IsQueued(const FaceRequest& request) {
    return std::ranges::find(Matching().queued, request) != Matching().queued.end();
}

// Waiters are told with the lock held, as helgrind wants it.
void Dequeue(const FaceRequest& request) {
    const std::lock_guard<std::mutex> held(Matching().lock);
    if (const auto at = std::ranges::find(Matching().queued, request);
        at != Matching().queued.end()) {
        Matching().queued.erase(at);
    }
    Matching().changed.notify_all();
}

void EndLoad() {
    const std::lock_guard<std::mutex> held(Matching().lock);
    --Matching().loadsUnderWay;
    Matching().changed.notify_all();
}

} // namespace

FontMatchingLoad::FontMatchingLoad() {
    {
        const std::lock_guard<std::mutex> held(Matching().lock);
        ++Matching().loadsUnderWay;
        accepting_ = true;
    }
    if (!thread_.Start(&FontMatchingLoad::Run, this)) {
        {
            const std::lock_guard<std::mutex> held(Matching().lock);
            accepting_ = false;
        }
        EndLoad();
    }
}

FontMatchingLoad::~FontMatchingLoad() {
    {
        // The warming begun is finished, the rest dropped (see StopWarming).
        const std::lock_guard<std::mutex> held(Matching().lock);
        accepting_ = false;
    }
    thread_.Join();
}

bool FontMatchingLoad::WarmAfterLoad(const std::vector<FaceRequest>& requests) {
    const std::lock_guard<std::mutex> held(Matching().lock);
    if (!accepting_) {
        return false;
    }
    Matching().queued.insert(Matching().queued.end(), requests.begin(), requests.end());
    return true;
}

void* FontMatchingLoad::Run(void* self) {
    // What fontconfig loads when it is first asked with no configuration
    // given, made the current one.
    FcInit();
    EndLoad();
    static_cast<FontMatchingLoad*>(self)->WarmQueued();
    return nullptr;
}

void FontMatchingLoad::WarmQueued() noexcept {
    try {
        FaceRequest next;
        while (NextToWarm(next)) {
            WarmFaceLookup(next);
            Dequeue(next);
        }
    } catch (...) {
        // Out of memory: what is queued is matched where it is asked for.
        StopWarming();
    }
}

bool FontMatchingLoad::NextToWarm(FaceRequest& next) {
    {
        const std::lock_guard<std::mutex> held(Matching().lock);
        if (accepting_ && !Matching().queued.empty()) {
            next = Matching().queued.front();
            return true;
        }
    }
    StopWarming();
    return false;
}

void FontMatchingLoad::StopWarming() noexcept {
    // A warming dropped is matched where it is asked for; no lookup waits
    // for it any longer.
    const std::lock_guard<std::mutex> held(Matching().lock);
    accepting_ = false;
    Matching().queued.clear();
    Matching().changed.notify_all();
}

std::unique_lock<std::mutex> LockFontMatching() {
    return LockWhen([] { return true; });
}

std::unique_lock<std::mutex> LockFontMatchingFor(const FaceRequest& request) {
    return LockWhen([&] { return !IsQueued(request); });
}

std::unique_lock<std::mutex> LockFontMatchingWhenWarmed() {
    return LockWhen([] { return Matching().queued.empty(); });
}

void AwaitFontMatchingLoads() {
    LockFontMatching();
}

} // namespace gdi
