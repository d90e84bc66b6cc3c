/*
 * Holds what a control has whether or not it is a window: bounds, caption, colour, font, hint
 * settings and its place under a parent. Setters store the new value and then call the matching
 * hook, so a derived class reads the new state there. Font and ShowHint can come from the parent:
 * the font is copied when it is followed, while ShowHint is looked up through the parents at each
 * call.
 */
#include "forms/control.h"

#include "forms/win_control.h"

#include <algorithm>
#include <stdexcept>

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    font_.OnChange = [this] { FontEdited(); };
}

TControl::~TControl() {
    // The font member outlives this body, so its handler, which captures this, is removed first.
    font_.OnChange = nullptr;
    if (parent_) {
        parent_->RemoveControl(this);
    }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    // Clamping before the comparison makes a width of -5 on a control already 0 wide count as no
    // change.
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) {
        return;
    }
    StoreBounds(ALeft, ATop, AWidth, AHeight);
    BoundsChanged();
}

void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    left_ = ALeft;
    top_ = ATop;
    width_ = std::max(AWidth, 0);
    height_ = std::max(AHeight, 0);
}

bool TControl::GetShowHint() const {
    // Without a parent the control's own value decides, even while ParentShowHint is true.
    if (parentShowHint_ && parent_) {
        return parent_->GetShowHint();
    }
    return showHint_;
}

void TControl::SetHint(const AnsiString& hint) {
    hint_ = hint;
    HintChanged();
}

void TControl::SetShowHint(bool value) {
    showHint_ = value;
    parentShowHint_ = false;
    HintChanged();
}

void TControl::SetParentShowHint(bool value) {
    parentShowHint_ = value;
    HintChanged();
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) {
        return;
    }
    // Climbs from the new parent to the top. A loop of parents would make Showing recurse without
    // end, and checking before anything changes leaves the control where it was when this throws.
    for (const TControl* ancestor = parent; ancestor; ancestor = ancestor->parent_) {
        if (ancestor == this) {
            throw std::invalid_argument("SetParent: a control cannot be placed inside itself");
        }
    }
    if (parent_) {
        parent_->RemoveControl(this);
    }
    // parent_ has to be set before FollowParentFont, which reads the font through it.
    parent_ = parent;
    if (parent_) {
        parent_->InsertControl(this);
        FollowParentFont();
    }
    ParentChanged();
}

void TControl::SetCaption(const AnsiString& caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    CaptionChanged();
}

void TControl::SetVisible(bool value) {
    if (value == visible_) {
        return;
    }
    visible_ = value;
    VisibleChanged();
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) {
        return;
    }
    enabled_ = value;
    EnabledChanged();
}

void TControl::SetColor(TColor color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    ColorChanged();
}

void TControl::SetParentFont(bool value) {
    parentFont_ = value;
    // Turning ParentFont off changes no font: the call returns at once and the control keeps the
    // one it last copied.
    FollowParentFont();
}

bool TControl::Showing() const {
    if (!visible_) {
        return false;
    }
    return parent_ ? parent_->Showing() : true;
}

void TControl::FollowParentFont() {
    if (!parentFont_ || !parent_) {
        return;
    }
    // While the flag is set, FontEdited ignores changes reported by the font. Otherwise copying
    // the parent's font would pass for an edit and turn ParentFont off.
    followingParent_ = true;
    font_.Assign(*parent_->GetFont());
    followingParent_ = false;
    FontChanged();
}

void TControl::FontEdited() {
    if (followingParent_) {
        return;
    }
    parentFont_ = false;
    FontChanged();
}
