// Feeds any bytes to the code-page conversions and any strings to the locale
// name readers. Byte 0 picks the test (mod 3), byte 1 the code page from the
// list below (mod its size); the rest is the text:
//   0  code-page bytes to UTF-8 and back;
//   1  UTF-8 (well formed or not) to code-page bytes and back;
//   2  three locale strings, split at '\n', as LC_ALL, LC_CTYPE and LANG
//      (an empty one unset, or set empty when byte 1 says so).
// Besides the sanitizers' checks it asserts that
//   - a conversion gives the same result again after another one on the same
//     cached converter, and UTF-8 output is well formed;
//   - for the plain single-byte code pages, both directions give exactly what
//     the code page's own byte table gives, so bytes round-trip except those
//     the page leaves undefined, and characters except those it lacks;
//   - for the code pages that compose characters, the text round-trips in
//     Unicode;
//   - the language, code page and number format of a locale name follow from
//     its language alone, and the format writes what it says.

#include "fuzz_check.h"
#include "runtime/format_float.h"
#include "runtime/locale_name.h"
#include "runtime/number_format.h"
#include "runtime/text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Kind {
    SingleByte, // one byte, one character, both ways
    Composing,  // single-byte, but combining marks join the letter before them
    Fallback,   // a name iconv does not know, or none: taken as CP1252
    Other,      // multibyte or stateful: only the generic checks hold
};

struct CodePage {
    const char* name;
    Kind kind;
};

constexpr std::array kCodePages{
    CodePage{"CP1250", Kind::SingleByte}, CodePage{"CP1251", Kind::SingleByte},
    CodePage{"CP1252", Kind::SingleByte}, CodePage{"CP1253", Kind::SingleByte},
    CodePage{"CP1254", Kind::SingleByte}, CodePage{"CP1256", Kind::SingleByte},
    CodePage{"CP1257", Kind::SingleByte}, CodePage{"CP866", Kind::SingleByte},
    CodePage{"KOI8-R", Kind::SingleByte}, CodePage{"ISO-8859-1", Kind::SingleByte},
    CodePage{"CP1255", Kind::Composing},  CodePage{"CP1258", Kind::Composing},
    CodePage{"", Kind::Fallback},         CodePage{"NO-SUCH-CODE-PAGE", Kind::Fallback},
    CodePage{"UTF-7", Kind::Other},       CodePage{"ISO-2022-JP", Kind::Other},
    CodePage{"SHIFT_JIS", Kind::Other},   CodePage{"UTF-8", Kind::Other},
};

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the well-formed UTF-8 sequence at the start of `rest`, or of
// its longest malformed prefix (at least 1) with `wellFormed` false. Written
// from the Unicode table of well-formed sequences, apart from the code under
// test.
std::size_t Utf8Unit(std::string_view rest, bool& wellFormed) {
    struct Row {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        std::size_t length;
    };
    static constexpr std::array kRows{
        Row{0x00, 0x7F, 0, 0, 1},       Row{0xC2, 0xDF, 0x80, 0xBF, 2},
        Row{0xE0, 0xE0, 0xA0, 0xBF, 3}, Row{0xE1, 0xEC, 0x80, 0xBF, 3},
        Row{0xED, 0xED, 0x80, 0x9F, 3}, Row{0xEE, 0xEF, 0x80, 0xBF, 3},
        Row{0xF0, 0xF0, 0x90, 0xBF, 4}, Row{0xF1, 0xF3, 0x80, 0xBF, 4},
        Row{0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const auto lead = static_cast<unsigned char>(rest[0]);
    const auto row = std::ranges::find_if(
        kRows, [lead](const Row& r) { return lead >= r.leadLow && lead <= r.leadHigh; });
    wellFormed = false;
    if (row == kRows.end()) {
        return 1;
    }
    for (std::size_t i = 1; i < row->length; ++i) {
        const auto byte = i < rest.size() ? static_cast<unsigned char>(rest[i]) : 0;
        const bool fits = i == 1 ? byte >= row->secondLow && byte <= row->secondHigh
                                 : byte >= 0x80 && byte <= 0xBF;
        if (i >= rest.size() || !fits) {
            return i;
        }
    }
    wellFormed = true;
    return row->length;
}

bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        bool wellFormed = false;
        at += Utf8Unit(text.substr(at), wellFormed);
        if (!wellFormed) {
            return false;
        }
    }
    return true;
}

// A single-byte code page as iconv converts its bytes one at a time.
struct ByteTable {
    std::array<std::string, 256> utf8;             // U+FFFD where undefined
    std::map<std::string, char, std::less<>> byte; // the defined ones back
};

const ByteTable& TableOf(const std::string& codePage) {
    static std::map<std::string, ByteTable> tables;
    auto [entry, added] = tables.try_emplace(codePage);
    ByteTable& table = entry->second;
    if (added) {
        for (int b = 0; b < 256; ++b) {
            const std::string one(1, static_cast<char>(b));
            table.utf8[b] = runtime::AnsiToUtf8(one, codePage);
            if (table.utf8[b] != kReplacement) {
                Check(table.byte.emplace(table.utf8[b], one[0]).second);
            }
        }
    }
    return table;
}

// The same conversion again, after another on the converter it shares.
template <typename Convert>
void CheckRepeatable(Convert convert, std::string_view text, const std::string& result) {
    std::string reversed(text);
    std::ranges::reverse(reversed);
    convert(reversed);
    Check(convert(text) == result);
}

void CheckBytesToUtf8(std::string_view bytes, const CodePage& page) {
    const std::string codePage = page.name;
    const auto toUtf8 = [&](std::string_view t) { return runtime::AnsiToUtf8(t, codePage); };
    const auto toAnsi = [&](std::string_view t) { return runtime::Utf8ToAnsi(t, codePage); };
    const std::string utf8 = toUtf8(bytes);
    CheckRepeatable(toUtf8, bytes, utf8);
    if (page.kind == Kind::Other) {
        return;
    }
    Check(IsWellFormedUtf8(utf8));
    if (page.kind == Kind::Composing) {
        if (utf8.find(kReplacement) == std::string::npos) {
            Check(toUtf8(toAnsi(utf8)) == utf8);
        }
        return;
    }
    const ByteTable& table = TableOf(page.kind == Kind::Fallback ? "CP1252" : codePage);
    std::string expected;
    std::string roundTrip;
    for (const char c : bytes) {
        const std::string& character = table.utf8[static_cast<unsigned char>(c)];
        expected += character;
        roundTrip += character == kReplacement ? '?' : c;
    }
    Check(utf8 == expected);
    Check(toAnsi(utf8) == roundTrip);
}

void CheckUtf8ToBytes(std::string_view utf8, const CodePage& page) {
    const std::string codePage = page.name;
    const auto toUtf8 = [&](std::string_view t) { return runtime::AnsiToUtf8(t, codePage); };
    const auto toAnsi = [&](std::string_view t) { return runtime::Utf8ToAnsi(t, codePage); };
    const std::string bytes = toAnsi(utf8);
    CheckRepeatable(toAnsi, utf8, bytes);
    if (page.kind == Kind::Other) {
        return;
    }
    Check(IsWellFormedUtf8(toUtf8(bytes)));
    if (page.kind == Kind::Composing) {
        return;
    }
    // Each character or malformed sequence is one byte: its own or '?'.
    const ByteTable& table = TableOf(page.kind == Kind::Fallback ? "CP1252" : codePage);
    std::string expected;
    std::string roundTrip;
    for (std::size_t at = 0; at < utf8.size();) {
        bool wellFormed = false;
        const std::size_t length = Utf8Unit(utf8.substr(at), wellFormed);
        const std::string_view unit = utf8.substr(at, length);
        const auto found = wellFormed ? table.byte.find(unit) : table.byte.end();
        expected += found != table.byte.end() ? found->second : '?';
        roundTrip += found != table.byte.end() ? unit : "?";
        at += length;
    }
    Check(bytes == expected);
    Check(toUtf8(bytes) == roundTrip);
}

// The locale strings, set as the variables the program reads.
class LocaleVariables {
public:
    LocaleVariables(std::string_view text, bool setEmpty) {
        for (const char* name : kNames) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            // A variable's value ends at its first NUL.
            const std::string value = std::string(text.substr(0, end)).c_str();
            text.remove_prefix(std::min(end + 1, text.size()));
            if (value.empty() && !setEmpty) {
                unsetenv(name);
            } else {
                setenv(name, value.c_str(), 1);
            }
            if (!chosen_ && !value.empty()) {
                chosen_ = value;
            }
        }
    }
    ~LocaleVariables() {
        for (const char* name : kNames) {
            unsetenv(name);
        }
    }
    LocaleVariables(const LocaleVariables&) = delete;
    LocaleVariables& operator=(const LocaleVariables&) = delete;

    // The first one set and not empty.
    std::string Chosen() const { return chosen_.value_or(""); }

private:
    static constexpr std::array<const char*, 3> kNames{"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> chosen_;
};

bool IsKnownCodePage(const std::string& codePage) {
    static const std::array kPages{"CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                   "CP1255", "CP1256", "CP1257", "CP1258"};
    return std::ranges::find(kPages, codePage) != kPages.end();
}

bool IsLowerAscii(char c) {
    return c >= 'a' && c <= 'z';
}

void CheckLanguage(std::string_view name, const std::string& language) {
    if (language.empty()) {
        return;
    }
    Check(language.size() == 2 || language.size() == 3);
    Check(std::ranges::all_of(language, IsLowerAscii));
    Check(name.size() >= language.size());
    for (std::size_t i = 0; i < language.size(); ++i) {
        Check((name[i] | 0x20) == language[i]);
    }
    Check(name.size() == language.size() ||
          std::string_view("_.@").find(name[language.size()]) != std::string_view::npos);
}

void CheckLocale(std::string_view text, bool setEmpty) {
    const LocaleVariables variables(text, setEmpty);
    const std::string name = runtime::detail::FirstSetVariable({"LC_ALL", "LC_CTYPE", "LANG"});
    Check(name == variables.Chosen());

    const std::string language = runtime::detail::LocaleLanguage(name);
    CheckLanguage(name, language);
    const std::string codePage = runtime::CodePageForLocale(name);
    Check(IsKnownCodePage(codePage));
    Check(codePage == (language.empty() ? "CP1252" : runtime::CodePageForLocale(language)));

    const runtime::NumberFormat format = runtime::NumberFormatForLocale(name, codePage);
    const runtime::NumberFormat again = runtime::NumberFormatForLocale(name, codePage);
    Check(format.DecimalSeparator == again.DecimalSeparator &&
          format.ThousandSeparator == again.ThousandSeparator);
    Check(format.DecimalSeparator != '\0');
    if (name.empty() || name == "C" || name == "POSIX") {
        Check(format.DecimalSeparator == '.' && format.ThousandSeparator == ',');
    }
    const std::string thousands =
        format.ThousandSeparator ? std::string(1, format.ThousandSeparator) : "";
    Check(FormatFloat("0.0", 0.75L, format) == std::string("0") + format.DecimalSeparator + "8");
    Check(FormatFloat("#,##0", 1234567, format) == "1" + thousands + "234" + thousands + "567");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const CodePage& page = kCodePages[data[1] % kCodePages.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    switch (data[0] % 3) {
    case 0:
        CheckBytesToUtf8(text, page);
        break;
    case 1:
        CheckUtf8ToBytes(text, page);
        break;
    default:
        CheckLocale(text, data[1] & 1);
        break;
    }
    return 0;
}
