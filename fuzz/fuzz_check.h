#pragma once
// What a fuzz target asserts beyond the sanitizers' own checks: a broken
// property aborts, which libFuzzer reports with the input that broke it.

#include <cstdlib>

inline void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}
