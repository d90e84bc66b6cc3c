#include "runtime/format_float.h"

#include "runtime/decimal_digits.h"
#include "runtime/picture.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace {

using runtime::NumberFormat;
using runtime::detail::DecimalDigits;
using runtime::detail::PictureSection;
using runtime::detail::PictureToken;
using runtime::detail::PictureTokens;

// The sections of a picture, analysed; at most three.
struct Sections {
    std::array<PictureSection, 3> parsed;
    std::size_t count = 0;

    bool usable(std::size_t i) const { return i < count && !parsed[i].empty; }
};

// The value's digits laid out for one section: digit `shift - 1` of `number`
// is the units digit.
struct LaidOutNumber {
    DecimalDigits number;
    std::int64_t shift = 0;
    std::int64_t exponent = 0; // scientific sections: the power of ten shown

    // The digit at a position: 0 the units, 1 the tens, -1 the tenths.
    char digitAt(std::int64_t position) const {
        const std::int64_t index = shift - 1 - position;
        if (index < 0 || index >= static_cast<std::int64_t>(number.digits().size())) {
            return '0';
        }
        return number.digits()[static_cast<std::size_t>(index)];
    }
    std::int64_t integerDigits() const {
        return number.isZero() ? 0 : std::max<std::int64_t>(shift, 0);
    }
    std::int64_t significantFractionDigits() const {
        return std::max<std::int64_t>(static_cast<std::int64_t>(number.digits().size()) - shift, 0);
    }
};

// The integer digits of the mantissa in a scientific section; one when the
// section has no digit placeholder at all.
std::int64_t MantissaIntegerDigits(const PictureSection& section) {
    if (section.integerPlaceholders == 0 && section.fractionPlaceholders == 0) {
        return 1;
    }
    return section.integerPlaceholders;
}

// Rounds `magnitude` to the digits the section shows (never more than the
// significant-digit limit).
LaidOutNumber LayOut(const PictureSection& section, long double magnitude) {
    LaidOutNumber laid;
    laid.number = runtime::detail::ExactDecimal(magnitude);
    const std::int64_t places = section.fractionPlaceholders;
    if (section.scientific) {
        const std::int64_t integers = MantissaIntegerDigits(section);
        const std::int64_t wanted = std::max<std::int64_t>(integers + places, 1);
        runtime::detail::RoundToSignificantDigits(
            laid.number, std::min(wanted, runtime::detail::kMaxSignificantDigits));
        laid.shift = integers;
        laid.exponent = laid.number.isZero() ? 0 : laid.number.exponent - integers;
        return laid;
    }
    const std::int64_t wanted = laid.number.exponent + places;
    runtime::detail::RoundToSignificantDigits(
        laid.number, std::min(wanted, runtime::detail::kMaxSignificantDigits));
    laid.shift = laid.number.exponent;
    return laid;
}

// Writes one section's tokens for a laid-out number.
class SectionWriter {
public:
    SectionWriter(const PictureSection& section, const LaidOutNumber& laid,
                  const NumberFormat& format)
        : section_(section), laid_(laid), format_(format),
          integerWidth_(std::max(laid.integerDigits(), section.minIntegerDigits)),
          fractionWidth_(
              std::min(std::max(laid.significantFractionDigits(), section.minFractionDigits),
                       section.fractionPlaceholders)) {}

    void write(AnsiString& out) const {
        PictureTokens tokens(section_.text);
        for (std::size_t ordinal = 0; const std::optional<PictureToken> token = tokens.next();
             ++ordinal) {
            if (section_.integerAnchor == ordinal) {
                writeIntegerPositions(out, integerWidth_ - 1, 0);
            }
            writeToken(out, *token);
        }
    }

private:
    void writeToken(AnsiString& out, const PictureToken& token) const {
        switch (token.kind) {
        case PictureToken::Kind::Literal:
            out += token.text;
            break;
        case PictureToken::Kind::IntegerDigit:
            writeIntegerPlaceholder(out, token.index);
            break;
        case PictureToken::Kind::DecimalPoint:
            if (fractionWidth_ > 0) {
                out += format_.DecimalSeparator;
            }
            break;
        case PictureToken::Kind::FractionDigit:
            if (token.index < fractionWidth_) {
                out += laid_.digitAt(-token.index - 1);
            }
            break;
        case PictureToken::Kind::Exponent:
            writeExponent(out, token);
            break;
        }
    }

    // The leftmost placeholder also takes every digit the picture has no
    // placeholder for.
    void writeIntegerPlaceholder(AnsiString& out, std::int64_t index) const {
        const std::int64_t position = section_.integerPlaceholders - 1 - index;
        const std::int64_t from = index == 0 ? std::max(integerWidth_ - 1, position) : position;
        writeIntegerPositions(out, from, position);
    }

    // Integer digits from position `from` down to `to` (0 the units), those
    // within the written width, each followed by a thousands separator where
    // one belongs.
    void writeIntegerPositions(AnsiString& out, std::int64_t from, std::int64_t to) const {
        const bool grouped = section_.grouping && format_.ThousandSeparator != '\0';
        for (std::int64_t position = std::min(from, integerWidth_ - 1); position >= to;
             --position) {
            out += laid_.digitAt(position);
            if (grouped && position > 0 && position % 3 == 0) {
                out += format_.ThousandSeparator;
            }
        }
    }

    void writeExponent(AnsiString& out, const PictureToken& token) const {
        out += token.exponentLetter;
        if (laid_.exponent < 0) {
            out += '-';
        } else if (token.exponentSignAlways) {
            out += '+';
        }
        std::array<char, 24> buffer{};
        const char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                        laid_.exponent < 0 ? -laid_.exponent : laid_.exponent)
                              .ptr;
        const std::string_view digits(buffer.data(), end);
        const auto width = static_cast<std::size_t>(token.exponentDigits);
        if (digits.size() < width) {
            out.append(width - digits.size(), '0');
        }
        out += digits;
    }

    const PictureSection& section_;
    const LaidOutNumber& laid_;
    const NumberFormat& format_;
    std::int64_t integerWidth_;  // integer digits written
    std::int64_t fractionWidth_; // fraction digits written
};

AnsiString WriteSection(const PictureSection& section, const LaidOutNumber& laid, bool minus,
                        const NumberFormat& format) {
    AnsiString out = minus ? "-" : "";
    SectionWriter(section, laid, format).write(out);
    return out;
}

// A value that rounds to zero is zero, unsigned, in the zero section, else in
// the positive one.
AnsiString WriteZero(const Sections& sections, const NumberFormat& format) {
    const PictureSection& zero = sections.usable(2) ? sections.parsed[2] : sections.parsed[0];
    if (zero.empty) {
        return "0";
    }
    return WriteSection(zero, LayOut(zero, 0), false, format);
}

// The shortest form that reads back as the same long double.
AnsiString ShortestForm(long double value, const NumberFormat& format) {
    if (value == 0) {
        return "0"; // also for -0: a zero is never signed
    }
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (result.ec != std::errc{}) {
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                               std::chars_format::scientific);
    }
    AnsiString out(buffer.data(), result.ptr);
    std::replace(out.begin(), out.end(), '.', format.DecimalSeparator);
    return out;
}

} // namespace

AnsiString FormatFloat(std::string_view picture, long double value) {
    return FormatFloat(picture, value, runtime::UserNumberFormat());
}

AnsiString FormatFloat(std::string_view picture, long double value, const NumberFormat& format) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "INF" : "-INF";
    }
    if (picture.empty()) {
        return ShortestForm(value, format);
    }
    Sections sections;
    const runtime::detail::PictureSections texts = runtime::detail::SplitSections(picture);
    for (; sections.count < texts.count; ++sections.count) {
        sections.parsed[sections.count] =
            runtime::detail::ParseSection(texts.texts[sections.count]);
    }

    const bool negative = value < 0;
    const bool ownNegativeSection = negative && sections.usable(1);
    const PictureSection& chosen = ownNegativeSection ? sections.parsed[1] : sections.parsed[0];
    const bool minus = negative && !ownNegativeSection;
    if (chosen.empty) {
        // No positive section to fall back to: the value in its shortest form.
        return value == 0 ? WriteZero(sections, format) : ShortestForm(value, format);
    }
    const LaidOutNumber laid = LayOut(chosen, std::fabs(value));
    if (laid.number.isZero()) {
        return WriteZero(sections, format);
    }
    return WriteSection(chosen, laid, minus, format);
}
