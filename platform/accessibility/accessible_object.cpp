/*
 * Answers ATK's virtual calls by fetching the node from the instance and translating what it says.
 * The node pointer is the link between the two sides: MakeAccessibleObject sets it and ForgetNode
 * clears it. A client's reference can keep an object alive after its node has gone, so the
 * functions that use the node test for null first. BaseType carries the AtkObject overrides and
 * the Component interface; the window and button types derive from it and add one interface each.
 */
#include "accessibility/accessible_object.h"

#include "forms/handler_guard.h"

#include <string>

namespace accessibility {
namespace {

// The instance: an AtkObject, the node it stands for (null once gone) and
// the texts last handed out, which ATK callers may hold until the next ask.
struct Accessible {
    // Has to stay the first member: the casts between AtkObject and Accessible rely on both
    // starting at the same address.
    AtkObject parent;
    // Not owned. GObject zero-fills a new instance, so this and both texts are null until set.
    Node* node;
    gchar* name;
    gchar* description;
};

struct AccessibleClass {
    AtkObjectClass parent;
};

AtkObjectClass* parentClass = nullptr; // set once, when the type is made

Node* NodeOf(gpointer object) {
    return reinterpret_cast<Accessible*>(object)->node;
}

// Keeps text in *slot until the next call and hands it out.
const gchar* Keep(gchar*& slot, const std::string& text) {
    // A pointer handed out earlier from this slot dies here. Name and description have a slot
    // each, so asking for one leaves the other's text valid. On the first call the slot is null,
    // which g_free accepts.
    g_free(slot);
    slot = g_strdup(text.c_str());
    return slot;
}

const gchar* GetName(AtkObject* object) {
    Accessible* self = reinterpret_cast<Accessible*>(object);
    return self->node ? Keep(self->name, self->node->Name()) : "";
}

const gchar* GetDescription(AtkObject* object) {
    Accessible* self = reinterpret_cast<Accessible*>(object);
    if (!self->node) {
        return "";
    }
    const std::string description = self->node->Description();
    // A living node without a description answers null rather than an empty string, and the text
    // kept from an earlier call stays in its slot.
    return description.empty() ? nullptr : Keep(self->description, description);
}

AtkRole GetRole(AtkObject* object) {
    const Node* node = NodeOf(object);
    return node ? node->Role() : ATK_ROLE_INVALID;
}

// The parent is returned without a new reference, so the caller must not release it; RefChild
// differs in this.
AtkObject* GetParent(AtkObject* object) {
    const Node* node = NodeOf(object);
    const Node* parent = node ? node->Parent() : nullptr;
    return parent ? parent->Object() : nullptr;
}

gint GetChildCount(AtkObject* object) {
    const Node* node = NodeOf(object);
    return node ? static_cast<gint>(node->Children().size()) : 0;
}

// The caller gets a reference of its own and has to release it. The list is fetched once, so the
// bounds check and the access see the same children: with two children, index 2 gives null.
AtkObject* RefChild(AtkObject* object, gint index) {
    const Node* node = NodeOf(object);
    if (!node || index < 0) {
        return nullptr;
    }
    const std::vector<Node*> children = node->Children();
    if (static_cast<std::size_t>(index) >= children.size()) {
        return nullptr;
    }
    return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]->Object()));
}

gint GetIndexInParent(AtkObject* object) {
    const Node* node = NodeOf(object);
    return node ? node->IndexInParent() : -1;
}

// The caller owns the returned set. The parent class is not asked, so what the node adds is the
// whole answer.
AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* states = atk_state_set_new();
    if (const Node* node = NodeOf(object)) {
        node->AddStates(*states);
    } else {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    }
    return states;
}

// Leaves the node alone, as the object does not own it. The call to the parent's finalize has to
// remain, because AtkObject releases its own fields there.
void Finalize(GObject* object) {
    Accessible* self = reinterpret_cast<Accessible*>(object);
    g_free(self->name);
    g_free(self->description);
    G_OBJECT_CLASS(parentClass)->finalize(object);
}

// Runs for the base type only; the derived types pass no class initialiser and inherit these
// entries. That keeps parentClass at AtkObject's class. Were this run for a derived type too,
// parentClass would become the base type's class and Finalize would call itself without end.
void InitClass(gpointer klass, gpointer) {
    parentClass = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = GetName;
    atk->get_description = GetDescription;
    atk->get_role = GetRole;
    atk->get_parent = GetParent;
    atk->get_n_children = GetChildCount;
    atk->ref_child = RefChild;
    atk->get_index_in_parent = GetIndexInParent;
    atk->ref_state_set = RefStateSet;
}

// --- Component -------------------------------------------------------------

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coordinates) {
    *x = *y = *width = *height = -1;
    const Node* node = NodeOf(component);
    if (!node) {
        return;
    }
    const std::optional<RECT> screen = node->ScreenExtents();
    if (!screen) {
        return;
    }
    // Stays at zero for screen coordinates, and also when the window or parent has no extents, so
    // the answer is then in screen coordinates. With a control's left edge at 150 and its window's
    // at 100, window coordinates give x = 50.
    POINT origin{0, 0};
    if (coordinates == ATK_XY_WINDOW) {
        if (const std::optional<RECT> window = node->WindowExtents()) {
            origin = POINT{window->left, window->top};
        }
    } else if (coordinates == ATK_XY_PARENT) {
        const Node* parent = node->Parent();
        if (const std::optional<RECT> outer = parent ? parent->ScreenExtents() : std::nullopt) {
            origin = POINT{outer->left, outer->top};
        }
    }
    *x = screen->left - origin.x;
    *y = screen->top - origin.y;
    *width = screen->right - screen->left;
    *height = screen->bottom - screen->top;
}

gboolean GrabFocus(AtkComponent* component) {
    Node* node = NodeOf(component);
    return node && node->GrabFocus();
}

void InitComponent(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = GetExtents;
    component->grab_focus = GrabFocus;
}

// --- Action ----------------------------------------------------------------

constexpr const char* kClickAction = "click";

// The click runs from the loop once the request is answered, as a press
// would, so that whatever the button does never runs inside the bus's call.
gboolean ClickLater(gpointer object) {
    // The node may have gone between the request and this call, so it is looked up afresh.
    if (Node* node = NodeOf(object)) {
        forms::RunGuarded([&] { node->Click(); });
    }
    // Removing the source makes it one click per request and drops the reference that DoAction
    // took.
    return G_SOURCE_REMOVE;
}

// TRUE means that the click is queued, not that it has happened.
gboolean DoAction(AtkAction* action, gint index) {
    if (index != 0 || !NodeOf(action)) {
        return FALSE;
    }
    // The source holds its own reference, so the object outlives the wait even if the node and the
    // clients drop theirs.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, ClickLater, g_object_ref(action), g_object_unref);
    return TRUE;
}

gint GetActionCount(AtkAction* action) {
    return NodeOf(action) ? 1 : 0;
}

const gchar* GetActionName(AtkAction*, gint index) {
    return index == 0 ? kClickAction : nullptr;
}

const gchar* GetActionDescription(AtkAction*, gint index) {
    return index == 0 ? "Presses the button" : nullptr;
}

void InitAction(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = DoAction;
    action->get_n_actions = GetActionCount;
    action->get_name = GetActionName;
    action->get_localized_name = GetActionName;
    action->get_description = GetActionDescription;
}

void InitWindow(gpointer, gpointer) {} // signals only

// --- Types -----------------------------------------------------------------

GType BaseType() {
    // The static local makes registration happen once; GLib refuses a type name that is already
    // registered.
    static const GType type = [] {
        const GType made = g_type_register_static_simple(ATK_TYPE_OBJECT, "SwivletAccessible",
                                                         sizeof(AccessibleClass), InitClass,
                                                         sizeof(Accessible), nullptr, GTypeFlags{});
        const GInterfaceInfo component{InitComponent, nullptr, nullptr};
        g_type_add_interface_static(made, ATK_TYPE_COMPONENT, &component);
        return made;
    }();
    return type;
}

// Call this once per name; TypeOf keeps each result in a static for that reason. The sizes repeat
// the base type's because no fields are added.
GType DerivedType(const char* name, GType iface, GInterfaceInitFunc init) {
    const GType made =
        g_type_register_static_simple(BaseType(), name, sizeof(AccessibleClass), nullptr,
                                      sizeof(Accessible), nullptr, GTypeFlags{});
    const GInterfaceInfo info{init, nullptr, nullptr};
    g_type_add_interface_static(made, iface, &info);
    return made;
}

GType TypeOf(Node::Kind kind) {
    switch (kind) {
    case Node::Kind::Window: {
        static const GType type =
            DerivedType("SwivletWindowAccessible", ATK_TYPE_WINDOW, InitWindow);
        return type;
    }
    case Node::Kind::Button: {
        static const GType type =
            DerivedType("SwivletButtonAccessible", ATK_TYPE_ACTION, InitAction);
        return type;
    }
    case Node::Kind::Plain:
        break;
    }
    return BaseType();
}

} // namespace

// The object holds only a bare pointer to the node, so ForgetNode has to be called before the node
// is destroyed.
AtkObject* MakeAccessibleObject(Node& node, Node::Kind kind) {
    auto* object = static_cast<Accessible*>(g_object_new(TypeOf(kind), nullptr));
    object->node = &node;
    return &object->parent;
}

// Registering a type does not yet build its class; taking a class reference does, and that runs
// the initialisers.
void RegisterAccessibleTypes() {
    for (const Node::Kind kind : {Node::Kind::Plain, Node::Kind::Window, Node::Kind::Button}) {
        // A class made once stays: GLib never unloads a static type's class.
        g_type_class_unref(g_type_class_ref(TypeOf(kind)));
    }
}

// Drops no reference and frees no text, so strings already handed out stay valid until the object
// is finalized or asked again.
void ForgetNode(AtkObject* object) {
    reinterpret_cast<Accessible*>(object)->node = nullptr;
}

} // namespace accessibility
