#pragma once
// TFont: a font described by its properties, with a native font object.
//
// Handle contract:
//  - GetHandle gives an HFONT that describes the font as it now stands: made
//    from the properties on the first read and kept until a property that
//    the object describes changes.
//  - SetHandle makes the font own the object it is given and delete the one
//    it held before (unless it is the same object). The properties are read
//    back from the object; Color stays as it was, since a font object has no
//    colour. A null handle, or one that is not a live font object, leaves the
//    font holding nothing: the next read makes an object from the properties.
//  - Changing Name, Height, Size, Charset or Style after that drops the held
//    object; the next read makes a new one from the properties. Changing
//    Color keeps it.
//  - The destructor deletes the object the font owns.

#include "forms/charsets.h"
#include "forms/colors.h"
#include "forms/flags.h"
#include "forms/gdi_object.h"
#include "forms/object.h"
#include "runtime/text.h"

#include <functional>

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

class TFont : public TObject {
public:
    TFont();

    // Copies the properties and the colour; the handle is made anew from them.
    void Assign(const TFont& source);

    const AnsiString& GetName() const { return name_; }
    void SetName(const AnsiString& name);
    // < 0: character height in pixels without internal leading; > 0: cell height.
    int GetHeight() const { return height_; }
    void SetHeight(int height);
    // In points, at PixelsPerInch.
    int GetSize() const;
    void SetSize(int points);
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    TFontCharset GetCharset() const { return charset_; }
    void SetCharset(TFontCharset charset);
    TFontStyles GetStyle() const { return style_; }
    void SetStyle(TFontStyles style);
    // The resolution Size converts at; 96 until the screen says otherwise.
    int GetPixelsPerInch() const { return pixelsPerInch_; }
    void SetPixelsPerInch(int dpi);

    HFONT GetHandle() const;
    void SetHandle(HFONT handle);

    // The description GetHandle would make from the properties.
    LOGFONTA Describe() const;

    // Called after any property or the handle changed.
    std::function<void()> OnChange;

private:
    void DescriptionChanged();
    void ReadPropertiesFrom(const LOGFONTA& description);
    void NotifyChanged() const;

    AnsiString name_;
    int height_;
    TColor color_ = clWindowText;
    TFontCharset charset_ = DEFAULT_CHARSET;
    TFontStyles style_;
    int pixelsPerInch_ = 96;
    mutable forms::OwnedGdiObject<HFONT> handle_;
};
