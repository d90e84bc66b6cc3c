#pragma once
// The client area of a form that has no controls: where the program draws.
// It is the window's only content, so it takes the focus whenever the window
// is active. What the program says it drew (TCustomForm::AnnounceDrawnText)
// becomes a notification beneath it, shown anew for each text: the object a
// screen reader speaks when it appears, wherever the user's focus is.

#include "accessibility/node.h"

#include <memory>
#include <string>

namespace accessibility {

class ControlNode;
class AnnouncementNode;

class DrawingAreaNode final : public Node {
public:
    explicit DrawingAreaNode(ControlNode& form);
    ~DrawingAreaNode() override;

    AtkRole Role() const override { return ATK_ROLE_DRAWING_AREA; }
    std::string Name() const override;
    std::string Description() const override;
    Node* Parent() const override;
    std::vector<Node*> Children() const override;
    void AddStates(AtkStateSet& states) const override;
    std::optional<RECT> ScreenExtents() const override;
    std::optional<RECT> WindowExtents() const override { return ScreenExtents(); }
    bool GrabFocus() override;

    // Whether the area has the focus: its window is active and no control
    // in it has the focus.
    bool HasFocus() const;
    // Tells clients that the focus came to the area or left it with the
    // window's activation.
    void ActivationChanged();
    // Shows text (UTF-8) as the latest announcement: clients hear of the
    // notification's name and of it showing anew.
    void Announce(const std::string& text);

private:
    ControlNode& form_;
    std::unique_ptr<AnnouncementNode> announcement_;
};

// The last text drawn, as a notification inside the drawing area.
class AnnouncementNode final : public Node {
public:
    AnnouncementNode(DrawingAreaNode& area, std::string text);

    AtkRole Role() const override { return ATK_ROLE_NOTIFICATION; }
    std::string Name() const override { return text_; }
    Node* Parent() const override { return &area_; }
    void AddStates(AtkStateSet& states) const override;
    std::optional<RECT> ScreenExtents() const override { return area_.ScreenExtents(); }
    std::optional<RECT> WindowExtents() const override { return area_.WindowExtents(); }

    void SetText(std::string text) { text_ = std::move(text); }

private:
    DrawingAreaNode& area_;
    std::string text_;
};

} // namespace accessibility
