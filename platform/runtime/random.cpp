#include "runtime/random.h"

#include <random>

namespace {

// The process-wide generator, in its default-seeded state until drawn from.
std::mt19937& Generator() {
    static std::mt19937 generator;
    return generator;
}

} // namespace

std::int32_t Random(std::int32_t range) {
    if (range <= 0) {
        return 0;
    }
    // Rejection sampling on the raw 32-bit outputs: the outputs below the
    // limit fall into whole blocks of `range` values, so such a draw taken
    // modulo `range` is exactly uniform. Unlike the standard distributions
    // this is the same with every standard library.
    const auto bound = static_cast<std::uint32_t>(range);
    const std::uint64_t limit = runtime::RandomRejectionLimit(bound);
    std::uint64_t draw = Generator()();
    while (draw >= limit) {
        draw = Generator()();
    }
    return static_cast<std::int32_t>(draw % bound);
}

namespace runtime {

void ResetRandomGenerator() {
    Generator() = std::mt19937{};
}

std::uint64_t RandomRejectionLimit(std::uint32_t range) {
    constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
    return kOutputs - kOutputs % range;
}

} // namespace runtime
