#pragma once
// Test parameters in test names: bytes outside printable ASCII as \xNN, so
// the names ctest lists stay plain text.

#include <cstdio>
#include <string>
#include <string_view>

inline std::string Printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
    }
    return out;
}
