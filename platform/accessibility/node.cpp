/*
 * Binds each node to its ATK object for life and works out its index from the parent's current
 * children; -1 means no parent or not listed.
 */
#include "accessibility/node.h"

#include "accessibility/accessible_object.h"

#include <algorithm>

namespace accessibility {

Node::Node(Kind kind) : object_(MakeAccessibleObject(*this, kind)) {}

Node::~Node() {
    // A client may still hold the object after the unref, so it must lose its node first.
    ForgetNode(object_);
    g_object_unref(object_);
}

int Node::IndexInParent() const {
    const Node* parent = Parent();
    if (!parent) {
        return -1;
    }
    const std::vector<Node*> siblings = parent->Children();
    const auto found = std::ranges::find(siblings, this);
    return found == siblings.end() ? -1 : static_cast<int>(found - siblings.begin());
}

} // namespace accessibility
