#pragma once
// TApplication: the application object. It owns the forms, knows the main
// form (the first one created) and runs the event loop.
//
// The global Application is made when the class library is loaded, without
// touching any window system; it asks the installed BackendFactory for a
// backend when the first form is made. At the end of the program it is
// disposed, and with it every form and the backend.
//
// Failures: a BackendError while making a form or during Run, and any error
// while building a form, are reported as one line "<program>: <message>" on
// stderr and end the process with status 1. An exception that escapes an
// event handler is reported the same way and the loop goes on.

#include "forms/backend.h"
#include "forms/backend_timer.h"
#include "forms/component.h"
#include "forms/control_observer.h"
#include "forms/custom_form.h"
#include "forms/form_class.h"
#include "forms/handler_guard.h"
#include "forms/hint_controller.h"

#include <memory>
#include <string>
#include <type_traits>

namespace gdi {
class FontMatchingLoad;
class FontPreload;
} // namespace gdi

class TApplication;

namespace forms {

// A step the platform runs once per application, from inside Run, right
// after the main form's first frame (every window of the main form has
// painted and the drawing was flushed) and the fonts made ahead of their use.
// The accessibility layer is loaded so, off the path to the first frame.
using AfterFirstFrameStep = void (*)(TApplication& application);
void SetAfterFirstFrameStep(AfterFirstFrameStep step);
AfterFirstFrameStep GetAfterFirstFrameStep();

} // namespace forms

class TApplication : public TComponent {
public:
    static constexpr const char* kClassName = "TApplication";

    // Without a backend, one comes from the installed factory when needed.
    explicit TApplication(std::unique_ptr<forms::Backend> backend = nullptr);
    ~TApplication() override;

    // Builds a window of formClass, owned by the application, and sets
    // reference to it; the first window made becomes the main form. The
    // window is hidden. Ends the process on failure (see above).
    template <class Form> void CreateForm(const forms::FormClass& formClass, Form*& reference);
    // The untyped part of CreateForm.
    TCustomForm* CreateFormOf(const forms::FormClass& formClass);

    // Shows the main form and runs the event loop until the main form is
    // closed or Terminate is called; returns at once without a main form.
    void Run();
    void Terminate();
    bool GetTerminated() const { return terminated_; }

    TCustomForm* GetMainForm() const { return mainForm_; }
    // Called by a form that closed.
    void FormClosed(TCustomForm* form);

    // The backend, made by the installed factory on first use. Throws
    // forms::BackendError when no factory is installed or it fails.
    forms::Backend& GetBackend();
    bool HasBackend() const { return backend_ != nullptr; }

    // Hides the hint that shows, if any, and stops the wait for one.
    void CancelHint();
    // Decides when hints show (forms::HintController); null only while the
    // application ends.
    forms::HintController* GetHintController() const { return hints_.get(); }

    // The accessibility layer's observer; the application owns it and lets
    // it go before its forms and its backend. Null: none.
    void SetControlObserver(std::unique_ptr<forms::ControlObserver> observer);
    forms::ControlObserver* GetControlObserver() const { return observer_.get(); }

    // Called by a control each time its window has painted.
    void ControlPainted();

protected:
    void ComponentRemoved(TComponent* component) override;

private:
    void ShowMainForm();
    // After the main form's first frame, from the loop: the fonts made ahead
    // one per turn, then the window's icon in every size, then the installed
    // after-first-frame step.
    void MakeNextFont();
    void ShowEveryIconSize();
    void RunAfterFirstFrameStep();

    // fontconfig's configuration, loaded on a thread from the moment the
    // application is made (when the platform library loads), beside the
    // window system's connection and the building of the forms, and then the
    // main form's first fonts matched on that thread, so that its first text
    // waits for little of it. First made, last gone.
    std::unique_ptr<gdi::FontMatchingLoad> fontMatchingLoad_;
    std::unique_ptr<forms::Backend> backend_;
    std::unique_ptr<forms::HintController> hints_;
    std::unique_ptr<forms::ControlObserver> observer_;
    forms::BackendTimer firstFrameTimer_; // the work after the first frame
    bool firstFrameSeen_ = false;
    TCustomForm* mainForm_ = nullptr;
    bool terminated_ = false;
    // Disposal at exit is registered after the first form and after Run.
    bool disposalAfterFirstForm_ = false;
    bool disposalAfterRun_ = false;
    // The main form's fonts: fontconfig warmed while its window opens, the
    // fonts made once it has shown.
    std::unique_ptr<gdi::FontPreload> fontPreload_;
};

extern TApplication* Application;

namespace forms {

// Disposes the application object (its forms, then its backend) and makes a
// new one around backend; for tests, which start each case afresh.
void ResetApplication(std::unique_ptr<Backend> backend = nullptr);

} // namespace forms

template <class Form>
void TApplication::CreateForm(const forms::FormClass& formClass, Form*& reference) {
    static_assert(std::is_base_of_v<TCustomForm, Form>, "CreateForm makes forms");
    TCustomForm* form = CreateFormOf(formClass);
    reference = dynamic_cast<Form*>(form);
    if (!reference) {
        forms::FailStartup("window class " + std::string(formClass.Name()) +
                           " does not make the class its reference holds");
    }
}
