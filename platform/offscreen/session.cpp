/*
 * Runs forms on an in-memory backend while a Session lives; the raw pointer is taken before the
 * move gives up ownership.
 */
#include "offscreen/session.h"

#include "forms/application.h"

namespace offscreen {

Session::Session(ScreenSettings screen) {
    auto backend = std::make_unique<OffscreenBackend>(screen);
    backend_ = backend.get();
    forms::ResetApplication(std::move(backend));
}

Session::~Session() {
    forms::ResetApplication();
}

std::unique_ptr<forms::Backend> MakeOffscreenBackend() {
    return std::make_unique<OffscreenBackend>();
}

} // namespace offscreen
