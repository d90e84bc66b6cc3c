#pragma once
// Loads the accessibility layer after the first frame when an accessibility
// bus is announced; a forms::AfterFirstFrameStep.

class TApplication;

namespace startup {

// Whether an AT-SPI bus is announced, without keeping anything loaded: the
// AT_SPI_BUS_ADDRESS variable, the AT_SPI_BUS property that the bus launcher
// puts on the X root window, or else the launcher's name on the session bus
// (all a Wayland session has). NO_AT_BRIDGE=1 turns it off.
bool AccessibilityBusAnnounced();

// When one is: loads the layer beside this library and starts it. Every
// failure is quiet; the program runs on without it.
void LoadAccessibility(TApplication& application);

} // namespace startup
