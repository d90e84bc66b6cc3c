#pragma once
// The screen resolution the desktop announces, followed while the program
// runs: Xft/DPI from the XSETTINGS manager (the owner of _XSETTINGS_S<screen>)
// wins, as in other toolkits; else Xft.dpi in the root's RESOURCE_MANAGER;
// else 96. The manager may change its settings, quit, or be replaced, and
// xrdb may rewrite the resources, at any time.

#include <cstddef>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace x11 {

class Connection;

class DesktopResolution {
public:
    // Reads both sources and starts watching them.
    explicit DesktopResolution(Connection& connection);
    DesktopResolution(const DesktopResolution&) = delete;
    DesktopResolution& operator=(const DesktopResolution&) = delete;

    int Dpi() const { return dpi_; }

    // Looks at an event for the root or the manager's window; true when the
    // resolution changed with it. Events for other windows are left alone.
    bool Notice(const xcb_generic_event_t& event);

private:
    void FollowManager();
    void ReadManagerSettings();
    void ReadResources();
    bool Recompute();

    Connection& connection_;
    xcb_atom_t selection_ = XCB_ATOM_NONE; // _XSETTINGS_S<screen>
    xcb_atom_t settings_ = XCB_ATOM_NONE;  // _XSETTINGS_SETTINGS
    xcb_atom_t manager_ = XCB_ATOM_NONE;   // MANAGER
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::optional<int> managerDpi_;
    std::optional<int> resourceDpi_;
    // The last problem told, so that a manager that republishes the same
    // bad value does not repeat the line.
    std::string lastProblem_;
    int dpi_ = 96;
};

} // namespace x11
