// Platform start-up: a program that is bound to this library runs on the X
// server. Loading it installs the X11 backend as the class library's window
// system; nothing connects yet, the connection opens with the first window.
// After the first frame, the accessibility layer is loaded if a bus is there.

#include "forms/application.h"
#include "forms/backend.h"
#include "startup/accessibility_loader.h"
#include "x11/x11_backend.h"

namespace {

[[gnu::constructor]] void InstallX11Backend() {
    forms::SetBackendFactory(&x11::MakeX11Backend);
    forms::SetAfterFirstFrameStep(&startup::LoadAccessibility);
}

} // namespace
