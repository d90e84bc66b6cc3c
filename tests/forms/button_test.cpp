// TButton on the offscreen platform: what presses it, and how it looks.

#include "form_fixture.h"
#include "forms/button_face.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using forms::Key;
using forms::PointerButton;
using forms_test::kBtnFaceRgb;
using forms_test::kDkShadowRgb;
using forms_test::kWhiteRgb;

constexpr RECT kBounds{20, 20, 85, 44}; // 65 x 24, as the designs make them
// Inside lies within kBounds. Outside, at x = 150, is right of both buttons, which end at 85, so
// it hits the bare form.
constexpr POINT kInside{50, 30};
constexpr POINT kOutside{150, 80};

// Bounds of the pixels found, with right and bottom inclusive, unlike a RECT. The start values are
// inverted so that the first pixel sets all four sides: a lone pixel at (30, 28) gives left =
// right = 30 and top = bottom = 28.
struct InkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    // One test is enough, because right leaves -1 as soon as a pixel is taken in.
    bool Empty() const { return right < 0; }
};

// A form with two buttons: the one at kBounds is pressed and looked at, and the other mainly gives
// the focus somewhere else to be. Input sent to the backend is followed by Run before the results
// are read.
class Buttons : public forms_test::FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        // Added first, and it has to hold the focus at the start: the Space and Return cases never
        // set the focus, yet expect its click.
        button = AddButton("Button1", kBounds);
        other = AddButton("Button2", RECT{20, 60, 85, 84});
        button->OnClick = [this](TObject* Sender) {
            EXPECT_EQ(Sender, button);
            ++clicks;
        };
        Run();
    }

    // The caption's ink: pixels inside the inner bevel that are not the face.
    InkBox CaptionInk() {
        InkBox box;
        // Skips the two bevel pixels on each side, so x runs from 22 to 82 and y from 22 to 41.
        // The bevel stays that wide when pushed, so the same area serves both looks.
        for (int y = kBounds.top + 2; y < kBounds.bottom - 2; ++y) {
            for (int x = kBounds.left + 2; x < kBounds.right - 2; ++x) {
                const COLORREF p = Pixel(x, y);
                // Focus dots are not caption; counted as ink, they would stretch the box to the
                // focus frame whenever the button has the focus.
                if (p == kBtnFaceRgb || IsFocusDot(x, y, p)) {
                    continue;
                }
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
        return box;
    }
    // Needs both the place and the colour to match, so caption pixels of another colour that cross
    // the frame still count as ink. The colour is the face inverted: 255 - 240 = 15.
    static bool IsFocusDot(int x, int y, COLORREF p) {
        const RECT f{
            kBounds.left + forms::kButtonFocusInset, kBounds.top + forms::kButtonFocusInset,
            kBounds.right - forms::kButtonFocusInset, kBounds.bottom - forms::kButtonFocusInset};
        // The right and bottom of the RECT are exclusive, hence the - 1. The four range checks
        // limit the lines to the rectangle; without them x == f.left would match that column at
        // any height.
        const bool onFrame = (x == f.left || x == f.right - 1 || y == f.top || y == f.bottom - 1) &&
                             x >= f.left && x < f.right && y >= f.top && y < f.bottom;
        return onFrame && p == RGB(15, 15, 15);
    }

    TButton* button = nullptr;
    TButton* other = nullptr;
    int clicks = 0;
};

// --- What presses it ---------------------------------------------------------

struct PressCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture and get the backend and
    // the window as arguments.
    void (*act)(offscreen::OffscreenBackend&, const forms::BackendWindow&);
    // Clicks expected on the first button alone; a case says nothing about the second one's.
    int clicks;
};

void PrintTo(const PressCase& c, std::ostream* out) {
    *out << c.name;
}

class ButtonPress : public Buttons, public testing::WithParamInterface<PressCase> {};

// The script feeds the input, Run lets the form handle it, and only then is the counter compared.
TEST_P(ButtonPress, ClicksOnlyForACompletePress) {
    GetParam().act(Backend(), Window());
    Run();
    EXPECT_EQ(clicks, GetParam().clicks);
}

using Script = void (*)(offscreen::OffscreenBackend&, const forms::BackendWindow&);
constexpr Script kClickInside = [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
    b.Click(w, kInside.x, kInside.y);
};

// A mouse click takes a left press and a release that both land on the button; where the pointer
// goes in between does not matter. Keys click the focused button, and Space does so only if the
// focus is still there on release.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonPress,
    testing::Values(PressCase{"LeftPressAndReleaseInside", kClickInside, 1},
                    PressCase{"ReleasedOutside",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Press(w, kInside.x, kInside.y);
                                  b.Release(w, kOutside.x, kOutside.y);
                              },
                              0},
                    PressCase{"DraggedOutAndBackIn",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Press(w, kInside.x, kInside.y);
                                  b.Move(w, kOutside.x, kOutside.y);
                                  // x = 55 is still left of the edge at 85, so the trip outside
                                  // must not have cancelled the press.
                                  b.Release(w, kInside.x + 5, kInside.y);
                              },
                              1},
                    PressCase{"PressedOnTheFormReleasedOnTheButton",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Press(w, kOutside.x, kOutside.y);
                                  b.Release(w, kInside.x, kInside.y);
                              },
                              0},
                    PressCase{"RightButton",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Click(w, kInside.x, kInside.y, PointerButton::Right);
                              },
                              0},
                    PressCase{"Space",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Key(w, Key::Space);
                              },
                              1},
                    PressCase{"Return",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Key(w, Key::Return);
                              },
                              1},
                    PressCase{"Escape",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.Key(w, Key::Escape);
                              },
                              0},
                    PressCase{"SpaceReleasedAfterTheFocusMoved",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  b.KeyDown(w, Key::Space);
                                  // Tab moves the focus while Space is still down, so the key's
                                  // release no longer belongs to the first button.
                                  b.Key(w, Key::Tab);
                                  b.KeyUp(w, Key::Space);
                              },
                              0},
                    PressCase{"DoubleClickIsTwoPresses",
                              [](offscreen::OffscreenBackend& b, const forms::BackendWindow& w) {
                                  // The second press of a quick pair must count as a press of its
                                  // own and not be swallowed as a double click.
                                  b.Click(w, kInside.x, kInside.y);
                                  b.Click(w, kInside.x, kInside.y);
                              },
                              2}),
    [](const testing::TestParamInfo<PressCase>& param) { return std::string(param.param.name); });

TEST_F(Buttons, KeysGoToTheFocusedButtonOnly) {
    int otherClicks = 0;
    other->OnClick = [&](TObject*) { ++otherClicks; };
    other->SetFocus();
    Backend().Key(Window(), Key::Space);
    Run();
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(clicks, 0);
}

TEST_F(Buttons, ALeftPressGivesTheFocus) {
    other->SetFocus();
    // The pointer is over the first button while the second has the focus, so a focus change here
    // could only come from the right press.
    Backend().Press(Window(), kInside.x, kInside.y, PointerButton::Right);
    Run();
    EXPECT_TRUE(other->Focused()) << "not the right button";
    Backend().Press(Window(), kInside.x, kInside.y);
    Run();
    EXPECT_TRUE(button->Focused());
}

TEST_F(Buttons, ADisabledButtonTakesNoPress) {
    other->SetFocus();
    button->SetEnabled(false);
    Backend().Click(Window(), kInside.x, kInside.y);
    Run();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->Focused());
    // The outer top-left pixel tells the two looks apart: white when raised, dark shadow when
    // pushed.
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kWhiteRgb) << "never pushed";
}

TEST_F(Buttons, WithoutOnClickAPressChangesNothingButFocusAndLook) {
    button->OnClick = nullptr;
    other->SetFocus();
    Run();
    // Every client pixel is stored row by row, so pixel (x, y) is found again at y * client.cx +
    // x.
    const SIZE client{form->GetClientWidth(), form->GetClientHeight()};
    std::vector<COLORREF> before;
    for (int y = 0; y < client.cy; ++y) {
        for (int x = 0; x < client.cx; ++x) {
            before.push_back(Pixel(x, y));
        }
    }
    const int components = form->GetComponentCount();

    Backend().Click(Window(), kInside.x, kInside.y);
    Backend().Key(Window(), Key::Space);
    Backend().Key(Window(), Key::Return);
    Run();

    EXPECT_TRUE(button->Focused());
    EXPECT_EQ(button->GetCaption(), "Button1");
    EXPECT_EQ(other->GetCaption(), "Button2");
    EXPECT_EQ(form->GetComponentCount(), components);
    EXPECT_EQ(form->GetActiveControl(), button);
    int changedOutside = 0;
    for (int y = 0; y < client.cy; ++y) {
        for (int x = 0; x < client.cx; ++x) {
            const bool inButton =
                x >= kBounds.left && x < kBounds.right && y >= kBounds.top && y < kBounds.bottom;
            // The second button's bounds, as SetUp gives them; the two must change together. Both
            // buttons are left out of the comparison because the focus frame goes from one to the
            // other.
            const bool inOther = x >= 20 && x < 85 && y >= 60 && y < 84;
            if (!inButton && !inOther) {
                changedOutside +=
                    Pixel(x, y) != before[static_cast<std::size_t>(y * client.cx + x)];
            }
        }
    }
    EXPECT_EQ(changedOutside, 0);
}

// --- How it looks --------------------------------------------------------------

TEST_F(Buttons, RaisedWithATwoPixelBevelAndItsCaptionCentred) {
    other->SetFocus(); // no focus frame on the button looked at
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kWhiteRgb) << "outer top-left";
    EXPECT_EQ(Pixel(kBounds.left + 1, kBounds.top + 1), RGB(227, 227, 227)) << "inner top-left";
    EXPECT_EQ(Pixel(kBounds.right - 1, kBounds.bottom - 1), kDkShadowRgb) << "outer frame";
    EXPECT_EQ(Pixel(kBounds.right - 2, kBounds.bottom - 2), RGB(160, 160, 160)) << "inner shadow";
    EXPECT_EQ(Pixel(kBounds.left + 2, kBounds.top + 2), kBtnFaceRgb) << "face";

    const InkBox ink = CaptionInk();
    ASSERT_FALSE(ink.Empty());
    // Comparing sums avoids half pixels: 20 + 85 - 1 = 104 stands for a centre at 52. A tolerance
    // of 3 on the sum therefore allows the ink to be 1.5 pixels off centre, and the 6 used
    // vertically allows 3.
    const int centreX2 = kBounds.left + kBounds.right - 1; // twice the centre
    const int centreY2 = kBounds.top + kBounds.bottom - 1;
    EXPECT_NEAR(ink.left + ink.right, centreX2, 3);
    EXPECT_NEAR(ink.top + ink.bottom, centreY2, 6) << "ink sits above the descent";
}

TEST_F(Buttons, CaptionIsInTheFormsFont) {
    form->GetFont()->SetName("System");
    // A negative height asks GDI for the character height without internal leading. The button
    // sets no font of its own, so it must report the form's values.
    form->GetFont()->SetHeight(-13);
    EXPECT_EQ(button->GetFont()->GetName(), "System");
    EXPECT_EQ(button->GetFont()->GetHeight(), -13);
    other->SetFocus();
    Run();
    const int narrow = CaptionInk().right - CaptionInk().left;
    form->GetFont()->SetHeight(-20);
    Run();
    EXPECT_GT(CaptionInk().right - CaptionInk().left, narrow) << "repainted in the new font";
}

TEST_F(Buttons, LooksPushedWhileHeldOverItOrWhileSpaceHoldsIt) {
    other->SetFocus();
    Run();
    const InkBox raised = CaptionInk();

    // The press also brings the focus, which raised was measured without. CaptionInk leaves the
    // dots out, so the two boxes can still be compared.
    Backend().Press(Window(), kInside.x, kInside.y);
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kDkShadowRgb) << "edges swapped";
    EXPECT_EQ(Pixel(kBounds.right - 1, kBounds.bottom - 1), kWhiteRgb);
    const InkBox pushed = CaptionInk();
    EXPECT_EQ(pushed.left, raised.left + 1) << "caption one pixel right";
    EXPECT_EQ(pushed.top, raised.top + 1) << "and down";

    Backend().Move(Window(), kOutside.x, kOutside.y);
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kWhiteRgb) << "raised while the pointer is off it";
    Backend().Move(Window(), kInside.x, kInside.y);
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kDkShadowRgb) << "pushed again over it";
    Backend().Release(Window(), kInside.x, kInside.y);
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kWhiteRgb);

    // Space reaches this button because the mouse press above gave it the focus. Key down only
    // pushes it; the click comes with key up, which takes the count from 1 to 2.
    Backend().KeyDown(Window(), Key::Space);
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kDkShadowRgb) << "Space holds it down";
    EXPECT_EQ(clicks, 1) << "the mouse press only";
    Backend().KeyUp(Window(), Key::Space);
    Run();
    EXPECT_EQ(Pixel(kBounds.left, kBounds.top), kWhiteRgb);
    EXPECT_EQ(clicks, 2);
}

TEST_F(Buttons, ShowsAFocusFrameInsideTheFaceWhileFocused) {
    const int x = kBounds.left + forms::kButtonFocusInset; // x + y even: a dot
    const int y = kBounds.top + forms::kButtonFocusInset;
    // No Run follows the focus changes in this test, so the frame has to show without one.
    button->SetFocus();
    EXPECT_EQ(Pixel(x, y), RGB(15, 15, 15)) << "the face inverted";
    EXPECT_EQ(Pixel(x + 1, y), kBtnFaceRgb) << "dotted";
    other->SetFocus();
    EXPECT_EQ(Pixel(x, y), kBtnFaceRgb) << "gone with the focus";
    // The second button starts at (20, 60), so x + y is even here too, 80 plus twice the inset,
    // and the pixel falls on a dot.
    EXPECT_EQ(
        Backend().PixelAt(Window(), 20 + forms::kButtonFocusInset, 60 + forms::kButtonFocusInset),
        RGB(15, 15, 15))
        << "on the button that took it";
}

TEST_F(Buttons, RepaintsOnExposeAndWhenItsCaptionChanges) {
    other->SetFocus();
    Run();
    const forms::BackendWindow& own = *button->NativeWindow();
    // In the button window's own coordinates, which start at 0, 0; the size is that of kBounds.
    const RECT all{0, 0, 65, 24};
    const HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    // Blackens the window's surface behind the button's back, so the face can return only through
    // the repaint that the expose causes.
    FillRect(const_cast<forms::BackendWindow&>(own).DC(), &all, black);
    DeleteObject(black);
    Backend().Expose(own, all);
    Run();
    EXPECT_EQ(Pixel(kBounds.left + 2, kBounds.top + 2), kBtnFaceRgb);
    const InkBox before = CaptionInk();

    button->SetCaption("Ein viel laengerer Text");
    // The caption is centred, so a longer text has to begin further left.
    EXPECT_LT(CaptionInk().left, before.left) << "a wider caption, repainted at once";
}

} // namespace
