#pragma once
// Scaling a form made at one screen resolution to another.

class TCustomForm;
class TFont;

namespace forms {

// Multiplies the form's Width and Height, the bounds of the controls inside
// it and the height of every font they hold of their own by screenDpi /
// designDpi, rounded as MulDiv rounds; the form's Left and Top stay.
// designDpi is the resolution the form is at now; a value that an earlier
// scaling gave and that nothing changed since is scaled from where that
// scaling started, so that 96 -> 144 -> 192 gives what 96 -> 192 gives.
void ScaleForm(TCustomForm& form, int screenDpi, int designDpi);

// Scales a font's Height and sets its resolution to screenDpi.
void ScaleFont(TFont& font, int screenDpi, int designDpi);

} // namespace forms
