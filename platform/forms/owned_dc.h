#pragma once
// OwnedDc: a device context its holder made (CreateSurfaceDC) and deletes,
// such as the one a native window draws with.

#include "gdi/gdi.h"

namespace forms {

class OwnedDc {
public:
    OwnedDc() = default;
    explicit OwnedDc(HDC dc) : dc_(dc) {}
    ~OwnedDc() { Reset(); }
    OwnedDc(const OwnedDc&) = delete;
    OwnedDc& operator=(const OwnedDc&) = delete;

    HDC Get() const { return dc_; }
    // Deletes the context held, if any, and holds dc instead.
    void Reset(HDC dc = HDC{}) {
        if (dc_) {
            DeleteDC(dc_);
        }
        dc_ = dc;
    }

private:
    HDC dc_{};
};

} // namespace forms
