#pragma once
// Little-endian integers read from a byte span at an offset, bounds-checked:
// a read that would pass the end of the span gives nullopt.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

namespace resources {

template <typename T>
std::optional<T> ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t offset) {
    static_assert(std::is_integral_v<T>);
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) {
        return std::nullopt;
    }
    std::make_unsigned_t<T> value = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<std::make_unsigned_t<T>>((value << 8) | bytes[offset + i]);
    }
    return static_cast<T>(value);
}

} // namespace resources
