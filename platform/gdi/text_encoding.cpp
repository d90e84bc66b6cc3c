#include "gdi/text_encoding.h"

#include "runtime/text.h"

#include <array>

namespace gdi {
namespace {

// C0 controls, DEL and the C1 controls.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

char32_t FirstCodePoint(const std::string& utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.empty()) {
        return 0;
    }
    if (s[0] < 0x80 || utf8.size() < 2) {
        return s[0];
    }
    return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);  // enough to tell a C1 control
}

// The code page is single-byte, so each byte converts on its own: the table
// is built once from the run-time library's conversion and spares every
// drawing call a converter.
class ByteTable {
public:
    explicit ByteTable(const std::string& codePage) {
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            std::string utf8 = runtime::AnsiToUtf8(std::string_view(&c, 1), codePage);
            if (!utf8.empty() && !IsControl(FirstCodePoint(utf8))) {
                utf8_[byte] = std::move(utf8);
            }
        }
    }
    const std::string& operator[](unsigned char byte) const { return utf8_[byte]; }

private:
    std::array<std::string, 256> utf8_;
};

const ByteTable& TableForUserCodePage() {
    static ByteTable table(runtime::UserCodePage());
    return table;
}

} // namespace

std::string DrawableUtf8(std::string_view bytes) {
    const ByteTable& table = TableForUserCodePage();
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        utf8 += table[static_cast<unsigned char>(c)];
    }
    return utf8;
}

} // namespace gdi
