#include "gdi/font_thread.h"

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace gdi {
namespace {

// fontconfig parses its configuration with a recursive XML reader: 128 KiB
// was seen to be enough, so this leaves room. Chosen here rather than taken
// from the stack limit, which may be anything (64 KiB overflowed).
constexpr std::size_t kStackBytes = 512 * 1024;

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

} // namespace

bool FontThread::Start(void* (*main)(void*), void* arg) {
    if (started_ || !RoomForAThread()) {
        return false;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return false;
    }
    pthread_attr_setstacksize(&attr, kStackBytes);
    started_ = pthread_create(&thread_, &attr, main, arg) == 0;
    pthread_attr_destroy(&attr);
    return started_;
}

void FontThread::Join() {
    if (started_) {
        pthread_join(thread_, nullptr);
        started_ = false;
    }
}

} // namespace gdi
