#include "forms/loop_source.h"

#include <algorithm>

namespace forms {

namespace {

// poll takes whole milliseconds in an int; a day is far past any timer here.
constexpr std::chrono::milliseconds kLongestWait{24 * 3600 * 1000};

int PollTimeout(std::optional<std::chrono::milliseconds> timeout) {
    if (!timeout) {
        return -1;
    }
    return static_cast<int>(
        std::clamp(*timeout, std::chrono::milliseconds{0}, kLongestWait).count());
}

std::optional<std::chrono::milliseconds> Earlier(std::optional<std::chrono::milliseconds> a,
                                                 std::optional<std::chrono::milliseconds> b) {
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return std::min(*a, *b);
}

} // namespace

void LoopSources::Add(LoopSource& source) {
    if (!Present(&source)) {
        sources_.push_back(&source);
    }
}

void LoopSources::Remove(LoopSource& source) {
    std::erase(sources_, &source);
}

bool LoopSources::Present(const LoopSource* source) const {
    return std::ranges::find(sources_, source) != sources_.end();
}

bool LoopSources::Turn(int ownFd, std::optional<std::chrono::milliseconds> timeout) {
    fds_.clear();
    if (ownFd >= 0) {
        fds_.push_back(pollfd{ownFd, POLLIN, 0});
    }
    std::vector<Prepared> prepared;
    prepared.reserve(sources_.size());
    for (LoopSource* source : std::vector<LoopSource*>(sources_)) {
        const std::size_t first = fds_.size();
        timeout = Earlier(timeout, source->Prepare(fds_));
        prepared.push_back(Prepared{source, first, fds_.size() - first});
    }
    // EINTR and the like: every revents stays 0 and the caller looks again.
    if (poll(fds_.data(), fds_.size(), PollTimeout(timeout)) < 0) {
        for (pollfd& fd : fds_) {
            fd.revents = 0;
        }
    }
    const bool ownReadable = ownFd >= 0 && (fds_.front().revents & (POLLIN | POLLHUP | POLLERR));
    // A source may add or remove sources while it runs; the poll list stays
    // as it was for the turn.
    const std::vector<pollfd> results = fds_;
    for (const Prepared& p : prepared) {
        if (Present(p.source)) {
            p.source->Dispatch(std::span(results).subspan(p.first, p.count));
        }
    }
    return ownReadable;
}

} // namespace forms
