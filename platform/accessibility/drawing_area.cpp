/*
 * Presents a form's client area as a node with at most one child, a notification holding the
 * latest announced text. States and extents come from the form's node, and focus is worked out
 * from the form: active, with no active control. The first Announce creates the notification;
 * later ones reuse it and signal it as hidden, renamed and shown again. Both nodes hold plain
 * references upwards, so the form's node must outlive the area.
 */
#include "accessibility/drawing_area.h"

#include "accessibility/nodes.h"
#include "forms/custom_form.h"

namespace accessibility {
namespace {

// What the area says of itself, in the programs' language; the description
// only where a press does something.
constexpr const char* kAreaName = "Zeichenfläche";
constexpr const char* kPressDescription =
    "Ein Mausklick zeichnet an seiner Stelle; was dabei geschrieben wird, wird angesagt.";

// Null when the control is not a custom form; the area then has no description and no focus.
const TCustomForm* FormOf(const ControlNode& node) {
    return dynamic_cast<const TCustomForm*>(&node.Control());
}

} // namespace

// --- DrawingAreaNode -------------------------------------------------------

DrawingAreaNode::DrawingAreaNode(ControlNode& form) : Node(Kind::Plain), form_(form) {}

DrawingAreaNode::~DrawingAreaNode() = default;

std::string DrawingAreaNode::Name() const {
    return kAreaName;
}

std::string DrawingAreaNode::Description() const {
    const TCustomForm* form = FormOf(form_);
    return form && form->OnMouseDown ? kPressDescription : std::string();
}

Node* DrawingAreaNode::Parent() const {
    return &form_;
}

std::vector<Node*> DrawingAreaNode::Children() const {
    if (!announcement_) {
        return {};
    }
    return {announcement_.get()};
}

void DrawingAreaNode::AddStates(AtkStateSet& states) const {
    // Shown, enabled and visible as its window is.
    AtkStateSet* windowStates = atk_state_set_new();
    // The form's states go into a scratch set first, so that only the four listed here reach the
    // area.
    form_.AddStates(*windowStates);
    for (const AtkStateType shared :
         {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) {
        if (atk_state_set_contains_state(windowStates, shared)) {
            atk_state_set_add_state(&states, shared);
        }
    }
    g_object_unref(windowStates);
    atk_state_set_add_state(&states, ATK_STATE_FOCUSABLE);
    if (HasFocus()) {
        atk_state_set_add_state(&states, ATK_STATE_FOCUSED);
    }
}

std::optional<RECT> DrawingAreaNode::ScreenExtents() const {
    return form_.ScreenExtents();
}

bool DrawingAreaNode::GrabFocus() {
    auto* form = dynamic_cast<TCustomForm*>(&form_.Control());
    if (!form) {
        return false;
    }
    // With no active control, HasFocus depends on the window alone, so the result is still false
    // while the window is inactive.
    form->SetActiveControl(nullptr);
    return HasFocus();
}

bool DrawingAreaNode::HasFocus() const {
    const TCustomForm* form = FormOf(form_);
    return form && form->GetActive() && !form->GetActiveControl();
}

void DrawingAreaNode::ActivationChanged() {
    atk_object_notify_state_change(Object(), ATK_STATE_FOCUSED, HasFocus());
}

void DrawingAreaNode::Announce(const std::string& text) {
    if (!announcement_) {
        // Stored before the signal, so a listener that asks for the children at once finds the
        // notification, already with its text.
        announcement_ = std::make_unique<AnnouncementNode>(*this, text);
        g_signal_emit_by_name(Object(), "children-changed::add", 0, announcement_->Object());
    } else {
        // Hidden first, so that a screen reader hears a new notification
        // even when the text repeats the last one.
        atk_object_notify_state_change(announcement_->Object(), ATK_STATE_SHOWING, FALSE);
        // Set before the name signal, so a client that reads the name on hearing it gets the new
        // text.
        announcement_->SetText(text);
        g_object_notify(G_OBJECT(announcement_->Object()), "accessible-name");
    }
    atk_object_notify_state_change(announcement_->Object(), ATK_STATE_SHOWING, TRUE);
}

// --- AnnouncementNode ------------------------------------------------------

AnnouncementNode::AnnouncementNode(DrawingAreaNode& area, std::string text)
    : Node(Kind::Plain), area_(area), text_(std::move(text)) {}

// Constant: Announce only signals hiding and showing, and a client that asks in between still
// reads showing.
void AnnouncementNode::AddStates(AtkStateSet& states) const {
    atk_state_set_add_state(&states, ATK_STATE_ENABLED);
    atk_state_set_add_state(&states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(&states, ATK_STATE_SHOWING);
}

} // namespace accessibility
