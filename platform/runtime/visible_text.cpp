/*
 * Makes outside text printable by walking it one UTF-8 sequence at a time: SequenceLength tells
 * VisibleText how many bytes belong together, and these are then copied whole or written as an
 * escape through AppendEscape.
 */
#include "runtime/visible_text.h"

#include <cstdint>

namespace runtime {
namespace {

// The length of the well-formed UTF-8 sequence at the start of text (the
// table of the Unicode standard: no overlong form, no surrogate, nothing past
// U+10FFFF), or 0.
std::size_t SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const auto continuation = [&](std::size_t i, std::uint8_t low = 0x80,
                                  std::uint8_t high = 0xbf) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    // text must not be empty here; VisibleText's loop condition sees to that.
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xc2 && lead <= 0xdf) {
        return continuation(1) ? 2 : 0;
    }
    if (lead >= 0xe0 && lead <= 0xef) {
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F a
        // surrogate.
        const std::uint8_t low = lead == 0xe0 ? 0xa0 : 0x80;
        const std::uint8_t high = lead == 0xed ? 0x9f : 0xbf;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        const std::uint8_t low = lead == 0xf0 ? 0x90 : 0x80;
        const std::uint8_t high = lead == 0xf4 ? 0x8f : 0xbf;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

void AppendEscape(std::string& shown, std::string_view prefix, std::uint32_t value, int digits) {
    constexpr std::string_view kHex = "0123456789abcdef";
    shown += prefix;
    // Highest digit first: with four digits shift runs 12, 8, 4, 0, so 0x9b comes out as 009b.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        shown += kHex[(value >> shift) & 0xf];
    }
}

} // namespace

std::string VisibleText(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::string_view rest = text.substr(i);
        const std::size_t length = SequenceLength(rest);
        const auto lead = static_cast<std::uint8_t>(rest[0]);
        if (length == 0) {
            AppendEscape(shown, "\\x", lead, 2);
            // Only one byte is passed over, so text after a broken lead survives: E2 41 gives \xe2
            // and then A.
            ++i;
            continue;
        }
        if (lead < 0x20 || lead == 0x7f) {
            AppendEscape(shown, "\\x", lead, 2);
        } else if (lead == '\\') {
            shown += "\\\\";
        } else if (length == 2 && lead == 0xc2 && static_cast<std::uint8_t>(rest[1]) < 0xa0) {
            // U+0080 to U+009F are encoded as C2 80 to C2 9F, so the second byte equals the code
            // point.
            AppendEscape(shown, "\\u", static_cast<std::uint8_t>(rest[1]), 4);
        } else {
            shown += rest.substr(0, length);
        }
        i += length;
    }
    return shown;
}

} // namespace runtime
