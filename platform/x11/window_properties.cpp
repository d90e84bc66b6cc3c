/*
 * Writes the properties by which a window manager learns a window's title, identity, protocols,
 * placement, type and icons, and reads back the frame it put around the window. The functions keep
 * no state: each works on the connection and window it is given. The setters queue their requests
 * without checking for errors, whereas ReadFrameExtents waits for a reply. TrustedFrame builds on
 * it and falls back to a default frame when the answer is absent or implausible.
 */
#include "x11/window_properties.h"

#include "runtime/text.h"
#include "x11/connection.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <unistd.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

namespace x11 {
namespace {

constexpr std::uint32_t kMaxFrameSide = 1000;
// ChangeProperty's fixed part with the length field BIG-REQUESTS adds.
constexpr std::size_t kPropertyRequestHeaderBytes = 28;

std::string HostName() {
    char name[256] = {};
    // One byte less than the buffer, so that a cut-off name still ends in a zero. On failure the
    // empty result makes SetIdentityProperties leave the host out.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

// ICCCM's order, the programs taking no -name option.
std::string InstanceName() {
    const char* resourceName = std::getenv("RESOURCE_NAME");
    // A variable that is set but empty counts as not set.
    if (resourceName && *resourceName != '\0') {
        return resourceName;
    }
    return program_invocation_short_name;
}

// The name of the executable itself, not of a link it was started by.
std::string ProgramFileName() {
    std::error_code error;
    // This overload reports failure through error instead of throwing, and the check below then
    // uses the name the program was started by.
    std::string name = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    if (error) {
        return program_invocation_short_name;
    }
    // What the kernel says of a file replaced while it runs, as by an upgrade.
    constexpr std::string_view kDeleted = " (deleted)";
    // Without this, "app (deleted)" would become the window's class and no longer match "app".
    if (name.ends_with(kDeleted)) {
        name.resize(name.size() - kDeleted.size());
    }
    return name;
}

std::uint32_t Length(std::string_view s) {
    return static_cast<std::uint32_t>(s.size());
}

} // namespace

void SetTitleProperties(Connection& connection, xcb_window_t window, std::string_view utf8) {
    xcb_ewmh_set_wm_name(connection.Ewmh(), window, Length(utf8), utf8.data());
    // WM_NAME of type STRING holds Latin-1, for managers that don't read the UTF-8 name set above.
    const std::string latin1 = runtime::Utf8ToAnsi(utf8, "ISO-8859-1");
    xcb_icccm_set_wm_name(connection.Get(), window, XCB_ATOM_STRING, 8, Length(latin1),
                          latin1.data());
}

std::string ClassHintValue(std::string_view instance, std::string_view programFile) {
    constexpr std::string_view kUnknown = "program";
    // Falls back from file to instance to a fixed word, so known is never empty and className[0]
    // below exists.
    const std::string_view known = !programFile.empty() ? programFile
                                   : !instance.empty()  ? instance
                                                        : kUnknown;
    std::string className(known);
    // toupper is undefined for negative values, which a plain char may hold, hence the cast.
    className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    // WM_CLASS is two strings, each with its own NUL: instance "foo" and file "bar" give foo, NUL,
    // Bar, NUL. With both empty the result is program, NUL, Program, NUL. The NULs count in the
    // length sent.
    return std::string(instance.empty() ? known : instance) + '\0' + className + '\0';
}

void SetIdentityProperties(Connection& connection, xcb_window_t window, std::uint32_t syncCounter) {
    xcb_connection_t* c = connection.Get();
    const std::string classHint = ClassHintValue(InstanceName(), ProgramFileName());
    xcb_icccm_set_wm_class(c, window, Length(classHint), classHint.data());
    const std::string host = HostName();
    if (!host.empty()) {
        xcb_icccm_set_wm_client_machine(c, window, XCB_ATOM_STRING, 8, Length(host), host.data());
    }
    xcb_ewmh_set_wm_pid(connection.Ewmh(), window, static_cast<std::uint32_t>(getpid()));
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    // Listing a protocol is a promise: the manager will send these messages and expects the event
    // loop to answer pings.
    std::vector<xcb_atom_t> protocols{connection.WmDeleteWindow(), ewmh->_NET_WM_PING};
    // The sync protocol is announced only along with its counter, since the manager needs the
    // counter to see when a resize has been drawn.
    if (syncCounter != XCB_NONE) {
        protocols.push_back(ewmh->_NET_WM_SYNC_REQUEST);
        // One XID; libxcb-ewmh's setter writes two values.
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, ewmh->_NET_WM_SYNC_REQUEST_COUNTER,
                            XCB_ATOM_CARDINAL, 32, 1, &syncCounter);
    }
    xcb_icccm_set_wm_protocols(c, window, ewmh->WM_PROTOCOLS,
                               static_cast<std::uint32_t>(protocols.size()), protocols.data());
    xcb_icccm_wm_hints_t hints{};
    // Asks the manager to give the window keyboard focus.
    xcb_icccm_wm_hints_set_input(&hints, 1);
    xcb_icccm_wm_hints_set_normal(&hints);
    xcb_icccm_set_wm_hints(c, window, &hints);
}

void SetPlacementHints(Connection& connection, xcb_window_t window, const Placement& placement) {
    xcb_size_hints_t hints{};
    // The 1 marks position and size as chosen by the user, which managers tend to honour over a
    // program's own wish.
    xcb_icccm_size_hints_set_position(&hints, 1, placement.x, placement.y);
    xcb_icccm_size_hints_set_size(&hints, 1, placement.width, placement.height);
    // Static gravity makes the position that of the client window itself and not of its frame,
    // which is what Placement holds for a top-level window.
    xcb_icccm_size_hints_set_win_gravity(&hints, XCB_GRAVITY_STATIC);
    xcb_icccm_set_wm_normal_hints(connection.Get(), window, &hints);
}

void SetTooltipType(Connection& connection, xcb_window_t window) {
    xcb_atom_t type[] = {connection.Ewmh()->_NET_WM_WINDOW_TYPE_TOOLTIP};
    xcb_ewmh_set_wm_window_type(connection.Ewmh(), window, 1, type);
}

std::vector<std::uint32_t> IconPropertyValue(std::span<const forms::IconImage> sizes) {
    std::vector<std::uint32_t> value;
    // With no limit on size there is at most one piece; without any pixels there is none and the
    // value is empty.
    for (std::vector<std::uint32_t>& piece :
         IconPropertyPieces(sizes, std::numeric_limits<std::size_t>::max())) {
        value.insert(value.end(), piece.begin(), piece.end());
    }
    return value;
}

std::vector<std::uint32_t> IconPropertyValue(const forms::IconImage& icon) {
    return IconPropertyValue(std::span(&icon, 1));
}

// Fills pieces in order and never splits an icon. With maxWords 3000, icons of 256, 1024 and 2304
// pixels take 258, 1026 and 2306 words: the first two share a piece of 1284, and the third, which
// would make 3590, starts another.
std::vector<std::vector<std::uint32_t>> IconPropertyPieces(std::span<const forms::IconImage> sizes,
                                                           std::size_t maxWords) {
    forms::CheckIcons(sizes);
    // Each piece's size first, so that each is allocated once: grown step by
    // step, a piece of all sizes (360 KiB) peaked at 918 KiB of heap, which
    // made the allocator keep that much after it was freed.
    std::vector<std::size_t> pieceWords;
    for (const forms::IconImage& icon : sizes) {
        if (icon.argb.empty()) {
            continue;
        }
        // The pixels plus one word each for width and height.
        const std::size_t words = icon.argb.size() + 2;
        if (words > maxWords) {
            throw std::invalid_argument("icon of " + std::to_string(icon.width) + "x" +
                                        std::to_string(icon.height) +
                                        " is too big for the X server");
        }
        if (pieceWords.empty() || pieceWords.back() + words > maxWords) {
            pieceWords.push_back(0);
        }
        pieceWords.back() += words;
    }
    std::vector<std::vector<std::uint32_t>> pieces;
    for (const forms::IconImage& icon : sizes) {
        if (icon.argb.empty()) {
            continue;
        }
        const std::size_t words = icon.argb.size() + 2;
        // Must split just as the first loop did, because next picks the size computed there; a
        // change to one condition belongs in both.
        if (pieces.empty() || pieces.back().size() + words > maxWords) {
            const std::size_t next = pieces.size();
            pieces.emplace_back().reserve(pieceWords[next]);
        }
        std::vector<std::uint32_t>& piece = pieces.back();
        piece.push_back(static_cast<std::uint32_t>(icon.width));
        piece.push_back(static_cast<std::uint32_t>(icon.height));
        piece.insert(piece.end(), icon.argb.begin(), icon.argb.end());
    }
    return pieces;
}

void SetIconProperty(Connection& connection, xcb_window_t window,
                     std::span<const forms::IconImage> sizes) {
    // A request beyond the server's limit would make XCB close the connection;
    // with BIG-REQUESTS the limit is far above any icon's, without it 256 KiB.
    const std::size_t maxBytes = std::size_t{xcb_get_maximum_request_length(connection.Get())} * 4;
    // The limit counts units of 4 bytes. At 65535 units this is (262140 - 28) / 4 = 65528 words,
    // so a 256x256 icon, needing 65538, is refused. The comparison keeps a limit of 0, as on a
    // failed connection, from wrapping round.
    const std::size_t maxWords =
        maxBytes > kPropertyRequestHeaderBytes ? (maxBytes - kPropertyRequestHeaderBytes) / 4 : 0;
    // Throws for an oversized icon before any request is queued, so the window's present icon
    // stays.
    const std::vector<std::vector<std::uint32_t>> pieces = IconPropertyPieces(sizes, maxWords);
    xcb_ewmh_connection_t* ewmh = connection.Ewmh();
    if (pieces.empty()) {
        // No pixels at all means no icon, so an earlier one is taken away.
        xcb_delete_property(connection.Get(), window, ewmh->_NET_WM_ICON);
        return;
    }
    std::uint8_t mode = XCB_PROP_MODE_REPLACE;
    for (const std::vector<std::uint32_t>& piece : pieces) {
        xcb_change_property(connection.Get(), mode, window, ewmh->_NET_WM_ICON, XCB_ATOM_CARDINAL,
                            32, static_cast<std::uint32_t>(piece.size()), piece.data());
        // Replacing again would discard the pieces already sent.
        mode = XCB_PROP_MODE_APPEND;
    }
}

void RequestFrameExtents(Connection& connection, xcb_window_t window) {
    xcb_ewmh_request_frame_extents(connection.Ewmh(), connection.ScreenNumber(), window);
}

std::optional<RECT> ReadFrameExtents(Connection& connection, xcb_window_t window) {
    xcb_ewmh_get_extents_reply_t extents{};
    if (!xcb_ewmh_get_frame_extents_reply(connection.Ewmh(),
                                          xcb_ewmh_get_frame_extents(connection.Ewmh(), window),
                                          &extents, nullptr)) {
        return std::nullopt;
    }
    for (std::uint32_t side : {extents.left, extents.top, extents.right, extents.bottom}) {
        // Larger values are taken as nonsense; the bound also means that the casts to LONG lose
        // nothing.
        if (side > kMaxFrameSide) {
            return std::nullopt;
        }
    }
    // The RECT holds the widths of four borders, not two corners.
    return RECT{static_cast<LONG>(extents.left), static_cast<LONG>(extents.top),
                static_cast<LONG>(extents.right), static_cast<LONG>(extents.bottom)};
}

RECT TrustedFrame(Connection& connection, xcb_window_t window, const RECT& bounds) {
    // Without such a manager nobody vouches for the property, so the round trip to read it is
    // spared.
    if (!connection.WindowManagerAnnouncesItself()) {
        return forms::kDefaultFrame;
    }
    const auto frame = ReadFrameExtents(connection, window);
    // A frame that would leave no client area in these bounds is rejected like a missing one.
    return frame && FrameLeavesClientArea(bounds, *frame) ? *frame : forms::kDefaultFrame;
}

} // namespace x11
