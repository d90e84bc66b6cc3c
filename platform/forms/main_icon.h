#pragma once
// The icon the main form's window shows.

#include "forms/backend.h"

#include <optional>
#include <vector>

namespace forms {

// The running program's main icon, MAINICON, or nothing when it carries none.
std::optional<IconImage> LoadMainIcon();

// The running program's window icon in every size the window offers, made
// from MAINICON, smallest first; empty when it carries no MAINICON.
std::vector<IconImage> LoadWindowIcons();

} // namespace forms
