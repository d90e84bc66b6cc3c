#pragma once
// A shown plain form on the offscreen platform, with helpers to place
// buttons on it and to look at what the screen shows.

#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "offscreen/test_platform.h"
#include "plain_form_class.h"

#include <gtest/gtest.h>
#include <string>

namespace forms_test {

inline constexpr COLORREF kInfoBkRgb = RGB(255, 255, 225);
inline constexpr COLORREF kDkShadowRgb = RGB(105, 105, 105);

class FormFixture : public testing::Test {
protected:
    void SetUp() override { Application->CreateForm(kPlainForm, form); }

    TButton* AddButton(const char* name, RECT bounds, const AnsiString& hint = {}) {
        auto* button = new TButton(form);
        button->SetName(name);
        button->SetParent(form);
        button->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left,
                          bounds.bottom - bounds.top);
        button->SetCaption(name);
        button->SetHint(hint);
        return button;
    }

    offscreen::OffscreenBackend& Backend() { return session.Backend(); }
    const forms::BackendWindow& Window() { return *form->NativeWindow(); }
    // The form's client pixel as the screen shows it (buttons included).
    COLORREF Pixel(int x, int y) { return Backend().PixelAt(Window(), x, y); }
    void Run() { Application->Run(); }

    // The hint popup that shows, or null.
    const offscreen::OffscreenWindow* ShownPopup() const {
        for (const offscreen::OffscreenWindow* window : session.Backend().Windows()) {
            if (window->WindowKind() == forms::WindowParams::Kind::Popup && window->IsShown()) {
                return window;
            }
        }
        return nullptr;
    }

    offscreen::TestPlatform session;
    TForm* form = nullptr;
};

} // namespace forms_test
