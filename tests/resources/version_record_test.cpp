/*
 * Tests the version record at two levels. The record loaded from the probe executable must hold
 * the project's version, language and texts, and its code page texts are converted by iconv to
 * compare them with the UTF-8 ones. The parsers get small hand-written sections, and a malformed
 * one must give nullopt. The numeric part is not written by hand: FixedVersionTest reads it from
 * the probe, and its tests start from those bytes.
 */
#include "resources/resources.h"
#include "resources/version_record.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <memory>
#include <ostream>
#include <string>

namespace resources {
namespace {

Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Text of a code page in UTF-8, by iconv; nullopt where iconv refuses it.
std::optional<std::string> CodePageToUtf8(std::string_view text, std::uint16_t codePage) {
    const std::unique_ptr<void, int (*)(iconv_t)> converter(
        iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str()), iconv_close);
    if (converter.get() == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string in(text);
    // Four bytes for each input byte, as no UTF-8 character is longer. The ten Cyrillic letters of
    // FileDescription get 40 bytes and use 20, so outLeft ends at 20 and the resize below keeps
    // 20.
    std::string out(4 * in.size(), '\0');
    char* inAt = in.data();
    char* outAt = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    if (iconv(converter.get(), &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    out.resize(out.size() - outLeft);
    return out;
}

TEST(VersionRecordTest, ProbeCarriesTheProjectRecord) {
    const auto record = LoadVersionRecord(RESOURCE_PROBE);
    ASSERT_TRUE(record);

    const VersionNumber projectVersion{PROJECT_VERSION_PARTS};
    EXPECT_EQ(record->fixed, (FixedVersion{projectVersion, projectVersion, kVersionFlagsRelease,
                                           kVersionOsLinux, kVersionFileApplication}));
    // A new project version needs this text and the two version texts below changed too; the
    // numbers above follow PROJECT_VERSION_PARTS.
    EXPECT_EQ(VersionText(projectVersion), "1.0.0.0");
    EXPECT_EQ(record->translation, (Translation{0x0419, 1251}));

    const VersionTexts expected{
        {"Comments", ""},           {"FileDescription", "Компиляция"},
        {"FileVersion", "1.0.0.0"}, {"InternalName", ""},
        {"LegalCopyright", ""},     {"LegalTrademarks", ""},
        {"OriginalFilename", ""},   {"PrivateBuild", ""},
        {"ProductName", ""},        {"ProductVersion", "1.0.0.0"},
        {"SpecialBuild", ""},
    };
    EXPECT_EQ(record->texts, expected);
}

TEST(VersionRecordTest, AnsiTextsSayInTheirCodePageWhatTheUtf8TextsSay) {
    const auto record = LoadVersionRecord(RESOURCE_PROBE);
    ASSERT_TRUE(record);
    // Equal sizes, and texts.at throwing on an unknown key, together show that both tables have
    // the same keys.
    ASSERT_EQ(record->ansiTexts.size(), record->texts.size());
    for (const auto& [key, ansi] : record->ansiTexts) {
        EXPECT_EQ(CodePageToUtf8(ansi, record->translation.codePage), record->texts.at(key)) << key;
    }
    // Ten bytes, one a letter, checked without going through iconv.
    EXPECT_EQ(record->ansiTexts.at("FileDescription"), "\xCA\xEE\xEC\xEF\xE8\xEB\xFF\xF6\xE8\xFF");
}

struct TextsCase {
    const char* name;
    std::string_view section;
    std::optional<VersionTexts> expected;
};

void PrintTo(const TextsCase& testCase, std::ostream* out) {
    *out << testCase.name;
}

class VersionTextsTest : public ::testing::TestWithParam<TextsCase> {};

TEST_P(VersionTextsTest, Parses) {
    EXPECT_EQ(ParseVersionTexts(BytesOf(GetParam().section)), GetParam().expected);
}

using namespace std::string_view_literals;

// The sv suffix keeps the zero bytes inside a literal but does not count the one that ends it, so
// LastStringWithoutNul really lacks its last. In a new case, a digit from 0 to 7 right after \0
// would be read as part of the same escape.
const TextsCase kTextsCases[] = {
    {"Empty", ""sv, VersionTexts{}},
    {"EmptyValues", "A=\0B=\0"sv, VersionTexts{{"A", ""}, {"B", ""}}},
    {"EqualsInValue", "A=b=c\0"sv, VersionTexts{{"A", "b=c"}}},
    {"TrailingPadding", "A=1\0\0\0\0"sv, VersionTexts{{"A", "1"}}},
    {"NoEqualsSign", "A=1\0Key\0"sv, std::nullopt},
    {"EmptyKey", "=value\0"sv, std::nullopt},
    {"KeyTwice", "A=1\0A=2\0"sv, std::nullopt},
    {"LastStringWithoutNul", "A=1\0B=2"sv, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, VersionTextsTest, ::testing::ValuesIn(kTextsCases),
                         test_support::CaseName());

TEST(VersionRecordTest, ParsesTranslation) {
    EXPECT_EQ(ParseTranslation("0x0419 1251"), (Translation{0x0419, 1251}));
    EXPECT_EQ(ParseTranslation("0x409 1252"), (Translation{0x0409, 1252}));
    // Both numbers must fit 16 bits: 0x10000 and 70000 are above 65535. The language needs its 0x,
    // the code page is decimal, and exactly one space stands between them.
    for (const std::string_view bad :
         {"", "0419 1251", "0x0419", "0x0419 ", "0x0419  1251", "0x 1251", "0x10000 1251",
          "0x0419 70000", "0x0419 1251x", "0x0419 -1", "0x-419 1251"}) {
        EXPECT_EQ(ParseTranslation(bad), std::nullopt) << '"' << bad << '"';
    }
}

class FixedVersionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto section = ReadElfSection(RESOURCE_PROBE, kVersionFixedSection);
        // If this fails, gtest skips the test's body, so the tests can rely on fixed_ being
        // filled.
        ASSERT_TRUE(section);
        fixed_ = *section;
    }

    Bytes fixed_;
};

TEST_F(FixedVersionTest, RefusesWrongSizeSignatureOrLayout) {
    // The untouched bytes must be accepted first, or the refusals below would prove nothing.
    ASSERT_TRUE(ParseFixedVersion(fixed_));
    Bytes shorter(fixed_.begin(), fixed_.end() - 1);
    Bytes longer = fixed_;
    longer.push_back(0);
    Bytes badSignature = fixed_;
    badSignature[0] = 'X';
    Bytes laterLayout = fixed_;
    laterLayout[4] = 2;
    for (const Bytes& bad : {Bytes{}, shorter, longer, badSignature, laterLayout}) {
        EXPECT_EQ(ParseFixedVersion(bad), std::nullopt);
    }
}

TEST_F(FixedVersionTest, RecordNeedsTranslationAndMatchingTables) {
    // Translation stands only in the first table, so comparing the keys has to leave it out for
    // this pair to be accepted. Each check below changes one argument of the accepted call.
    const Bytes info = BytesOf("Translation=0x0419 1251\0FileVersion=1\0"sv);
    const Bytes ansi = BytesOf("FileVersion=1\0"sv);
    ASSERT_TRUE(ParseVersionRecord(fixed_, info, ansi));

    EXPECT_EQ(ParseVersionRecord(fixed_, BytesOf("FileVersion=1\0"sv), ansi), std::nullopt)
        << "no translation";
    EXPECT_EQ(ParseVersionRecord(fixed_, BytesOf("Translation=Russian\0FileVersion=1\0"sv), ansi),
              std::nullopt)
        << "unreadable translation";
    EXPECT_EQ(ParseVersionRecord(fixed_, info, BytesOf("ProductVersion=1\0"sv)), std::nullopt)
        << "tables with different keys";
    EXPECT_EQ(ParseVersionRecord(fixed_, info, BytesOf("FileVersion=1"sv)), std::nullopt)
        << "malformed code page table";
    EXPECT_EQ(ParseVersionRecord({}, info, ansi), std::nullopt) << "no numeric part";
}

} // namespace
} // namespace resources
