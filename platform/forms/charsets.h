#pragma once
// Character sets of a font, as LOGFONTA's lfCharSet holds them, and the names
// a design uses for them ("DEFAULT_CHARSET").

#include "gdi/gdi.h"

#include <optional>
#include <string_view>

using TFontCharset = BYTE;

namespace forms {

// The character set a design names; nothing for a name it does not know.
std::optional<TFontCharset> CharsetFromName(std::string_view name);

} // namespace forms
