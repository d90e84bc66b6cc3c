#pragma once
// Support for tests against a real X server: a test's own connection that
// finds windows, reads pixels and plays input (XDisplay), a private server
// (XvfbServer), child processes (Process) and the display requirement macros.

#include "display_requirement.h"
#include "process.h"
#include "rgb_image.h"
#include "x_display.h"
#include "xvfb_server.h"
