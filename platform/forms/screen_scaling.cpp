#include "forms/screen_scaling.h"

#include "forms/custom_form.h"
#include "forms/mul_div.h"

namespace forms {

namespace {

void ScaleControl(TControl& control, int screenDpi, int designDpi) {
    control.SetBounds(MulDiv(control.GetLeft(), screenDpi, designDpi),
                      MulDiv(control.GetTop(), screenDpi, designDpi),
                      MulDiv(control.GetWidth(), screenDpi, designDpi),
                      MulDiv(control.GetHeight(), screenDpi, designDpi));
    // A font that follows the parent's is scaled with the parent's.
    if (!control.GetParentFont()) {
        ScaleFont(*control.GetFont(), screenDpi, designDpi);
    }
}

void ScaleChildren(const TWinControl& parent, int screenDpi, int designDpi) {
    for (int i = 0; i < parent.GetControlCount(); ++i) {
        TControl* control = parent.GetControl(i);
        ScaleControl(*control, screenDpi, designDpi);
        if (const auto* windowed = dynamic_cast<const TWinControl*>(control)) {
            ScaleChildren(*windowed, screenDpi, designDpi);
        }
    }
}

} // namespace

void ScaleForm(TCustomForm& form, int screenDpi, int designDpi) {
    ScaleFont(*form.GetFont(), screenDpi, designDpi);
    form.SetBounds(form.GetLeft(), form.GetTop(), MulDiv(form.GetWidth(), screenDpi, designDpi),
                   MulDiv(form.GetHeight(), screenDpi, designDpi));
    ScaleChildren(form, screenDpi, designDpi);
}

void ScaleFont(TFont& font, int screenDpi, int designDpi) {
    font.SetPixelsPerInch(screenDpi);
    font.SetHeight(MulDiv(font.GetHeight(), screenDpi, designDpi));
}

} // namespace forms
