#pragma once
// WindowClass: a window class as the shell builds it: its name, the handlers
// a design may bind by name, the child references a design fills by name,
// and its design. A window module declares it once:
//
//   const shell::WindowClass& TForm1::Class() {
//       static const shell::WindowClass windowClass = shell::WindowClass::Of<TForm1>(
//           "TForm1",
//           {shell::Handler("FormCreate", &TForm1::FormCreate)},
//           {shell::ChildRef("Button1", &TForm1::Button1)},
//           Form1Design());
//       return windowClass;
//   }
//
// and the program entry passes it to Application->CreateForm. Building a
// window from the design (Build) applies the design's properties in order,
// binds its events, builds its children in order (each owned by the window,
// placed in it and stored in its reference), adjusts the window to the
// screen and fires OnCreate once; the window stays hidden. A design that does
// not match the class throws DesignError and leaves nothing behind.

#include "forms/custom_form.h"
#include "forms/events.h"
#include "forms/form_class.h"
#include "shell/design.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace shell {

enum class HandlerKind { Notify, Mouse };

// "a notify handler", "a mouse handler".
std::string_view DescribeKind(HandlerKind kind);

// A method of a window class that a design can bind to an event by name.
class Handler {
public:
    // void FormCreate(TObject* Sender): for OnCreate and other notify events.
    template <class Form>
    Handler(std::string name, void (Form::*method)(TObject*))
        : name_(std::move(name)), kind_(HandlerKind::Notify),
          bindNotify_([method](TCustomForm& form) -> TNotifyEvent {
              Form* target = dynamic_cast<Form*>(&form);
              if (!target) {
                  return nullptr;
              }
              return [target, method](TObject* Sender) { (target->*method)(Sender); };
          }) {}

    // void FormMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y).
    template <class Form>
    Handler(std::string name, void (Form::*method)(TObject*, TMouseButton, TShiftState, int, int))
        : name_(std::move(name)), kind_(HandlerKind::Mouse),
          bindMouse_([method](TCustomForm& form) -> TMouseEvent {
              Form* target = dynamic_cast<Form*>(&form);
              if (!target) {
                  return nullptr;
              }
              return
                  [target, method](TObject* Sender, TMouseButton Button, TShiftState Shift, int X,
                                   int Y) { (target->*method)(Sender, Button, Shift, X, Y); };
          }) {}

    const std::string& Name() const { return name_; }
    HandlerKind Kind() const { return kind_; }

    // The method bound to form; empty when the handler is of the other kind
    // or form is not of the method's class.
    TNotifyEvent BindNotify(TCustomForm& form) const;
    TMouseEvent BindMouse(TCustomForm& form) const;

private:
    std::string name_;
    HandlerKind kind_;
    std::function<TNotifyEvent(TCustomForm&)> bindNotify_;
    std::function<TMouseEvent(TCustomForm&)> bindMouse_;
};

// A member of a window class that receives the child of the same name.
class ChildRef {
public:
    template <class Form, class Control>
    ChildRef(std::string name, Control* Form::*member)
        : name_(std::move(name)), className_(Control::kClassName),
          store_([member](TCustomForm& form, TControl& child) {
              Form* target = dynamic_cast<Form*>(&form);
              Control* control = dynamic_cast<Control*>(&child);
              if (!target || !control) {
                  return false;
              }
              target->*member = control;
              return true;
          }) {}

    const std::string& Name() const { return name_; }
    // The class of child the reference holds.
    std::string_view ClassName() const { return className_; }
    // Stores child in form's member; false when either is of another class.
    bool Store(TCustomForm& form, TControl& child) const { return store_(form, child); }

private:
    std::string name_;
    std::string_view className_;
    std::function<bool(TCustomForm&, TControl&)> store_;
};

class WindowClass final : public forms::FormClass {
public:
    template <class Form>
    static WindowClass Of(std::string name, std::vector<Handler> handlers,
                          std::vector<ChildRef> children, FormDesign design) {
        static_assert(std::is_base_of_v<TCustomForm, Form>, "a window class is a form class");
        return WindowClass(
            std::move(name), [](TComponent* owner) { return std::make_unique<Form>(owner); },
            std::move(handlers), std::move(children), std::move(design));
    }

    std::string_view Name() const override { return name_; }
    // Builds a window from the design; see above. Throws DesignError, and
    // forms::BackendError when the window system cannot be reached.
    TCustomForm* Build(TComponent* owner) const override;

    const FormDesign& Design() const { return design_; }
    const std::vector<Handler>& Handlers() const { return handlers_; }
    const std::vector<ChildRef>& Children() const { return children_; }
    const Handler* FindHandler(std::string_view name) const;
    const ChildRef* FindChild(std::string_view name) const;

    // A window of this class with every property at the platform's default.
    std::unique_ptr<TCustomForm> MakeWindow(TComponent* owner) const { return make_(owner); }
    // The same class with another design.
    WindowClass WithDesign(FormDesign design) const;

private:
    using MakeWindowFn = std::function<std::unique_ptr<TCustomForm>(TComponent*)>;

    WindowClass(std::string name, MakeWindowFn make, std::vector<Handler> handlers,
                std::vector<ChildRef> children, FormDesign design);

    std::string name_;
    MakeWindowFn make_;
    std::vector<Handler> handlers_;
    std::vector<ChildRef> children_;
    FormDesign design_;
};

} // namespace shell
