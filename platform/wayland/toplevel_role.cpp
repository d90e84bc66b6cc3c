#include "wayland/toplevel_role.h"

#include "wayland/proxy.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

namespace wayland {
namespace {

std::optional<SIZE> AskedSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return SIZE{width, height};
}

// Whether a configure's states list the window as activated.
bool HasActivatedState(const wl_array* states) {
    if (!states) {
        return false;
    }
    const std::span listed(static_cast<const std::uint32_t*>(states->data),
                           states->size / sizeof(std::uint32_t));
    return std::ranges::find(listed, XDG_TOPLEVEL_STATE_ACTIVATED) != listed.end();
}

class XdgToplevelRole final : public ToplevelRole {
public:
    XdgToplevelRole(Session& session, wl_surface* surface, const std::string& title,
                    const std::string& appId, Events& events)
        : surface_(surface), events_(events) {
        xdgSurface_.reset(xdg_wm_base_get_xdg_surface(session.display.WmBase(), surface));
        static const xdg_surface_listener surfaceListener{.configure = SurfaceConfigure};
        xdg_surface_add_listener(xdgSurface_.get(), &surfaceListener, this);
        toplevel_.reset(xdg_surface_get_toplevel(xdgSurface_.get()));
        static const xdg_toplevel_listener toplevelListener{.configure = ToplevelConfigure,
                                                            .close = ToplevelClose};
        xdg_toplevel_add_listener(toplevel_.get(), &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_.get(), title.c_str());
        xdg_toplevel_set_app_id(toplevel_.get(), appId.c_str());
        if (zxdg_decoration_manager_v1* manager = session.display.DecorationManager()) {
            decoration_.reset(
                zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel_.get()));
            zxdg_toplevel_decoration_v1_set_mode(decoration_.get(),
                                                 ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        // The first commit carries no buffer: it asks for the first configure.
        wl_surface_commit(surface_);
    }

    ~XdgToplevelRole() override {
        decoration_.reset();
        toplevel_.reset();
        xdgSurface_.reset();
    }

    void SetTitle(const std::string& utf8) override {
        xdg_toplevel_set_title(toplevel_.get(), utf8.c_str());
    }
    xdg_surface* XdgSurface() const override { return xdgSurface_.get(); }
    POINT InWindowGeometry(POINT surfacePoint) const override { return surfacePoint; }
    void SetContentSize(int, int) override {}

private:
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* self = static_cast<XdgToplevelRole*>(data);
        xdg_surface_ack_configure(surface, serial);
        self->events_.Configured(self->asked_);
        self->events_.ActivationConfigured(self->activated_);
    }
    static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                  std::int32_t height, wl_array* states) {
        auto* self = static_cast<XdgToplevelRole*>(data);
        self->asked_ = AskedSize(width, height);
        self->activated_ = HasActivatedState(states);
    }
    static void ToplevelClose(void* data, xdg_toplevel*) {
        static_cast<XdgToplevelRole*>(data)->events_.CloseRequested();
    }

    wl_surface* surface_;
    Events& events_;
    std::optional<SIZE> asked_;
    bool activated_ = false;
    Owned<xdg_surface> xdgSurface_;
    Owned<xdg_toplevel> toplevel_;
    Owned<zxdg_toplevel_decoration_v1> decoration_;
};

#ifdef SWIVLET_HAVE_LIBDECOR

void LibdecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "Wayland backend: window decorations: %s\n", message);
}

libdecor* SessionDecor(Session& session) {
    if (!session.decor) {
        static libdecor_interface iface{.error = LibdecorError};
        session.decor.reset(libdecor_new(session.display.Get(), &iface));
    }
    return session.decor.get();
}

class LibdecorToplevelRole final : public ToplevelRole {
public:
    LibdecorToplevelRole(libdecor* context, wl_surface* surface, const std::string& title,
                         const std::string& appId, Events& events)
        : surface_(surface), events_(events), title_(title) {
        static libdecor_frame_interface iface{.configure = Configure,
                                              .close = Close,
                                              .commit = Commit,
                                              .dismiss_popup = DismissPopup};
        frame_ = libdecor_decorate(context, surface, &iface, this);
        // The title comes with FirstFrameShown: without one the title bar is
        // drawn without text, which spares the first frame the fonts.
        libdecor_frame_set_app_id(frame_, appId.c_str());
        libdecor_frame_map(frame_);
    }
    ~LibdecorToplevelRole() override { libdecor_frame_unref(frame_); }

    bool Valid() const { return frame_ != nullptr; }
    void FirstFrameShown() override {
        firstFrameShown_ = true;
        libdecor_frame_set_title(frame_, title_.c_str());
    }
    void SetTitle(const std::string& utf8) override {
        title_ = utf8;
        if (firstFrameShown_) {
            libdecor_frame_set_title(frame_, title_.c_str());
        }
    }
    xdg_surface* XdgSurface() const override { return libdecor_frame_get_xdg_surface(frame_); }
    POINT InWindowGeometry(POINT surfacePoint) const override {
        int x = 0;
        int y = 0;
        libdecor_frame_translate_coordinate(frame_, surfacePoint.x, surfacePoint.y, &x, &y);
        return POINT{x, y};
    }
    // A size the program chose: the frame follows it at once (decorations,
    // window geometry), as a configure's size would.
    void SetContentSize(int width, int height) override {
        if (width == width_ && height == height_) {
            return;
        }
        width_ = width;
        height_ = height;
        if (configured_) {
            libdecor_state* state = libdecor_state_new(width_, height_);
            libdecor_frame_commit(frame_, state, nullptr);
            libdecor_state_free(state);
        }
    }

private:
    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration,
                          void* data) {
        auto* self = static_cast<LibdecorToplevelRole*>(data);
        int width = 0;
        int height = 0;
        std::optional<SIZE> asked;
        if (libdecor_configuration_get_content_size(configuration, frame, &width, &height)) {
            asked = AskedSize(width, height);
        }
        const SIZE size = asked.value_or(SIZE{self->width_, self->height_});
        self->width_ = size.cx;
        self->height_ = size.cy;
        libdecor_state* state = libdecor_state_new(size.cx, size.cy);
        libdecor_frame_commit(frame, state, configuration);
        libdecor_state_free(state);
        self->configured_ = true;
        self->events_.Configured(asked);
        // A configure that carries no window state leaves the activation
        // as it was.
        libdecor_window_state windowState = LIBDECOR_WINDOW_STATE_NONE;
        if (libdecor_configuration_get_window_state(configuration, &windowState)) {
            self->events_.ActivationConfigured((windowState & LIBDECOR_WINDOW_STATE_ACTIVE) != 0);
        }
    }
    static void Close(libdecor_frame*, void* data) {
        static_cast<LibdecorToplevelRole*>(data)->events_.CloseRequested();
    }
    static void Commit(libdecor_frame*, void* data) {
        wl_surface_commit(static_cast<LibdecorToplevelRole*>(data)->surface_);
    }
    static void DismissPopup(libdecor_frame*, const char*, void*) {}

    wl_surface* surface_;
    Events& events_;
    std::string title_;
    bool firstFrameShown_ = false;
    libdecor_frame* frame_ = nullptr;
    int width_ = 1;
    int height_ = 1;
    bool configured_ = false; // a frame commit before the first configure is refused
};

#endif

} // namespace

std::unique_ptr<ToplevelRole> MakeToplevelRole(Session& session, wl_surface* surface,
                                               const std::string& title, const std::string& appId,
                                               ToplevelRole::Events& events) {
#ifdef SWIVLET_HAVE_LIBDECOR
    // A compositor that draws title bars itself spares the client libdecor's
    // plugin (its libraries, fonts and settings queries) altogether.
    if (session.display.DecorationManager()) {
        return std::make_unique<XdgToplevelRole>(session, surface, title, appId, events);
    }
    if (libdecor* context = SessionDecor(session)) {
        auto role = std::make_unique<LibdecorToplevelRole>(context, surface, title, appId, events);
        if (role->Valid()) {
            return role;
        }
    }
#endif
    return std::make_unique<XdgToplevelRole>(session, surface, title, appId, events);
}

} // namespace wayland
