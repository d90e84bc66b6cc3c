// Prints the labels of Swivlet's first presses, one a line in UTF-8, drawn
// as Swivlet draws them: the tests compare what a screen reader says with
// them. Swivlet's generator starts from the same state in every run.
#include "angle_arithmetic.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// The labels are in the program's single-byte code page; the degree sign is
// the one byte past ASCII in them.
std::string ToUtf8(std::string_view label) {
    std::string utf8;
    for (const char c : label) {
        if (c == '\xB0') {
            utf8 += "\xC2\xB0";
        } else {
            utf8 += c;
        }
    }
    return utf8;
}

} // namespace

int main(int argc, char** argv) {
    int count = 0;
    const std::string_view text = argc == 2 ? argv[1] : "";
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (argc != 2 || error != std::errc{} || end != text.data() + text.size() || count < 0) {
        std::fprintf(stderr, "usage: orca_swivlet_labels COUNT\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        const AnsiString label = FormatAngleLabel(RandomAngle());
        std::printf("%s\n", ToUtf8(std::string_view(label.data(), label.size())).c_str());
    }
    return 0;
}
