#pragma once
// ToolkitHooks: the toolkit's side of ATK. The AT-SPI bridge asks ATK for
// the root object and the toolkit's name and asks it to watch signals
// ("Atk:AtkWindow:activate", "Gtk:AtkObject:state-change": type and
// signal), through ATK's AtkUtil class; these hooks answer with the tree's
// root and with signal emission hooks. ATK calls them as plain functions
// without user data, so the one live instance is reachable from them; while
// none is, they answer nothing.

#include "accessibility/atk_headers.h"

#include <map>
#include <utility>

namespace accessibility {

class ToolkitHooks {
public:
    explicit ToolkitHooks(AtkObject& root);
    ~ToolkitHooks();
    ToolkitHooks(const ToolkitHooks&) = delete;
    ToolkitHooks& operator=(const ToolkitHooks&) = delete;

    AtkObject* Root() const { return root_; }
    // An emission hook on the signal event names; 0 when there is none such.
    guint AddListener(GSignalEmissionHook listener, const gchar* event);
    void RemoveListener(guint id);

private:
    AtkObject* root_;
    std::map<guint, std::pair<guint, gulong>> listeners_; // id: signal, hook
    guint lastId_ = 0;
};

} // namespace accessibility
