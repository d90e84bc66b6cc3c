#include "gdi/handle_table.h"

#include <utility>

namespace gdi {
namespace {

std::uint32_t IndexOf(std::uint64_t handle) {
    return static_cast<std::uint32_t>(handle);
}
std::uint32_t GenerationOf(std::uint64_t handle) {
    return static_cast<std::uint32_t>(handle >> 32);
}
std::uint64_t MakeHandle(std::uint32_t index, std::uint32_t generation) {
    return (std::uint64_t(generation) << 32) | index;
}

} // namespace

// Made on first use and never destroyed: the static destructors of other
// libraries (an application object deleting its contexts) may still call in
// at exit, in whatever order the statics go.
HandleTable& Handles() {
    static HandleTable& table = *new HandleTable;
    return table;
}

std::uint64_t HandleTable::Insert(std::unique_ptr<GdiObject> object) {
    return InsertSlot(std::move(object), false);
}

std::uint64_t HandleTable::InsertStock(std::unique_ptr<GdiObject> object) {
    return InsertSlot(std::move(object), true);
}

std::uint64_t HandleTable::InsertSlot(std::unique_ptr<GdiObject> object, bool stock) {
    if (!object) {
        return 0;
    }
    std::uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else if (slots_.size() < kMaxSlots) {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        return 0;
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    slot.selections = 0;
    slot.deleted = false;
    slot.stock = stock;
    if (!stock) {
        ++liveCount_;
    }
    return MakeHandle(index, slot.generation);
}

const HandleTable::Slot* HandleTable::SlotOf(std::uint64_t handle) const {
    const std::uint32_t index = IndexOf(handle);
    if (index >= slots_.size()) {
        return nullptr;
    }
    const Slot& slot = slots_[index];
    if (!slot.object || slot.generation != GenerationOf(handle)) {
        return nullptr;
    }
    return &slot;
}

HandleTable::Slot* HandleTable::SlotOf(std::uint64_t handle) {
    return const_cast<Slot*>(std::as_const(*this).SlotOf(handle));
}

GdiObject* HandleTable::FindInSlot(std::uint64_t handle) const {
    const Slot* slot = SlotOf(handle);
    return slot ? slot->object.get() : nullptr;
}

GdiObject* HandleTable::Find(std::uint64_t handle) const {
    const Slot* slot = SlotOf(handle);
    return slot && !slot->deleted ? slot->object.get() : nullptr;
}

bool HandleTable::Delete(std::uint64_t handle) {
    Slot* slot = SlotOf(handle);
    if (!slot || slot->deleted || slot->stock) {
        return false;
    }
    if (slot->selections > 0) {
        slot->deleted = true;
        return true;
    }
    Release(IndexOf(handle));
    return true;
}

void HandleTable::Select(std::uint64_t handle) {
    if (Slot* slot = SlotOf(handle)) {
        ++slot->selections;
    }
}

void HandleTable::Deselect(std::uint64_t handle) {
    Slot* slot = SlotOf(handle);
    if (!slot || slot->selections == 0) {
        return;
    }
    if (--slot->selections == 0 && slot->deleted) {
        Release(IndexOf(handle));
    }
}

void HandleTable::Release(std::uint32_t index) {
    Slot& slot = slots_[index];
    // The table is made consistent before the object goes, so whatever its
    // destructor does sees a free slot.
    std::unique_ptr<GdiObject> object = std::move(slot.object);
    if (!slot.stock) {
        --liveCount_;
    }
    slot.selections = 0;
    slot.deleted = false;
    slot.stock = false;
    ++slot.generation;
    // A slot whose generation wrapped would hand out old handle values again:
    // it is retired instead of reused.
    if (slot.generation != 0) {
        freeSlots_.push_back(index);
    }
    object.reset();
}

} // namespace gdi
