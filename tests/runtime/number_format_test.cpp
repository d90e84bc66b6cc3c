/*
 * Checks how a locale name becomes two single-byte separators, one for decimals and one for
 * thousands, and what stands in when the locale or the target code page cannot be used. The lookup
 * must leave the process locale unchanged. The user's own format comes from environment variables
 * and is kept for the life of the process, so its cases run in child processes that set the
 * environment before the first read. The table of installed locales needs those locales on the
 * machine.
 */
#include "printable.h"
#include "runtime/number_format.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

using runtime::NumberFormatForLocale;

struct LocaleFormat {
    const char* locale;
    char decimal;
    char thousands;
};

std::ostream& operator<<(std::ostream& out, const LocaleFormat& c) {
    return out << '"' << Printable(c.locale) << '"';
}

class NumberFormatTable : public testing::TestWithParam<LocaleFormat> {};

TEST_P(NumberFormatTable, ReadsTheLocalesSeparators) {
    const runtime::NumberFormat format = NumberFormatForLocale(GetParam().locale);
    EXPECT_EQ(format.DecimalSeparator, GetParam().decimal);
    EXPECT_EQ(format.ThousandSeparator, GetParam().thousands);
}

// Russian and French group with a narrow no-break space in UTF-8 and with a
// no-break space in ISO-8859-5; both become the code page's no-break space.
INSTANTIATE_TEST_SUITE_P(
    Installed, NumberFormatTable,
    testing::Values(LocaleFormat{"de_DE.UTF-8", ',', '.'}, LocaleFormat{"de_DE", ',', '.'},
                    LocaleFormat{"en_US.UTF-8", '.', ','}, LocaleFormat{"ru_RU.UTF-8", ',', '\xA0'},
                    LocaleFormat{"ru_RU", ',', '\xA0'}, LocaleFormat{"fr_FR.UTF-8", ',', '\xA0'}));

// Names that cannot be loaded, including one shaped like a path and one of non-text bytes, give
// the same full stop and comma as the plain "C" locale.
INSTANTIATE_TEST_SUITE_P(Defaults, NumberFormatTable,
                         testing::Values(LocaleFormat{"C", '.', ','},
                                         LocaleFormat{"POSIX", '.', ','},
                                         LocaleFormat{"C.UTF-8", '.', ','},
                                         LocaleFormat{"", '.', ','},
                                         LocaleFormat{"xx_YY.UTF-8", '.', ','},
                                         LocaleFormat{"de_DE.NO-SUCH-CHARSET", '.', ','},
                                         LocaleFormat{"../../etc/passwd", '.', ','},
                                         LocaleFormat{"\xFF\xFE", '.', ','}));

TEST(NumberFormat, ConvertsToTheGivenCodePage) {
    // U+00A0 has no byte in ASCII: the locale then groups no digits.
    const auto ascii = NumberFormatForLocale("ru_RU.UTF-8", "ASCII");
    // Each separator is converted by itself: the comma exists in ASCII and survives although the
    // thousands separator is lost.
    EXPECT_EQ(ascii.DecimalSeparator, ',');
    EXPECT_EQ(ascii.ThousandSeparator, '\0');
    // An unknown target code page converts nothing: the fallbacks apply.
    const auto unknown = NumberFormatForLocale("de_DE.UTF-8", "NO-SUCH-CODE-PAGE");
    EXPECT_EQ(unknown.DecimalSeparator, '.');
    // Differs from an unknown locale name, which falls back to a comma: here grouping is switched
    // off.
    EXPECT_EQ(unknown.ThousandSeparator, '\0');
}

TEST(NumberFormat, LeavesTheProcessLocaleAlone) {
    // Passing nullptr only queries the locale. The result is copied because a later setlocale call
    // may overwrite the returned string.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* name :
         {"de_DE.UTF-8", "ru_RU.UTF-8", "en_US.UTF-8", "fr_FR.UTF-8", "C", "garbage"}) {
        NumberFormatForLocale(name);
    }
    runtime::UserNumberFormat();
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
}

// The user's format is read once per process, so each case runs in a fresh
// process with its own environment.
class UserNumberFormatTest : public testing::Test {
protected:
    // This style starts the test program anew for the child. A bare fork would inherit a format
    // that the parent had already read, as the test above does.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Runs in the child and reports through its exit code, 0 for a match, since the parent cannot see
// the child's variables.
void ExitWithUserFormat(const char* lcAll, const char* lcNumeric, const char* lang, char decimal,
                        char thousands) {
    // These must precede the first call of UserNumberFormat. The final 1 replaces inherited
    // values, and an empty value counts as unset.
    setenv("LC_ALL", lcAll, 1);
    setenv("LC_NUMERIC", lcNumeric, 1);
    setenv("LC_CTYPE", "", 1);
    setenv("LANG", lang, 1);
    const runtime::NumberFormat& format = runtime::UserNumberFormat();
    std::exit(format.DecimalSeparator == decimal && format.ThousandSeparator == thousands ? 0 : 1);
}

// Each case empties one more variable so the next in line decides; with the three empty, the
// defaults apply.
TEST_F(UserNumberFormatTest, ReadsLcAllThenLcNumericThenLang) {
    EXPECT_EXIT(ExitWithUserFormat("en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", '.', ','),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitWithUserFormat("", "de_DE.UTF-8", "en_US.UTF-8", ',', '.'),
                testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitWithUserFormat("", "", "ru_RU.UTF-8", ',', '\xA0'), testing::ExitedWithCode(0),
                "");
    EXPECT_EXIT(ExitWithUserFormat("", "", "", '.', ','), testing::ExitedWithCode(0), "");
}

} // namespace
