#pragma once
// Tree: the accessibility tree of one application, made of Nodes on demand
// and kept in step with the class library through its ControlObserver, whose
// notices become ATK signals (state changes, window activation, children
// added and removed) that the AT-SPI bridge sends on.

#include "accessibility/nodes.h"
#include "forms/control_observer.h"

#include <map>
#include <memory>
#include <string>

namespace accessibility {

class Tree final : public forms::ControlObserver {
public:
    Tree(TApplication& application, std::string applicationName);
    ~Tree() override;

    TApplication& Application() const { return application_; }
    ApplicationNode& Root() const { return *root_; }
    // The node of control, made on first ask.
    ControlNode& NodeFor(TWinControl& control);
    ToolTipNode* ToolTip() const { return toolTip_.get(); }

    // The controls a control's node shows as its children: the windowed
    // ones, in tab order.
    static std::vector<TWinControl*> ChildControls(const TWinControl& control);

    // forms::ControlObserver
    void FocusChanged(TCustomForm& form, TWinControl* previous, TWinControl* current) override;
    void ActivationChanged(TCustomForm& form) override;
    void HintShown(const TWinControl& control, const forms::HintWindow& window) override;
    void HintHidden() override;
    void ControlsChanged(TWinControl& parent) override;
    void ControlDestroyed(const TWinControl& control) override;
    void TextDrawn(TCustomForm& form, const AnsiString& text) override;

private:
    // The form's client area while its node shows it (the form has no
    // controls); null otherwise.
    DrawingAreaNode* ShownDrawingArea(TCustomForm& form);
    void EmitChildAdded(Node& parent, Node& child);
    void EmitChildRemoved(Node& parent, Node& child, int index);

    TApplication& application_;
    std::unique_ptr<ApplicationNode> root_;
    std::map<const TWinControl*, std::unique_ptr<ControlNode>> controls_;
    std::unique_ptr<ToolTipNode> toolTip_;
};

} // namespace accessibility
