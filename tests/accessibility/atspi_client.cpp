/*
 * Reads applications' accessibility trees over the AT-SPI bus and records the events they send.
 * The constructor names the bus, starts libatspi and makes one listener; Listen then registers
 * event types on it, and OnEvent appends to events_ as Pump or WaitFor turns the default main
 * context. The functions that query an application clear the object's cache through Fresh first
 * and turn a failed call into a plain value such as an empty string, -1 or nullopt. They borrow
 * the object passed in, while a returned Accessible belongs to the caller.
 */
#include "atspi_client.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace a11ytest {
namespace {

using namespace std::chrono_literals;

// Passes straight in as the GError** argument and frees whatever error lands there at scope end.
// GLib wants the slot null on entry, so each call gets its own.
struct ErrorSlot {
    GError* error = nullptr;
    ~ErrorSlot() { g_clear_error(&error); }
    operator GError**() { return &error; }
    bool Failed() const { return error != nullptr; }
};

// Takes ownership of text. Null becomes "", so a failed read and an empty name look alike to the
// caller.
std::string Take(gchar* text) {
    std::string value = text ? text : "";
    g_free(text);
    return value;
}

// Every read goes to the application, not to what libatspi cached. (Turning
// its cache off instead makes it ask the application from inside its own
// signal handling, where it waits for itself.)
AtspiAccessible* Fresh(AtspiAccessible* object) {
    atspi_accessible_clear_cache(object);
    return object;
}

} // namespace

Client::Client(const std::string& address) {
    // Must precede atspi_init, since libatspi looks here for the bus it connects to.
    setenv("AT_SPI_BUS_ADDRESS", address.c_str(), 1);
    // 0 is success and 1 means already initialised; only higher values are errors.
    if (atspi_init() > 1) {
        throw std::runtime_error("libatspi did not start");
    }
    // libatspi gives up on a call to an application after a time-out of its
    // own, under a second by default once the application has been on the
    // bus a while; a sanitizer build on a busy machine can take longer to
    // answer, and a test means the answer.
    const int patience = static_cast<int>(x11test::kPatience.count());
    atspi_set_timeout(patience, patience);
    listener_ = atspi_event_listener_new(&Client::OnEvent, this, nullptr);
}

Client::~Client() {
    atspi_event_listener_deregister(listener_, "object:", nullptr);
    atspi_event_listener_deregister(listener_, "window:", nullptr);
    g_object_unref(listener_);
}

// The callback owns event and frees it last, so whatever is kept has to be copied or referenced
// before that. Appending can reallocate events_: a reference into Events() does not survive a
// Pump.
void Client::OnEvent(AtspiEvent* event, void* self) {
    Event recorded;
    recorded.type = event->type ? event->type : "";
    if (event->source) {
        recorded.source.reset(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
    }
    recorded.detail1 = event->detail1;
    recorded.detail2 = event->detail2;
    if (G_VALUE_HOLDS_STRING(&event->any_data) && g_value_get_string(&event->any_data)) {
        recorded.text = g_value_get_string(&event->any_data);
    }
    static_cast<Client*>(self)->events_.push_back(std::move(recorded));
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

// Types add up on the one listener, so events of different types share one list in order of
// arrival.
void Client::Listen(const std::string& type) {
    ErrorSlot error;
    if (!atspi_event_listener_register(listener_, type.c_str(), error)) {
        throw std::runtime_error("cannot listen to " + type);
    }
}

Accessible Client::FindApplication(const std::string& name) {
    Accessible desktop(atspi_get_desktop(0));
    Fresh(desktop.get());
    // A failed count is -1, which skips the loop and gives null.
    const int count = ChildCount(desktop.get());
    for (int i = 0; i < count; ++i) {
        Accessible application = Child(desktop.get(), i);
        if (application && Name(application.get()) == name) {
            return application;
        }
    }
    return nullptr;
}

int Client::ApplicationCount(const std::string& name) {
    Accessible desktop(atspi_get_desktop(0));
    Fresh(desktop.get());
    int found = 0;
    const int count = ChildCount(desktop.get());
    for (int i = 0; i < count; ++i) {
        Accessible application = Child(desktop.get(), i);
        // Adds 0 or 1: for applications "a", "b", "a", asking for "a" gives 2, where
        // FindApplication stops at the first.
        found += application && Name(application.get()) == name;
    }
    return found;
}

void Client::Pump() {
    // FALSE keeps it from blocking: it ends once no source is ready.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Pumps before each check so the condition sees the latest events, and checks before the deadline
// test, so even a zero timeout gets one try. With 25 ms and a quick condition, checks fall near 0,
// 10, 20 and 30 ms.
bool Client::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Pump();
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
}

std::string Name(AtspiAccessible* object) {
    ErrorSlot error;
    return Take(atspi_accessible_get_name(Fresh(object), error));
}

std::string Description(AtspiAccessible* object) {
    ErrorSlot error;
    return Take(atspi_accessible_get_description(Fresh(object), error));
}

AtspiRole Role(AtspiAccessible* object) {
    ErrorSlot error;
    const AtspiRole role = atspi_accessible_get_role(Fresh(object), error);
    return error.Failed() ? ATSPI_ROLE_INVALID : role;
}

int ChildCount(AtspiAccessible* object) {
    ErrorSlot error;
    const int count = atspi_accessible_get_child_count(Fresh(object), error);
    // Tells a failed call from an object with no children, which gives 0.
    return error.Failed() ? -1 : count;
}

Accessible Child(AtspiAccessible* object, int index) {
    ErrorSlot error;
    return Accessible(atspi_accessible_get_child_at_index(Fresh(object), index, error));
}

Accessible Parent(AtspiAccessible* object) {
    ErrorSlot error;
    return Accessible(atspi_accessible_get_parent(Fresh(object), error));
}

int IndexInParent(AtspiAccessible* object) {
    ErrorSlot error;
    const int index = atspi_accessible_get_index_in_parent(Fresh(object), error);
    // libatspi itself answers -1 for an object without a parent, so failure needs another number.
    return error.Failed() ? -2 : index;
}

std::vector<AtspiStateType> States(AtspiAccessible* object) {
    std::unique_ptr<AtspiStateSet, Unref> set(atspi_accessible_get_state_set(Fresh(object)));
    std::vector<AtspiStateType> states;
    // No set reads as no states, so HasState then answers false.
    if (!set) {
        return states;
    }
    GArray* array = atspi_state_set_get_states(set.get());
    for (guint i = 0; i < array->len; ++i) {
        states.push_back(g_array_index(array, AtspiStateType, i));
    }
    g_array_free(array, TRUE);
    return states;
}

bool HasState(AtspiAccessible* object, AtspiStateType state) {
    for (const AtspiStateType s : States(object)) {
        if (s == state) {
            return true;
        }
    }
    return false;
}

std::optional<Rect> ScreenExtents(AtspiAccessible* object) {
    std::unique_ptr<AtspiComponent, Unref> component(
        atspi_accessible_get_component_iface(Fresh(object)));
    if (!component) {
        return std::nullopt;
    }
    ErrorSlot error;
    AtspiRect* r = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error);
    if (!r) {
        return std::nullopt;
    }
    const Rect rect{r->x, r->y, r->width, r->height};
    // The rectangle is a boxed struct, not a GObject, so Unref would not fit; its numbers are
    // copied out first.
    g_boxed_free(ATSPI_TYPE_RECT, r);
    return rect;
}

std::optional<std::vector<std::string>> ActionNames(AtspiAccessible* object) {
    std::unique_ptr<AtspiAction, Unref> action(atspi_accessible_get_action_iface(Fresh(object)));
    if (!action) {
        return std::nullopt;
    }
    ErrorSlot error;
    const int count = atspi_action_get_n_actions(action.get(), error);
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        ErrorSlot nameError;
        // A name that cannot be read stays in the list as "", which keeps positions equal to the
        // indexes DoAction takes.
        names.push_back(Take(atspi_action_get_action_name(action.get(), i, nameError)));
    }
    return names;
}

bool DoAction(AtspiAccessible* object, int index) {
    std::unique_ptr<AtspiAction, Unref> action(atspi_accessible_get_action_iface(Fresh(object)));
    if (!action) {
        return false;
    }
    ErrorSlot error;
    return atspi_action_do_action(action.get(), index, error) && !error.Failed();
}

std::string BusName(AtspiAccessible* object) {
    // Reads fields the local object already holds, so there is no call to the application and no
    // need for Fresh.
    const AtspiObject* o = ATSPI_OBJECT(object);
    return o->app && o->app->bus_name ? o->app->bus_name : "";
}

std::string Path(AtspiAccessible* object) {
    const AtspiObject* o = ATSPI_OBJECT(object);
    return o->path ? o->path : "";
}

} // namespace a11ytest
