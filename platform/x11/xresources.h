#pragma once
// Reading the X resource database string (the root window's RESOURCE_MANAGER
// property), which desktops use to announce the screen's resolution.

#include <optional>
#include <string_view>

namespace x11 {

// The value of the "Xft.dpi" resource, rounded to a whole number: "Xft.dpi:\t120"
// gives 120, "Xft.dpi: 96.5" gives 97. Empty when the resource is missing, is
// not a number, or lies outside 48..960. The last definition wins, as in the
// resource database; text after the number is not allowed.
std::optional<int> ParseXftDpi(std::string_view resources);

} // namespace x11
