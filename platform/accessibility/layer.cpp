// The layer as a whole: the tree, ATK's toolkit hooks, the GLib context in
// the backend's loop and the AT-SPI bridge, made in that order and ended in
// the reverse one.

#include "accessibility/accessibility.h"
#include "accessibility/glib_loop_source.h"
#include "accessibility/toolkit_hooks.h"
#include "accessibility/tree.h"
#include "forms/application.h"
#include "forms/handler_guard.h"

#include <atk-bridge.h>
#include <cerrno>
#include <memory>

namespace accessibility {
namespace {

// The bridge and GLib warn on stderr when a bus goes away or cannot be
// reached; the program runs on either way and has nothing to tell its user.
void DropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

GLogWriterOutput DropStructured(GLogLevelFlags, const GLogField*, gsize, gpointer) {
    return G_LOG_WRITER_HANDLED;
}

// Once per process: GLib takes its writer only once and aborts on a second.
void SilenceLibraries() {
    static const bool silenced = [] {
        g_log_set_default_handler(DropMessage, nullptr);
        g_log_set_writer_func(DropStructured, nullptr, nullptr);
        return true;
    }();
    (void)silenced;
}

class Layer final : public forms::ControlObserver {
public:
    explicit Layer(TApplication& application)
        : backend_(application.GetBackend()), tree_(application, program_invocation_short_name),
          hooks_(*tree_.Root().Object(), [this] { AnnounceState(); }),
          source_(g_main_context_default()) {}

    ~Layer() override {
        if (bridged_) {
            atk_bridge_adaptor_cleanup();
        }
        if (inLoop_) {
            backend_.RemoveLoopSource(source_);
        }
    }

    bool Connect() {
        inLoop_ = backend_.AddLoopSource(source_);
        if (!inLoop_) {
            return false;
        }
        bridged_ = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
        if (bridged_) {
            busWatch_.FollowBridgeConnection();
        }
        return bridged_;
    }

    void FocusChanged(TCustomForm& form, TWinControl* previous, TWinControl* current) override {
        tree_.FocusChanged(form, previous, current);
    }
    void ActivationChanged(TCustomForm& form) override { tree_.ActivationChanged(form); }
    void HintShown(const TWinControl& control, const forms::HintWindow& window) override {
        tree_.HintShown(control, window);
    }
    void HintHidden() override { tree_.HintHidden(); }
    void ControlsChanged(TWinControl& parent) override { tree_.ControlsChanged(parent); }
    void ControlDestroyed(const TWinControl& control) override { tree_.ControlDestroyed(control); }
    bool KeyArriving(TCustomForm&, const forms::KeyEvent& event, bool pressed) override {
        return busWatch_.BridgeHasBus() && hooks_.DispatchKey(event, pressed);
    }
    void TextDrawn(TCustomForm& form, const AnsiString& text) override {
        tree_.TextDrawn(form, text);
    }

private:
    // What was already true before the clients could hear: they hear it now.
    void AnnounceState() {
        forms::RunGuarded([&] { tree_.AnnounceState(); });
    }

    forms::Backend& backend_;
    Tree tree_;
    ToolkitHooks hooks_;
    BridgeBusWatch busWatch_;
    GlibLoopSource source_;
    bool inLoop_ = false;
    bool bridged_ = false;
};

} // namespace
} // namespace accessibility

extern "C" bool platform_accessibility_start(TApplication* application) {
    if (!application || application->GetControlObserver()) {
        return false;
    }
    try {
        accessibility::SilenceLibraries();
        auto layer = std::make_unique<accessibility::Layer>(*application);
        if (!layer->Connect()) {
            return false;
        }
        application->SetControlObserver(std::move(layer));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
