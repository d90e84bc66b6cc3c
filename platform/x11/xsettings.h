#pragma once
// Reading the settings a desktop's settings manager publishes in the
// _XSETTINGS_SETTINGS property of the window that owns _XSETTINGS_S<screen>:
// a byte order, a serial and a list of typed, named values. Only Xft/DPI is
// read. The blob comes from another client, so every length in it is checked
// against what is left before it is used.

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace x11 {

struct XSettingsDpi {
    // Xft/DPI as whole dots per inch, within 48..960; empty when the blob
    // holds no usable value.
    std::optional<int> dpi;
    // Why a blob or a value was not taken, as one line for the user; empty
    // when nothing was wrong (also when Xft/DPI is missing or -1, which
    // means "the default").
    std::string problem;
};

// Xft/DPI is an integer in 1024ths of a dot per inch, rounded to a whole dot.
XSettingsDpi ReadXSettingsDpi(std::span<const std::byte> blob);

} // namespace x11
