#pragma once
// Node: one thing the accessibility tree shows (the application, a window, a
// control, a drawing area, a tooltip), read from the class library each time
// a client asks. Each node owns the ATK object that stands for it on the bus
// (accessible_object.h); when the node goes, the object stays for whoever
// still holds it but is defunct and answers nothing.

#include "accessibility/atk_headers.h"
#include "gdi/gdi.h"

#include <optional>
#include <string>
#include <vector>

namespace accessibility {

class Node {
public:
    enum class Kind { Plain, Window, Button };

    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    AtkObject* Object() const { return object_; }

    virtual AtkRole Role() const = 0;
    virtual std::string Name() const = 0; // UTF-8
    virtual std::string Description() const { return {}; }
    virtual Node* Parent() const = 0;
    virtual std::vector<Node*> Children() const { return {}; }
    virtual void AddStates(AtkStateSet& states) const = 0;
    // On the screen; nullopt while the node has no place there.
    virtual std::optional<RECT> ScreenExtents() const = 0;
    // The top-level window's extents, for window-relative coordinates.
    virtual std::optional<RECT> WindowExtents() const = 0;
    // The one action of a button; false when it cannot be done now.
    virtual bool Click() { return false; }
    virtual bool GrabFocus() { return false; }

    int IndexInParent() const;

protected:
    explicit Node(Kind kind);

private:
    AtkObject* object_;
};

} // namespace accessibility
