#pragma once
// The role of a top-level window's surface: an xdg_toplevel that asks for
// server-side decorations through xdg-decoration where the compositor offers
// it; decorated by libdecor, loaded then, where the compositor answers that
// the client is to draw them or offers no xdg-decoration (libdecor draws its
// own title bar where the compositor draws none); else a bare xdg_toplevel.
// Every role gives the shell its title and app id before the first frame.

#include "wayland/session.h"

#include <memory>
#include <optional>
#include <string>

namespace wayland {

class ToplevelRole {
public:
    class Events {
    public:
        // The compositor asked for a size (logical pixels), or left it to
        // the window; the role has acknowledged it and the window commits.
        virtual void Configured(std::optional<SIZE> logicalSize) = 0;
        virtual void CloseRequested() = 0;

    protected:
        ~Events() = default;
    };

    virtual ~ToplevelRole() = default;
    virtual void SetTitle(const std::string& utf8) = 0;
    // For popups: their parent, and where a point of the surface lies in
    // the parent's window geometry.
    virtual xdg_surface* XdgSurface() const = 0;
    virtual POINT InWindowGeometry(POINT surfacePoint) const = 0;
    // The size the window commits next, logical pixels.
    virtual void SetContentSize(int width, int height) = 0;
    // The compositor has shown the window's first frame. What the client
    // draws of its decorations at a cost (the title's fonts and layout)
    // comes now, so that it never delays the window's content.
    virtual void FirstFrameShown() {}
};

// Maps the surface as a top-level window titled title, with the app id that
// names its desktop entry.
std::unique_ptr<ToplevelRole> MakeToplevelRole(Session& session, wl_surface* surface,
                                               const std::string& title, const std::string& appId,
                                               ToplevelRole::Events& events);

} // namespace wayland
