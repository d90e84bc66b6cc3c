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

// A key as a keystroke listener hears it.
struct Keystroke {
    bool pressed = false;
    unsigned keysym = 0;
    unsigned keycode = 0;
    unsigned modifiers = 0;
    std::string text; // the key's string: what it types, or its keysym's name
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

    // Listens to every key of the focused application as a screen reader
    // does: synchronously, able to consume, for each set of the usual
    // modifiers; consume says which keys the listener takes.
    void ListenToKeys(std::function<bool(const Keystroke&)> consume = {});
    const std::vector<Keystroke>& Keystrokes() const { return keystrokes_; }

    // Lets the client read its bus for a moment.
    void Pump();
    // Pumps until condition holds or timeout passes; false on timeout.
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = x11test::kPatience);

private:
    static void OnEvent(AtspiEvent* event, void* self);
    static gboolean OnKey(AtspiDeviceEvent* stroke, void* self);
    void StopListeningToKeys();

    AtspiEventListener* listener_ = nullptr;
    std::vector<Event> events_;
    AtspiDeviceListener* keyListener_ = nullptr;
    std::function<bool(const Keystroke&)> consume_;
    std::vector<Keystroke> keystrokes_;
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
// Relative to the top-level window's client area.
std::optional<Rect> WindowExtents(AtspiAccessible* object);
// The actions' names; nullopt without the Action interface.
std::optional<std::vector<std::string>> ActionNames(AtspiAccessible* object);
bool DoAction(AtspiAccessible* object, int index);
// The application's connection on the bus and the object's path there.
std::string BusName(AtspiAccessible* object);
std::string Path(AtspiAccessible* object);

} // namespace a11ytest
