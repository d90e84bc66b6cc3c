#pragma once
// GlibLoopSource: a GLib main context run inside the backend's event loop,
// as a forms::LoopSource: prepare and query before the loop waits, check and
// dispatch after. The context is acquired for the source's life, so nobody
// else iterates it meanwhile.

#include "accessibility/atk_headers.h"
#include "forms/loop_source.h"

#include <vector>

namespace accessibility {

class GlibLoopSource final : public forms::LoopSource {
public:
    explicit GlibLoopSource(GMainContext* context);
    ~GlibLoopSource() override;
    GlibLoopSource(const GlibLoopSource&) = delete;
    GlibLoopSource& operator=(const GlibLoopSource&) = delete;

    std::optional<std::chrono::milliseconds> Prepare(std::vector<pollfd>& fds) override;
    void Dispatch(std::span<const pollfd> fds) override;

private:
    GMainContext* context_;
    std::vector<GPollFD> fds_;
    gint fdCount_ = 0;
    gint priority_ = 0;
};

} // namespace accessibility
