// A program bound to platform_startup gets a backend without calling anything
// itself, and loading connects to nothing.
#include "forms/backend.h"
#include "x11/x11_backend.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(PlatformStartupTest, LoadingInstallsAFactoryThatReachesTheX11Backend) {
    ASSERT_NE(forms::GetBackendFactory(), nullptr);
    setenv("SWIVLET_BACKEND", "x11", 1);
    setenv("DISPLAY", ":986", 1);
    try {
        forms::GetBackendFactory()();
        ADD_FAILURE() << "a backend on a display that does not exist";
    } catch (const forms::BackendError& error) {
        EXPECT_NE(std::string(error.what()).find("X display \":986\""), std::string::npos)
            << error.what();
    }
    unsetenv("SWIVLET_BACKEND");
}

TEST(PlatformStartupTest, TheConnectionWaitsForTheFirstBackend) {
    // The test started (the library loaded) although no display may exist;
    // the factory is where a missing one shows.
    setenv("DISPLAY", ":987", 1);
    setenv("SWIVLET_BACKEND", "x11", 1);
    EXPECT_THROW(forms::GetBackendFactory()(), forms::BackendError);
}

} // namespace
