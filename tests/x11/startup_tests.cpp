// A program bound to platform_startup runs on the X11 backend without calling
// anything itself, and loading connects to nothing.
#include "forms/backend.h"
#include "x11/x11_backend.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

TEST(PlatformStartupTest, LoadingInstallsTheX11Backend) {
    EXPECT_EQ(forms::GetBackendFactory(), &x11::MakeX11Backend);
}

TEST(PlatformStartupTest, TheConnectionWaitsForTheFirstBackend) {
    // The test started (the library loaded) although no display may exist;
    // the factory is where a missing one shows.
    setenv("DISPLAY", ":987", 1);
    EXPECT_THROW(forms::GetBackendFactory()(), forms::BackendError);
}

} // namespace
