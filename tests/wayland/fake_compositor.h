#pragma once
// A compositor of the test's own, made with libwayland-server, for what no
// real one sends: it offers wl_compositor, wl_subcompositor, wl_shm,
// xdg_wm_base with server-side decorations, one wl_output and a seat with a
// keyboard, answers every request a client makes (most by ignoring it), and
// sends whatever sizes, scales and keymaps the test asks for. It runs on the
// test's thread: the test turns its loop until what it waits for happened.
//
// One client, handed its end of a socket pair (WAYLAND_SOCKET), so that
// nothing is shared with the tests beside it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <wayland-server-core.h>

namespace waylandtest {

class FakeCompositor {
public:
    struct Keymap {
        std::uint32_t announced = 0; // the size the keymap event gives
        std::size_t fileBytes = 0;   // what its file holds (zeros)
    };
    struct Settings {
        std::int32_t outputScale = 1;
        // The keymap sent with the keyboard; none (no_keymap format) if unset.
        std::optional<Keymap> keymap;
    };
    struct Buffer {
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::int32_t stride = 0;
    };

    explicit FakeCompositor(Settings settings);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The client's end of the socket, to hand to the program; once it has
    // it, CloseClientSocket, so that the program's end is the only one and
    // its exit is seen.
    int ClientSocket() const { return clientFd_; }
    void CloseClientSocket();

    // Turns the loop until done() holds or patience runs out; false then.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds patience);

    // A configure of the top-level window (logical size, 0 x 0 leaves it to
    // the client); returns its serial.
    std::uint32_t Configure(std::int32_t width, std::int32_t height);
    // The keyboard enters the top-level surface and a key goes down and up.
    void PressKey(std::uint32_t evdevCode);
    void Close();

    // What the client did.
    bool HasToplevel() const { return toplevel_ != nullptr; }
    bool InitialCommitSeen() const { return initialCommitSeen_; }
    bool HasKeyboard() const { return !keyboards_.empty(); }
    std::uint32_t LastAcked() const { return lastAcked_; }
    // Commits of the top-level surface with a new buffer after the latest
    // configure was acknowledged.
    int BufferCommitsSinceAck() const { return bufferCommitsSinceAck_; }
    std::int32_t BufferScale() const { return bufferScale_; }
    const std::vector<std::int64_t>& PoolSizes() const { return poolSizes_; }
    const std::vector<Buffer>& Buffers() const { return buffers_; }
    bool ClientGone() const { return clientGone_; }

private:
    struct SurfaceState {
        wl_resource* pending = nullptr;
        bool attached = false;
        wl_resource* shown = nullptr;
        std::int32_t scale = 1;
        std::vector<wl_resource*> frames;
    };

    struct GlobalData {
        FakeCompositor* owner;
        const wl_interface* interface;
        int version;
    };
    struct ClientWatch {
        wl_listener listener;
        FakeCompositor* owner;
    };

    static void Bind(wl_client* client, void* data, std::uint32_t version, std::uint32_t id);
    static int Dispatch(const void* implementation, void* target, std::uint32_t opcode,
                        const wl_message* message, wl_argument* args);
    static void Forget(wl_resource* resource);
    static void ClientDestroyed(wl_listener* listener, void* data);
    void Adopt(wl_resource* resource);
    void Greet(wl_resource* resource);
    void Handle(wl_resource* resource, const wl_message& message, wl_argument* args);
    void Unlink(wl_resource* resource);
    void Commit(wl_resource* surface);
    void SendKeymap(wl_resource* keyboard);

    Settings settings_;
    wl_display* display_;
    wl_client* client_ = nullptr;
    int clientFd_ = -1;
    std::vector<GlobalData> globals_;
    ClientWatch clientWatch_{};
    std::uint32_t serial_ = 0;

    std::map<wl_resource*, SurfaceState> surfaces_;
    std::map<wl_resource*, wl_resource*> xdgSurfaceOf_; // xdg_surface -> wl_surface
    wl_resource* toplevel_ = nullptr;
    wl_resource* toplevelXdgSurface_ = nullptr;
    wl_resource* toplevelSurface_ = nullptr;
    std::vector<wl_resource*> keyboards_;

    bool initialCommitSeen_ = false;
    std::uint32_t lastSent_ = 0;
    std::uint32_t lastAcked_ = 0;
    int bufferCommitsSinceAck_ = 0;
    std::int32_t bufferScale_ = 1;
    std::vector<std::int64_t> poolSizes_;
    std::vector<Buffer> buffers_;
    bool clientGone_ = false;
};

} // namespace waylandtest
