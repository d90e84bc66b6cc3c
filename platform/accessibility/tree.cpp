/*
 * Keeps one node per control and turns the class library's events into ATK signals. Nodes are made
 * on first use by NodeFor and stay until ControlDestroyed. For changes in the tree, the lists are
 * brought up to date before the signal goes out, so a client that asks back from its handler sees
 * the new state. Each control node's reported children are the record of what clients were last
 * told, and both ControlsChanged and ControlDestroyed must keep it true.
 */
#include "accessibility/tree.h"

#include "forms/application.h"
#include "forms/custom_form.h"
#include "forms/hint_window.h"
#include "runtime/text.h"

#include <algorithm>

namespace accessibility {

Tree::Tree(TApplication& application, std::string applicationName)
    : application_(application),
      root_(std::make_unique<ApplicationNode>(*this, std::move(applicationName))) {}

Tree::~Tree() {
    // Children before the root they name as parent.
    toolTip_.reset();
    controls_.clear();
}

ControlNode& Tree::NodeFor(TWinControl& control) {
    // The reference stays in use while the new node's constructor calls NodeFor for its children
    // and adds entries, so controls_ must be a container whose references survive insertion. The
    // key is the control's address, so an entry must go before another control can take that
    // address.
    std::unique_ptr<ControlNode>& slot = controls_[&control];
    if (!slot) {
        slot = std::make_unique<ControlNode>(*this, control);
    }
    return *slot;
}

std::vector<TWinControl*> Tree::ChildControls(const TWinControl& control) {
    std::vector<TWinControl*> children;
    for (int i = 0; i < control.GetControlCount(); ++i) {
        if (auto* child = dynamic_cast<TWinControl*>(control.GetControl(i))) {
            children.push_back(child);
        }
    }
    // Children are shown in tab order, and the stable sort keeps equal ones in the parent's order:
    // tab orders 1, 0, 0 come out as second, third, first.
    std::ranges::stable_sort(children, {}, &TWinControl::GetTabOrder);
    return children;
}

void Tree::FocusChanged(TCustomForm&, TWinControl* previous, TWinControl* current) {
    if (previous) {
        atk_object_notify_state_change(NodeFor(*previous).Object(), ATK_STATE_FOCUSED, FALSE);
    }
    if (current) {
        AtkObject* object = NodeFor(*current).Object();
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
    }
}

void Tree::ActivationChanged(TCustomForm& form) {
    AtkObject* object = NodeFor(form).Object();
    const bool active = form.GetActive();
    atk_object_notify_state_change(object, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(object, active ? "activate" : "deactivate");
    if (DrawingAreaNode* area = ShownDrawingArea(form)) {
        area->ActivationChanged();
    }
}

void Tree::HintShown(const TWinControl&, const forms::HintWindow& window) {
    // An earlier tooltip is ended first, so that its removal is signalled before the new one
    // replaces it.
    HintHidden();
    toolTip_ = std::make_unique<ToolTipNode>(*this, HintLinesText(window.Lines()), window.Bounds());
    EmitChildAdded(*root_, *toolTip_);
}

void Tree::HintHidden() {
    if (!toolTip_) {
        return;
    }
    // Asked while the tooltip is still listed, as it would be -1 afterwards. With two forms listed
    // it is 2.
    const int index = toolTip_->IndexInParent();
    // Out of the list first: a client that asks on the signal sees it gone.
    const std::unique_ptr<ToolTipNode> gone = std::move(toolTip_);
    atk_object_notify_state_change(gone->Object(), ATK_STATE_SHOWING, FALSE);
    EmitChildRemoved(*root_, *gone, index);
}

void Tree::ControlsChanged(TWinControl& parent) {
    const auto found = controls_.find(&parent);
    // Clients were told nothing about a parent without a node; if one is made later, it starts
    // from the children of that moment.
    if (found == controls_.end()) {
        return;
    }
    ControlNode& node = *found->second;
    std::vector<Node*>& reported = node.ReportedChildren();
    const std::vector<Node*> before = reported;
    const std::vector<Node*> now = node.Children();
    // Going from the end keeps each index right for the list as clients know it then: from A, B, C
    // to C alone, B goes at 1, then A at 0. Children that only changed places cause no signal.
    for (std::size_t i = reported.size(); i-- > 0;) {
        if (std::ranges::find(now, reported[i]) != now.end()) {
            continue;
        }
        Node* child = reported[i];
        reported.erase(reported.begin() + static_cast<std::ptrdiff_t>(i));
        EmitChildRemoved(node, *child, static_cast<int>(i));
    }
    reported = now;
    for (Node* child : now) {
        if (std::ranges::find(before, child) == before.end()) {
            EmitChildAdded(node, *child);
        }
    }
}

void Tree::ControlDestroyed(const TWinControl& control) {
    const auto found = controls_.find(&control);
    if (found == controls_.end()) {
        return;
    }
    Node& node = *found->second;
    // All reported lists are searched instead of asking for the parent, so the node is found even
    // if the control has already left it. The lists hold plain pointers, which must be gone before
    // the node is deleted.
    for (auto& [owner, other] : controls_) {
        std::vector<Node*>& reported = other->ReportedChildren();
        const auto place = std::ranges::find(reported, &node);
        if (place == reported.end()) {
            continue;
        }
        const int index = static_cast<int>(place - reported.begin());
        reported.erase(place);
        EmitChildRemoved(*other, node, index);
    }
    atk_object_notify_state_change(node.Object(), ATK_STATE_DEFUNCT, TRUE);
    // Erased last, because the signals above still need the node and its object.
    controls_.erase(found);
}

void Tree::TextDrawn(TCustomForm& form, const AnsiString& text) {
    // Nothing drawn is nothing to hear: an empty notification would be read
    // out as its role alone.
    if (text.empty()) {
        return;
    }
    if (DrawingAreaNode* area = ShownDrawingArea(form)) {
        area->Announce(runtime::AnsiToUtf8(text));
    }
}

DrawingAreaNode* Tree::ShownDrawingArea(TCustomForm& form) {
    DrawingAreaNode* area = NodeFor(form).DrawingArea();
    // The area has an index only while its parent lists it, so a form with windowed controls gets
    // null and its drawn text is not announced.
    return area && area->IndexInParent() >= 0 ? area : nullptr;
}

// The child must already be listed by its parent, since its index is looked up here; a removed
// child no longer has one, so EmitChildRemoved is given it.
void Tree::EmitChildAdded(Node& parent, Node& child) {
    g_signal_emit_by_name(parent.Object(), "children-changed::add", child.IndexInParent(),
                          child.Object());
}

void Tree::EmitChildRemoved(Node& parent, Node& child, int index) {
    g_signal_emit_by_name(parent.Object(), "children-changed::remove", index, child.Object());
}

} // namespace accessibility
