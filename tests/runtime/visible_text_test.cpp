#include "printable.h"
#include "runtime/visible_text.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct VisibleCase {
    std::string text;
    std::string shown;
};

std::ostream& operator<<(std::ostream& out, const VisibleCase& c) {
    return out << '"' << Printable(c.text) << '"';
}

class VisibleTextTable : public testing::TestWithParam<VisibleCase> {};

TEST_P(VisibleTextTable, WritesOutWhatWouldActOnTheTerminal) {
    EXPECT_EQ(runtime::VisibleText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleTextTable,
    testing::Values(
        // Plain and well-formed text passes as it is.
        VisibleCase{"", ""}, VisibleCase{":0.0", ":0.0"},
        VisibleCase{"Zeichenfl\xC3\xA4"
                    "che \xE2\x82\xAC \xF0\x9F\x98\x80",
                    "Zeichenfl\xC3\xA4"
                    "che \xE2\x82\xAC \xF0\x9F\x98\x80"},
        VisibleCase{"\xC2\xA0\xC2\xB0", "\xC2\xA0\xC2\xB0"}, // NBSP and degree: past C1
        // C0 controls, DEL, the backslash.
        VisibleCase{"w\x1b[31m-1", "w\\x1b[31m-1"},
        VisibleCase{"a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
        VisibleCase{std::string("a\0b", 3), "a\\x00b"}, VisibleCase{"\x7f", "\\x7f"},
        VisibleCase{"C:\\x1b", "C:\\\\x1b"},
        // C1 controls, CSI among them, in their UTF-8 form.
        VisibleCase{"\xC2\x9B"
                    "31m",
                    "\\u009b31m"},
        VisibleCase{"\xC2\x80\xC2\x9F", "\\u0080\\u009f"},
        // Bytes that are no UTF-8: a lone C1 byte, stray continuation, a
        // truncated sequence, overlong forms, a surrogate, past U+10FFFF.
        VisibleCase{"\x9B"
                    "31m",
                    "\\x9b31m"},
        VisibleCase{"\x80", "\\x80"}, VisibleCase{"\xE2\x82", "\\xe2\\x82"},
        VisibleCase{"\xC0\xAF", "\\xc0\\xaf"}, VisibleCase{"\xE0\x80\xAF", "\\xe0\\x80\\xaf"},
        VisibleCase{"\xED\xA0\x80", "\\xed\\xa0\\x80"},
        VisibleCase{"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, VisibleCase{"\xFF", "\\xff"},
        // A broken sequence does not swallow the character after it.
        VisibleCase{"\xE2\x82"
                    "A",
                    "\\xe2\\x82"
                    "A"}));

} // namespace
