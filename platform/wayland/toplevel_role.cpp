/*
 * Gives a window's surface its top-level role, with a title bar drawn by the compositor, by
 * libdecor or by nobody. MakeToplevelRole picks one of three roles: a bare xdg_toplevel, a
 * libdecor frame, or a negotiating role that starts with the first and may swap to the second once
 * the compositor has answered. Configure, activation and close events arrive in C callbacks and go
 * on to the Events object passed in, which the roles hold by reference and which must outlive
 * them. libdecor is opened at run time, at most once per session, and its context is shared
 * through Session.
 */
#include "wayland/toplevel_role.h"

#include "runtime/visible_text.h"
#include "wayland/proxy.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>

#ifdef SWIVLET_HAVE_LIBDECOR
#include <dlfcn.h>
#include <libdecor.h>
#endif

namespace wayland {
namespace {

// In xdg-shell a zero leaves that side to the client. A size counts only when both sides are
// given: 0 x 600 gives nullopt, not half a size.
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
    // wl_array counts bytes, not entries: a size of 8 is two states.
    const std::span listed(static_cast<const std::uint32_t*>(states->data),
                           states->size / sizeof(std::uint32_t));
    return std::ranges::find(listed, XDG_TOPLEVEL_STATE_ACTIVATED) != listed.end();
}

// A bare xdg_toplevel. ToplevelConfigure and DecorationConfigure only store what they are told;
// SurfaceConfigure, which ends each configure sequence, acknowledges it and passes the stored
// values on.
class XdgToplevelRole final : public ToplevelRole {
public:
    // None is for a window whose compositor has already declined to draw the title bar: no
    // decoration object is made, so the question is not put again.
    enum class Decorations { AskServerSide, None };

    XdgToplevelRole(Session& session, wl_surface* surface, const std::string& title,
                    const std::string& appId, Events& events, Decorations decorations)
        : surface_(surface), events_(events) {
        xdgSurface_.reset(xdg_wm_base_get_xdg_surface(session.display.WmBase(), surface));
        // Static, because libwayland keeps the pointer to the listener and does not copy it.
        static const xdg_surface_listener surfaceListener{.configure = SurfaceConfigure};
        xdg_surface_add_listener(xdgSurface_.get(), &surfaceListener, this);
        toplevel_.reset(xdg_surface_get_toplevel(xdgSurface_.get()));
        static const xdg_toplevel_listener toplevelListener{.configure = ToplevelConfigure,
                                                            .close = ToplevelClose};
        xdg_toplevel_add_listener(toplevel_.get(), &toplevelListener, this);
        xdg_toplevel_set_title(toplevel_.get(), title.c_str());
        xdg_toplevel_set_app_id(toplevel_.get(), appId.c_str());
        zxdg_decoration_manager_v1* manager = session.display.DecorationManager();
        if (manager && decorations == Decorations::AskServerSide) {
            decoration_.reset(
                zxdg_decoration_manager_v1_get_toplevel_decoration(manager, toplevel_.get()));
            static const zxdg_toplevel_decoration_v1_listener decorationListener{
                .configure = DecorationConfigure};
            zxdg_toplevel_decoration_v1_add_listener(decoration_.get(), &decorationListener, this);
            zxdg_toplevel_decoration_v1_set_mode(decoration_.get(),
                                                 ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        }
        // The first commit carries no buffer: it asks for the first configure.
        wl_surface_commit(surface_);
    }

    ~XdgToplevelRole() override {
        // The protocol wants the decoration destroyed before its toplevel, and the toplevel before
        // its xdg_surface. The members are declared in the opposite order for the same reason.
        decoration_.reset();
        toplevel_.reset();
        xdgSurface_.reset();
    }

    // The compositor answered that it draws no title bar for this window.
    bool DecorationsLeftToClient() const {
        // False as well when no decoration object was made or no answer has come yet, since mode_
        // starts as server-side.
        return decoration_ && mode_ == ZXDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE;
    }

    void SetTitle(const std::string& utf8) override {
        xdg_toplevel_set_title(toplevel_.get(), utf8.c_str());
    }
    xdg_surface* XdgSurface() const override { return xdgSurface_.get(); }
    // This role draws nothing around the content and sets no window geometry, so both coordinate
    // systems have the same origin.
    POINT InWindowGeometry(POINT surfacePoint) const override { return surfacePoint; }
    // The compositor learns the size from the buffers the window commits; there is no frame here
    // to follow it.
    void SetContentSize(int, int) override {}

private:
    // Events::Configured comes last: its handler may end this role.
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
        auto* self = static_cast<XdgToplevelRole*>(data);
        // The acknowledgement has to reach the compositor before the commit that answers this
        // configure, and the handlers below may make that commit.
        xdg_surface_ack_configure(surface, serial);
        self->events_.ActivationConfigured(self->activated_);
        self->events_.Configured(self->asked_);
    }
    static void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width,
                                  std::int32_t height, wl_array* states) {
        auto* self = static_cast<XdgToplevelRole*>(data);
        // Held until the xdg_surface configure that closes the sequence; acting now could use a
        // size whose decoration answer has not been read.
        self->asked_ = AskedSize(width, height);
        self->activated_ = HasActivatedState(states);
    }
    static void ToplevelClose(void* data, xdg_toplevel*) {
        // Only a request: the role stays as it is until its owner destroys it.
        static_cast<XdgToplevelRole*>(data)->events_.CloseRequested();
    }
    static void DecorationConfigure(void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
        static_cast<XdgToplevelRole*>(data)->mode_ = mode;
    }

    wl_surface* surface_;
    Events& events_;
    std::optional<SIZE> asked_;
    bool activated_ = false;
    // What we asked for, until the compositor answers otherwise.
    std::uint32_t mode_ = ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    Owned<xdg_surface> xdgSurface_;
    Owned<xdg_toplevel> toplevel_;
    Owned<zxdg_toplevel_decoration_v1> decoration_;
};

} // namespace

#ifdef SWIVLET_HAVE_LIBDECOR

// The functions of libdecor the roles use, from the library loaded at run
// time: a compositor that draws title bars itself never maps it.
struct DecorContext {
    // RTLD_NODELETE in LoadLibdecor means this gives back the handle but leaves the library
    // mapped.
    struct LibraryClose {
        void operator()(void* handle) const { dlclose(handle); }
    };
    // Members are destroyed after the destructor's body, so unref is still called with the library
    // open.
    std::unique_ptr<void, LibraryClose> library;
    // The pointer types come from libdecor's own header, so calls through them are checked like
    // direct ones. LoadLibdecor hands out no context with any of them null.
    decltype(&::libdecor_new) newContext = nullptr;
    decltype(&::libdecor_unref) unref = nullptr;
    decltype(&::libdecor_decorate) decorate = nullptr;
    decltype(&::libdecor_frame_unref) frameUnref = nullptr;
    decltype(&::libdecor_frame_set_app_id) frameSetAppId = nullptr;
    decltype(&::libdecor_frame_set_title) frameSetTitle = nullptr;
    decltype(&::libdecor_frame_map) frameMap = nullptr;
    decltype(&::libdecor_frame_commit) frameCommit = nullptr;
    decltype(&::libdecor_frame_get_xdg_surface) frameXdgSurface = nullptr;
    decltype(&::libdecor_frame_get_xdg_toplevel) frameXdgToplevel = nullptr;
    decltype(&::libdecor_frame_translate_coordinate) frameTranslate = nullptr;
    decltype(&::libdecor_state_new) stateNew = nullptr;
    decltype(&::libdecor_state_free) stateFree = nullptr;
    decltype(&::libdecor_configuration_get_content_size) contentSize = nullptr;
    decltype(&::libdecor_configuration_get_window_state) windowState = nullptr;
    libdecor* context = nullptr;

    ~DecorContext() {
        // Still null when a function was missing or libdecor_new failed; then there is nothing to
        // unref.
        if (context) {
            unref(context);
        }
    }
};

// Defined here because session.h only declares DecorContext, and delete needs the complete type.
void DecorContextRelease::operator()(DecorContext* context) const {
    delete context;
}

namespace {

constexpr const char* kLibdecorName = "libdecor-0.so.0";

// The target's type supplies the cast; a missing symbol leaves the target null and returns false.
template <typename Function> bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// The library and every function, or null with the reason in whyNot.
std::unique_ptr<DecorContext, DecorContextRelease> LoadLibdecor(std::string& whyNot) {
    // Never unmapped: its plugin's libraries (GLib among them) do not
    // survive being unloaded.
    void* library = dlopen(kLibdecorName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) {
        const char* reason = dlerror();
        // dlerror may return null, and a std::string cannot be made from that.
        whyNot = reason ? reason : kLibdecorName;
        return nullptr;
    }
    std::unique_ptr<DecorContext, DecorContextRelease> decor(new DecorContext);
    // Owned from here on, so the early return below gives the handle back.
    decor->library.reset(library);
    DecorContext& d = *decor;
    // Stops at the first missing function. One gap rejects the whole library, so the roles need
    // not test each pointer.
    const bool resolved =
        Resolve(library, "libdecor_new", d.newContext) &&
        Resolve(library, "libdecor_unref", d.unref) &&
        Resolve(library, "libdecor_decorate", d.decorate) &&
        Resolve(library, "libdecor_frame_unref", d.frameUnref) &&
        Resolve(library, "libdecor_frame_set_app_id", d.frameSetAppId) &&
        Resolve(library, "libdecor_frame_set_title", d.frameSetTitle) &&
        Resolve(library, "libdecor_frame_map", d.frameMap) &&
        Resolve(library, "libdecor_frame_commit", d.frameCommit) &&
        Resolve(library, "libdecor_frame_get_xdg_surface", d.frameXdgSurface) &&
        Resolve(library, "libdecor_frame_get_xdg_toplevel", d.frameXdgToplevel) &&
        Resolve(library, "libdecor_frame_translate_coordinate", d.frameTranslate) &&
        Resolve(library, "libdecor_state_new", d.stateNew) &&
        Resolve(library, "libdecor_state_free", d.stateFree) &&
        Resolve(library, "libdecor_configuration_get_content_size", d.contentSize) &&
        Resolve(library, "libdecor_configuration_get_window_state", d.windowState);
    if (!resolved) {
        whyNot = std::string(kLibdecorName) + " lacks a function the backend uses";
        return nullptr;
    }
    return decor;
}

// Only reports: a null message is printed as empty text, and neither the session nor the frame is
// changed.
void LibdecorError(libdecor*, libdecor_error, const char* message) {
    std::fprintf(stderr, "Wayland backend: window decorations: %s\n",
                 runtime::VisibleText(message ? message : "").c_str());
}

// The session's libdecor, loaded and connected at the first call; null,
// said once, where it cannot be.
DecorContext* SessionDecor(Session& session) {
    // Either outcome is final for the session: a failure is not tried again for the next window,
    // nor printed again.
    if (session.decor || session.decorUnavailable) {
        return session.decor.get();
    }
    std::string whyNot;
    auto decor = LoadLibdecor(whyNot);
    if (decor) {
        // Static, as libdecor goes on using the interface after libdecor_new returns.
        static libdecor_interface iface{.error = LibdecorError};
        decor->context = decor->newContext(session.display.Get(), &iface);
        if (!decor->context) {
            whyNot = "libdecor_new failed";
            // The reset destroys a DecorContext without a context and leads into the common
            // failure path below.
            decor.reset();
        }
    }
    if (!decor) {
        session.decorUnavailable = true;
        std::fprintf(stderr, "Wayland backend: windows have no title bar: %s\n",
                     runtime::VisibleText(whyNot).c_str());
        return nullptr;
    }
    session.decor = std::move(decor);
    return session.decor.get();
}

// A window framed by libdecor, which makes the xdg_surface and xdg_toplevel itself. Configure
// answers each configuration with a frame commit before telling the window, and the last content
// size is kept for configurations that name none.
class LibdecorToplevelRole final : public ToplevelRole {
public:
    LibdecorToplevelRole(DecorContext& decor, wl_surface* surface, const std::string& title,
                         const std::string& appId, Events& events)
        : decor_(decor), surface_(surface), events_(events), title_(title) {
        static libdecor_frame_interface iface{.configure = Configure,
                                              .close = Close,
                                              .commit = Commit,
                                              .dismiss_popup = DismissPopup};
        frame_ = decor_.decorate(decor_.context, surface, &iface, this);
        // Valid then returns false and MakeLibdecorRole drops the role. The other methods use
        // frame_ unchecked, so they must not be called on such a role.
        if (!frame_) {
            return;
        }
        // The title bar's text comes with FirstFrameShown: without one it is
        // drawn without text, which spares the first frame the fonts. The
        // shell hears of the title before the first frame all the same.
        decor_.frameSetAppId(frame_, appId.c_str());
        decor_.frameMap(frame_);
    }
    ~LibdecorToplevelRole() override {
        if (frame_) {
            decor_.frameUnref(frame_);
        }
    }

    bool Valid() const { return frame_ != nullptr; }
    void FirstFrameShown() override {
        firstFrameShown_ = true;
        decor_.frameSetTitle(frame_, title_.c_str());
    }
    void SetTitle(const std::string& utf8) override {
        title_ = utf8;
        // Before the first frame the title goes straight to the xdg_toplevel, past libdecor. If
        // there is no toplevel yet, title_ just waits for Configure to send it.
        if (firstFrameShown_) {
            decor_.frameSetTitle(frame_, title_.c_str());
        } else if (xdg_toplevel* toplevel = decor_.frameXdgToplevel(frame_)) {
            xdg_toplevel_set_title(toplevel, title_.c_str());
        }
    }
    xdg_surface* XdgSurface() const override { return decor_.frameXdgSurface(frame_); }
    POINT InWindowGeometry(POINT surfacePoint) const override {
        int x = 0;
        int y = 0;
        // The window geometry includes the title bar: under a bar 30 high, a content point at y =
        // 10 comes out at y = 40.
        decor_.frameTranslate(frame_, surfacePoint.x, surfacePoint.y, &x, &y);
        return POINT{x, y};
    }
    // A size the program chose: the frame follows it at once (decorations,
    // window geometry), as a configure's size would.
    void SetContentSize(int width, int height) override {
        // Configure stores its size too, so a window that sets the size it was just given causes
        // no second frame commit.
        if (width == width_ && height == height_) {
            return;
        }
        width_ = width;
        height_ = height;
        // Until the first configure the size is only remembered; Configure falls back on it.
        if (configured_) {
            libdecor_state* state = decor_.stateNew(width_, height_);
            // No configuration is passed, because this commit answers none.
            decor_.frameCommit(frame_, state, nullptr);
            decor_.stateFree(state);
        }
    }

private:
    static void Configure(libdecor_frame* frame, libdecor_configuration* configuration,
                          void* data) {
        auto* self = static_cast<LibdecorToplevelRole*>(data);
        DecorContext& decor = self->decor_;
        int width = 0;
        int height = 0;
        std::optional<SIZE> asked;
        // Fails when the configuration carries no size; asked then stays empty.
        if (decor.contentSize(configuration, frame, &width, &height)) {
            asked = AskedSize(width, height);
        }
        if (!self->configured_ && !self->firstFrameShown_) {
            // libdecor makes its xdg_toplevel once it has met the
            // compositor, so only now does it exist for certain; the
            // content's first commit follows.
            if (xdg_toplevel* toplevel = decor.frameXdgToplevel(frame)) {
                xdg_toplevel_set_title(toplevel, self->title_.c_str());
            }
        }
        // After SetContentSize(640, 480), a first configure without a size commits 640 x 480,
        // while one asking for 800 x 600 commits that. With neither, the initial 1 x 1 is used.
        const SIZE size = asked.value_or(SIZE{self->width_, self->height_});
        self->width_ = size.cx;
        self->height_ = size.cy;
        libdecor_state* state = decor.stateNew(size.cx, size.cy);
        // Passing the configuration acknowledges it, so this comes before the events, whose
        // handlers may commit content.
        decor.frameCommit(frame, state, configuration);
        decor.stateFree(state);
        // Set before the events, so that a handler calling SetContentSize gets its frame commit.
        self->configured_ = true;
        // A configure that carries no window state leaves the activation
        // as it was.
        libdecor_window_state windowState = LIBDECOR_WINDOW_STATE_NONE;
        if (decor.windowState(configuration, &windowState)) {
            self->events_.ActivationConfigured((windowState & LIBDECOR_WINDOW_STATE_ACTIVE) != 0);
        }
        // Passes asked rather than size: an empty value tells the window that the choice is its
        // own.
        self->events_.Configured(asked);
    }
    static void Close(libdecor_frame*, void* data) {
        static_cast<LibdecorToplevelRole*>(data)->events_.CloseRequested();
    }
    static void Commit(libdecor_frame*, void* data) {
        // libdecor asks for this when changes to its frame need a commit of the content surface to
        // take effect. No new buffer is attached.
        wl_surface_commit(static_cast<LibdecorToplevelRole*>(data)->surface_);
    }
    static void DismissPopup(libdecor_frame*, const char*, void*) {}

    DecorContext& decor_;
    wl_surface* surface_;
    Events& events_;
    std::string title_;
    bool firstFrameShown_ = false;
    libdecor_frame* frame_ = nullptr;
    // Start at 1 so that a frame state made before any size is known is not empty.
    int width_ = 1;
    int height_ = 1;
    bool configured_ = false; // a frame commit before the first configure is refused
};

// A window decorated by libdecor, or null where libdecor cannot be had.
std::unique_ptr<ToplevelRole> MakeLibdecorRole(Session& session, wl_surface* surface,
                                               const std::string& title, const std::string& appId,
                                               ToplevelRole::Events& events) {
    DecorContext* decor = SessionDecor(session);
    // SessionDecor has already printed the reason.
    if (!decor) {
        return nullptr;
    }
    auto role = std::make_unique<LibdecorToplevelRole>(*decor, surface, title, appId, events);
    if (!role->Valid()) {
        std::fprintf(stderr, "Wayland backend: window decorations: libdecor made no frame; the "
                             "window goes without a title bar\n");
        return nullptr;
    }
    return role;
}

// Where the compositor offers xdg-decoration: a plain xdg_toplevel that asks
// it for server-side decorations. A compositor that answers client-side
// before the first configure gets the window again, decorated by libdecor,
// before anything is drawn; libdecor is loaded only then.
class NegotiatedToplevelRole final : public ToplevelRole, private ToplevelRole::Events {
public:
    // The plain role reports to this object, not to the window, so that its first configure can be
    // held back while the role is swapped.
    NegotiatedToplevelRole(Session& session, wl_surface* surface, const std::string& title,
                           const std::string& appId, ToplevelRole::Events& events)
        : session_(session), surface_(surface), title_(title), appId_(appId), events_(events),
          xdg_(std::make_unique<XdgToplevelRole>(session, surface, title, appId, PlainRoleEvents(),
                                                 XdgToplevelRole::Decorations::AskServerSide)) {}

    void SetTitle(const std::string& utf8) override {
        // Kept because TakeAnswer may have to build another role with the current title.
        title_ = utf8;
        Active().SetTitle(utf8);
    }
    xdg_surface* XdgSurface() const override { return Active().XdgSurface(); }
    POINT InWindowGeometry(POINT surfacePoint) const override {
        return Active().InWindowGeometry(surfacePoint);
    }
    void SetContentSize(int width, int height) override {
        // Remembered for a libdecor role made later, which would otherwise start at 1 x 1.
        size_ = SIZE{width, height};
        Active().SetContentSize(width, height);
    }
    void FirstFrameShown() override { Active().FirstFrameShown(); }

private:
    // One of the two is set except during the swap in TakeAnswer, when both are briefly empty and
    // nothing may be forwarded.
    ToplevelRole& Active() const { return decorated_ ? *decorated_ : *xdg_; }
    // Events is a private base, so the conversion has to happen inside the class; std::make_unique
    // could not do it.
    ToplevelRole::Events& PlainRoleEvents() { return *this; }

    // Events of the plain role, told from its C callbacks. Its first
    // configure carries the compositor's answer; it is the last thing that
    // role does, so it may end here.
    void Configured(std::optional<SIZE> logicalSize) override {
        session_.InCallback([&] { TakeAnswer(logicalSize); });
    }
    void TakeAnswer(std::optional<SIZE> logicalSize) {
        if (!decorated_ && !answered_) {
            // Set before anything else, so the swap is considered once only. A later change of
            // decoration mode leaves the role as it is.
            answered_ = true;
            // The order matters: SessionDecor loads libdecor, so it is asked only after a
            // client-side answer. If it returns null, the plain role stays and its configure is
            // passed on below.
            if (xdg_->DecorationsLeftToClient() && SessionDecor(session_)) {
                // The surface may hold one xdg_surface at a time.
                xdg_.reset();
                decorated_ = MakeLibdecorRole(session_, surface_, title_, appId_, events_);
                if (!decorated_) {
                    // The first xdg_surface is gone, so a new one is needed even without a title
                    // bar. None keeps the declined request from being repeated.
                    xdg_ = std::make_unique<XdgToplevelRole>(session_, surface_, title_, appId_,
                                                             PlainRoleEvents(),
                                                             XdgToplevelRole::Decorations::None);
                    // The size is dropped, as the configure it came with belonged to the destroyed
                    // xdg_surface.
                    return; // its own first configure follows
                }
                if (size_) {
                    decorated_->SetContentSize(size_->cx, size_->cy);
                }
                return; // libdecor's first configure follows
            }
        }
        events_.Configured(logicalSize);
    }
    void ActivationConfigured(bool activated) override { events_.ActivationConfigured(activated); }
    void CloseRequested() override { events_.CloseRequested(); }

    Session& session_;
    wl_surface* surface_;
    std::string title_;
    std::string appId_;
    ToplevelRole::Events& events_;
    std::optional<SIZE> size_;
    bool answered_ = false;
    std::unique_ptr<XdgToplevelRole> xdg_;
    // Built with the window's own events_, so libdecor's configures do not pass through
    // TakeAnswer.
    std::unique_ptr<ToplevelRole> decorated_;
};

} // namespace

#else

// Without libdecor DecorContext stays incomplete and nothing here fills Session::decor, but the
// unique_ptr still needs a deleter to link.
void DecorContextRelease::operator()(DecorContext*) const {}

#endif

// The caller gets a role in every case; the lack of a title bar is not an error. The first
// configure arrives later through events, so the window should not expect a size on return.
std::unique_ptr<ToplevelRole> MakeToplevelRole(Session& session, wl_surface* surface,
                                               const std::string& title, const std::string& appId,
                                               ToplevelRole::Events& events) {
    using Decorations = XdgToplevelRole::Decorations;
#ifdef SWIVLET_HAVE_LIBDECOR
    // A compositor that draws title bars itself spares the client libdecor's
    // plugin (its libraries, fonts and settings queries) altogether.
    if (session.display.DecorationManager()) {
        return std::make_unique<NegotiatedToplevelRole>(session, surface, title, appId, events);
    }
    if (auto role = MakeLibdecorRole(session, surface, title, appId, events)) {
        return role;
    }
#endif
    // With libdecor built in, this is reached only when the compositor has no decoration manager,
    // so the request for server-side decorations is skipped. Without libdecor it is sent wherever
    // a manager exists.
    return std::make_unique<XdgToplevelRole>(session, surface, title, appId, events,
                                             Decorations::AskServerSide);
}

} // namespace wayland
