/*
 * Each enumerator's value serves as a bit position in one 32-bit word, which makes membership,
 * union, difference and intersection single bitwise operations. Include and Exclude change the set
 * and return it for chaining, while +, - and * build a new set through FromBits.
 */
#pragma once
// TSet: a small set over an enumeration whose values are below 32, kept as a
// bitmask. TShiftState and TFontStyles are such sets.

#include <cstdint>
#include <initializer_list>
#include <type_traits>

template <class E> class TSet {
    static_assert(std::is_enum_v<E>, "TSet holds the values of an enumeration");

public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E item : items) {
            Include(item);
        }
    }

    constexpr bool Contains(E item) const { return (bits_ & Bit(item)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }

    constexpr TSet& Include(E item) {
        bits_ |= Bit(item);
        return *this;
    }
    constexpr TSet& Exclude(E item) {
        bits_ &= ~Bit(item);
        return *this;
    }
    // The class library's idiom: TShiftState() << ssShift << ssCtrl.
    constexpr TSet& operator<<(E item) { return Include(item); }
    constexpr TSet& operator>>(E item) { return Exclude(item); }

    friend constexpr TSet operator+(TSet a, TSet b) { return FromBits(a.bits_ | b.bits_); }
    // With ssShift and ssCtrl (bits 5) minus ssCtrl and ssLeft (bits 12), 5 & ~12 leaves 1, which
    // is ssShift.
    friend constexpr TSet operator-(TSet a, TSet b) { return FromBits(a.bits_ & ~b.bits_); }
    friend constexpr TSet operator*(TSet a, TSet b) { return FromBits(a.bits_ & b.bits_); }
    friend constexpr bool operator==(TSet, TSet) = default;

    constexpr std::uint32_t Bits() const { return bits_; }

private:
    static constexpr std::uint32_t Bit(E item) {
        // ssShift, value 0, gives 1 and ssDouble, value 6, gives 64. A value of 32 or more would
        // be an undefined shift.
        return std::uint32_t{1} << static_cast<unsigned>(item);
    }
    static constexpr TSet FromBits(std::uint32_t bits) {
        TSet set;
        set.bits_ = bits;
        return set;
    }

    std::uint32_t bits_ = 0;
};
