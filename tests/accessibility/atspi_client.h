#pragma once
// The test's side of the bus: libatspi, the client library screen readers
// use, with small owning wrappers and event recording. One client per test
// process (libatspi connects once); events arrive while Pump or WaitFor runs.

#include "patience.h"

#include <atspi/atspi.h>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace a11ytest {

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Accessible = std::unique_ptr<AtspiAccessible, Unref>;

struct Rect {
    int x, y, width, height;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Event {
    std::string type;  // "object:state-changed:focused"
    Accessible source; // null for a source the client could not make
    int detail1 = 0;
    int detail2 = 0;
    std::string text; // what the event carries when that is a string (a new name)
};

class Client {
public:
    // Connects to the accessibility bus at address.
    explicit Client(const std::string& address);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The desktop's application named name, asked afresh; null when none.
    Accessible FindApplication(const std::string& name);
    int ApplicationCount(const std::string& name);

    // Records events of type (and its subtypes) from now on.
    void Listen(const std::string& type);
    const std::vector<Event>& Events() const { return events_; }
    void ClearEvents() { events_.clear(); }

    // Lets the client read its bus for a moment.
    void Pump();
    // Pumps until condition holds or timeout passes; false on timeout.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = x11test::kPatience);

private:
    static void OnEvent(AtspiEvent* event, void* self);

    AtspiEventListener* listener_ = nullptr;
    std::vector<Event> events_;
};

// Plain reads, uncached, with a GError turned into nullopt or a default.
std::string Name(AtspiAccessible* object);
std::string Description(AtspiAccessible* object);
AtspiRole Role(AtspiAccessible* object);
int ChildCount(AtspiAccessible* object);
Accessible Child(AtspiAccessible* object, int index);
Accessible Parent(AtspiAccessible* object);
int IndexInParent(AtspiAccessible* object);
bool HasState(AtspiAccessible* object, AtspiStateType state);
std::vector<AtspiStateType> States(AtspiAccessible* object);
std::optional<Rect> ScreenExtents(AtspiAccessible* object);
// The actions' names; nullopt without the Action interface.
std::optional<std::vector<std::string>> ActionNames(AtspiAccessible* object);
bool DoAction(AtspiAccessible* object, int index);
// The application's connection on the bus and the object's path there.
std::string BusName(AtspiAccessible* object);
std::string Path(AtspiAccessible* object);

} // namespace a11ytest
