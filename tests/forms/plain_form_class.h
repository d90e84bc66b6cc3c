#pragma once
// A window class without a design, for tests of the class library alone:
// Build makes a plain TForm with the given outer bounds.

#include "forms/form.h"
#include "forms/form_class.h"

#include <memory>

namespace forms_test {

// The client area of a form made at these bounds is 200 x 100 pixels.
inline constexpr RECT kPlainFormBounds{100, 50, 100 + 216, 50 + 139};

class PlainFormClass final : public forms::FormClass {
public:
    std::string_view Name() const override { return "TForm"; }
    TCustomForm* Build(TComponent* owner) const override {
        auto form = std::make_unique<TForm>(owner);
        form->SetBounds(kPlainFormBounds.left, kPlainFormBounds.top,
                        kPlainFormBounds.right - kPlainFormBounds.left,
                        kPlainFormBounds.bottom - kPlainFormBounds.top);
        return form.release();
    }
};

inline const PlainFormClass kPlainForm;

inline constexpr COLORREF kBtnFaceRgb = RGB(240, 240, 240);
inline constexpr COLORREF kBlackRgb = RGB(0, 0, 0);
inline constexpr COLORREF kWhiteRgb = RGB(255, 255, 255);

} // namespace forms_test
