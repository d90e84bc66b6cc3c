#pragma once
// Loads the accessibility layer after the first frame when an accessibility
// bus is announced and answers; a forms::AfterFirstFrameStep.

class TApplication;

namespace startup {

// A bus is announced by the AT_SPI_BUS_ADDRESS variable, the AT_SPI_BUS
// property that the bus launcher puts on the X root window, or else the
// launcher's name on the session bus (all a Wayland session has), which
// then says the address; NO_AT_BRIDGE=1 turns it off. Whether one is, and
// whether it answers, is asked on a thread of its own: the event loop never
// waits for a bus. A bus that answers before a deadline gets the layer,
// loaded beside this library and started on the drawing thread; one that
// does not is given up on. Every failure is quiet; the program runs on
// without the layer.
void LoadAccessibility(TApplication& application);

} // namespace startup
