#pragma once
// The one table behind every HGDIOBJ and HDC. A handle is 64 bits: the
// generation of its slot in the high half, the slot index in the low half.
// A slot's generation moves on when its object is released, so a handle that
// outlived its object, or one that was never issued, finds nothing.
//
// An object deleted while a device context still selects it stays in its
// slot, invisible to every lookup but FindSelected, and is released when the
// last context lets go of it. Stock objects live as long as the process and
// cannot be deleted. Like every object of the graphics layer, the table
// belongs to the drawing thread (see gdi.h).

#include <cstdint>
#include <memory>
#include <vector>

namespace gdi {

enum class ObjectKind : std::uint8_t { Font, Pen, Brush, DeviceContext };

class GdiObject {
public:
    virtual ~GdiObject() = default;
    virtual ObjectKind Kind() const = 0;
};

class HandleTable {
public:
    // The most objects alive at once; Insert refuses more.
    static constexpr std::uint32_t kMaxSlots = 1u << 20;

    bool Full() const { return freeSlots_.empty() && slots_.size() >= kMaxSlots; }
    // The new object's handle, or 0 when the table is full.
    std::uint64_t Insert(std::unique_ptr<GdiObject> object);
    std::uint64_t InsertStock(std::unique_ptr<GdiObject> object);

    // A live object that may be used anew; null for a stale, deleted,
    // invented handle or one of another kind.
    GdiObject* Find(std::uint64_t handle) const;
    template <class T> T* Find(std::uint64_t handle) const { return As<T>(Find(handle)); }
    // Like Find, but also sees an object that was deleted while selected.
    template <class T> T* FindSelected(std::uint64_t handle) const {
        return As<T>(FindInSlot(handle));
    }

    // Releases the object, or marks it deleted while a context selects it.
    // False for a handle Find refuses and for stock objects.
    bool Delete(std::uint64_t handle);

    // A device context takes and lets go of the objects it selects.
    void Select(std::uint64_t handle);
    void Deselect(std::uint64_t handle);

    // Objects and contexts that callers made and that are not yet released.
    int LiveCount() const { return liveCount_; }

private:
    struct Slot {
        std::unique_ptr<GdiObject> object;
        std::uint32_t generation = 1;
        std::uint32_t selections = 0;
        bool deleted = false;
        bool stock = false;
    };

    template <class T> static T* As(GdiObject* object) {
        return object && object->Kind() == T::kKind ? static_cast<T*>(object) : nullptr;
    }
    std::uint64_t InsertSlot(std::unique_ptr<GdiObject> object, bool stock);
    const Slot* SlotOf(std::uint64_t handle) const;
    Slot* SlotOf(std::uint64_t handle);
    GdiObject* FindInSlot(std::uint64_t handle) const;
    void Release(std::uint32_t index);

    std::vector<Slot> slots_;
    std::vector<std::uint32_t> freeSlots_;
    int liveCount_ = 0;
};

// The process's table, made on first use.
HandleTable& Handles();

} // namespace gdi
