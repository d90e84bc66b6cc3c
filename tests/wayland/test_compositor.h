#pragma once
// A small Wayland compositor inside the test, for what no compositor on this
// machine offers or lets a test see: a cursor by shape, touch, an answer of
// client-side decorations, a seat of a chosen version, the requests a client
// sends in their order. It speaks just enough of the core protocol,
// xdg-shell, xdg-decoration and cursor-shape for a client to map windows and
// draw into them, keeps each surface's last committed image, and shows
// nothing. One per test, on a socket in a private runtime folder; it runs
// only while the test waits on it (WaitFor), on the test's thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_resource;

namespace waylandtest {

class TestCompositor {
public:
    enum class Decorations {
        NotOffered, // no zxdg_decoration_manager_v1
        ServerSide, // offered; the compositor draws title bars
        ClientSide, // offered; it answers that the client is to draw them
    };
    struct Options {
        Decorations decorations = Decorations::NotOffered;
        bool cursorShape = false; // offers wp_cursor_shape_manager_v1
        std::uint32_t seatVersion = 7;
        bool touch = true; // the seat has a touch screen besides pointer and keyboard
        int scale = 1;     // of the one output
    };

    // A surface as last committed.
    struct Surface {
        int bufferWidth = 0; // of the last buffer attached, 0 when none
        int bufferHeight = 0;
        int bufferScale = 1;
        std::vector<std::uint32_t> pixels; // XRGB or ARGB, row by row
        bool subsurface = false;
        wl_resource* parent = nullptr; // of a subsurface
        std::uint32_t Pixel(int x, int y) const;
    };
    // A top-level window's role and what the shell knew of it when its
    // first buffer was committed.
    struct Toplevel {
        wl_resource* surface = nullptr;
        std::string title;
        std::string appId;
        std::optional<std::string> titleAtFirstBuffer;
        std::optional<std::string> appIdAtFirstBuffer;
        bool configured = false;
    };

    explicit TestCompositor(Options options);
    ~TestCompositor();
    TestCompositor(const TestCompositor&) = delete;
    TestCompositor& operator=(const TestCompositor&) = delete;

    // What a client needs to reach this compositor and nothing else.
    std::vector<std::string> ClientEnvironment() const;

    // Runs the compositor until the condition holds; false after the
    // patience ran out.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The top-level window whose surface holds a buffer, if there is one.
    const Toplevel* MappedToplevel() const;
    const Surface* SurfaceOf(wl_resource* surface) const;
    int SubsurfacesOf(wl_resource* surface) const;

    // Input, to the client of the mapped top-level window.
    void PointerEnter(int x, int y);
    void TouchDown(std::int32_t id, int x, int y);
    void TouchUp(std::int32_t id);
    // The seat loses all its devices, as when they are unplugged, and gets
    // them back.
    void RemoveSeatDevices();
    void RestoreSeatDevices();

    // What the client asked.
    std::optional<std::uint32_t> CursorShapeSet() const { return cursorShape_; }
    // The surface given to wl_pointer.set_cursor last, null when none was.
    wl_resource* CursorSurface() const { return cursorSurface_; }
    // wl_pointer, wl_keyboard and wl_touch objects that the client ended with
    // their release request, by interface name.
    const std::map<std::string, int>& Released() const { return released_; }
    // How many input device objects the client has now, by interface name.
    int Devices(const std::string& interface) const;
    // Whether the client is still connected (a protocol error ends it).
    bool ClientConnected() const;

private:
    struct Impl; // the server's objects and listeners
    void Commit(wl_resource* surface);
    wl_resource* DeviceOf(const std::string& interface) const;
    std::uint32_t NextSerial() { return ++serial_; }

    Options options_;
    std::filesystem::path runtimeDir_;
    std::string socketName_;
    std::unique_ptr<Impl> impl_;
    std::optional<std::uint32_t> cursorShape_;
    wl_resource* cursorSurface_ = nullptr;
    std::map<std::string, int> released_;
    std::uint32_t serial_ = 0;
    std::uint32_t time_ = 1000;
};

} // namespace waylandtest
