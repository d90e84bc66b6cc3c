#pragma once
// The process-wide pseudo-random generator. It starts from a fixed state and
// is never seeded, so every run draws the same sequence.

#include <cstdint>

// An integer from 0 to range - 1, each equally likely; 0 when range <= 0.
// Advances the generator by one draw (more only when a draw is rejected to
// keep the result exactly uniform).
std::int32_t Random(std::int32_t range);

namespace runtime {

// Puts the generator back into its initial state; for tests.
void ResetRandomGenerator();

// The raw 32-bit outputs below this bound are the ones Random(range) keeps:
// the largest multiple of `range` not above 2^32. Outputs at or above it
// would favour the low values and are drawn again. `range` must be positive.
std::uint64_t RandomRejectionLimit(std::uint32_t range);

} // namespace runtime
