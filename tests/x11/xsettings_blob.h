/*
 * Serializes a list of settings into one byte vector in either byte order. Build writes a 12-byte
 * header and then each setting in turn, going through small writers that append to the shared
 * bytes_. The multi-byte numbers all pass through Number, the one place where byte order matters,
 * and Text keeps the strings aligned to four bytes.
 */
#pragma once
// Builds _XSETTINGS_SETTINGS blobs as a settings manager writes them, for
// the parser's tests and for a test that plays the manager.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace x11test {

struct XColor16 {
    std::uint16_t red = 0, green = 0, blue = 0, alpha = 0;
};

struct Setting {
    std::string name;
    // The order of the alternatives is part of the format: Build writes the index as the type
    // byte, 0 for an integer, 1 for a string and 2 for a color.
    std::variant<std::int32_t, std::string, XColor16> value;
};

class XSettingsBlob {
public:
    explicit XSettingsBlob(bool bigEndian = false) : bigEndian_(bigEndian) {}

    std::vector<std::byte> Build(const std::vector<Setting>& settings, std::uint32_t serial = 1) {
        // Lets one object build several blobs; the result is a copy, so earlier ones stay intact.
        bytes_.clear();
        Card8(bigEndian_ ? 1 : 0);
        Pad(3);
        Card32(serial);
        Card32(static_cast<std::uint32_t>(settings.size()));
        for (const Setting& setting : settings) {
            Card8(static_cast<std::uint8_t>(setting.value.index()));
            Pad(1);
            Card16(static_cast<std::uint16_t>(setting.name.size()));
            Text(setting.name);
            Card32(0); // last-change serial
            if (const auto* integer = std::get_if<std::int32_t>(&setting.value)) {
                Card32(static_cast<std::uint32_t>(*integer));
            } else if (const auto* text = std::get_if<std::string>(&setting.value)) {
                // The length leaves out the padding that Text adds, so a reader has to round it up
                // to find the next field.
                Card32(static_cast<std::uint32_t>(text->size()));
                Text(*text);
            } else {
                const auto& color = std::get<XColor16>(setting.value);
                for (std::uint16_t part : {color.red, color.green, color.blue, color.alpha}) {
                    Card16(part);
                }
            }
        }
        return bytes_;
    }

private:
    void Card8(std::uint8_t v) { bytes_.push_back(std::byte{v}); }
    void Pad(std::size_t n) { bytes_.insert(bytes_.end(), n, std::byte{0}); }
    void Number(std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) {
            // For 0x0102 in two bytes, big-endian shifts by 8 and then 0 and gives 01 02;
            // little-endian shifts by 0 and then 8 and gives 02 01.
            const int shift = bigEndian_ ? 8 * (size - 1 - i) : 8 * i;
            bytes_.push_back(static_cast<std::byte>((v >> shift) & 0xff));
        }
    }
    void Card16(std::uint16_t v) { Number(v, 2); }
    void Card32(std::uint32_t v) { Number(v, 4); }
    void Text(const std::string& s) {
        for (char ch : s) {
            bytes_.push_back(static_cast<std::byte>(ch));
        }
        // Five characters get 3 zero bytes; the outer % 4 turns the 4 that eight characters would
        // get into 0.
        Pad((4 - s.size() % 4) % 4);
    }

    bool bigEndian_;
    std::vector<std::byte> bytes_;
};

} // namespace x11test
