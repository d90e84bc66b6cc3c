#pragma once
// Listener callbacks in the tables given to libwayland (and libdecor) go
// through Guarded, so that no exception crosses their C dispatch: it keeps
// the first one in the display, and the event loop throws it once dispatch
// has returned. The owner (the callback's data) names its display through
// a CallbackDisplay(Owner&) found by argument-dependent lookup.

#include "wayland/display.h"

namespace wayland {

template <typename Owner, auto Callback> struct GuardedCallback;

template <typename Owner, typename... Args, void (*Callback)(void*, Args...)>
struct GuardedCallback<Owner, Callback> {
    static void Call(void* data, Args... args) noexcept {
        CallbackDisplay(*static_cast<Owner*>(data)).Guard([&] { Callback(data, args...); });
    }
};

template <typename Owner, auto Callback>
inline constexpr auto Guarded = &GuardedCallback<Owner, Callback>::Call;

} // namespace wayland
