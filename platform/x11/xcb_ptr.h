#pragma once
// Ownership of the malloc'ed replies and events that XCB hands out.

#include <cstdlib>
#include <memory>

namespace x11 {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// A reply or event from XCB, freed with free().
template <class T> using XcbPtr = std::unique_ptr<T, FreeDeleter>;

} // namespace x11
