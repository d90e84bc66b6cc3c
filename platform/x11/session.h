#pragma once
// What the backend and its windows share. Windows hold it too, so the
// connection stays open until the backend and the last window are gone,
// whichever order the class library destroys them in.

#include "x11/connection.h"
#include "x11/desktop_resolution.h"
#include "x11/startup_notification.h"
#include "x11/window_registry.h"

namespace x11 {

struct Session {
    Connection connection;
    DesktopResolution resolution{connection};
    WindowRegistry windows;
    StartupNotification startup;
    // True while the event loop hands out an event or a timer: it flushes
    // the connection itself once the queue is drained.
    bool loopFlushes = false;
};

} // namespace x11
