#pragma once
// ToolkitHooks: the toolkit's side of ATK. The AT-SPI bridge asks ATK for
// the root object and the toolkit's name, and registers a key listener
// (atk_add_key_event_listener), through ATK's AtkUtil class; these hooks
// answer with the tree's root and keep the key listeners, which the layer
// calls with each key the program's windows get. The bridge's signal
// listeners ("Atk:AtkWindow:activate") stay with ATK's own implementation,
// which toolkits are asked to keep. ATK calls the hooks as plain functions
// without user data, so the one live instance is reachable from them; while
// none is, they answer nothing.

#include "accessibility/atk_headers.h"
#include "forms/backend.h"

#include <functional>
#include <gio/gio.h>
#include <map>
#include <utility>

namespace accessibility {

class ToolkitHooks {
public:
    // listening runs from the loop soon after the bridge has put its
    // listeners in (it puts the key listener in last): from then on what
    // the tree signals reaches clients.
    explicit ToolkitHooks(AtkObject& root, std::function<void()> listening = {});
    ~ToolkitHooks();
    ToolkitHooks(const ToolkitHooks&) = delete;
    ToolkitHooks& operator=(const ToolkitHooks&) = delete;

    AtkObject* Root() const { return root_; }
    // A key listener and the data it is called with; 0 for a null listener.
    guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data);
    void RemoveKeyListener(guint id);
    // Calls every key listener with the key pressed or released, as ATK
    // tells keys; true when one consumed it.
    bool DispatchKey(const forms::KeyEvent& event, bool pressed);

private:
    static gboolean TellListening(gpointer self);

    AtkObject* root_;
    std::function<void()> listening_;
    guint listeningIdle_ = 0; // the pending call of listening_, 0 for none
    std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> keyListeners_;
    guint lastId_ = 0;
};

// Whether the AT-SPI bridge still has its bus. The bridge drops its bus
// connection when the accessibility bus's launcher leaves the session bus,
// yet keeps its key listener, which then aborts the process on the next
// key; this watches the same name the same way, so that keys stop going to
// the bridge just when its bus goes, and go again when a new one comes.
class BridgeBusWatch {
public:
    BridgeBusWatch();
    ~BridgeBusWatch();
    BridgeBusWatch(const BridgeBusWatch&) = delete;
    BridgeBusWatch& operator=(const BridgeBusWatch&) = delete;

    // Keeps a descriptor of the bridge's own connection to the accessibility
    // bus, as it stands now: the bus's end shows on it at once, before either
    // watch hears that the launcher left.
    void FollowBridgeConnection();
    bool BridgeHasBus() const;

private:
    static void Appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
    static void Vanished(GDBusConnection*, const gchar*, gpointer self);

    guint watch_ = 0;
    bool seen_ = false; // a bus given straight, without a launcher, never goes
    bool gone_ = false;
    int bridgeFd_ = -1; // a duplicate, never read: only its hang-up is asked
};

} // namespace accessibility
