#pragma once
// Text to draw is bytes of the user's code page. The code page is
// single-byte, so each byte stands for one character on its own.

#include <string>

namespace gdi {

// The UTF-8 of the character a byte stands for; empty for the control
// characters, which have no visible form and take no room.
const std::string& DrawableUtf8OfByte(unsigned char byte);

} // namespace gdi
