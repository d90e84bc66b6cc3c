/*
 * Reads the blob once, front to back, through a Reader that holds the position and the byte order.
 * Each setting starts where the previous one ended, so settings with other names are still stepped
 * over in full. The first step that doesn't fit ends the walk with a problem text, and any Xft/DPI
 * found before it is dropped.
 */
#include "x11/xsettings.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace x11 {
namespace {

constexpr std::string_view kDpiName = "Xft/DPI";
// Bounded as Xft.dpi in the resource database is (x11/xresources.h).
constexpr double kMinDpi = 48;
constexpr double kMaxDpi = 960;
// A divisor of type double, so the fraction survives until rounding: 98304 / 1024 is 96, 98816 /
// 1024 is 96.5 and becomes 97.
constexpr double kDpiUnit = 1024;

// The fixed underlying type makes the cast from any byte well defined, so values above 2 reach the
// default case.
enum class SettingType : std::uint8_t { Integer = 0, String = 1, Color = 2 };

// A cursor over the blob that refuses to read past its end.
class Reader {
public:
    Reader(std::span<const std::byte> blob, bool bigEndian) : blob_(blob), bigEndian_(bigEndian) {}

    // at_ never exceeds the size, so the subtraction can't wrap, whereas at_ + n could for a huge
    // n.
    bool Skip(std::size_t n) {
        if (n > blob_.size() - at_) {
            return false;
        }
        at_ += n;
        return true;
    }
    // Skips n bytes and the padding that brings them to a multiple of 4.
    bool SkipPadded(std::size_t n) {
        // The outer % 4 turns a padding of 4 into 0: n = 7 gives 1, n = 8 gives 0.
        const std::size_t padding = (4 - n % 4) % 4;
        return Skip(n) && Skip(padding);
    }
    std::optional<std::uint8_t> Card8() {
        if (!Has(1)) {
            return std::nullopt;
        }
        return std::to_integer<std::uint8_t>(blob_[at_++]);
    }
    std::optional<std::uint16_t> Card16() { return Number<std::uint16_t>(); }
    std::optional<std::uint32_t> Card32() { return Number<std::uint32_t>(); }
    // The next n bytes as text, without moving.
    std::optional<std::string_view> Peek(std::size_t n) const {
        if (!Has(n)) {
            return std::nullopt;
        }
        // Points into the blob itself, so the text stays readable after the cursor moves on.
        return std::string_view(reinterpret_cast<const char*>(blob_.data() + at_), n);
    }

private:
    bool Has(std::size_t n) const { return n <= blob_.size() - at_; }
    template <typename T> std::optional<T> Number() {
        if (!Has(sizeof(T))) {
            return std::nullopt;
        }
        T value = 0;
        // Assembling byte by byte needs neither alignment nor the host's byte order: 00 01 80 00
        // in big-endian order gives 0x18000, which is 98304.
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            const auto byte = std::to_integer<T>(blob_[at_ + i]);
            const std::size_t shift = bigEndian_ ? 8 * (sizeof(T) - 1 - i) : 8 * i;
            value = static_cast<T>(value | static_cast<T>(byte << shift));
        }
        at_ += sizeof(T);
        return value;
    }

    std::span<const std::byte> blob_;
    bool bigEndian_;
    std::size_t at_ = 0;
};

XSettingsDpi Malformed(const std::string& why) {
    return XSettingsDpi{std::nullopt, "the desktop's settings (XSETTINGS) are malformed: " + why};
}

// Takes the raw number in 1024ths; -1 gives an empty result without a problem text.
XSettingsDpi FromValue(std::int32_t value) {
    if (value == -1) {
        return {};
    }
    const double dpi = value / kDpiUnit;
    if (!(dpi >= kMinDpi && dpi <= kMaxDpi)) {
        return XSettingsDpi{std::nullopt, "the desktop's Xft/DPI of " + std::to_string(value) +
                                              " (1024ths of a dot per inch) lies outside " +
                                              "48..960 dots per inch and is not used"};
    }
    return XSettingsDpi{static_cast<int>(std::lround(dpi)), {}};
}

} // namespace

XSettingsDpi ReadXSettingsDpi(std::span<const std::byte> blob) {
    if (blob.empty()) {
        return Malformed("the property is empty");
    }
    const auto order = std::to_integer<std::uint8_t>(blob[0]);
    if (order > 1) {
        return Malformed("unknown byte order " + std::to_string(order));
    }
    Reader reader(blob, order == 1);
    std::optional<std::uint32_t> count;
    // The reader starts at 0, so the first skip covers the order byte and its three padding bytes,
    // the second the serial.
    if (!reader.Skip(4) || !reader.Skip(4) || !(count = reader.Card32())) {
        return Malformed("the header is cut short");
    }
    std::optional<XSettingsDpi> found;
    // A count larger than the blob can hold ends at the first failed read, since each setting uses
    // up bytes.
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto where = " in setting " + std::to_string(i + 1) + " of " + std::to_string(*count);
        const auto type = reader.Card8();
        std::optional<std::uint16_t> nameLength;
        if (!type || !reader.Skip(1) || !(nameLength = reader.Card16())) {
            return Malformed("cut short" + where);
        }
        const auto name = reader.Peek(*nameLength);
        // The four bytes after the padded name are the setting's own serial, which isn't needed.
        if (!name || !reader.SkipPadded(*nameLength) || !reader.Skip(4)) {
            return Malformed("a name runs past the end" + where);
        }
        switch (static_cast<SettingType>(*type)) {
        case SettingType::Integer: {
            const auto value = reader.Card32();
            if (!value) {
                return Malformed("an integer runs past the end" + where);
            }
            // The last definition wins, as later ones replace earlier.
            if (*name == kDpiName) {
                // The cast turns 0xFFFFFFFF into -1. A later unusable value also replaces an
                // earlier good one.
                found = FromValue(static_cast<std::int32_t>(*value));
            }
            break;
        }
        case SettingType::String: {
            const auto length = reader.Card32();
            if (!length || !reader.SkipPadded(*length)) {
                return Malformed("a string runs past the end" + where);
            }
            if (*name == kDpiName) {
                found = XSettingsDpi{std::nullopt, "the desktop's Xft/DPI is not an integer"};
            }
            break;
        }
        case SettingType::Color:
            // Four 16-bit channels.
            if (!reader.Skip(8)) {
                return Malformed("a colour runs past the end" + where);
            }
            if (*name == kDpiName) {
                found = XSettingsDpi{std::nullopt, "the desktop's Xft/DPI is not an integer"};
            }
            break;
        default:
            // Without a known type the value's length is unknown, so the next setting can't be
            // located.
            return Malformed("unknown type " + std::to_string(*type) + where);
        }
    }
    return found.value_or(XSettingsDpi{});
}

} // namespace x11
