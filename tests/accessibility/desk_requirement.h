#pragma once
// The check every accessibility case makes before it builds its desk.

#include "desk.h"
#include "display_requirement.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

// Skips the case (fails it where a display is required) when its desk cannot
// be made here; the Wayland cases run at the compositor's scale alone, so a
// run at another test resolution skips them.
#define A11YTEST_SKIP_UNLESS_DESK_FOR(system)                                                      \
    do {                                                                                           \
        X11TEST_SKIP_OR_FAIL_IF(::a11ytest::Desk::Missing(system));                                \
        if ((system) != ::a11ytest::WindowSystem::X11 && ::e2e::TestDpi() != 96) {                 \
            GTEST_SKIP() << "the Wayland cases run at the compositor's scale, 96 dpi here";        \
        }                                                                                          \
    } while (false)
