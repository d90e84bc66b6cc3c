/*
 * Keeps what a window module declares about its class and answers lookups by name for the form
 * builder, which does the actual building. A WindowClass doesn't compare its design with its
 * handlers and children when constructed; a mismatch shows when a window is built.
 */
#include "shell/window_class.h"

#include "shell/form_builder.h"

#include <algorithm>

namespace shell {

std::string_view DescribeKind(HandlerKind kind) {
    return kind == HandlerKind::Notify ? "a notify handler" : "a mouse handler";
}

TNotifyEvent Handler::BindNotify(TCustomForm& form) const {
    // The null becomes an empty event, which the caller can test as false.
    return bindNotify_ ? bindNotify_(form) : nullptr;
}

TMouseEvent Handler::BindMouse(TCustomForm& form) const {
    return bindMouse_ ? bindMouse_(form) : nullptr;
}

WindowClass::WindowClass(std::string name, MakeWindowFn make, std::vector<Handler> handlers,
                         std::vector<ChildRef> children, FormDesign design)
    : name_(std::move(name)), make_(std::move(make)), handlers_(std::move(handlers)),
      children_(std::move(children)), design_(std::move(design)) {}

TCustomForm* WindowClass::Build(TComponent* owner) const {
    // The unique_ptr guards the window only while it is being built; from here on the caller holds
    // a plain pointer.
    return BuildWindow(*this, owner).release();
}

const Handler* WindowClass::FindHandler(std::string_view name) const {
    const auto found = std::ranges::find(handlers_, name, &Handler::Name);
    // The first match wins. The pointer leads into this object's vector, so it must not outlive
    // the WindowClass.
    return found == handlers_.end() ? nullptr : &*found;
}

const ChildRef* WindowClass::FindChild(std::string_view name) const {
    const auto found = std::ranges::find(children_, name, &ChildRef::Name);
    return found == children_.end() ? nullptr : &*found;
}

WindowClass WindowClass::WithDesign(FormDesign design) const {
    return WindowClass(name_, make_, handlers_, children_, std::move(design));
}

} // namespace shell
