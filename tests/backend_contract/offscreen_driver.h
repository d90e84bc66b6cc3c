#pragma once
// The offscreen backend under the contract suite: input is queued as a
// script, and time moves only when the driver waits.

#include "backend_driver.h"
#include "offscreen/offscreen_backend.h"

namespace backend_contract {

class OffscreenDriver final : public BackendDriver {
public:
    static std::optional<std::string> Missing() { return std::nullopt; }
    static bool Required() { return true; }

    forms::Backend& Backend() override { return backend_; }
    void Press(const forms::BackendWindow& window, int x, int y,
               forms::PointerButton button) override {
        backend_.Press(window, x, y, button);
    }
    void Release(const forms::BackendWindow& window, int x, int y,
                 forms::PointerButton button) override {
        backend_.Release(window, x, y, button);
    }
    void Move(const forms::BackendWindow& window, int x, int y) override {
        backend_.Move(window, x, y);
    }
    void Key(const forms::BackendWindow& window, forms::Key key,
             const forms::Modifiers& held) override {
        backend_.Key(window, key, held);
    }
    bool RunUntil(const std::function<bool()>& done) override {
        backend_.Run();
        return done();
    }
    void Wait(std::uint64_t ms) override {
        backend_.Wait(ms);
        backend_.Run();
    }
    void Settle() override { backend_.Run(); }
    COLORREF PixelAt(const forms::BackendWindow& window, int x, int y) override {
        return backend_.PixelAt(window, x, y);
    }

private:
    offscreen::OffscreenBackend backend_;
};

} // namespace backend_contract
