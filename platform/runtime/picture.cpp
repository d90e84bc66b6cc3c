#include "runtime/picture.h"

namespace runtime::detail {

namespace {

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
    while (length < text.size() && text[length] == '0' &&
           static_cast<std::int64_t>(length - 2) < kMaxExponentDigits) {
        ++length;
    }
    return length;
}

class SectionParser {
public:
    explicit SectionParser(std::string_view text) : text_(text) { section_.empty = text.empty(); }

    PictureSection parse() {
        while (position_ < text_.size()) {
            parseOne();
        }
        return std::move(section_);
    }

private:
    void parseOne() {
        const char c = text_[position_];
        if (IsQuote(c)) {
            parseQuoted(c);
        } else if (seenExponent_) {
            addLiteral(std::string_view(&text_[position_++], 1));
        } else if (c == '0' || c == '#') {
            addDigit(c == '0');
            ++position_;
        } else if (c == '.' && !seenPoint_) {
            addAnchoring(PictureToken::Kind::DecimalPoint);
            seenPoint_ = true;
            ++position_;
        } else if (c == ',') {
            section_.grouping = section_.grouping || !seenPoint_;
            ++position_;
        } else if (const std::size_t length = ExponentLength(text_.substr(position_))) {
            addExponent(text_.substr(position_, length));
            position_ += length;
        } else {
            addLiteral(std::string_view(&text_[position_++], 1));
        }
    }

    void parseQuoted(char quote) {
        const std::size_t close = text_.find(quote, position_ + 1);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close;
        addLiteral(text_.substr(position_ + 1, end - position_ - 1));
        position_ = close == std::string_view::npos ? end : end + 1;
    }

    void addLiteral(std::string_view text) {
        if (!section_.tokens.empty() &&
            section_.tokens.back().kind == PictureToken::Kind::Literal) {
            section_.tokens.back().text += text;
            return;
        }
        PictureToken token;
        token.text = std::string(text);
        section_.tokens.push_back(std::move(token));
    }

    void addDigit(bool zero) {
        PictureToken token;
        token.zero = zero;
        if (seenPoint_) {
            token.kind = PictureToken::Kind::FractionDigit;
            token.index = section_.fractionPlaceholders++;
            if (zero) {
                section_.minFractionDigits = section_.fractionPlaceholders;
            }
        } else {
            token.kind = PictureToken::Kind::IntegerDigit;
            token.index = section_.integerPlaceholders++;
            if (zero && firstIntegerZero_ < 0) {
                firstIntegerZero_ = token.index;
            }
        }
        section_.tokens.push_back(std::move(token));
        updateMinIntegerDigits();
    }

    void addExponent(std::string_view text) {
        PictureToken token;
        token.kind = PictureToken::Kind::Exponent;
        token.exponentLetter = text[0];
        token.exponentSignAlways = text[1] == '+';
        token.exponentDigits = static_cast<std::int64_t>(text.size() - 2);
        addAnchoring(std::move(token));
        section_.scientific = true;
        seenExponent_ = true;
    }

    void addAnchoring(PictureToken::Kind kind) {
        PictureToken token;
        token.kind = kind;
        addAnchoring(std::move(token));
    }

    // A decimal point or an exponent: where the integer digits go when no
    // integer placeholder precedes it.
    void addAnchoring(PictureToken token) {
        if (!section_.integerAnchor && section_.integerPlaceholders == 0) {
            section_.integerAnchor = section_.tokens.size();
        }
        section_.tokens.push_back(std::move(token));
    }

    void updateMinIntegerDigits() {
        section_.minIntegerDigits =
            firstIntegerZero_ < 0 ? 0 : section_.integerPlaceholders - firstIntegerZero_;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    bool seenPoint_ = false;
    bool seenExponent_ = false;
    std::int64_t firstIntegerZero_ = -1;
    PictureSection section_;
};

} // namespace

std::vector<std::string_view> SplitSections(std::string_view picture) {
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    char openQuote = '\0';
    for (std::size_t i = 0; i < picture.size() && sections.size() < kMaxSections; ++i) {
        const char c = picture[i];
        if (openQuote) {
            openQuote = c == openQuote ? '\0' : openQuote;
        } else if (IsQuote(c)) {
            openQuote = c;
        } else if (c == ';') {
            sections.push_back(picture.substr(start, i - start));
            start = i + 1;
        }
    }
    if (sections.size() < kMaxSections) {
        sections.push_back(picture.substr(start));
    }
    return sections;
}

PictureSection ParseSection(std::string_view text) {
    return SectionParser(text).parse();
}

} // namespace runtime::detail
