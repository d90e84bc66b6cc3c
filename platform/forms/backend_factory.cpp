#include "forms/backend.h"

namespace forms {

namespace {

// The one factory of the process; platform start-up installs it at load.
BackendFactory installedFactory = nullptr;

} // namespace

void SetBackendFactory(BackendFactory factory) {
    installedFactory = factory;
}

BackendFactory GetBackendFactory() {
    return installedFactory;
}

} // namespace forms
