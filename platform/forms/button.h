#pragma once
// TButton: a push button. It draws its face in clBtnFace with a raised edge
// (sunken while pressed), its caption centred in its font (the parent's by
// default), and a focus frame while it has the focus. OnClick fires when a
// left press is released over it, or on Space or Return while it has the focus.

#include "forms/canvas.h"
#include "forms/events.h"
#include "forms/win_control.h"

#include <memory>

class TButton : public TWinControl {
public:
    static constexpr const char* kClassName = "TButton";

    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    void Click();

    TNotifyEvent OnClick;

protected:
    void Paint(const RECT& area) override;
    void MouseDown(const forms::PointerEvent& event) override;
    void MouseUp(const forms::PointerEvent& event) override;
    void KeyDown(const forms::KeyEvent& event) override;
    void FocusChanged() override;
    void CaptionChanged() override;
    void EnabledChanged() override;
    void FontChanged() override;
    void BoundsChanged() override;

private:
    void DrawEdges(const RECT& face);
    void DrawCaption(const RECT& face);

    std::unique_ptr<TCanvas> canvas_;
    bool pressed_ = false;
};
