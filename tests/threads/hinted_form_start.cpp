// A form whose buttons' captions and hint share one face at two sizes,
// started on the offscreen platform and drawn at once: the captions of the
// first frame and the hint come while the fonts made ahead of use may still
// be in the making. The thread checks run it many times.

#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "forms/form_class.h"
#include "offscreen/test_platform.h"

#include <memory>
#include <string>

namespace {

class HintedFormClass final : public forms::FormClass {
public:
    std::string_view Name() const override { return "TForm"; }
    TCustomForm* Build(TComponent* owner) const override {
        auto form = std::make_unique<TForm>(owner);
        form->SetBounds(100, 50, 316, 189);
        form->SetShowHint(true);
        for (int i = 0; i < 4; ++i) {
            auto* button = new TButton(form.get());
            button->SetParent(form.get());
            button->SetBounds(10, 10 + 30 * i, 120, 24);
            button->SetCaption("Button " + std::to_string(i + 1));
            button->SetHint("Dies ist ein \rzweizeiliger Hint");
        }
        return form.release();
    }
};

const HintedFormClass kHintedForm;

} // namespace

int main() {
    offscreen::TestPlatform platform;
    TForm* form = nullptr;
    Application->CreateForm(kHintedForm, form);
    offscreen::OffscreenBackend& backend = platform.Backend();
    // Repaints right after the first frame, then a hint.
    for (int i = 0; i < 4; ++i) {
        backend.Expose(*form->NativeWindow(), RECT{0, 0, 200, 100});
    }
    backend.Move(*form->NativeWindow(), 30, 20);
    backend.Wait(600);
    Application->Run();
    return 0;
}
