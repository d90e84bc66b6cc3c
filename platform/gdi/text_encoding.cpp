#include "gdi/text_encoding.h"

#include "runtime/text.h"

#include <array>
#include <string_view>

namespace gdi {
namespace {

// C0 controls, DEL and the C1 controls.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

char32_t FirstCodePoint(const std::string& utf8) {
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    if (utf8.empty()) {
        return 0;
    }
    if (s[0] < 0x80 || utf8.size() < 2) {
        return s[0];
    }
    return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F); // enough to tell a C1 control
}

// Built once from the run-time library's conversion, so no drawing call
// needs a converter.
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

} // namespace

const std::string& DrawableUtf8OfByte(unsigned char byte) {
    // Never destroyed, like the handle table whose fonts use it.
    static const ByteTable& table = *new ByteTable(runtime::UserCodePage());
    return table[byte];
}

} // namespace gdi
