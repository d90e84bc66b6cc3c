#pragma once
// The icon the main form's window shows.

#include "forms/backend.h"

#include <optional>

namespace forms {

// The running program's main icon, or nothing when it carries none.
std::optional<IconImage> LoadMainIcon();

} // namespace forms
