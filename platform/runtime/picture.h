#pragma once
// The picture language of FormatFloat, parsed: sections and their tokens.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace runtime::detail {

struct PictureToken {
    enum class Kind {
        Literal,       // `text` is written as it stands
        IntegerDigit,  // `index` counts integer placeholders from the left
        DecimalPoint,  // the first '.', written as the decimal separator
        FractionDigit, // `index` counts fraction placeholders from the left
        Exponent,      // E+ E- e+ e- with up to four '0's
    };

    Kind kind = Kind::Literal;
    std::string_view text; // a part of the picture
    std::int64_t index = 0;
    bool zero = false; // digit: '0' (always written) rather than '#'
    char exponentLetter = 'E';
    bool exponentSignAlways = false; // E+: '+' for a positive exponent too
    std::int64_t exponentDigits = 1; // the least number of exponent digits
};

// Reads a section's tokens one by one from its text, so that a picture is
// analysed and written without being copied. Text in '"' or '\'' is literal,
// an unterminated quote makes the rest of the section literal. Only the
// first '.' and the first exponent count; further ones, and digits after the
// exponent, are literal text. A ',' is no token: before the decimal point it
// turns on grouping, after it it is ignored. "E+"/"E-" not followed by '0'
// are literal.
class PictureTokens {
public:
    explicit PictureTokens(std::string_view text) : text_(text) {}

    std::optional<PictureToken> next();
    // Whether a ',' before the decimal point was read so far.
    bool grouping() const { return grouping_; }

private:
    PictureToken quoted(char quote);
    PictureToken digit(bool zero);
    PictureToken exponent(std::string_view text);

    std::string_view text_;
    std::size_t position_ = 0;
    bool seenPoint_ = false;
    bool seenExponent_ = false;
    bool grouping_ = false;
    std::int64_t integerDigits_ = 0;
    std::int64_t fractionDigits_ = 0;
};

// One section of a picture, analysed.
struct PictureSection {
    std::string_view text; // its tokens are read from it again to write it
    bool empty = true;     // the section's text was empty
    bool grouping = false; // a ',' before the decimal point asks for thousands
    bool scientific = false;
    std::int64_t integerPlaceholders = 0;
    std::int64_t fractionPlaceholders = 0;
    std::int64_t minIntegerDigits = 0;  // from the leftmost integer '0' to the point
    std::int64_t minFractionDigits = 0; // from the point to the rightmost fraction '0'
    // The token (counted in reading order) before which the integer digits go
    // when the section has no integer placeholder: the decimal point, else the
    // exponent. Unset when the section has neither, and then it shows no number.
    std::optional<std::size_t> integerAnchor;
};

// Splits a picture at the ';'s outside quotes: the positive, negative and
// zero sections, at most three (a fourth and later ones are ignored).
struct PictureSections {
    std::array<std::string_view, 3> texts;
    std::size_t count = 0;
};
PictureSections SplitSections(std::string_view picture);

// Analyses one section (see PictureTokens).
PictureSection ParseSection(std::string_view text);

} // namespace runtime::detail
