#pragma once
// A small Wayland compositor inside the test, for what no compositor on this
// machine offers or lets a test see: a cursor by shape, touch, an answer of
// client-side decorations, a seat of a chosen version, the requests a client
// sends, and what none should send: sizes past any screen, scales past any
// output, keymaps whose files are shorter than announced. It speaks just
// enough of the core protocol, xdg-shell, xdg-decoration and cursor-shape for
// a client to map windows and draw into them, keeps each surface's last
// committed image, and shows nothing. One per test, on a socket in a private
// runtime folder or handed to the client as one end of a socket pair; it runs
// only while the test waits on it (WaitFor), on the test's thread.

#include <chrono>
#include <cstddef>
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
    struct Keymap {
        std::uint32_t announced = 0; // the size the keymap event gives
        std::size_t fileBytes = 0;   // what its file holds (zeros)
    };
    struct Options {
        Decorations decorations = Decorations::NotOffered;
        bool cursorShape = false; // offers wp_cursor_shape_manager_v1
        std::uint32_t seatVersion = 7;
        bool touch = true;      // the seat has a touch screen besides pointer and keyboard
        std::int32_t scale = 1; // of the one output, whatever its value
        // The keymap each keyboard gets; one of the no_keymap format if unset.
        std::optional<Keymap> keymap = std::nullopt;
        // The compositor answers a window's first commit with a configure
        // that leaves the size to the client; if not, the test sends each
        // configure itself (Configure).
        bool configuresFirst = true;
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
        bool committed = false;          // its surface was committed since it took the role
        std::uint32_t lastConfigure = 0; // the serial of the latest configure sent
        std::uint32_t lastAcked = 0;
        // Commits of a new buffer since the latest configure was acknowledged.
        int buffersSinceAck = 0;
    };
    // A wl_shm_pool.create_buffer request as the client made it.
    struct BufferMade {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t stride = 0;
    };

    explicit TestCompositor(Options options);
    ~TestCompositor();
    TestCompositor(const TestCompositor&) = delete;
    TestCompositor& operator=(const TestCompositor&) = delete;

    // What a client needs to reach this compositor and nothing else.
    std::vector<std::string> ClientEnvironment() const;
    // A client connected on a socket pair; its end, to hand to a program as
    // WAYLAND_SOCKET. Once the program has it, CloseClientEnd, so that the
    // program's end is the only one and its exit is seen.
    int ConnectClient();
    void CloseClientEnd();

    // Runs the compositor until the condition holds; false after the
    // patience ran out.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // The top-level window whose surface holds a buffer, if there is one.
    const Toplevel* MappedToplevel() const;
    // The only top-level window, mapped or not; null when there is none.
    const Toplevel* OnlyToplevel() const;
    const Surface* SurfaceOf(wl_resource* surface) const;
    int SubsurfacesOf(wl_resource* surface) const;

    // A configure of the only top-level window (logical size, 0 x 0 leaves
    // it to the client); returns its serial.
    std::uint32_t Configure(std::int32_t width, std::int32_t height);
    void Close();
    // The output's scale changes, as when the user sets another.
    void SetOutputScale(std::int32_t scale);

    // Input, to the client of the mapped top-level window.
    void PointerEnter(int x, int y);
    void TouchDown(std::int32_t id, int x, int y);
    void TouchUp(std::int32_t id);
    // The keyboard enters the only top-level window and a key goes down and up.
    void PressKey(std::uint32_t evdevCode);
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
    // The sizes of shared memory pools the client asked, as made and resized,
    // and the buffers it made of them; kept after the client is gone.
    const std::vector<std::int64_t>& PoolSizes() const { return poolSizes_; }
    const std::vector<BufferMade>& BuffersMade() const { return buffersMade_; }
    // Whether the client is still connected (a protocol error ends it).
    bool ClientConnected() const;

private:
    // A file descriptor closed with its owner.
    class Fd {
    public:
        explicit Fd(int fd = -1) : fd_(fd) {}
        ~Fd() { Reset(); }
        Fd(const Fd&) = delete;
        Fd& operator=(const Fd&) = delete;
        int Get() const { return fd_; }
        void Reset(int fd = -1);

    private:
        int fd_;
    };

    struct Impl; // the server's objects and listeners
    void Commit(wl_resource* surface);
    wl_resource* DeviceOf(const std::string& interface) const;
    std::uint32_t NextSerial() { return ++serial_; }

    Options options_;
    std::filesystem::path runtimeDir_;
    std::string socketName_;
    Fd keymapFile_;
    Fd clientEnd_;
    std::unique_ptr<Impl> impl_;
    std::optional<std::uint32_t> cursorShape_;
    wl_resource* cursorSurface_ = nullptr;
    std::map<std::string, int> released_;
    std::vector<std::int64_t> poolSizes_;
    std::vector<BufferMade> buffersMade_;
    std::uint32_t serial_ = 0;
    std::uint32_t time_ = 1000;
};

} // namespace waylandtest
