/*
 * Answers clients' questions about the application, its controls and tooltips. Control nodes read
 * the class library at each call and reach one another through Tree::NodeFor, which makes a
 * missing node, so even asking for children or a parent can grow the tree. Tree compares the
 * reported list a control node keeps with its current children to decide which signals to send. A
 * tooltip node instead keeps the text and bounds it was made with.
 */
#include "accessibility/nodes.h"

#include "accessibility/tree.h"
#include "forms/application.h"
#include "forms/button.h"
#include "forms/custom_form.h"
#include "forms/hint_text.h"
#include "runtime/text.h"

#include <string_view>

namespace accessibility {
namespace {

// Tested from the most special kind down; anything that is neither a form nor a button is Plain.
// The answer decides the role and whether the node gets a drawing area.
Node::Kind KindOf(const TWinControl& control) {
    if (dynamic_cast<const TCustomForm*>(&control)) {
        return Node::Kind::Window;
    }
    if (dynamic_cast<const TButton*>(&control)) {
        return Node::Kind::Button;
    }
    return Node::Kind::Plain;
}

// A disabled ancestor disables everything below it: an enabled button in a disabled panel is
// neither ENABLED nor SENSITIVE, and ControlNode::Click refuses it.
bool EnabledThrough(const TControl& control) {
    for (const TControl* c = &control; c; c = c->GetParent()) {
        if (!c->GetEnabled()) {
            return false;
        }
    }
    return true;
}

// The states a control and the area it draws on share.
void AddShownStates(const TWinControl& control, AtkStateSet& states) {
    if (EnabledThrough(control)) {
        atk_state_set_add_state(&states, ATK_STATE_ENABLED);
        atk_state_set_add_state(&states, ATK_STATE_SENSITIVE);
    }
    // VISIBLE follows the control's own flag alone, while SHOWING below also needs a window
    // handle, so a control can have the first without the second.
    if (control.GetVisible()) {
        atk_state_set_add_state(&states, ATK_STATE_VISIBLE);
    }
    if (control.Showing() && control.HandleAllocated()) {
        atk_state_set_add_state(&states, ATK_STATE_SHOWING);
    }
}

// Where the client area's top-left is on the screen: as the window system
// says, else worked out from the bounds as the class library placed them.
std::optional<POINT> ClientOrigin(const TWinControl& control) {
    const forms::BackendWindow* window = control.NativeWindow();
    if (!window) {
        return std::nullopt;
    }
    if (const std::optional<POINT> origin = window->ClientOriginOnScreen()) {
        return origin;
    }
    // Bounds count from the parent's client area, so the offsets add up level by level: a parent's
    // origin of (100, 80) and a control at left 10, top 20 give (110, 100). One ancestor without a
    // native window leaves the whole chain without a place.
    if (const TWinControl* parent = control.GetParent()) {
        const std::optional<POINT> outer = ClientOrigin(*parent);
        if (!outer) {
            return std::nullopt;
        }
        return POINT{outer->x + control.GetLeft(), outer->y + control.GetTop()};
    }
    // A top-level control's bounds include its frame, so the frame's left and top are added to
    // reach the client area: a window at (50, 60) with a frame of 4 and 24 gives (54, 84).
    const RECT frame = window->Frame();
    return POINT{control.GetLeft() + frame.left, control.GetTop() + frame.top};
}

// The search starts at the control itself, so a form is its own answer; null means that no form is
// in the chain.
const TCustomForm* FormOf(const TWinControl& control) {
    for (const TWinControl* c = &control; c; c = c->GetParent()) {
        if (const auto* form = dynamic_cast<const TCustomForm*>(c)) {
            return form;
        }
    }
    return nullptr;
}

} // namespace

// --- ApplicationNode -------------------------------------------------------

ApplicationNode::ApplicationNode(Tree& tree, std::string name)
    : Node(Kind::Plain), tree_(tree), name_(std::move(name)) {}

// Only forms that the application owns and that have a handle are listed. The tooltip comes last,
// so its coming and going never shifts a form's index.
std::vector<Node*> ApplicationNode::Children() const {
    std::vector<Node*> children;
    TApplication& application = tree_.Application();
    for (int i = 0; i < application.GetComponentCount(); ++i) {
        auto* form = dynamic_cast<TCustomForm*>(application.GetComponent(i));
        if (form && form->HandleAllocated()) {
            children.push_back(&tree_.NodeFor(*form));
        }
    }
    if (ToolTipNode* toolTip = tree_.ToolTip()) {
        children.push_back(toolTip);
    }
    return children;
}

// --- ControlNode -----------------------------------------------------------

ControlNode::ControlNode(Tree& tree, TWinControl& control)
    : Node(KindOf(control)), tree_(tree), control_(control) {
    // The drawing area must exist before Children() is called below, since a form without windowed
    // controls lists it as its only child.
    if (KindOf(control) == Kind::Window) {
        drawingArea_ = std::make_unique<DrawingAreaNode>(*this);
    }
    // This calls NodeFor for each child, so one new node brings its whole subtree with it. The
    // node's own slot in the tree is still empty meanwhile: a child that asked for its Parent()
    // during construction would start a second node for this control.
    reported_ = Children();
}

ControlNode::~ControlNode() = default;

AtkRole ControlNode::Role() const {
    switch (KindOf(control_)) {
    case Kind::Window:
        return ATK_ROLE_FRAME;
    case Kind::Button:
        return ATK_ROLE_PUSH_BUTTON;
    case Kind::Plain:
        break;
    }
    return ATK_ROLE_PANEL;
}

std::string ControlNode::Name() const {
    return runtime::AnsiToUtf8(control_.GetCaption());
}

std::string ControlNode::Description() const {
    const AnsiString& hint = control_.GetHint();
    return hint.empty() ? std::string() : HintLinesText(forms::SplitHintLines(hint));
}

// A control without a parent names the root, though the root may not list it, for instance a form
// without a handle; IndexInParent() is then -1.
Node* ControlNode::Parent() const {
    if (TWinControl* parent = control_.GetParent()) {
        return &tree_.NodeFor(*parent);
    }
    return &tree_.Root();
}

std::vector<Node*> ControlNode::Children() const {
    std::vector<Node*> children;
    for (TWinControl* child : Tree::ChildControls(control_)) {
        children.push_back(&tree_.NodeFor(*child));
    }
    // The drawing area only stands in while there are no windowed controls. When the first one
    // arrives the area drops out of the list, and Tree::ControlsChanged reports it as removed.
    if (children.empty() && drawingArea_) {
        children.push_back(drawingArea_.get());
    }
    return children;
}

void ControlNode::AddStates(AtkStateSet& states) const {
    AddShownStates(control_, states);
    // The parent test keeps a top-level window from being offered as a focus target, whatever its
    // tab stop says.
    if (control_.GetTabStop() && control_.GetParent()) {
        atk_state_set_add_state(&states, ATK_STATE_FOCUSABLE);
    }
    if (control_.Focused()) {
        atk_state_set_add_state(&states, ATK_STATE_FOCUSED);
    }
    if (const auto* form = dynamic_cast<const TCustomForm*>(&control_)) {
        atk_state_set_add_state(&states, ATK_STATE_RESIZABLE);
        if (form->GetActive()) {
            atk_state_set_add_state(&states, ATK_STATE_ACTIVE);
        }
    }
}

std::optional<RECT> ControlNode::ScreenExtents() const {
    const std::optional<POINT> origin = ClientOrigin(control_);
    if (!origin) {
        return std::nullopt;
    }
    // NativeWindow() cannot be null here, because ClientOrigin gives no origin without it. An
    // origin of (110, 100) and a size of 80 by 25 give the rectangle 110, 100, 190, 125.
    const SIZE size = control_.NativeWindow()->ClientSize();
    return RECT{origin->x, origin->y, origin->x + size.cx, origin->y + size.cy};
}

std::optional<RECT> ControlNode::WindowExtents() const {
    const TCustomForm* form = FormOf(control_);
    if (!form) {
        return std::nullopt;
    }
    if (form == &control_) {
        return ScreenExtents();
    }
    // The form's node answers with its client area, so the window's frame is not part of these
    // extents.
    return tree_.NodeFor(const_cast<TCustomForm&>(*form)).ScreenExtents();
}

bool ControlNode::Click() {
    auto* button = dynamic_cast<TButton*>(&control_);
    if (!button || !EnabledThrough(*button) || !button->Showing()) {
        return false;
    }
    // If the click ends with the button destroyed, Tree::ControlDestroyed deletes this node too,
    // so no member may be used after this call.
    button->Click();
    return true;
}

bool ControlNode::GrabFocus() {
    if (!control_.CanFocus()) {
        return false;
    }
    control_.SetFocus();
    // The control is asked again, so that a focus change that did not take place is not reported
    // as done.
    return control_.Focused();
}

// --- ToolTipNode -----------------------------------------------------------

ToolTipNode::ToolTipNode(Tree& tree, std::string text, RECT bounds)
    : Node(Kind::Plain), tree_(tree), text_(std::move(text)), bounds_(bounds) {}

Node* ToolTipNode::Parent() const {
    return &tree_.Root();
}

// The states are fixed because the node exists only from Tree::HintShown to Tree::HintHidden.
void ToolTipNode::AddStates(AtkStateSet& states) const {
    atk_state_set_add_state(&states, ATK_STATE_ENABLED);
    atk_state_set_add_state(&states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(&states, ATK_STATE_SHOWING);
}

} // namespace accessibility
