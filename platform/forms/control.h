#pragma once
// TControl: a component with a place on the screen, inside a parent control.
//
// Left and Top are relative to the parent's client area (for a form: the
// screen position of its outer frame). Setting Hint, ShowHint or
// ParentShowHint only tells the control (HintChanged). The effective ShowHint
// follows the parent's while ParentShowHint is true; setting ShowHint turns
// ParentShowHint off. The font follows the parent's while ParentFont is true; changing the
// font turns ParentFont off.

#include "forms/colors.h"
#include "forms/component.h"
#include "forms/font.h"
#include "forms/scaled_value.h"
#include "runtime/text.h"

class TWinControl;

class TControl : public TComponent {
public:
    static constexpr const char* kClassName = "TControl";

    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetLeft(int value) { SetBounds(value, top_, width_, height_); }
    void SetTop(int value) { SetBounds(left_, value, width_, height_); }
    void SetWidth(int value) { SetBounds(left_, top_, value, height_); }
    void SetHeight(int value) { SetBounds(left_, top_, width_, value); }
    // Width and height below 0 become 0.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    RECT GetBoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }

    const AnsiString& GetHint() const { return hint_; }
    void SetHint(const AnsiString& hint);
    bool GetShowHint() const;
    void SetShowHint(bool value);
    bool GetParentShowHint() const { return parentShowHint_; }
    void SetParentShowHint(bool value);

    TWinControl* GetParent() const { return parent_; }
    // Places the control in parent's client area (null: takes it out).
    // Throws std::invalid_argument for a parent inside the control itself.
    void SetParent(TWinControl* parent);

    const AnsiString& GetCaption() const { return caption_; }
    void SetCaption(const AnsiString& caption);
    bool GetVisible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(bool value);

    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    TFont* GetFont() { return &font_; }
    const TFont* GetFont() const { return &font_; }
    bool GetParentFont() const { return parentFont_; }
    void SetParentFont(bool value);

    // Is the control shown: visible itself and in a showing parent?
    bool Showing() const;

    // What forms::ScaleForm remembers of the control's bounds and own font.
    forms::ScaledMetrics& ScaleMemory() { return scaleMemory_; }

protected:
    // Hooks for derived classes, called after the value changed.
    virtual void BoundsChanged() {}
    virtual void CaptionChanged() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void ColorChanged() {}
    virtual void FontChanged() {}
    virtual void ParentChanged() {}
    virtual void HintChanged() {}
    // Sets the bounds the window system reports without moving the window back.
    void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight);

private:
    friend class TWinControl;
    void FollowParentFont();
    void FontEdited();

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    AnsiString hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TWinControl* parent_ = nullptr;
    AnsiString caption_;
    bool visible_ = true;
    bool enabled_ = true;
    TColor color_ = clBtnFace;
    TFont font_;
    bool parentFont_ = true;
    bool followingParent_ = false; // the font change comes from the parent
    forms::ScaledMetrics scaleMemory_;
};
