/*
 * Scales a form and its whole control tree from the design resolution to the screen's. ScaleForm
 * does the form's font and size, then ScaleChildren goes down through the windowed controls. Each
 * control's ScaleMemory holds the unrounded starting point for repeated scaling.
 */
#include "forms/screen_scaling.h"

#include "forms/custom_form.h"
#include "forms/mul_div.h"

namespace forms {

namespace {

void ScaleOwnFont(TControl& control, int screenDpi, int designDpi) {
    TFont& font = *control.GetFont();
    font.SetPixelsPerInch(screenDpi);
    font.SetHeight(control.ScaleMemory().fontHeight.Scale(font.GetHeight(), designDpi, screenDpi));
}

void ScaleControl(TControl& control, int screenDpi, int designDpi) {
    ScaledMetrics& memory = control.ScaleMemory();
    // With left 10 at 96 dpi, 120 dpi gives 13 and a later 144 dpi gives 15, taken from the 10;
    // scaling the 13 would give 16.
    control.SetBounds(memory.left.Scale(control.GetLeft(), designDpi, screenDpi),
                      memory.top.Scale(control.GetTop(), designDpi, screenDpi),
                      memory.width.Scale(control.GetWidth(), designDpi, screenDpi),
                      memory.height.Scale(control.GetHeight(), designDpi, screenDpi));
    // A font that follows the parent's is scaled with the parent's.
    if (!control.GetParentFont()) {
        ScaleOwnFont(control, screenDpi, designDpi);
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
    ScaleOwnFont(form, screenDpi, designDpi);
    ScaledMetrics& memory = form.ScaleMemory();
    // Only the size is scaled; the form's position stays.
    form.SetBounds(form.GetLeft(), form.GetTop(),
                   memory.width.Scale(form.GetWidth(), designDpi, screenDpi),
                   memory.height.Scale(form.GetHeight(), designDpi, screenDpi));
    ScaleChildren(form, screenDpi, designDpi);
}

// Keeps no memory, so calls add up: 96 to 144 dpi twice takes -12 to -18 and then -27. SetHintFont
// therefore resets the height first.
void ScaleFont(TFont& font, int screenDpi, int designDpi) {
    font.SetPixelsPerInch(screenDpi);
    font.SetHeight(MulDiv(font.GetHeight(), screenDpi, designDpi));
}

} // namespace forms
