#pragma once
// LoopSource: an extra source of work that a backend's event loop runs beside
// the window system, on the loop's thread. A library that brings its own
// descriptors and timeouts (the accessibility bus) runs inside Backend::Run
// this way, and a backend that has none costs nothing.
//
// Every turn of the loop: Prepare appends the descriptors the source wants
// watched (fd, events) and says how long the loop may sleep at most (nullopt:
// no limit of its own; 0: work is ready). Then the loop waits for its own
// input, those descriptors or the time, whichever comes first; a turn that
// already had work waits not at all. Then Dispatch gets the same descriptors
// back, revents filled in, and does what is due. Prepare and Dispatch always
// come in pairs. A source is never called once it was removed, also when
// another source removes it in the same turn.

#include <chrono>
#include <optional>
#include <poll.h>
#include <span>
#include <vector>

namespace forms {

class LoopSource {
public:
    virtual ~LoopSource() = default;
    virtual std::optional<std::chrono::milliseconds> Prepare(std::vector<pollfd>& fds) = 0;
    virtual void Dispatch(std::span<const pollfd> fds) = 0;
};

// The sources of one backend and the wait that includes them; for backends.
class LoopSources {
public:
    void Add(LoopSource& source);
    void Remove(LoopSource& source);
    bool Empty() const { return sources_.empty(); }

    // One turn: prepares the sources, waits up to timeout (nullopt: none)
    // for ownFd (POLLIN; -1: none) or a source's descriptors, and dispatches
    // the sources. Returns whether ownFd became readable.
    bool Turn(int ownFd, std::optional<std::chrono::milliseconds> timeout);

private:
    struct Prepared {
        LoopSource* source;
        std::size_t first; // its descriptors in the poll list
        std::size_t count;
    };

    bool Present(const LoopSource* source) const;

    std::vector<LoopSource*> sources_;
    std::vector<pollfd> fds_;
};

} // namespace forms
