#pragma once
// OwnedGdiObject: sole ownership of a GDI object; DeleteObject at the end.

#include "gdi/gdi.h"

#include <utility>

namespace forms {

template <class Handle> class OwnedGdiObject {
public:
    OwnedGdiObject() = default;
    explicit OwnedGdiObject(Handle handle) : handle_(handle) {}
    OwnedGdiObject(OwnedGdiObject&& other) noexcept : handle_(other.Release()) {}
    OwnedGdiObject& operator=(OwnedGdiObject&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    ~OwnedGdiObject() { Reset(); }

    Handle Get() const { return handle_; }
    explicit operator bool() const { return static_cast<bool>(handle_); }

    // Takes handle, deleting the one held before unless it is the same object.
    void Reset(Handle handle = Handle{}) {
        if (handle_ == handle) {
            return;
        }
        if (handle_) {
            DeleteObject(handle_);
        }
        handle_ = handle;
    }
    Handle Release() { return std::exchange(handle_, Handle{}); }

private:
    Handle handle_{};
};

} // namespace forms
