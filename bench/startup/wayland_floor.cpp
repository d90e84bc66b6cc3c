// The floor for the start-up benchmark on Wayland: the least a client must do
// to show a window of Swivlet's client size: connect, bind the globals, map
// an xdg toplevel, wait for its first configure, commit one wl_shm buffer of
// the form's colour. What is left of its time is the compositor's: accepting
// the client and its repaint cycle. Runs until it is killed.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>

namespace {

constexpr int kWidth = 419;
constexpr int kHeight = 261;
// 240 in each of red, green and blue; the XRGB8888 format of the buffer ignores the top byte.
constexpr std::uint32_t kFace = 0xfff0f0f0;

// State the callbacks share with main through their data pointer. A null pointer means the
// compositor did not announce that global; configured goes true at the first configure and is
// never reset.
struct Globals {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    bool configured = false;
};

// Called once for each global announced, and binds the three that main needs. The compositor is
// bound at version 4, the first whose surfaces accept the wl_surface_damage_buffer call in main.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* g = static_cast<Globals*>(data);
    const std::string_view id(interface);
    if (id == wl_compositor_interface.name) {
        g->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (id == wl_shm_interface.name) {
        g->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (id == xdg_wm_base_interface.name) {
        g->wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
void Ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    // A client that leaves pings unanswered may be treated as hung, so the serial goes straight
    // back.
    xdg_wm_base_pong(base, serial);
}
void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    // xdg-shell wants the configure acknowledged before the commit that answers it, here the one
    // that carries the buffer.
    xdg_surface_ack_configure(surface, serial);
    static_cast<Globals*>(data)->configured = true;
}
// The suggested size is ignored, so the window keeps its 419 by 261.
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}

// Makes the one buffer in shared memory, 419 * 4 = 1676 bytes a row and 437,436 in all, filled
// before the compositor hears of it. Returns null if the memory cannot be had.
wl_buffer* FaceBuffer(wl_shm* shm) {
    const int stride = kWidth * 4;
    const int size = stride * kHeight;
    const int fd = memfd_create("wayland-floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return nullptr;
    }
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* p = static_cast<std::uint32_t*>(pixels);
    std::fill(p, p + kWidth * kHeight, kFace);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool and the descriptor can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "wayland_floor: cannot connect to the compositor\n");
        return 1;
    }
    Globals g;
    // The library keeps the pointer to a listener rather than a copy, so each one is static.
    static const wl_registry_listener registryListener{Global, GlobalRemove};
    wl_registry_add_listener(wl_display_get_registry(display), &registryListener, &g);
    // Returns once the compositor has answered the registry request, so Global has by then run for
    // every global present.
    wl_display_roundtrip(display);
    if (!g.compositor || !g.shm || !g.wmBase) {
        std::fprintf(stderr, "wayland_floor: the compositor lacks a global it needs\n");
        return 1;
    }
    static const xdg_wm_base_listener wmBaseListener{Ping};
    xdg_wm_base_add_listener(g.wmBase, &wmBaseListener, nullptr);
    wl_surface* surface = wl_compositor_create_surface(g.compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(g.wmBase, surface);
    static const xdg_surface_listener surfaceListener{SurfaceConfigure};
    xdg_surface_add_listener(xdgSurface, &surfaceListener, &g);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    // Events that newer headers add stay null here; a base bound at version 1 is never sent them.
    static const xdg_toplevel_listener toplevelListener{.configure = ToplevelConfigure,
                                                        .close = ToplevelClose};
    xdg_toplevel_add_listener(toplevel, &toplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel, "Rotierte Schrift");
    // This commit has no buffer on purpose: it asks for the first configure, and attaching a
    // buffer before that is a protocol error.
    wl_surface_commit(surface);
    // Also ends when the connection fails, since dispatch then returns -1.
    while (!g.configured && wl_display_dispatch(display) >= 0) {
    }
    wl_buffer* buffer = FaceBuffer(g.shm);
    if (!buffer) {
        std::fprintf(stderr, "wayland_floor: no shared memory\n");
        return 1;
    }
    wl_surface_attach(surface, buffer, 0, 0);
    // Marks the whole buffer as changed; attach alone does not tell the compositor what to
    // repaint.
    wl_surface_damage_buffer(surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(surface);
    // The first dispatch also sends the commit above; later ones keep the window up and pings
    // answered until the connection ends.
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0;
}
