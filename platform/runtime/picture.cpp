/*
 * Splits a picture into sections and reads a section as a stream of tokens. The token reader moves
 * forward only and remembers whether it has passed the point or the exponent, which decides what
 * the next character means. ParseSection runs it through once to count placeholders and to find
 * where the number belongs. Sections and literal tokens are views into the caller's picture, so
 * that text must outlive them.
 */
#include "runtime/picture.h"

namespace runtime::detail {

namespace {

// Must not exceed the size of PictureSections::texts, which SplitSections indexes by its count.
constexpr std::size_t kMaxSections = 3;
constexpr std::int64_t kMaxExponentDigits = 4;

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The length of an exponent placeholder at the start of `text` ("E+00" is
// 4), or 0 when there is none there.
std::size_t ExponentLength(std::string_view text) {
    if (text.size() < 3 || (text[0] != 'E' && text[0] != 'e') ||
        (text[1] != '+' && text[1] != '-') || text[2] != '0') {
        return 0;
    }
    std::size_t length = 2;
    // Stops after four zeros: "E+00000" gives 6, and the fifth zero is then read as literal text.
    while (length < text.size() && text[length] == '0' &&
           static_cast<std::int64_t>(length - 2) < kMaxExponentDigits) {
        ++length;
    }
    return length;
}

PictureToken Literal(std::string_view text) {
    PictureToken token;
    token.text = text;
    return token;
}

PictureToken OfKind(PictureToken::Kind kind) {
    PictureToken token;
    token.kind = kind;
    return token;
}

} // namespace

std::optional<PictureToken> PictureTokens::next() {
    while (position_ < text_.size()) {
        const char c = text_[position_];
        // Tested before the exponent flag, so quotes still work after an exponent.
        if (IsQuote(c)) {
            return quoted(c);
        }
        if (seenExponent_) {
            return Literal(text_.substr(position_++, 1));
        }
        if (c == '0' || c == '#') {
            ++position_;
            return digit(c == '0');
        }
        if (c == '.' && !seenPoint_) {
            seenPoint_ = true;
            ++position_;
            return OfKind(PictureToken::Kind::DecimalPoint);
        }
        if (c == ',') {
            // No token is returned for the comma, so grouping() is final only once next() has
            // given nullopt.
            grouping_ = grouping_ || !seenPoint_;
            ++position_;
            continue;
        }
        if (const std::size_t length = ExponentLength(text_.substr(position_))) {
            const std::string_view text = text_.substr(position_, length);
            position_ += length;
            return exponent(text);
        }
        return Literal(text_.substr(position_++, 1));
    }
    return std::nullopt;
}

PictureToken PictureTokens::quoted(char quote) {
    const std::size_t close = text_.find(quote, position_ + 1);
    // For "ab"0 with its quotes, read from position 0, the closing quote is at 3, the text is the
    // two characters from 1, and reading goes on at 4. Without a closing quote the position stops
    // at the end of the text, not one past it.
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    const std::string_view text = text_.substr(position_ + 1, end - position_ - 1);
    position_ = close == std::string_view::npos ? end : end + 1;
    return Literal(text);
}

PictureToken PictureTokens::digit(bool zero) {
    PictureToken token;
    token.zero = zero;
    // Each side of the point has its own counter: "#0.0#" gives integer indexes 0 and 1, then
    // fraction indexes 0 and 1.
    if (seenPoint_) {
        token.kind = PictureToken::Kind::FractionDigit;
        token.index = fractionDigits_++;
    } else {
        token.kind = PictureToken::Kind::IntegerDigit;
        token.index = integerDigits_++;
    }
    return token;
}

PictureToken PictureTokens::exponent(std::string_view text) {
    PictureToken token;
    token.kind = PictureToken::Kind::Exponent;
    token.exponentLetter = text[0];
    token.exponentSignAlways = text[1] == '+';
    // The letter and the sign are not counted: "E+00" has length 4 and asks for 2 digits.
    token.exponentDigits = static_cast<std::int64_t>(text.size() - 2);
    seenExponent_ = true;
    return token;
}

PictureSections SplitSections(std::string_view picture) {
    PictureSections sections;
    std::size_t start = 0;
    char openQuote = '\0';
    for (std::size_t i = 0; i < picture.size() && sections.count < kMaxSections; ++i) {
        const char c = picture[i];
        // Only the character that opened the quote closes it, so an apostrophe or a ';' between
        // double quotes is plain text.
        if (openQuote) {
            openQuote = c == openQuote ? '\0' : openQuote;
        } else if (IsQuote(c)) {
            openQuote = c;
        } else if (c == ';') {
            sections.texts[sections.count++] = picture.substr(start, i - start);
            start = i + 1;
        }
    }
    // What follows the last ';' is a section even when empty: "0;" gives two, and an empty picture
    // gives one. After a third ';' the rest is dropped.
    if (sections.count < kMaxSections) {
        sections.texts[sections.count++] = picture.substr(start);
    }
    return sections;
}

PictureSection ParseSection(std::string_view text) {
    PictureSection section;
    section.text = text;
    section.empty = text.empty();
    std::int64_t firstIntegerZero = -1;
    PictureTokens tokens(text);
    // Literals count in `ordinal` and commas do not, so a second pass with PictureTokens meets the
    // same numbers.
    for (std::size_t ordinal = 0; const std::optional<PictureToken> token = tokens.next();
         ++ordinal) {
        switch (token->kind) {
        case PictureToken::Kind::IntegerDigit:
            if (token->zero && firstIntegerZero < 0) {
                firstIntegerZero = token->index;
            }
            ++section.integerPlaceholders;
            break;
        case PictureToken::Kind::FractionDigit:
            ++section.fractionPlaceholders;
            if (token->zero) {
                // The count is raised first, so it is the position of this '0': "0.0#0#" ends with
                // 3.
                section.minFractionDigits = section.fractionPlaceholders;
            }
            break;
        case PictureToken::Kind::Exponent:
            section.scientific = true;
            [[fallthrough]];
        case PictureToken::Kind::DecimalPoint:
            // Where the integer digits go when no integer placeholder precedes.
            if (!section.integerAnchor && section.integerPlaceholders == 0) {
                // The first of point and exponent wins: ".00E+0" is anchored at token 0, and the
                // exponent, token 3, leaves that alone.
                section.integerAnchor = ordinal;
            }
            break;
        case PictureToken::Kind::Literal:
            break;
        }
    }
    section.grouping = tokens.grouping();
    // Placeholders right of the leftmost '0' count as well, even '#': "##0#" has its zero at index
    // 2 of 4, so at least 2 digits are written.
    section.minIntegerDigits =
        firstIntegerZero < 0 ? 0 : section.integerPlaceholders - firstIntegerZero;
    return section;
}

} // namespace runtime::detail
