/*
 * Records window events so that a backend test can compare them with what it expects. Each
 * override appends its arguments to a list or, when the event carries none, adds one to a counter.
 * Order is kept within one kind of event but not between kinds: a press and a move cannot be told
 * apart in time.
 */
#pragma once
// A window listener for backend tests.

#include "forms/backend.h"

#include <vector>

namespace backend_contract {

// Writes down everything a window reports.
struct RecordingListener : forms::WindowListener {
    std::vector<RECT> exposed;
    std::vector<SIZE> resized;
    std::vector<forms::PointerEvent> pressed;
    std::vector<forms::PointerEvent> released;
    // Positions only: the modifiers that come with a move are dropped.
    std::vector<POINT> moved;
    int entered = 0;
    int left = 0;
    std::vector<forms::KeyEvent> keysPressed;
    std::vector<forms::KeyEvent> keysReleased;
    int closeRequests = 0;
    // One entry per change, true for active, so the last entry is the latest state reported.
    std::vector<bool> activations;
    int dpiChanges = 0;

    void Exposed(const RECT& area) override { exposed.push_back(area); }
    void Resized(int w, int h) override { resized.push_back(SIZE{w, h}); }
    void PointerPressed(const forms::PointerEvent& e) override { pressed.push_back(e); }
    void PointerReleased(const forms::PointerEvent& e) override { released.push_back(e); }
    void PointerMoved(int x, int y, const forms::Modifiers&) override {
        moved.push_back(POINT{x, y});
    }
    void PointerEntered() override { ++entered; }
    void PointerLeft() override { ++left; }
    void KeyPressed(const forms::KeyEvent& e) override { keysPressed.push_back(e); }
    void KeyReleased(const forms::KeyEvent& e) override { keysReleased.push_back(e); }
    void CloseRequested() override { ++closeRequests; }
    void ActivationChanged(bool active) override { activations.push_back(active); }
    void ScreenDpiChanged() override { ++dpiChanges; }
};

} // namespace backend_contract
