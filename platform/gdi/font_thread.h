#pragma once
// A thread that does fontconfig's work beside the drawing thread: loading
// its configuration ahead (FontMatchingLoad) or warming a form's fonts
// (FontPreload). It is made only where it fits, with a stack that
// fontconfig's configuration parser fits in, and it is joined before it goes.

#include <pthread.h>

namespace gdi {

class FontThread {
public:
    FontThread() = default;
    ~FontThread() { Join(); }
    FontThread(const FontThread&) = delete;
    FontThread& operator=(const FontThread&) = delete;

    // Runs main(arg) on the thread; false where no thread can be made (a
    // process limit, a tight address-space limit), and then nothing runs.
    bool Start(void* (*main)(void*), void* arg);
    bool Started() const { return started_; }
    // Waits for main to return; at once when it never ran or was joined.
    void Join();

private:
    pthread_t thread_{};
    bool started_ = false;
};

} // namespace gdi
