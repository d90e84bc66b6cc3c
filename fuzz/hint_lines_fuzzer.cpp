// Feeds any hint text to the line-break rule and asserts what it promises:
// the same length, no '@' left, each '@' a carriage return and every other
// byte as it was, and breaking the result again changes nothing.

#include "fuzz_check.h"
#include "hint_lines.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const AnsiString lines = BreakHintLines(text);
    Check(lines.size() == text.size());
    Check(lines.find('@') == AnsiString::npos);
    for (std::size_t i = 0; i < text.size(); ++i) {
        Check(lines[i] == (text[i] == '@' ? '\r' : text[i]));
    }
    Check(BreakHintLines(lines) == lines);
    return 0;
}
