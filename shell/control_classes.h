#pragma once
// The control classes a design can name for its children.

#include <string_view>

class TComponent;
class TControl;

namespace shell {

struct ControlClass {
    std::string_view name;
    TControl* (*make)(TComponent* owner); // owned by owner
};

// The class of that name, or null.
const ControlClass* FindControlClass(std::string_view name);

} // namespace shell
