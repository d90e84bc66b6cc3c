#pragma once
// A private accessibility stack for one test: a session bus, the AT-SPI bus
// launcher on it (which starts the accessibility bus and announces it on the
// X root window as AT_SPI_BUS, or, without an X server, only on the session
// bus) and the registry, started by the bus on demand; all stopped when the
// object goes.

#include "process.h"
#include "x_display.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace a11ytest {

class AccessibilityBus {
public:
    // Starts the session bus and the launcher for the display; waits until
    // the bus is announced. Throws std::runtime_error when it does not come.
    explicit AccessibilityBus(const x11test::XDisplay& x);
    // The same for a desktop without an X server (a Wayland session): the
    // launcher has no DISPLAY and says the address on the session bus only.
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const std::string& SessionAddress() const { return sessionAddress_; }
    const std::string& Address() const { return address_; } // the accessibility bus
    // What a program needs to find both buses the way it would on a desktop.
    std::vector<std::string> Environment() const;

    // Sets the launcher's IsEnabled, as a desktop's settings do when a
    // screen reader is turned on or off; the launcher tells its listeners.
    // It starts true, as on a desktop with accessibility on.
    void SetEnabled(bool enabled) const;

    // Kills the accessibility bus (and the launcher), as a crash would.
    void KillBus();

private:
    void StartLauncher(const x11test::XDisplay* x);
    std::string AskLauncherForAddress() const;

    std::filesystem::path runtimeDir_;
    std::unique_ptr<x11test::Process> session_;
    std::unique_ptr<x11test::Process> launcher_;
    std::string sessionAddress_;
    std::string address_;
    pid_t busPid_ = -1;
};

// A session bus without an accessibility bus on it, nor any service that
// would start one.
class SessionBusOnly {
public:
    SessionBusOnly();
    ~SessionBusOnly();
    SessionBusOnly(const SessionBusOnly&) = delete;
    SessionBusOnly& operator=(const SessionBusOnly&) = delete;
    const std::string& Address() const { return address_; }

private:
    std::filesystem::path configDir_;
    std::string address_;
    std::unique_ptr<x11test::Process> session_;
};

} // namespace a11ytest
