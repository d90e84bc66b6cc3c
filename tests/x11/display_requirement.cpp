/*
 * Looks at the environment and for an Xvfb program to say whether X tests can run; a reason means
 * they cannot, nullopt that they can.
 */
#include "display_requirement.h"

#include "xvfb_server.h"

#include <cstdlib>
#include <string_view>

namespace x11test {

std::optional<std::string> MissingDisplayReason() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return "DISPLAY is not set: no X server to test on";
    }
    return std::nullopt;
}

std::optional<std::string> MissingXvfbReason() {
    // Checked first, so without a display the reason names that and not Xvfb.
    if (auto reason = MissingDisplayReason()) {
        return reason;
    }
    if (!XvfbServer::Available()) {
        return "Xvfb is not installed: cannot start a private X server";
    }
    return std::nullopt;
}

bool DisplayRequired() {
    const char* required = std::getenv("REQUIRE_DISPLAY");
    return required && std::string_view(required) == "1";
}

} // namespace x11test
