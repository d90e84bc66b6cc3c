#pragma once
// The ATK objects that stand for Nodes: one GObject type per kind of node,
// all ATK objects with the Component interface; windows add the Window
// interface (whose signals say activate and deactivate), buttons the Action
// interface with its one action "click". Every call asks the node; an object
// whose node is gone reports the defunct state, no children, no parent and
// no extents, and refuses its action.

#include "accessibility/atk_headers.h"
#include "accessibility/node.h"

namespace accessibility {

// A new object for node (one reference, the node's).
AtkObject* MakeAccessibleObject(Node& node, Node::Kind kind);
// The node is going: the object answers as defunct from now on.
void ForgetNode(AtkObject* object);
// Makes the object types, and with them the signals of their interfaces,
// before any object is made: listeners look signals up by type name.
void RegisterAccessibleTypes();

} // namespace accessibility
