// Feeds any bytes to VisibleText, which shows outside text in messages.
// Besides the sanitizers' checks it asserts that what it gives
//   - holds no C0 control, DEL or C1 control, and is well-formed UTF-8, so
//     nothing of it acts on a terminal;
//   - reads back to exactly the bytes it was given, so nothing is lost or
//     made up.

#include "fuzz_check.h"
#include "runtime/visible_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    std::abort(); // only lower-case hex digits are written
}

std::uint32_t Hex(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        value = value * 16 + static_cast<std::uint32_t>(HexValue(c));
    }
    return value;
}

// Checks that shown is well-formed UTF-8 without control characters.
void CheckShown(std::string_view shown) {
    for (std::size_t i = 0; i < shown.size();) {
        const auto lead = static_cast<std::uint8_t>(shown[i]);
        Check(lead >= 0x20 && lead != 0x7f);
        std::size_t length = 1;
        std::uint32_t code = lead;
        if (lead >= 0x80) {
            Check(lead >= 0xc2 && lead <= 0xf4);
            length = lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
            Check(i + length <= shown.size());
            code = lead & (0x7f >> length);
            for (std::size_t k = 1; k < length; ++k) {
                const auto next = static_cast<std::uint8_t>(shown[i + k]);
                Check((next & 0xc0) == 0x80);
                code = (code << 6) | (next & 0x3f);
            }
            const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            Check(code >= smallest[length] && code <= 0x10ffff);
            Check(code < 0xd800 || code > 0xdfff);
            Check(code > 0x9f); // no C1 control
        }
        i += length;
    }
}

// The bytes shown stands for.
std::string ReadBack(std::string_view shown) {
    std::string bytes;
    for (std::size_t i = 0; i < shown.size();) {
        if (shown[i] != '\\') {
            bytes += shown[i++];
            continue;
        }
        Check(i + 1 < shown.size());
        const char kind = shown[i + 1];
        if (kind == '\\') {
            bytes += '\\';
            i += 2;
        } else if (kind == 'x') {
            Check(i + 4 <= shown.size());
            bytes += static_cast<char>(Hex(shown.substr(i + 2, 2)));
            i += 4;
        } else {
            Check(kind == 'u' && i + 6 <= shown.size());
            const std::uint32_t code = Hex(shown.substr(i + 2, 4));
            Check(code >= 0x80 && code <= 0x9f);
            bytes += static_cast<char>(0xc2);
            bytes += static_cast<char>(code);
            i += 6;
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string shown = runtime::VisibleText(text);
    CheckShown(shown);
    Check(ReadBack(shown) == text);
    return 0;
}
