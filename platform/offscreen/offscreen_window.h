#pragma once
// OffscreenWindow: a native window in memory. Its client area is a memory DC
// of the client size, white when made; a child window is a DC of its own,
// placed in its parent's client area. A change of client size makes a new,
// white surface (and a new DC).

#include "forms/backend.h"

#include <cstdint>
#include <optional>
#include <string>

namespace offscreen {

class OffscreenBackend;

class OffscreenWindow final : public forms::BackendWindow {
public:
    using Id = std::uint64_t;
    using Kind = forms::WindowParams::Kind;

    OffscreenWindow(OffscreenBackend& backend, Id id, Id parentId,
                    const forms::WindowParams& params, forms::WindowListener& listener);
    ~OffscreenWindow() override;

    HDC DC() override { return dc_; }
    void Show() override;
    void Hide() override { shown_ = false; }
    void SetTitle(std::string_view utf8) override { title_ = utf8; }
    void SetIcons(std::span<const forms::IconImage> sizes) override;
    void SetBounds(const RECT& bounds) override;
    SIZE ClientSize() const override { return clientSize_; }
    RECT Frame() const override;
    std::optional<POINT> ClientOriginOnScreen() const override;
    void Flush() override { ++flushCount_; }
    void SetTracksPointer(bool tracks) override { tracksPointer_ = tracks; }

    // What tests look at.
    Id WindowId() const { return id_; }
    Kind WindowKind() const { return kind_; }
    // The parent window (Child only); null once the parent is gone.
    OffscreenWindow* Parent() const;
    const std::string& Title() const { return title_; }
    // The icon's sizes as given, empty ones left out.
    const std::vector<forms::IconImage>& Icons() const { return icons_; }
    bool IsShown() const { return shown_; }
    // Shown, and so are the windows it lies in.
    bool IsViewable() const;
    RECT Bounds() const { return bounds_; }
    int FlushCount() const { return flushCount_; }
    // As on X11, a window that does not track the pointer hears its presses
    // alone: no moves, crossings or releases.
    bool TracksPointer() const { return tracksPointer_; }
    // The window's own pixel at client (x, y); children are not looked at.
    COLORREF OwnPixel(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    friend class OffscreenBackend;

    // Takes new bounds; true when the client size changed (a new surface).
    bool ApplyBounds(const RECT& bounds);
    void MakeSurface();
    void ReleaseSurface();
    SIZE ClientSizeFor(const RECT& bounds) const;

    OffscreenBackend* backend_; // null once the backend has ended
    Id id_;
    Id parentId_;
    Kind kind_;
    RECT bounds_;
    SIZE clientSize_{0, 0};
    std::string title_;
    std::vector<forms::IconImage> icons_;
    bool shown_ = false;
    bool tracksPointer_;
    forms::WindowListener* listener_;
    HDC dc_{};
    int flushCount_ = 0;
};

} // namespace offscreen
