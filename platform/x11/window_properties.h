#pragma once
// The properties through which a window talks to the window manager: title,
// identity, placement hints, icon, frame extents.

#include "forms/backend.h"
#include "x11/placement.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace x11 {

class Connection;

// _NET_WM_NAME as UTF-8 and WM_NAME in Latin-1, with '?' for what Latin-1
// cannot hold.
void SetTitleProperties(Connection& connection, xcb_window_t window, std::string_view utf8);

// WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID, WM_PROTOCOLS (WM_DELETE_WINDOW,
// _NET_WM_PING, and _NET_WM_SYNC_REQUEST with the counter's
// _NET_WM_SYNC_REQUEST_COUNTER when syncCounter is not XCB_NONE) and WM_HINTS (takes input, starts
// in the normal state). WM_CLASS names the instance by RESOURCE_NAME when it is set, else by the
// file name the program was started as; the class by the program's own file, which stays the same
// however it was started.
void SetIdentityProperties(Connection& connection, xcb_window_t window, std::uint32_t syncCounter);

// WM_NORMAL_HINTS: the position and size are the user's (USPosition, USSize),
// so a window manager keeps them, and the gravity is static: the client
// window stays where it is put and the frame goes around it.
void SetPlacementHints(Connection& connection, xcb_window_t window, const Placement& placement);

// Marks an unmanaged window as a tooltip, for compositors.
void SetTooltipType(Connection& connection, xcb_window_t window);

// The WM_CLASS value, "instance\0Class\0". The class is the program file's
// name with a capital first letter; an empty instance is the program file's
// name, and with neither known both are "program".
std::string ClassHintValue(std::string_view instance, std::string_view programFile);

// The _NET_WM_ICON value: of each size width, height, then the pixels, in
// the order given; empty sizes are left out. Throws std::invalid_argument
// when a size is negative or does not match its pixel count.
std::vector<std::uint32_t> IconPropertyValue(std::span<const forms::IconImage> sizes);
std::vector<std::uint32_t> IconPropertyValue(const forms::IconImage& icon);
// The value in pieces of at most maxWords each, cut only between sizes, so
// that the property is a whole list of icons after each piece is appended.
// Throws std::invalid_argument for a malformed size or one longer than
// maxWords on its own.
std::vector<std::vector<std::uint32_t>> IconPropertyPieces(std::span<const forms::IconImage> sizes,
                                                           std::size_t maxWords);
// Sets _NET_WM_ICON, in as many requests as the server's request length
// needs, or deletes it when no size has pixels. Throws std::invalid_argument,
// before it sends anything, for a malformed size or one too big for a
// request.
void SetIconProperty(Connection& connection, xcb_window_t window,
                     std::span<const forms::IconImage> sizes);

// Asks the window manager to set _NET_FRAME_EXTENTS before the window is mapped.
void RequestFrameExtents(Connection& connection, xcb_window_t window);
// The frame the window manager announced (left, top, right, bottom); empty
// when there is none or it makes no sense.
std::optional<RECT> ReadFrameExtents(Connection& connection, xcb_window_t window);
// The frame to place a top-level window of these bounds with: the one
// announced, when a window manager announces itself and the frame leaves a
// client area; else forms::kDefaultFrame.
RECT TrustedFrame(Connection& connection, xcb_window_t window, const RECT& bounds);

} // namespace x11
