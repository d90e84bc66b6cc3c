#include "accessibility/toolkit_hooks.h"

#include <string>
#include <string_view>
#include <utility>

namespace accessibility {
namespace {

constexpr const char* kToolkitName = "Swivlet platform";
constexpr const char* kToolkitVersion = "1.0";

// The live instance for ATK's plain functions; set only by its constructor.
ToolkitHooks*& Live() {
    static ToolkitHooks* live = nullptr;
    return live;
}

AtkObject* GetRoot() {
    return Live() ? Live()->Root() : nullptr;
}

const gchar* GetToolkitName() {
    return kToolkitName;
}

const gchar* GetToolkitVersion() {
    return kToolkitVersion;
}

guint AddGlobalListener(GSignalEmissionHook listener, const gchar* event) {
    return Live() && listener && event ? Live()->AddListener(listener, event) : 0;
}

void RemoveGlobalListener(guint id) {
    if (Live()) {
        Live()->RemoveListener(id);
    }
}

void InstallIntoAtk() {
    // Held for the life of the process: the vfuncs live in the class.
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = GetRoot;
    util->get_toolkit_name = GetToolkitName;
    util->get_toolkit_version = GetToolkitVersion;
    util->add_global_event_listener = AddGlobalListener;
    util->remove_global_event_listener = RemoveGlobalListener;
}

} // namespace

ToolkitHooks::ToolkitHooks(AtkObject& root) : root_(&root) {
    InstallIntoAtk();
    Live() = this;
}

ToolkitHooks::~ToolkitHooks() {
    for (const auto& [id, hook] : listeners_) {
        g_signal_remove_emission_hook(hook.first, hook.second);
    }
    if (Live() == this) {
        Live() = nullptr;
    }
}

guint ToolkitHooks::AddListener(GSignalEmissionHook listener, const gchar* event) {
    // "Toolkit:Type:signal"; the bare "window:create" form is left to
    // toolkits without the Window interface, which tells the bridge to use it.
    const std::string_view name(event);
    const auto first = name.find(':');
    const auto second = first == name.npos ? name.npos : name.find(':', first + 1);
    if (second == name.npos) {
        return 0;
    }
    const std::string typeName(name.substr(first + 1, second - first - 1));
    const std::string signalName(name.substr(second + 1));
    const GType type = g_type_from_name(typeName.c_str());
    if (!type) {
        return 0;
    }
    // Interfaces and classes must exist before their signals can be found.
    gpointer klass = G_TYPE_IS_INTERFACE(type) ? nullptr : g_type_class_ref(type);
    const guint signal = g_signal_lookup(signalName.c_str(), type);
    if (klass) {
        g_type_class_unref(klass);
    }
    if (!signal) {
        return 0;
    }
    const gulong hook = g_signal_add_emission_hook(signal, 0, listener, nullptr, nullptr);
    listeners_.emplace(++lastId_, std::pair{signal, hook});
    return lastId_;
}

void ToolkitHooks::RemoveListener(guint id) {
    const auto found = listeners_.find(id);
    if (found == listeners_.end()) {
        return;
    }
    g_signal_remove_emission_hook(found->second.first, found->second.second);
    listeners_.erase(found);
}

} // namespace accessibility
