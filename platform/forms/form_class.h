#pragma once
// FormClass: what TApplication::CreateForm needs of a window class: its name
// and a way to build one of its windows. The shell's WindowClass implements
// it from a design; the class library knows no designs.

#include <string_view>

class TComponent;
class TCustomForm;

namespace forms {

class FormClass {
public:
    virtual ~FormClass() = default;
    virtual std::string_view Name() const = 0;
    // A new, hidden window of this class, owned by owner (null: by the
    // caller). Throws on failure; nothing is left behind then.
    virtual TCustomForm* Build(TComponent* owner) const = 0;
};

} // namespace forms
