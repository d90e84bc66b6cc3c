/*
 * Lets an outside poll loop drive a GMainContext. In each round Prepare appends the context's
 * descriptors and gives the longest wait, the loop polls, and Dispatch takes the results in the
 * same order. The priority, count and descriptors kept from Prepare are what Dispatch works on, so
 * the two calls must alternate.
 */
#include "accessibility/glib_loop_source.h"

#include <algorithm>

namespace accessibility {

GlibLoopSource::GlibLoopSource(GMainContext* context)
    : context_(g_main_context_ref(context)), fds_(8) {
    g_main_context_acquire(context_);
}

GlibLoopSource::~GlibLoopSource() {
    g_main_context_release(context_);
    g_main_context_unref(context_);
}

std::optional<std::chrono::milliseconds> GlibLoopSource::Prepare(std::vector<pollfd>& fds) {
    const bool ready = g_main_context_prepare(context_, &priority_);
    gint timeout = -1;
    for (;;) {
        fdCount_ = g_main_context_query(context_, priority_, &timeout, fds_.data(),
                                        static_cast<gint>(fds_.size()));
        // The query returns the number needed even when the array is too small: with room for 8
        // and 11 needed, the array grows to 11 and the next query fills it.
        if (static_cast<std::size_t>(fdCount_) <= fds_.size()) {
            break;
        }
        fds_.resize(static_cast<std::size_t>(fdCount_));
    }
    for (gint i = 0; i < fdCount_; ++i) {
        const GPollFD& fd = fds_[static_cast<std::size_t>(i)];
        fds.push_back(pollfd{fd.fd, static_cast<short>(fd.events), 0});
    }
    if (ready) {
        return std::chrono::milliseconds{0};
    }
    // GLib's negative timeout means to wait without limit.
    if (timeout < 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds{timeout};
}

void GlibLoopSource::Dispatch(std::span<const pollfd> fds) {
    const std::size_t count = std::min(fds.size(), static_cast<std::size_t>(fdCount_));
    for (std::size_t i = 0; i < count; ++i) {
        fds_[i].revents = static_cast<gushort>(fds[i].revents);
    }
    if (g_main_context_check(context_, priority_, fds_.data(), fdCount_)) {
        g_main_context_dispatch(context_);
    }
}

} // namespace accessibility
