#include "forms/application.h"

#include "forms/hint_window.h"
#include "forms/main_icon.h"
#include "gdi/font_matching_load.h"
#include "gdi/font_preload.h"

#include <array>
#include <cstdlib>
#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

TApplication* Application = new TApplication();

namespace {

forms::AfterFirstFrameStep& InstalledStep() {
    static forms::AfterFirstFrameStep step = nullptr;
    return step;
}

// Every window of control has painted at least once, the hidden ones aside.
bool PaintedThrough(const TWinControl& control) {
    if (!control.Showing() || !control.HandleAllocated()) {
        return true;
    }
    if (!control.HasPainted()) {
        return false;
    }
    for (int i = 0; i < control.GetControlCount(); ++i) {
        if (const auto* child = dynamic_cast<const TWinControl*>(control.GetControl(i))) {
            if (!PaintedThrough(*child)) {
                return false;
            }
        }
    }
    return true;
}

void DisposeApplication() {
    delete std::exchange(Application, nullptr);
}

// The application goes before any static object made so far, the graphics
// layer's among them: exit handlers and static destructors run in the reverse
// order of their registration. Registering again later moves it later.
void DisposeAtExit(const TApplication* application, bool& registered) {
    if (registered || application != Application) {
        return;
    }
    registered = true;
    std::atexit(DisposeApplication);
}

// Marks every byte of the hints of parent's controls, at any depth.
void MarkHintBytes(const TWinControl& parent, std::array<bool, 256>& used) {
    for (int i = 0; i < parent.GetControlCount(); ++i) {
        const TControl* control = parent.GetControl(i);
        for (const char c : control->GetHint()) {
            used[static_cast<unsigned char>(c)] = true;
        }
        if (const auto* windowed = dynamic_cast<const TWinControl*>(control)) {
            MarkHintBytes(*windowed, used);
        }
    }
}

// Each byte that the form's hints hold, once.
std::string HintBytesOf(const TWinControl& form) {
    std::array<bool, 256> used{};
    MarkHintBytes(form, used);
    std::string bytes;
    for (int byte = 0; byte < 256; ++byte) {
        if (used[static_cast<std::size_t>(byte)]) {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    return bytes;
}

// The fonts a main form's first text is drawn in: its canvas font, and the
// hint font, with the glyphs of the hints, when one of its controls has a hint.
std::vector<gdi::FontToPreload> FirstFontsOf(TCustomForm& form, int screenDpi) {
    std::vector<gdi::FontToPreload> fonts{{form.GetCanvas()->GetFont()->Describe(), {}}};
    if (std::string hintBytes = HintBytesOf(form); !hintBytes.empty()) {
        TFont hintFont;
        forms::SetHintFont(hintFont, screenDpi);
        fonts.push_back({hintFont.Describe(), std::move(hintBytes)});
    }
    return fonts;
}

} // namespace

TApplication::TApplication(std::unique_ptr<forms::Backend> backend)
    : TComponent(nullptr), fontMatchingLoad_(std::make_unique<gdi::FontMatchingLoad>()),
      backend_(std::move(backend)), hints_(std::make_unique<forms::HintController>(*this)) {}

TApplication::~TApplication() {
    // The observer goes first: it leaves the backend's loop and forgets the
    // forms. The forms' windows go before the backend that made them, and so
    // do the hint's window and timers; the forms tell the hints as they go.
    observer_.reset();
    firstFrameTimer_.Stop();
    DestroyComponents();
    hints_.reset();
    backend_.reset();
}

TCustomForm* TApplication::CreateFormOf(const forms::FormClass& formClass) {
    TCustomForm* form = nullptr;
    try {
        form = formClass.Build(this);
    } catch (const forms::BackendError& error) {
        forms::FailStartup(error.what());
    } catch (const std::exception& error) {
        forms::FailStartup("building window " + std::string(formClass.Name()) + ": " +
                           error.what());
    }
    if (!form) {
        forms::FailStartup("window class " + std::string(formClass.Name()) + " made no window");
    }
    if (!mainForm_) {
        mainForm_ = form;
    }
    DisposeAtExit(this, disposalAfterFirstForm_);
    return form;
}

void TApplication::Run() {
    if (!mainForm_ || terminated_) {
        return;
    }
    try {
        ShowMainForm();
        GetBackend().Run();
    } catch (const forms::BackendError& error) {
        forms::FailStartup(error.what());
    }
    DisposeAtExit(this, disposalAfterRun_);
}

void TApplication::Terminate() {
    terminated_ = true;
    if (backend_) {
        backend_->Quit();
    }
}

void TApplication::FormClosed(TCustomForm* form) {
    if (form == mainForm_) {
        Terminate();
    }
}

forms::Backend& TApplication::GetBackend() {
    if (backend_) {
        return *backend_;
    }
    const forms::BackendFactory factory = forms::GetBackendFactory();
    if (!factory) {
        throw forms::BackendError("no window system: the platform installed no backend");
    }
    backend_ = factory();
    if (!backend_) {
        throw forms::BackendError("no window system: the backend factory made no backend");
    }
    return *backend_;
}

void TApplication::CancelHint() {
    if (hints_) {
        hints_->Cancel();
    }
}

void TApplication::SetControlObserver(std::unique_ptr<forms::ControlObserver> observer) {
    observer_ = std::move(observer);
}

void TApplication::ControlPainted() {
    if (firstFrameSeen_ || !mainForm_ || !backend_ || !mainForm_->Showing() ||
        !PaintedThrough(*mainForm_)) {
        return;
    }
    firstFrameSeen_ = true;
    // From the loop, after the drawing of this event was flushed. The fonts
    // go first: they take a few milliseconds, and the first press wants them.
    firstFrameTimer_.Start(*backend_, 0, [this] { MakeNextFont(); });
}

void TApplication::MakeNextFont() {
    bool more = false;
    try {
        more = fontPreload_ && fontPreload_->MakeNext();
    } catch (...) {
        // Only time is lost: the font is made when it is first drawn.
        more = true;
    }
    if (more) {
        // One font a turn, so that input waits for one font at most.
        firstFrameTimer_.Start(*backend_, 0, [this] { MakeNextFont(); });
        return;
    }
    if (fontPreload_) {
        fontPreload_->FontsMade();
    }
    firstFrameTimer_.Start(*backend_, 0, [this] {
        ShowEveryIconSize();
        firstFrameTimer_.Start(*backend_, 0, [this] { RunAfterFirstFrameStep(); });
    });
}

void TApplication::ShowEveryIconSize() {
    forms::BackendWindow* window = mainForm_ ? mainForm_->NativeWindow() : nullptr;
    if (!window) {
        return;
    }
    forms::RunGuarded([&] {
        const std::vector<forms::IconImage> sizes = forms::LoadWindowIcons();
        // Smallest first: a window system that cannot take them all (an X
        // server without BIG-REQUESTS takes no 256 x 256 image) gets the
        // sizes it can.
        for (std::span<const forms::IconImage> offered(sizes); !offered.empty();
             offered = offered.first(offered.size() - 1)) {
            try {
                window->SetIcons(offered);
                return;
            } catch (const std::invalid_argument&) {
            }
        }
    });
}

void TApplication::RunAfterFirstFrameStep() {
    if (const forms::AfterFirstFrameStep step = InstalledStep()) {
        forms::RunGuarded([&] { step(*this); });
    }
}

void TApplication::ComponentRemoved(TComponent* component) {
    if (component == mainForm_) {
        mainForm_ = nullptr;
    }
}

void TApplication::ShowMainForm() {
    if (!fontPreload_) {
        fontPreload_ = std::make_unique<gdi::FontPreload>(
            FirstFontsOf(*mainForm_, GetBackend().ScreenDpi()), fontMatchingLoad_.get());
    }
    if (forms::BackendWindow* window = mainForm_->NativeWindow()) {
        // MAINICON alone before the window maps; its other sizes, some
        // 360 KiB to read and send, wait until the first frame is out.
        if (const std::optional<forms::IconImage> icon = forms::LoadMainIcon()) {
            window->SetIcon(*icon);
        }
    }
    mainForm_->Show();
}

namespace forms {

void SetAfterFirstFrameStep(AfterFirstFrameStep step) {
    InstalledStep() = step;
}

AfterFirstFrameStep GetAfterFirstFrameStep() {
    return InstalledStep();
}

void ResetApplication(std::unique_ptr<Backend> backend) {
    DisposeApplication();
    Application = new TApplication(std::move(backend));
}

} // namespace forms
