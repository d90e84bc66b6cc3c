/*
 * Maps a control's class name to the function that makes it, so a design can create children by
 * name; a class absent from the table can't be built.
 */
#include "shell/control_classes.h"

#include "forms/button.h"

#include <algorithm>
#include <iterator>

namespace shell {

namespace {

template <class Control> TControl* Make(TComponent* owner) {
    return new Control(owner);
}

constexpr ControlClass kControlClasses[] = {
    {TButton::kClassName, &Make<TButton>},
};

} // namespace

const ControlClass* FindControlClass(std::string_view name) {
    const auto* found = std::ranges::find(kControlClasses, name, &ControlClass::name);
    // Points into the static table, so it stays valid for the whole run.
    return found == std::end(kControlClasses) ? nullptr : found;
}

} // namespace shell
