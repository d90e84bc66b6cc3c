/*
 * Keeps a font's properties and its native object in step. Setters for what the object describes
 * drop it through DescriptionChanged, and GetHandle builds a new one on the next read; SetColor
 * only notifies. SetHandle works the other way round, taking an object and reading the properties
 * from it.
 */
#include "forms/font.h"

#include "forms/mul_div.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kDefaultFontName = "Sans";
// At 96 pixels per inch this reads as size 8: 11 * 72 / 96 is 8.25.
constexpr int kDefaultFontHeight = -11;

} // namespace

TFont::TFont() : name_(kDefaultFontName), height_(kDefaultFontHeight) {}

void TFont::Assign(const TFont& source) {
    if (&source == this) {
        return;
    }
    name_ = source.name_;
    height_ = source.height_;
    color_ = source.color_;
    charset_ = source.charset_;
    style_ = source.style_;
    pixelsPerInch_ = source.pixelsPerInch_;
    DescriptionChanged();
}

void TFont::SetName(const AnsiString& name) {
    if (name == name_) {
        return;
    }
    name_ = name;
    DescriptionChanged();
}

void TFont::SetHeight(int height) {
    if (height == height_) {
        return;
    }
    height_ = height;
    DescriptionChanged();
}

int TFont::GetSize() const {
    // The sign flips because a negative height is a character height: -12 at 96 pixels per inch
    // gives 9 points. A positive cell height therefore comes out as a negative size.
    return -forms::MulDiv(height_, 72, pixelsPerInch_);
}

void TFont::SetSize(int points) {
    SetHeight(-forms::MulDiv(points, pixelsPerInch_, 72));
}

void TFont::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    NotifyChanged();
}

void TFont::SetCharset(TFontCharset charset) {
    if (charset == charset_) {
        return;
    }
    charset_ = charset;
    DescriptionChanged();
}

void TFont::SetStyle(TFontStyles style) {
    if (style == style_) {
        return;
    }
    style_ = style;
    DescriptionChanged();
}

void TFont::SetPixelsPerInch(int dpi) {
    // Refusing 0 and below keeps GetSize from dividing by zero. The height stays as it is, so the
    // size read back changes: -12 is 9 points at 96 but 6 at 144.
    if (dpi > 0) {
        pixelsPerInch_ = dpi;
    }
}

HFONT TFont::GetHandle() const {
    if (!handle_) {
        const LOGFONTA description = Describe();
        handle_.Reset(CreateFontIndirectA(&description));
    }
    return handle_.Get();
}

void TFont::SetHandle(HFONT handle) {
    // Resetting to the held object would change nothing, so the properties are not read again and
    // OnChange stays silent.
    if (handle == handle_.Get()) {
        return;
    }
    LOGFONTA description{};
    const bool live = handle && GetObjectA(handle, sizeof description, &description) != 0;
    // Owning a refused handle would mean deleting an object that is not ours.
    handle_.Reset(live ? handle : HFONT{});
    if (live) {
        ReadPropertiesFrom(description);
    }
    NotifyChanged();
}

LOGFONTA TFont::Describe() const {
    LOGFONTA description{};
    description.lfHeight = height_;
    description.lfWeight = style_.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    description.lfItalic = style_.Contains(fsItalic) ? 1 : 0;
    description.lfUnderline = style_.Contains(fsUnderline) ? 1 : 0;
    description.lfStrikeOut = style_.Contains(fsStrikeOut) ? 1 : 0;
    description.lfCharSet = charset_;
    // One byte of the face name is left for the terminator, which the zeroed structure already
    // holds; a longer name is cut.
    const std::size_t length = std::min<std::size_t>(name_.size(), LF_FACESIZE - 1);
    std::memcpy(description.lfFaceName, name_.data(), length);
    return description;
}

void TFont::DescriptionChanged() {
    handle_.Reset();
    NotifyChanged();
}

// Writes the fields directly, because the setters would drop the handle that SetHandle has just
// taken.
void TFont::ReadPropertiesFrom(const LOGFONTA& description) {
    const char* face = description.lfFaceName;
    name_.assign(face, strnlen(face, LF_FACESIZE));
    height_ = description.lfHeight;
    charset_ = description.lfCharSet;
    TFontStyles style;
    // Weight survives as bold or not: 900 counts as bold and 600 does not, so an object made later
    // from the properties has FW_BOLD or FW_NORMAL.
    if (description.lfWeight >= FW_BOLD) {
        style << fsBold;
    }
    if (description.lfItalic) {
        style << fsItalic;
    }
    if (description.lfUnderline) {
        style << fsUnderline;
    }
    if (description.lfStrikeOut) {
        style << fsStrikeOut;
    }
    style_ = style;
}

void TFont::NotifyChanged() const {
    if (OnChange) {
        OnChange();
    }
}
