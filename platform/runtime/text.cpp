#include "runtime/text.h"

#include "runtime/iconv_converter.h"
#include "runtime/locale_name.h"

#include <algorithm>
#include <array>

namespace runtime {

namespace {

using detail::IconvDescriptor;

constexpr std::string_view kDefaultCodePage = "CP1252";
constexpr std::string_view kUtf8 = "UTF-8";
constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
constexpr std::string_view kQuestionMark = "?";

struct LanguageCodePage {
    std::string_view language;
    std::string_view codePage;
};

// Languages whose Windows code page is not CP1252.
constexpr std::array kLanguageCodePages{
    LanguageCodePage{"ru", "CP1251"}, LanguageCodePage{"uk", "CP1251"},
    LanguageCodePage{"be", "CP1251"}, LanguageCodePage{"bg", "CP1251"},
    LanguageCodePage{"sr", "CP1251"}, LanguageCodePage{"mk", "CP1251"},
    LanguageCodePage{"pl", "CP1250"}, LanguageCodePage{"cs", "CP1250"},
    LanguageCodePage{"sk", "CP1250"}, LanguageCodePage{"hu", "CP1250"},
    LanguageCodePage{"sl", "CP1250"}, LanguageCodePage{"hr", "CP1250"},
    LanguageCodePage{"ro", "CP1250"}, LanguageCodePage{"sq", "CP1250"},
    LanguageCodePage{"el", "CP1253"}, LanguageCodePage{"tr", "CP1254"},
    LanguageCodePage{"az", "CP1254"}, LanguageCodePage{"he", "CP1255"},
    LanguageCodePage{"ar", "CP1256"}, LanguageCodePage{"fa", "CP1256"},
    LanguageCodePage{"ur", "CP1256"}, LanguageCodePage{"et", "CP1257"},
    LanguageCodePage{"lv", "CP1257"}, LanguageCodePage{"lt", "CP1257"},
    LanguageCodePage{"vi", "CP1258"},
};

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t SkipOneByte(std::string_view) {
    return 1;
}

std::size_t SkipUtf8Sequence(std::string_view rest) {
    return detail::Utf8SequenceOrMaximalSubpart(rest);
}

// The descriptor for a code page and UTF-8 in the given direction. A code
// page iconv does not know is converted as CP1252, and so is an empty name
// (to iconv the charset of the process locale); nullptr only when iconv
// cannot convert even CP1252.
const IconvDescriptor* DescriptorFor(const std::string& codePage, bool toUtf8) {
    const std::string utf8(kUtf8);
    const std::string fallback(kDefaultCodePage);
    const auto open = [&](const std::string& page) {
        return toUtf8 ? detail::CachedDescriptor(utf8, page) : detail::CachedDescriptor(page, utf8);
    };
    if (codePage.empty()) {
        return open(fallback);
    }
    if (const IconvDescriptor* cd = open(codePage)) {
        return cd;
    }
    return open(fallback);
}

// CP1252 bytes 0x80..0x9F as code points, 0 where the code page leaves a
// byte undefined; from 0xA0 on a byte is its own code point.
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The default code page to UTF-8 without iconv, which would load a converter
// module for it: the same result as iconv's, undefined bytes replaced.
std::string Cp1252ToUtf8(std::string_view input) {
    std::string out;
    out.reserve(input.size() * 2);
    for (const char byte : input) {
        const auto b = static_cast<unsigned char>(byte);
        const char32_t c = b < 0x80 || b >= 0xA0 ? char32_t{b} : char32_t{kCp1252High[b - 0x80]};
        if (c == 0 && b != 0) {
            out += kReplacementCharacter;
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

bool IsDefaultCodePage(const std::string& codePage) {
    return codePage.empty() || codePage == kDefaultCodePage;
}

// U+E0000..U+E007F, the tag characters, in UTF-8: F3 A0 80 80 to F3 A0 81 BF.
constexpr std::string_view kTagLead = "\xF3\xA0";
constexpr std::size_t kTagLength = 4;

// Where the first tag character in `utf8` starts, or npos.
std::size_t FindTagCharacter(std::string_view utf8) {
    for (std::size_t at = utf8.find(kTagLead); at != std::string_view::npos;
         at = utf8.find(kTagLead, at + 1)) {
        if (utf8.size() - at < kTagLength) {
            break;
        }
        const auto third = static_cast<unsigned char>(utf8[at + 2]);
        const auto fourth = static_cast<unsigned char>(utf8[at + 3]);
        if ((third == 0x80 || third == 0x81) && fourth >= 0x80 && fourth <= 0xBF) {
            return at;
        }
    }
    return std::string_view::npos;
}

// glibc's converters from Unicode drop tag characters without reporting
// them. No code page holds one, so each is replaced like any other character
// the code page lacks instead of vanishing.
std::string ConvertFromUtf8(const IconvDescriptor& cd, std::string_view utf8,
                            const detail::Substitution& substitution) {
    std::string out;
    for (;;) {
        const std::size_t tag = FindTagCharacter(utf8);
        out += detail::ConvertLossy(cd, utf8.substr(0, tag), substitution);
        if (tag == std::string_view::npos) {
            return out;
        }
        out += substitution.replacement;
        utf8.remove_prefix(tag + kTagLength);
    }
}

// Without any iconv converter: ASCII passes, every other byte (or UTF-8
// sequence) is replaced.
std::string ConvertAsciiOnly(std::string_view input, const detail::Substitution& substitution) {
    std::string out;
    for (std::size_t i = 0; i < input.size();) {
        if (static_cast<unsigned char>(input[i]) < 0x80) {
            out += input[i++];
            continue;
        }
        out += substitution.replacement;
        i += std::max<std::size_t>(1, substitution.skip(input.substr(i)));
    }
    return out;
}

std::string ConvertSubstituting(std::string_view input, const std::string& codePage, bool toUtf8) {
    // Every code page we select is a superset of ASCII, so ASCII text (most
    // labels and captions) needs no converter.
    if (IsAscii(input)) {
        return std::string(input);
    }
    if (toUtf8 && IsDefaultCodePage(codePage)) {
        return Cp1252ToUtf8(input);
    }
    const detail::Substitution substitution =
        toUtf8 ? detail::Substitution{kReplacementCharacter, &SkipOneByte}
               : detail::Substitution{kQuestionMark, &SkipUtf8Sequence};
    const IconvDescriptor* cd = DescriptorFor(codePage, toUtf8);
    if (!cd) {
        return ConvertAsciiOnly(input, substitution);
    }
    return toUtf8 ? detail::ConvertLossy(*cd, input, substitution)
                  : ConvertFromUtf8(*cd, input, substitution);
}

} // namespace

std::string CodePageForLocale(std::string_view localeName) {
    const std::string language = detail::LocaleLanguage(localeName);
    for (const auto& entry : kLanguageCodePages) {
        if (entry.language == language) {
            return std::string(entry.codePage);
        }
    }
    return std::string(kDefaultCodePage);
}

const std::string& UserCodePage() {
    static const std::string codePage =
        CodePageForLocale(detail::FirstSetVariable({"LC_ALL", "LC_CTYPE", "LANG"}));
    return codePage;
}

std::string AnsiToUtf8(std::string_view text, const std::string& codePage) {
    return ConvertSubstituting(text, codePage, true);
}

AnsiString Utf8ToAnsi(std::string_view utf8, const std::string& codePage) {
    return ConvertSubstituting(utf8, codePage, false);
}

} // namespace runtime
