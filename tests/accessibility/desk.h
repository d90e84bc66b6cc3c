#pragma once
// Where an accessibility test runs a program and plays its user: a private
// X server, or weston or sway nested in one (the program then on Wayland,
// with no DISPLAY). The same few verbs on both, in the window's client coordinates,
// so that every case runs on both window systems.

#include "accessibility_bus.h"
#include "atspi_client.h"
#include "x11_test_support.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace a11ytest {

// X11, or Wayland on one of two compositors: weston, where libdecor draws
// the title bar, and sway, which draws it itself (xdg-decoration).
enum class WindowSystem { X11, Weston, Sway };

inline const char* NameOf(WindowSystem system) {
    switch (system) {
    case WindowSystem::X11:
        return "X11";
    case WindowSystem::Weston:
        return "Weston";
    case WindowSystem::Sway:
        return "Sway";
    }
    return "?";
}
inline void PrintTo(WindowSystem system, std::ostream* os) {
    *os << NameOf(system);
}

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
};

inline void PrintTo(const ProgramCase& program, std::ostream* os) {
    *os << program.name;
}

// A window manager's frame around a client area, each side's width.
struct FrameWidths {
    int left, top, right, bottom;
};

class Desk {
public:
    virtual ~Desk() = default;

    // Why the desk cannot be made here (a missing server or compositor);
    // nullopt when it can.
    static std::optional<std::string> Missing(WindowSystem system);
    static std::unique_ptr<Desk> Make(WindowSystem system);

    // An accessibility stack announced as this desktop announces it.
    virtual std::unique_ptr<AccessibilityBus> StartBus() const = 0;
    // Starts the program with the environment and waits until its window
    // shows painted.
    virtual void Start(const ProgramCase& program, std::vector<std::string> environment) = 0;
    x11test::Process& Program() { return *program_; }

    // Whether the program can know where its windows are on the screen, so
    // that the extents it reports must match the screen (a Wayland client
    // cannot learn where the compositor put its window).
    virtual bool ProgramKnowsPlacement() const = 0;
    // The client area on the screen, as the screen shows it.
    virtual Rect ClientArea() const = 0;
    // The child windows' areas on the screen, where the window system tells.
    virtual std::optional<std::vector<Rect>> ChildAreas() const = 0;

    virtual void Click(int x, int y) = 0;
    virtual void PressKey(x11test::KeyName key, bool shift = false) = 0;
    // A press or a release alone.
    virtual void HoldKey(x11test::KeyName key, bool down) = 0;
    // Moves the pointer onto the window and comes to rest at (x, y).
    virtual void RestPointer(int x, int y) = 0;
    // Waits for a hint to show; its area on the screen where the window
    // system tells. False when none showed.
    virtual bool WaitForHint(std::optional<Rect>& where) = 0;
    virtual x11test::RgbImage Pixels() const = 0;
    // Waits until the client area differs from before; false on timeout.
    virtual bool WaitForChange(const x11test::RgbImage& before) = 0;
    // Closes the window as its user would.
    virtual void Close() = 0;
    // Another window takes the activation, then gives it back: the focus
    // set by hand on X11; on Wayland another client's window that maps and
    // then goes, the compositor deciding either way.
    virtual void TakeActivationAway() = 0;
    virtual void GiveActivationBack() = 0;
    // Says the window manager's frame around the window is this wide (left,
    // top, right, bottom), as a window manager says it; false where the
    // desk cannot say it (on Wayland the compositor alone draws frames).
    virtual bool AnnounceFrame(const FrameWidths& frame) = 0;
    // Puts an AT_SPI_BUS property on the X root window, as a launcher that
    // has since gone left it; X11 only.
    virtual void AnnounceBusOnRootWindow(const std::string& address) = 0;

protected:
    std::unique_ptr<x11test::Process> program_;
};

} // namespace a11ytest
