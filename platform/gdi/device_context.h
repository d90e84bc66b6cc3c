#pragma once
// A device context: a cairo context on a surface it holds a reference to, the
// objects selected into it and its text and background state. It never caches
// the surface's size: the window system may resize the surface under it.

#include "gdi/cairo_handles.h"
#include "gdi/gdi.h"
#include "gdi/handle_table.h"
#include "gdi/objects.h"

#include <cstdint>
#include <vector>

namespace gdi {

class DeviceContext : public GdiObject {
public:
    static constexpr ObjectKind kKind = ObjectKind::DeviceContext;
    // Selects the stock objects; the table must hold them already.
    DeviceContext(CairoSurface surface, CairoContext cr);
    ObjectKind Kind() const override { return kKind; }

    cairo_t* Cairo() const { return cr_.get(); }
    cairo_surface_t* Surface() const { return surface_.get(); }
    // Memory for the coverage mask of turned text, kept from one text to the
    // next, so that drawing a label needs no image memory of its own.
    std::vector<unsigned char>& MaskMemory() const { return maskMemory_; }
    // Makes what was drawn visible to readers of the surface and to the window system.
    void Flush() const { cairo_surface_flush(surface_.get()); }

    // The selected objects. Still valid when they were deleted after selection.
    const FontObject& Font() const;
    const PenObject& Pen() const;
    const BrushObject& Brush() const;
    // Selects the object of its kind, returning the handle it replaces; the
    // table's selection counts follow.
    std::uint64_t Select(std::uint64_t handle, ObjectKind kind);
    // Lets go of every selected object; called once, before the context goes.
    void ReleaseSelections();

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);
    int backgroundMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position{0, 0};

private:
    std::uint64_t& SlotFor(ObjectKind kind);

    CairoSurface surface_;
    CairoContext cr_;
    std::uint64_t font_;
    std::uint64_t pen_;
    std::uint64_t brush_;
    mutable std::vector<unsigned char> maskMemory_;
};

// The live context behind a handle, or null.
DeviceContext* FindDeviceContext(HDC dc);

} // namespace gdi
