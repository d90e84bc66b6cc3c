#pragma once
// fontconfig's configuration and caches loaded ahead of the first match, on
// a thread of its own, so that the load runs beside whatever a program does
// before its first text (its window system connection, its windows); then,
// on the same thread, the faces of the fonts the program asked to have warmed
// (WarmFaceLookup), whose matches FindFontFace takes instead of matching them
// again.
//
// Threads. The thread calls fontconfig alone, which makes its configuration
// and matching thread-safe by contract, and touches no cairo or FreeType
// object. While the load is under way, whoever would ask fontconfig for the
// current configuration (the face lookup, its warming, the release of
// fontconfig) waits for it: fontconfig, asked with none loaded, would load a
// second one beside it and throw one of the two away. A face asked for
// while its warming is queued on the thread waits for that warming too, as
// two matches at once take each longer than one alone. The thread runs at the
// drawing thread's priority, as the drawing thread may wait for it. Where no
// thread can be made nothing is done ahead: the first match loads the
// configuration, which costs only time.

#include "gdi/face_request.h"
#include "gdi/font_thread.h"

#include <mutex>
#include <vector>

namespace gdi {

class FontMatchingLoad {
public:
    // Starts the load; by the time it returns, the load counts as under way.
    FontMatchingLoad();
    // Drops the warming not yet begun and joins the thread.
    ~FontMatchingLoad();
    FontMatchingLoad(const FontMatchingLoad&) = delete;
    FontMatchingLoad& operator=(const FontMatchingLoad&) = delete;

    // Has the thread warm the faces of requests, in order, once the
    // configuration is loaded. False when the thread has ended or was never
    // made: the caller then warms them some other way.
    bool WarmAfterLoad(const std::vector<FaceRequest>& requests);

private:
    static void* Run(void* self);
    void WarmQueued() noexcept;
    // The request at the queue's front, false when none is left or this
    // load goes; from then on, nothing more is queued on this thread.
    bool NextToWarm(FaceRequest& next);
    void StopWarming() noexcept;

    bool accepting_ = false; // guarded by the matching lock
    FontThread thread_;      // last: joined before the rest goes
};

// The lock held by the drawing thread's matches and by the release of
// fontconfig's configuration, which the warming thread may do as it ends:
// fontconfig counts the configuration's references, but not in one step
// with finding the current one. The warming thread's own matches, all
// before its release, need it not. Taken once no load is under way.
std::unique_lock<std::mutex> LockFontMatching();
// The same, taken once no load is under way and request's warming is not
// queued on a load's thread.
std::unique_lock<std::mutex> LockFontMatchingFor(const FaceRequest& request);
// The same, taken once no load is under way and no warming is queued.
std::unique_lock<std::mutex> LockFontMatchingWhenWarmed();

// Returns once no load is under way.
void AwaitFontMatchingLoads();

} // namespace gdi
