#pragma once
// The kinds of node: the application, a windowed control (a form is a frame,
// a button a push button, any other a panel), the client area a form without
// controls draws on, and a tooltip while one shows.

#include "accessibility/drawing_area.h"
#include "accessibility/node.h"

#include <memory>
#include <string>
#include <string_view>

class TApplication;
class TWinControl;

namespace accessibility {

class Tree;

// Lines as a hint window shows them, joined by "\n", in UTF-8; the blanks
// at a line's end, which show as nothing, are left out.
template <class Lines> std::string HintLinesText(const Lines& lines);

class ApplicationNode final : public Node {
public:
    ApplicationNode(Tree& tree, std::string name);
    AtkRole Role() const override { return ATK_ROLE_APPLICATION; }
    std::string Name() const override { return name_; }
    Node* Parent() const override { return nullptr; }
    std::vector<Node*> Children() const override;
    void AddStates(AtkStateSet&) const override {}
    std::optional<RECT> ScreenExtents() const override { return std::nullopt; }
    std::optional<RECT> WindowExtents() const override { return std::nullopt; }

private:
    Tree& tree_;
    std::string name_;
};

class ControlNode final : public Node {
public:
    ControlNode(Tree& tree, TWinControl& control);
    ~ControlNode() override;

    AtkRole Role() const override;
    std::string Name() const override;
    std::string Description() const override;
    Node* Parent() const override;
    std::vector<Node*> Children() const override;
    void AddStates(AtkStateSet& states) const override;
    std::optional<RECT> ScreenExtents() const override;
    std::optional<RECT> WindowExtents() const override;
    bool Click() override;
    bool GrabFocus() override;

    TWinControl& Control() const { return control_; }
    // A form's client area, null for other controls.
    DrawingAreaNode* DrawingArea() const { return drawingArea_.get(); }
    // The children as last told to clients (children-changed), to tell the
    // difference when the controls change.
    std::vector<Node*>& ReportedChildren() { return reported_; }

private:
    Tree& tree_;
    TWinControl& control_;
    std::unique_ptr<DrawingAreaNode> drawingArea_;
    std::vector<Node*> reported_;
};

class ToolTipNode final : public Node {
public:
    ToolTipNode(Tree& tree, std::string text, RECT bounds);
    AtkRole Role() const override { return ATK_ROLE_TOOL_TIP; }
    std::string Name() const override { return text_; }
    Node* Parent() const override;
    void AddStates(AtkStateSet& states) const override;
    std::optional<RECT> ScreenExtents() const override { return bounds_; }
    std::optional<RECT> WindowExtents() const override { return bounds_; }

private:
    Tree& tree_;
    std::string text_;
    RECT bounds_;
};

} // namespace accessibility

#include "runtime/text.h"

template <class Lines> std::string accessibility::HintLinesText(const Lines& lines) {
    std::string joined;
    bool first = true;
    for (const std::string_view line : lines) {
        if (!first) {
            joined += '\n';
        }
        const std::size_t end = line.find_last_not_of(" \t");
        joined += line.substr(0, end == std::string_view::npos ? 0 : end + 1);
        first = false;
    }
    return runtime::AnsiToUtf8(joined);
}
