#pragma once
// ATK and GLib for this layer. The platform's TRUE and FALSE are constants,
// GLib's are macros: the platform's header must come first, so every file
// here takes GLib and ATK through this one.

#include "gdi/gdi.h"

#include <atk/atk.h>
#include <glib.h>
