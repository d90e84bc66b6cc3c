#pragma once
// Tests that need an X server skip when there is none, with the reason, and
// fail instead when REQUIRE_DISPLAY=1 says that one must be there (the full
// test run sets it). Use in a test body or in SetUp.

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace x11test {

// Why X tests cannot run here; empty when $DISPLAY is set.
std::optional<std::string> MissingDisplayReason();
// Why tests that start their own Xvfb cannot run; empty when they can.
std::optional<std::string> MissingXvfbReason();
// REQUIRE_DISPLAY=1 is set.
bool DisplayRequired();

} // namespace x11test

#define X11TEST_SKIP_OR_FAIL_IF(reasonExpression)                                                  \
    do {                                                                                           \
        if (const std::optional<std::string> x11testReason = (reasonExpression)) {                 \
            if (::x11test::DisplayRequired()) {                                                    \
                FAIL() << *x11testReason << " (REQUIRE_DISPLAY=1)";                                \
            }                                                                                      \
            GTEST_SKIP() << *x11testReason;                                                        \
        }                                                                                          \
    } while (false)

// Skips or fails the test unless $DISPLAY names an X server.
#define X11TEST_REQUIRE_DISPLAY() X11TEST_SKIP_OR_FAIL_IF(::x11test::MissingDisplayReason())
// Skips or fails the test unless it can start a private Xvfb; needs
// $DISPLAY as well, so that a machine without X skips all X tests alike.
#define X11TEST_REQUIRE_XVFB() X11TEST_SKIP_OR_FAIL_IF(::x11test::MissingXvfbReason())
