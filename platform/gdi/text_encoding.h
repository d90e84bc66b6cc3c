#pragma once
// Text to draw: bytes of the user's code page to UTF-8, with the control
// characters left out (they have no visible form and take no room).

#include <string>
#include <string_view>

namespace gdi {

std::string DrawableUtf8(std::string_view bytes);

} // namespace gdi
