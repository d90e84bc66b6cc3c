#include "offscreen/test_platform.h"

#include "forms/application.h"

namespace offscreen {

// A test's platform has no desktop around it: what start-up would run after
// the first frame (loading accessibility) is left out for its lifetime.
TestPlatform::TestPlatform(ScreenSettings screen)
    : afterFirstFrame_(forms::GetAfterFirstFrameStep()) {
    forms::SetAfterFirstFrameStep(nullptr);
    auto backend = std::make_unique<OffscreenBackend>(screen);
    backend_ = backend.get();
    forms::ResetApplication(std::move(backend));
}

TestPlatform::~TestPlatform() {
    forms::ResetApplication();
    forms::SetAfterFirstFrameStep(afterFirstFrame_);
}

std::unique_ptr<forms::Backend> MakeOffscreenBackend() {
    return std::make_unique<OffscreenBackend>();
}

} // namespace offscreen
