/*
 * Builds a number format from a named locale by opening a locale object of its own and asking it
 * for its charset and its two separators. Each separator goes through iconv into the target code
 * page and is kept only if it comes out as exactly one byte. Failures end in a default instead of
 * an error. The user's format is worked out once and shared by reference.
 */
#include "runtime/number_format.h"

#include "runtime/iconv_converter.h"
#include "runtime/locale_name.h"
#include "runtime/text.h"

#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <optional>
#include <type_traits>

namespace runtime {

namespace {

// unique_ptr skips the deleter for a null handle, so a failed newlocale needs no special care.
struct LocaleDeleter {
    void operator()(std::remove_pointer_t<locale_t>* locale) const { freelocale(locale); }
};
using LocaleHandle = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleDeleter>;

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";           // U+00A0 in UTF-8
constexpr std::string_view kNarrowNoBreakSpace = "\xE2\x80\xAF"; // U+202F in UTF-8

// The locale's numeric and character-type categories, built on their own so
// the process locale stays as it is; empty when the locale is not installed.
LocaleHandle OpenLocale(std::string_view localeName) {
    // newlocale needs a terminated string, which a string_view does not promise.
    const std::string name(localeName);
    // CODESET is answered from the character-type category, the separators from the numeric one,
    // so both are loaded.
    return LocaleHandle(newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name.c_str(), nullptr));
}

bool IsPortableLocale(std::string_view name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

std::optional<std::string> ConvertExactly(std::string_view text, const std::string& to,
                                          const std::string& from) {
    // The thread's cache owns the descriptor, so it is not released here.
    const detail::IconvDescriptor* cd = detail::CachedDescriptor(to, from);
    if (!cd) {
        return std::nullopt;
    }
    return detail::ConvertStrict(*cd, text);
}

// `text` (in the locale's charset) as one byte of the code page, if it is one.
std::optional<char> AsSingleByte(std::string_view text, const std::string& charset,
                                 const std::string& codePage) {
    const auto converted = ConvertExactly(text, codePage, charset);
    // A strict conversion may succeed and still give several bytes: U+00A0 with UTF-8 as the code
    // page gives two.
    if (!converted || converted->size() != 1) {
        return std::nullopt;
    }
    return converted->front();
}

bool IsNoBreakSpace(std::string_view text, const std::string& charset) {
    // Comparing in UTF-8 makes one test serve every charset: byte 0xA0 of ISO-8859-1 arrives here
    // as C2 A0.
    const auto utf8 = ConvertExactly(text, "UTF-8", charset);
    return utf8 && (*utf8 == kNoBreakSpace || *utf8 == kNarrowNoBreakSpace);
}

char DecimalSeparatorIn(std::string_view separator, const std::string& charset,
                        const std::string& codePage) {
    return AsSingleByte(separator, charset, codePage).value_or('.');
}

char ThousandSeparatorIn(std::string_view separator, const std::string& charset,
                         const std::string& codePage) {
    if (separator.empty()) {
        return '\0';
    }
    if (const auto byte = AsSingleByte(separator, charset, codePage)) {
        return *byte;
    }
    // U+202F has no byte in windows-1252, so it is swapped for U+00A0, which becomes 0xA0 there.
    if (IsNoBreakSpace(separator, charset)) {
        return AsSingleByte(kNoBreakSpace, "UTF-8", codePage).value_or('\0');
    }
    return '\0';
}

} // namespace

NumberFormat NumberFormatForLocale(std::string_view localeName) {
    return NumberFormatForLocale(localeName, CodePageForLocale(localeName));
}

NumberFormat NumberFormatForLocale(std::string_view localeName, const std::string& codePage) {
    if (IsPortableLocale(localeName)) {
        return {};
    }
    const LocaleHandle locale = OpenLocale(localeName);
    if (!locale) {
        return {};
    }
    // Copied into a string; the separators are used as views, so `locale` has to live until both
    // are converted.
    const std::string charset = nl_langinfo_l(CODESET, locale.get());
    NumberFormat format;
    format.DecimalSeparator =
        DecimalSeparatorIn(nl_langinfo_l(RADIXCHAR, locale.get()), charset, codePage);
    format.ThousandSeparator =
        ThousandSeparatorIn(nl_langinfo_l(THOUSEP, locale.get()), charset, codePage);
    return format;
}

const NumberFormat& UserNumberFormat() {
    // The static is initialised once even if threads arrive together, and later changes to the
    // environment go unnoticed.
    static const NumberFormat format = NumberFormatForLocale(
        detail::FirstSetVariable({"LC_ALL", "LC_NUMERIC", "LANG"}), UserCodePage());
    return format;
}

} // namespace runtime
