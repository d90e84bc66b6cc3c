// The object calls of the graphics interface: making, reading and deleting
// fonts, pens and brushes.

#include "gdi/gdi.h"
#include "gdi/objects.h"

#include <algorithm>
#include <cstring>

using gdi::BrushObject;
using gdi::FontObject;
using gdi::Handles;
using gdi::PenObject;

namespace {

// Copies at most cb bytes of the description; with no buffer, the size it needs.
template <class Description> int CopyDescription(const Description& d, int cb, void* pv) {
    // Tested before cb, so a null buffer yields the size whatever cb is, even 0.
    if (!pv) {
        return int(sizeof(Description));
    }
    if (cb <= 0) {
        return 0;
    }
    // A short buffer gets a truncated description, not an error: with cb = 4 only the first four
    // bytes are copied and 4 is returned.
    const int copied = std::min(cb, int(sizeof(Description)));
    std::memcpy(pv, &d, std::size_t(copied));
    return copied;
}

LOGPEN DescriptionOf(const PenObject& pen) {
    return LOGPEN{UINT(pen.Style()), POINT{pen.Width(), 0}, pen.Color()};
}

LOGBRUSH DescriptionOf(const BrushObject& brush) {
    return LOGBRUSH{BS_SOLID, brush.Color(), 0};
}

// When the table has no slot left the handle value is 0, and the object dies with the pointer
// passed in.
template <class Object> HGDIOBJ Insert(std::unique_ptr<Object> object) {
    return HGDIOBJ{Handles().Insert(std::move(object))};
}

} // namespace

int GetObjectA(HGDIOBJ h, int cb, void* pv) {
    gdi::GdiObject* object = Handles().Find(h.value);
    if (!object) {
        return 0;
    }
    switch (object->Kind()) {
    case gdi::ObjectKind::Font:
        return CopyDescription(static_cast<FontObject*>(object)->LogFont(), cb, pv);
    case gdi::ObjectKind::Pen:
        return CopyDescription(DescriptionOf(*static_cast<PenObject*>(object)), cb, pv);
    case gdi::ObjectKind::Brush:
        return CopyDescription(DescriptionOf(*static_cast<BrushObject*>(object)), cb, pv);
    // A context has no description to copy, so it gives the same 0 as a handle that finds nothing.
    case gdi::ObjectKind::DeviceContext:
        break;
    }
    return 0;
}

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        return HFONT{};
    }
    return HandleCast<HFONT>(Insert(std::make_unique<FontObject>(*lf)));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // Checked before Insert, so a refused style takes up no slot.
    if (style != PS_SOLID && style != PS_NULL) {
        return HPEN{};
    }
    return HandleCast<HPEN>(Insert(std::make_unique<PenObject>(style, width, color)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
    // Drops the top byte: 0x01FF8000 is stored as 0x00FF8000.
    return HandleCast<HBRUSH>(Insert(std::make_unique<BrushObject>(color & 0x00FFFFFF)));
}

// Deleting an object that a context still selects returns TRUE, but the slot is released only at
// the last Deselect. Find misses it from then on, so a second call returns FALSE. Stock objects
// are refused by the table itself.
BOOL DeleteObject(HGDIOBJ h) {
    gdi::GdiObject* object = Handles().Find(h.value);
    if (!object || object->Kind() == gdi::ObjectKind::DeviceContext) {
        return FALSE;
    }
    return Handles().Delete(h.value) ? TRUE : FALSE;
}

int GdiLiveObjectCount() {
    return Handles().LiveCount();
}
