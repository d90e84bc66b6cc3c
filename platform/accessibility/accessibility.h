#pragma once
// The accessibility layer: the class library's windows and controls exposed
// on the AT-SPI 2 bus, through ATK and its AT-SPI bridge, for screen readers
// and other assistive clients.
//
// The layer is a shared library that the platform loads with dlopen after
// the first frame, and only when an accessibility bus is announced; so a
// program without one never maps GLib, D-Bus or ATK. Loaded, it is started
// by the one C function below, found with dlsym.

class TApplication;

// The name dlsym finds the start function by.
inline constexpr const char* kAccessibilityStartSymbol = "platform_accessibility_start";

// Connects application to the accessibility bus and keeps its tree there
// until the application ends (the application owns the layer as its
// ControlObserver). Returns false, quietly, when the bus cannot be reached
// or the backend cannot run the bus's connection in its loop: the program
// runs on as it would without the layer.
extern "C" bool platform_accessibility_start(TApplication* application);
using AccessibilityStart = bool (*)(TApplication*);
