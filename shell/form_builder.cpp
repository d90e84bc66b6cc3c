/*
 * Turns a window class's design into a window in two passes. Check looks up the names the design
 * uses and throws on the first mismatch; Build then repeats those lookups and dereferences the
 * results without testing them, so it must not run on an unchecked design. What only a real window
 * can show, such as a handler made for another class or a reference of the wrong control type, is
 * tested during Build.
 */
#include "shell/form_builder.h"

#include "forms/charsets.h"
#include "forms/colors.h"
#include "forms/win_control.h"
#include "shell/control_classes.h"
#include "shell/design_error.h"

#include <set>
#include <string>

namespace shell {

namespace {

// Built front to back in one buffer of its final size, rather than by
// inserting the opening quote before a temporary copy of the text.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// Holds references to the class and to the design inside it, so the WindowClass must outlive the
// builder.
class FormBuilder {
public:
    explicit FormBuilder(const WindowClass& windowClass)
        : class_(windowClass), design_(windowClass.Design()) {}

    void Check() const {
        // Thrown directly because Fail puts the design's name in front of its message, and here
        // there is none.
        if (design_.Name.empty()) {
            throw DesignError("design of " + std::string(class_.Name()) + " has no name");
        }
        if (design_.ClassName != class_.Name()) {
            Fail("class names " + Quoted(design_.ClassName) + ", but this window class is " +
                 std::string(class_.Name()));
        }
        CheckColor("Color", design_.Color);
        CheckCharset(design_.Font.Charset);
        CheckColor("Font.Color", design_.Font.Color);
        CheckHandler("OnMouseDown", design_.OnMouseDown, HandlerKind::Mouse);
        CheckHandler("OnCreate", design_.OnCreate, HandlerKind::Notify);
        CheckChildren();
    }

    std::unique_ptr<TCustomForm> Build(TComponent* owner) const {
        // Held by unique_ptr from the start, so a DesignError thrown further down destroys the
        // half-built window.
        std::unique_ptr<TCustomForm> form = class_.MakeWindow(owner);
        ApplyProperties(*form);
        for (const ControlDesign& child : design_.Children) {
            BuildChild(*form, child);
        }
        // Runs after the children exist and before OnCreate, so the handler sees the adjusted
        // window with its child references filled.
        form->AdjustToScreen();
        form->DoCreate();
        return form;
    }

private:
    // Being noreturn, it lets callers go on as if the tested condition held: CheckHandler uses the
    // handler pointer right after its null test.
    [[noreturn]] void Fail(const std::string& what) const {
        throw DesignError("design " + design_.Name + ": " + what);
    }

    void CheckColor(std::string_view field, const std::optional<std::string>& name) const {
        // An absent name passes, since the platform's default then stays; only a name that is
        // given and unknown fails.
        if (name && !forms::ColorFromName(*name)) {
            Fail(std::string(field) + " names colour " + Quoted(*name) +
                 ", which the toolkit does not know");
        }
    }

    void CheckCharset(const std::optional<std::string>& name) const {
        if (name && !forms::CharsetFromName(*name)) {
            Fail("Font.Charset names character set " + Quoted(*name) +
                 ", which the toolkit does not know");
        }
    }

    void CheckHandler(std::string_view event, const std::optional<std::string>& name,
                      HandlerKind kind) const {
        if (!name) {
            return;
        }
        const Handler* handler = class_.FindHandler(*name);
        if (!handler) {
            Fail(std::string(event) + " names handler " + Quoted(*name) + ", which " +
                 std::string(class_.Name()) + " does not list");
        }
        // Caught here because binding a handler of the other kind yields an empty event, which
        // CheckBound would then report as a wrong class.
        if (handler->Kind() != kind) {
            Fail(std::string(event) + " names handler " + Quoted(*name) + ", which " +
                 std::string(class_.Name()) + " lists as " +
                 std::string(DescribeKind(handler->Kind())) + ", not " +
                 std::string(DescribeKind(kind)));
        }
    }

    void CheckChildren() const {
        std::set<std::string> seen;
        // Counts from 0 and serves only to point at a child that has no name to be called by.
        int index = 0;
        for (const ControlDesign& child : design_.Children) {
            if (child.Name.empty()) {
                Fail("child " + std::to_string(index) + " has no name");
            }
            // Two children of one name would be stored in the same reference, the second replacing
            // the first.
            if (!seen.insert(child.Name).second) {
                Fail("child " + child.Name + " is named twice");
            }
            if (!FindControlClass(child.ClassName)) {
                Fail(child.Name + ".class names class " + Quoted(child.ClassName) +
                     ", which the toolkit does not know");
            }
            if (!class_.FindChild(child.Name)) {
                Fail("child " + child.Name + " names reference " + Quoted(child.Name) + ", which " +
                     std::string(class_.Name()) + " does not list");
            }
            ++index;
        }
        // A reference the design never fills would be a null the window's code trips on.
        for (const ChildRef& reference : class_.Children()) {
            // By now seen holds the name of every child in the design, so together with the
            // FindChild test above the names match in both directions.
            if (!seen.contains(reference.Name())) {
                Fail(std::string(class_.Name()) + " lists child reference " +
                     Quoted(reference.Name()) + ", which the design does not make");
            }
        }
    }

    void ApplyProperties(TCustomForm& form) const {
        form.SetName(design_.Name);
        // Here and below the test is for presence, not for the value: a Left of 0 is applied, an
        // absent one leaves the default.
        if (design_.Left) {
            form.SetLeft(*design_.Left);
        }
        if (design_.Top) {
            form.SetTop(*design_.Top);
        }
        if (design_.Width) {
            form.SetWidth(*design_.Width);
        }
        if (design_.Height) {
            form.SetHeight(*design_.Height);
        }
        if (design_.Caption) {
            form.SetCaption(*design_.Caption);
        }
        if (design_.Color) {
            // ColorFromName is known to give a value here because CheckColor has tried the same
            // name.
            form.SetColor(*forms::ColorFromName(*design_.Color));
        }
        ApplyFont(*form.GetFont());
        if (design_.OldCreateOrder) {
            form.SetOldCreateOrder(*design_.OldCreateOrder);
        }
        if (design_.ShowHint) {
            form.SetShowHint(*design_.ShowHint);
        }
        if (design_.OnMouseDown) {
            // CheckHandler has made sure that the handler exists and is a mouse handler. The
            // result can still be empty if the method belongs to a class this form is not.
            form.OnMouseDown = class_.FindHandler(*design_.OnMouseDown)->BindMouse(form);
        }
        if (design_.OnCreate) {
            form.OnCreate = class_.FindHandler(*design_.OnCreate)->BindNotify(form);
        }
        if (design_.PixelsPerInch) {
            form.SetPixelsPerInch(*design_.PixelsPerInch);
        }
        if (design_.TextHeight) {
            form.SetTextHeight(*design_.TextHeight);
        }
        // Possible only now, since the bind functions find out the class by a dynamic_cast on the
        // window itself.
        CheckBound("OnMouseDown", design_.OnMouseDown, static_cast<bool>(form.OnMouseDown));
        CheckBound("OnCreate", design_.OnCreate, static_cast<bool>(form.OnCreate));
    }

    void ApplyFont(TFont& font) const {
        const FontDesign& design = design_.Font;
        if (design.Charset) {
            font.SetCharset(*forms::CharsetFromName(*design.Charset));
        }
        if (design.Color) {
            font.SetColor(*forms::ColorFromName(*design.Color));
        }
        if (design.Height) {
            font.SetHeight(*design.Height);
        }
        if (design.Name) {
            font.SetName(*design.Name);
        }
        if (design.Style) {
            font.SetStyle(*design.Style);
        }
    }

    // A handler listed under one class but made for another binds to nothing.
    void CheckBound(std::string_view event, const std::optional<std::string>& name,
                    bool bound) const {
        // An event the design doesn't name is meant to stay unbound.
        if (name && !bound) {
            Fail(std::string(event) + " names handler " + Quoted(*name) + ", which is not a " +
                 "method of " + std::string(class_.Name()));
        }
    }

    void BuildChild(TCustomForm& form, const ControlDesign& design) const {
        // The class is known from CheckChildren. The window is passed as owner, so the raw pointer
        // needs no cleanup if a later step throws.
        TControl* child = FindControlClass(design.ClassName)->make(&form);
        child->SetName(design.Name);
        // The parent comes before the position, which the design gives in that window's client
        // area.
        child->SetParent(&form);
        if (design.Left) {
            child->SetLeft(*design.Left);
        }
        if (design.Top) {
            child->SetTop(*design.Top);
        }
        if (design.Width) {
            child->SetWidth(*design.Width);
        }
        if (design.Height) {
            child->SetHeight(*design.Height);
        }
        if (design.Hint) {
            child->SetHint(*design.Hint);
        }
        if (design.Caption) {
            child->SetCaption(*design.Caption);
        }
        if (design.TabOrder) {
            // Only windowed controls take a tab order; for other controls the design's value is
            // passed over without an error.
            if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
                windowed->SetTabOrder(*design.TabOrder);
            }
        }
        const ChildRef& reference = *class_.FindChild(design.Name);
        // Store fails when the control isn't of the member's type, as when the design makes a
        // TButton for a reference that holds another class. The exception then takes the window
        // and its children down in Build.
        if (!reference.Store(form, *child)) {
            Fail("child " + design.Name + " is a " + design.ClassName + ", which reference " +
                 Quoted(design.Name) + " of " + std::string(class_.Name()) + " (a " +
                 std::string(reference.ClassName()) + ") cannot hold");
        }
    }

    const WindowClass& class_;
    const FormDesign& design_;
};

} // namespace

std::unique_ptr<TCustomForm> BuildWindow(const WindowClass& windowClass, TComponent* owner) {
    const FormBuilder builder(windowClass);
    // Has to precede Build, which dereferences lookups that only this call has verified.
    builder.Check();
    return builder.Build(owner);
}

} // namespace shell
