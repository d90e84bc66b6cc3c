/*
 * Keeps a context's font, pen and brush as handles and asks the shared handle table for the object
 * at each use. Select and ReleaseSelections hold the table's counts level with those three
 * handles.
 */
#include "gdi/device_context.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace gdi {
namespace {

// A selected object stays in the table until its last context lets go, so a
// miss here is a broken invariant, not bad input.
template <class T> const T& SelectedObject(std::uint64_t handle) {
    const T* object = Handles().FindSelected<T>(handle);
    if (!object) {
        std::fputs("gdi: a device context lost a selected object\n", stderr);
        std::abort();
    }
    return *object;
}

} // namespace

DeviceContext::DeviceContext(CairoSurface surface, CairoContext cr)
    : surface_(std::move(surface)), cr_(std::move(cr)), font_(Stock().font), pen_(Stock().pen),
      brush_(Stock().brush) {
    // The stock handles are counted like others, because a later Select or ReleaseSelections
    // deselects them too.
    Handles().Select(font_);
    Handles().Select(pen_);
    Handles().Select(brush_);
}

const FontObject& DeviceContext::Font() const {
    return SelectedObject<FontObject>(font_);
}
const PenObject& DeviceContext::Pen() const {
    return SelectedObject<PenObject>(pen_);
}
const BrushObject& DeviceContext::Brush() const {
    return SelectedObject<BrushObject>(brush_);
}

// Callers pass a font, pen or brush kind; whatever is neither font nor pen gets the brush slot.
std::uint64_t& DeviceContext::SlotFor(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Font:
        return font_;
    case ObjectKind::Pen:
        return pen_;
    case ObjectKind::Brush:
    case ObjectKind::DeviceContext:
        break;
    }
    return brush_;
}

std::uint64_t DeviceContext::Select(std::uint64_t handle, ObjectKind kind) {
    std::uint64_t& slot = SlotFor(kind);
    const std::uint64_t previous = slot;
    // Selecting the current handle again leaves its count alone. Otherwise the new object is
    // counted and stored before the old one, which may then leave the table, is let go.
    if (previous != handle) {
        Handles().Select(handle);
        slot = handle;
        Handles().Deselect(previous);
    }
    return previous;
}

void DeviceContext::ReleaseSelections() {
    Handles().Deselect(std::exchange(font_, 0));
    Handles().Deselect(std::exchange(pen_, 0));
    Handles().Deselect(std::exchange(brush_, 0));
}

DeviceContext* FindDeviceContext(HDC dc) {
    return Handles().Find<DeviceContext>(dc.value);
}

} // namespace gdi
