/*
 * Checks the conversion between single-byte code pages and UTF-8 in both directions, and the
 * choice of a code page from a locale name or from the environment. Two parameterised tables pair
 * locale names and damaged or unmappable UTF-8 with the expected result, while the other
 * conversion tests pass byte strings through AnsiToUtf8 and Utf8ToAnsi. Non-ASCII input and
 * results are spelled as byte escapes, so they do not depend on the encoding of the source. The
 * environment test works in child processes, and the last test holds the default code page against
 * the descriptor-based converter.
 */
#include "printable.h"
#include "runtime/iconv_converter.h"
#include "runtime/text.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using runtime::AnsiToUtf8;
using runtime::CodePageForLocale;
using runtime::Utf8ToAnsi;

const std::string kCp1252 = "CP1252";
const std::string kCp1251 = "CP1251";
// Comparing a std::string with this pointer compares the text, which works because none of the
// three bytes is NUL.
constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

struct LocaleCase {
    const char* locale;
    const char* codePage;
};

// GoogleTest prints a parameter through this operator. Printable keeps the Cyrillic locale name
// readable as \xD1\x80\xD1\x83_RU.
std::ostream& operator<<(std::ostream& out, const LocaleCase& c) {
    return out << '"' << Printable(c.locale) << '"';
}

class CodePageForLocaleTable : public testing::TestWithParam<LocaleCase> {};

TEST_P(CodePageForLocaleTable, PicksTheLanguagesCodePage) {
    EXPECT_EQ(CodePageForLocale(GetParam().locale), GetParam().codePage);
}

// Only the language part decides: region, encoding and modifier may follow or be absent, and
// sr_RS@latin still gives the Cyrillic page. The last two cases show that a bare "ru" is enough
// and that letter case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Languages, CodePageForLocaleTable,
    testing::Values(LocaleCase{"ru_RU.UTF-8", "CP1251"}, LocaleCase{"uk_UA", "CP1251"},
                    LocaleCase{"be_BY.UTF-8", "CP1251"}, LocaleCase{"bg_BG", "CP1251"},
                    LocaleCase{"sr_RS@latin", "CP1251"}, LocaleCase{"mk_MK.UTF-8", "CP1251"},
                    LocaleCase{"pl_PL.UTF-8", "CP1250"}, LocaleCase{"cs_CZ", "CP1250"},
                    LocaleCase{"sk_SK", "CP1250"}, LocaleCase{"hu_HU", "CP1250"},
                    LocaleCase{"sl_SI", "CP1250"}, LocaleCase{"hr_HR", "CP1250"},
                    LocaleCase{"ro_RO", "CP1250"}, LocaleCase{"sq_AL", "CP1250"},
                    LocaleCase{"el_GR.UTF-8", "CP1253"}, LocaleCase{"tr_TR.UTF-8", "CP1254"},
                    LocaleCase{"az_AZ", "CP1254"}, LocaleCase{"he_IL.UTF-8", "CP1255"},
                    LocaleCase{"ar_EG", "CP1256"}, LocaleCase{"fa_IR", "CP1256"},
                    LocaleCase{"ur_PK", "CP1256"}, LocaleCase{"et_EE", "CP1257"},
                    LocaleCase{"lv_LV", "CP1257"}, LocaleCase{"lt_LT", "CP1257"},
                    LocaleCase{"vi_VN.UTF-8", "CP1258"}, LocaleCase{"ru", "CP1251"},
                    LocaleCase{"RU_ru", "CP1251"}));

// The language must match as a whole. "russian" and "ru-RU" both begin with "ru", but what follows
// is neither the end nor a separator the lookup accepts, so a plain prefix match would fail here.
INSTANTIATE_TEST_SUITE_P(DefaultToCp1252, CodePageForLocaleTable,
                         testing::Values(LocaleCase{"de_DE.UTF-8", "CP1252"},
                                         LocaleCase{"en_US", "CP1252"},
                                         LocaleCase{"fr_FR.UTF-8", "CP1252"},
                                         LocaleCase{"C", "CP1252"}, LocaleCase{"C.UTF-8", "CP1252"},
                                         LocaleCase{"POSIX", "CP1252"}, LocaleCase{"", "CP1252"},
                                         LocaleCase{"r", "CP1252"}, LocaleCase{"russian", "CP1252"},
                                         LocaleCase{"ru-RU", "CP1252"}, LocaleCase{"_RU", "CP1252"},
                                         LocaleCase{"\xD1\x80\xD1\x83_RU", "CP1252"},
                                         LocaleCase{"ja_JP.UTF-8", "CP1252"}));

// Each byte on its own to UTF-8 and back: the defined bytes come back as they
// were, the undefined ones become U+FFFD and then '?'.
void ExpectEveryByteRoundTrips(const std::string& codePage, const std::string& undefined) {
    // Collects the same 256 bytes into one string, so that the final check also covers characters
    // converted next to each other.
    std::string all;
    std::string expectedBack;
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        // The byte string has an explicit length of one, so NUL is searched for as a byte. Built
        // from a C string it would be empty, and find would report it in any set, making NUL count
        // as undefined.
        const bool isUndefined = undefined.find(byte) != std::string::npos;
        const std::string utf8 = AnsiToUtf8(byte, codePage);
        if (isUndefined) {
            EXPECT_EQ(utf8, kReplacement) << codePage << " byte " << b;
        } else {
            EXPECT_NE(utf8, kReplacement) << codePage << " byte " << b;
        }
        EXPECT_EQ(Utf8ToAnsi(utf8, codePage), isUndefined ? "?" : byte)
            << codePage << " byte " << b;
        all += byte;
        expectedBack += isUndefined ? "?" : byte;
    }
    // In one call each undefined byte must still cost exactly one '?': for CP1252 the result has
    // 256 bytes, five of them substitutes.
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all, codePage), codePage), expectedBack) << codePage;
}

TEST(Text, Cp1252RoundTripsEveryDefinedByte) {
    ExpectEveryByteRoundTrips(kCp1252, "\x81\x8D\x8F\x90\x9D");
    EXPECT_EQ(AnsiToUtf8("\x80\x9F\xE4", kCp1252), "\xE2\x82\xAC\xC5\xB8\xC3\xA4"); // € Ÿ ä
}

TEST(Text, Cp1251RoundTripsEveryDefinedByte) {
    ExpectEveryByteRoundTrips(kCp1251, "\x98");
    EXPECT_EQ(AnsiToUtf8("\xC0\xFF\x88", kCp1251), "\xD0\x90\xD1\x8F\xE2\x82\xAC"); // А я €
}

TEST(Text, DegreeSignIsOneByteInBothCodePages) {
    // 0xB0 is U+00B0 in both pages and takes two bytes in UTF-8, so the text grows by one byte on
    // the way out and shrinks by one on the way back.
    for (const std::string& codePage : {kCp1252, kCp1251}) {
        EXPECT_EQ(AnsiToUtf8("359,9\xB0", codePage), "359,9\xC2\xB0") << codePage;
        EXPECT_EQ(Utf8ToAnsi("0.7\xC2\xB0", codePage), "0.7\xB0") << codePage;
    }
}

TEST(Text, NulBytesAreText) {
    // The lengths are passed because a string built from the bare literal would stop at the first
    // NUL. The UTF-8 form is one byte longer, 6 against 5, as only 0xB0 grows.
    const std::string ansi("a\0b\xB0\0", 5);
    const std::string utf8("a\0b\xC2\xB0\0", 6);
    EXPECT_EQ(AnsiToUtf8(ansi, kCp1252), utf8);
    EXPECT_EQ(Utf8ToAnsi(utf8, kCp1252), ansi);
    EXPECT_EQ(AnsiToUtf8(std::string(3, '\0'), kCp1251), std::string(3, '\0'));
}

TEST(Text, EmptyAndAsciiTextPassUnchanged) {
    EXPECT_EQ(AnsiToUtf8("", kCp1252), "");
    EXPECT_EQ(Utf8ToAnsi("", kCp1251), "");
    EXPECT_EQ(AnsiToUtf8("Rotierte Schrift\r\n", kCp1251), "Rotierte Schrift\r\n");
    EXPECT_EQ(Utf8ToAnsi("Form1", kCp1252), "Form1");
}

struct Utf8Case {
    // Becomes the suffix of the test name, so it must be unique in the table and hold only letters
    // and digits.
    const char* name;
    // A std::string and not a char pointer, since NulAfterBadByte has a NUL in the middle of its
    // text.
    std::string utf8;
    std::string ansi; // in CP1252
};

std::ostream& operator<<(std::ostream& out, const Utf8Case& c) {
    return out << c.name;
}

class Utf8ToCp1252 : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ToCp1252, SubstitutesWhatCannotBeHeld) {
    // The number of '?' shows where a malformed sequence ends. E2 82 before "A" is a valid
    // beginning cut short and gives one; in ED A0 80 the second byte may not follow ED, so each of
    // the three bytes is replaced separately.
    EXPECT_EQ(Utf8ToAnsi(GetParam().utf8, kCp1252), GetParam().ansi);
}

// Each character the code page lacks, and each malformed sequence (its
// longest malformed prefix), becomes one '?'; the text around it survives.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8ToCp1252,
    testing::Values(Utf8Case{"Cjk",
                             "a\xE6\x97\xA5\xE6\x9C\xAC"
                             "b",
                             "a??b"},
                    Utf8Case{"Cyrillic", "\xD0\xAF\xC3\xA4", "?\xE4"},
                    Utf8Case{"Emoji", "\xF0\x9F\x98\x80!", "?!"},
                    Utf8Case{"TruncatedAtEnd", "a\xC3", "a?"},
                    Utf8Case{"TruncatedThreeByte",
                             "\xE2\x82"
                             "A",
                             "?A"},
                    Utf8Case{"TruncatedFourByteAtEnd", "x\xF0\x9F\x98", "x?"},
                    Utf8Case{"LoneContinuations", "\x80\xBF", "??"},
                    Utf8Case{"InvalidLeads", "\xFF\xFE\xC0\xC1", "????"},
                    Utf8Case{"Overlong",
                             "\xC0\xAF"
                             "\xE0\x80\xAF",
                             "?????"},
                    Utf8Case{"Surrogate",
                             "\xED\xA0\x80"
                             "z",
                             "???z"},
                    Utf8Case{"AboveUnicode", "\xF4\x90\x80\x80", "????"},
                    Utf8Case{"LeadThenAscii", "\xC3(", "?("},
                    // iconv drops tag characters (U+E0000..U+E007F) unasked.
                    Utf8Case{"TagCharacters",
                             "a\xF3\xA0\x80\xA0"
                             "b\xF3\xA0\x81\xBF",
                             "a?b?"},
                    Utf8Case{"NulAfterBadByte", std::string("\xC3\0\xC3\xA4", 4),
                             std::string("?\0\xE4", 3)}),
    [](const testing::TestParamInfo<Utf8Case>& test) { return test.param.name; });

TEST(Text, UnmappableCharactersInCp1251) {
    // The mirror image of the CP1252 cases: here the Cyrillic letter has a byte and the German one
    // does not.
    EXPECT_EQ(Utf8ToAnsi("\xC3\x84\xD0\xAF", kCp1251), "?\xDF"); // Ä Я
}

TEST(Text, UnknownCodePageIsTakenAsCp1252) {
    // An unknown name is not an error. 0x80 becoming the euro sign tells CP1252 apart from CP1251,
    // where that byte is another character.
    EXPECT_EQ(AnsiToUtf8("\x80\xB0", "NO-SUCH-CODE-PAGE"), "\xE2\x82\xAC\xC2\xB0");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC", ""), "\x80");
}

TEST(Text, LongTextConvertsWhole) {
    // Three UTF-8 bytes per input byte: more than the first guess of room.
    const std::string euros(100000, '\x80');
    const std::string utf8 = AnsiToUtf8(euros, kCp1252);
    // Must be an ASSERT: on a shorter string the substr below would throw std::out_of_range.
    // 100000 input bytes at three bytes each make 300000, so the last character starts at 299997.
    ASSERT_EQ(utf8.size(), 300000u);
    EXPECT_EQ(utf8.substr(299997), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToAnsi(utf8, kCp1252), euros);
}

// CP1258 holds a base letter back until it knows no combining mark follows;
// the conversion must still write the last one.
TEST(Text, CombiningCodePageWritesItsLastCharacter) {
    const std::string cp1258 = "CP1258";
    EXPECT_EQ(AnsiToUtf8("\xE2", cp1258), "\xC3\xA2"); // â
    // The second letter releases the first, but only the end of the input can release the second.
    EXPECT_EQ(AnsiToUtf8("\xE2\xE2", cp1258), "\xC3\xA2\xC3\xA2");
    EXPECT_EQ(AnsiToUtf8("\xE2\xFF", cp1258), "\xC3\xA2\xC3\xBF");
    // The page has no single byte for this letter, so one character becomes two bytes, the base
    // letter and then the mark.
    EXPECT_EQ(Utf8ToAnsi("\xE1\xBA\xA0", cp1258), "A\xF2"); // Ạ as A + dot below
}

// The user's code page is read once per process, so each case runs in a
// fresh process with its own environment.
class UserCodePageTest : public testing::Test {
protected:
    // In this style the child process runs the test binary from the start instead of continuing as
    // a fork, so it cannot inherit a code page that the parent has already read.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs in the child. The variables are set before the code page is first asked for, and the
// outcome goes back as the exit status, 0 for a match and 1 otherwise, because the parent sees no
// assertion made here.
void ExitWithUserCodePage(const char* lcAll, const char* lcCtype, const char* lang,
                          const char* expected) {
    setenv("LC_ALL", lcAll, 1);
    setenv("LC_CTYPE", lcCtype, 1);
    setenv("LANG", lang, 1);
    std::exit(runtime::UserCodePage() == expected ? 0 : 1);
}

// Each step empties one more variable, which hands the choice to the next one: Greek from LC_ALL,
// then Russian from LC_CTYPE, then Polish from LANG, and CP1252 when all three are empty.
TEST_F(UserCodePageTest, ReadsLcAllThenLcCtypeThenLang) {
    EXPECT_EXIT(ExitWithUserCodePage("el_GR.UTF-8", "ru_RU.UTF-8", "pl_PL", "CP1253"),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitWithUserCodePage("", "ru_RU.UTF-8", "pl_PL", "CP1251"),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitWithUserCodePage("", "", "pl_PL", "CP1250"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitWithUserCodePage("", "", "", "CP1252"), testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// The default code page is converted without iconv; every byte must come out
// as iconv's own converter gives it, undefined bytes replaced alike.
TEST(DefaultCodePageTest, EveryByteConvertsAsIconvConvertsIt) {
    // The target encoding comes first and the source second, as in iconv_open. The result may be
    // null and is dereferenced in the loop, hence the ASSERT.
    const runtime::detail::IconvDescriptor* cd =
        runtime::detail::CachedDescriptor("UTF-8", kCp1252);
    ASSERT_NE(cd, nullptr);
    // In a single-byte code page a bad sequence is one byte long, so the length function can
    // return 1 without looking at the input.
    const runtime::detail::Substitution replace{kReplacement,
                                                [](std::string_view) -> std::size_t { return 1; }};
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        EXPECT_EQ(AnsiToUtf8(text, kCp1252), runtime::detail::ConvertLossy(*cd, text, replace))
            << "byte 0x" << std::hex << byte;
    }
    // Mixes ASCII, mapped and undefined bytes in one string, which the loop over single bytes
    // cannot cover. The std::string around the replacement is needed because two character
    // pointers cannot be added.
    EXPECT_EQ(AnsiToUtf8("12,5\xB0 \x80\x81", kCp1252),
              "12,5\xC2\xB0 \xE2\x82\xAC" + std::string(kReplacement));
}

} // namespace
