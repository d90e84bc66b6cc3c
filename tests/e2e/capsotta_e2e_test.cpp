// Capsotta as a user meets it: the real program on a private X server, real
// pointer motion and keys through XTEST, its hint windows read back.

#include "program_fixture.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using x11test::RgbImage;

const std::string kTitle = "Form1";

// A button as the design places it; its pixels at the test's resolution.
struct ButtonPlace {
    const char* name;
    int designLeft, designTop;
    int Left() const { return Scaled(designLeft); }
    int Top() const { return Scaled(designTop); }
    static int Width() { return Scaled(65); }
    static int Height() { return Scaled(24); }
};
constexpr ButtonPlace kButton1{"Button1", 123, 86};
constexpr ButtonPlace kButton2{"Button2", 145, 23};
constexpr ButtonPlace kButton3{"Button3", 123, 127};

class CapsottaTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (!IsSkipped()) {
            window_ = Start(CAPSOTTA_PATH, kTitle);
        }
    }

    // Rests the pointer on the button and waits for its hint window, painted
    // with its text on the given number of lines; returns the popup windows
    // seen last, so that a failure shows what came instead.
    std::vector<x11test::PopupWindow> HintOf(const ButtonPlace& b, int lines) {
        x_->MovePointerTo(window_, b.Left() + b.Width() / 2, b.Top() + b.Height() / 2);
        std::vector<x11test::PopupWindow> popups;
        x11test::WaitUntil(
            [&] {
                popups = Popups();
                if (popups.size() != 1) {
                    return false;
                }
                const RgbImage& pixels = popups.front().pixels;
                return pixels.Width() > 2 && pixels.Height() > 2 &&
                       pixels.PixelAt(pixels.Width() - 2, pixels.Height() - 2) ==
                           x11test::Rgb{255, 255, 225} &&
                       TextBands(pixels) == lines;
            },
            x11test::kPatience);
        return popups;
    }
    // Rests the pointer on a point of the client area; whether a popup
    // window showed. No event says that a hint will not come, so it looks
    // for three times as long as a hint takes to show (half a second).
    bool AnyPopupOnRest(int x, int y) {
        x_->MovePointerTo(window_, x, y);
        return x11test::WaitUntil([&] { return !Popups().empty(); }, 1500ms);
    }

    std::vector<x11test::PopupWindow> Popups() const { return x_->PopupWindows(); }

    // Rows of the hint window that hold text, counted as separate bands.
    static int TextBands(const RgbImage& image) {
        int bands = 0;
        bool inBand = false;
        for (int y = 2; y < image.Height() - 2; ++y) {
            bool ink = false;
            for (int x = 2; x < image.Width() - 2 && !ink; ++x) {
                const x11test::Rgb c = image.PixelAt(x, y);
                ink = c.r + c.g + c.b < 3 * 128;
            }
            bands += ink && !inBand;
            inBand = ink;
        }
        return bands;
    }

    // Dark pixels on the rows where a focus rectangle runs, inside the
    // button's face and above and below its caption.
    int FocusMarks(const RgbImage& window, const ButtonPlace& b) const {
        int marks = 0;
        for (int x = b.Left() + 4; x < b.Left() + b.Width() - 4; ++x) {
            for (int y :
                 {b.Top() + 3, b.Top() + 4, b.Top() + b.Height() - 5, b.Top() + b.Height() - 4}) {
                const x11test::Rgb c = window.PixelAt(x, y);
                marks += c.r + c.g + c.b < 3 * 128;
            }
        }
        return marks;
    }

    const ButtonPlace* Focused() const {
        const RgbImage image = x_->WaitUntilPainted(window_);
        const ButtonPlace* focused = nullptr;
        for (const ButtonPlace* b : {&kButton1, &kButton2, &kButton3}) {
            if (FocusMarks(image, *b) > 10) {
                EXPECT_EQ(focused, nullptr) << "two buttons show the focus";
                focused = b;
            }
        }
        return focused;
    }

    xcb_window_t window_ = XCB_WINDOW_NONE;
};

struct HintCase {
    const ButtonPlace* button;
    const char* text; // as the hint window names it; empty: no hint window
    int lines;
    int width, height; // of the hint window at 96 dpi
};

void PrintTo(const HintCase& c, std::ostream* os) {
    *os << c.button->name;
}

class CapsottaHints : public CapsottaTest, public testing::WithParamInterface<HintCase> {};

TEST_P(CapsottaHints, RestingOnAButtonShowsItsHintOnItsLines) {
    const HintCase& c = GetParam();
    if (c.lines == 0) {
        EXPECT_FALSE(AnyPopupOnRest(c.button->Left() + c.button->Width() / 2,
                                    c.button->Top() + c.button->Height() / 2))
            << c.button->name << " shows a hint";
        return;
    }
    const auto popups = HintOf(*c.button, c.lines);
    ASSERT_EQ(popups.size(), 1u) << "no hint window over " << c.button->name;
    const x11test::PopupWindow& hint = popups.front();
    EXPECT_EQ(x_->Title(hint.window), c.text);
    EXPECT_EQ(TextBands(hint.pixels), c.lines);
    EXPECT_EQ(std::string(c.text).find('@'), std::string::npos);
    // Below and right of the pointer, and wide enough for its longest line.
    const x11test::WindowGeometry form = x_->Geometry(window_);
    EXPECT_GE(hint.geometry.y, form.y + c.button->Top() + c.button->Height() / 2);
    EXPECT_GT(hint.geometry.width, 60);
    // Font and window follow the screen's resolution; rounding to whole
    // pixels moves them a little off the exact scale.
    EXPECT_NEAR(hint.geometry.width, Scaled(c.width), Scaled(c.width) / 10) << "width";
    EXPECT_NEAR(hint.geometry.height, Scaled(c.height), Scaled(c.height) / 10) << "height";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, CapsottaHints,
    testing::Values(HintCase{&kButton1, "Dies ist ein \rzweizeiliger Hint", 2, 105, 34},
                    HintCase{&kButton2, "", 0, 0, 0},
                    HintCase{&kButton3, "Dies ist \rausch ein \rmehrzeiliger Hint", 3, 111, 49}),
    [](const testing::TestParamInfo<HintCase>& param) { return param.param.button->name; });

TEST_F(CapsottaTest, TheFreeAreaShowsNoHint) {
    EXPECT_FALSE(AnyPopupOnRest(Scaled(300), Scaled(220)));
}

TEST_F(CapsottaTest, AHintGoesWhenThePointerLeaves) {
    ASSERT_EQ(HintOf(kButton1, 2).size(), 1u);
    x_->MovePointerTo(window_, Scaled(300), Scaled(220));
    EXPECT_TRUE(x11test::WaitUntil([&] { return Popups().empty(); }, x11test::kPatience));
}

// That the program heard of the focus going shows when it repaints what was
// exposed after that: the hint must be gone by then, long before its own
// hide pause.
TEST_F(CapsottaTest, AHintGoesWhenAnotherWindowTakesTheFocus) {
    ASSERT_EQ(HintOf(kButton1, 2).size(), 1u);
    xcb_connection_t* c = x_->Connection();
    const xcb_window_t other = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, other, x_->Root(), 1100, 900, 100, 80, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, other);
    x_->WaitUntilViewable(other);
    x_->SetFocus(other);

    const x11test::WindowGeometry form = x_->Geometry(window_);
    const int spotX = Scaled(300), spotY = Scaled(220); // the free area
    ExposeByCovering(form.x + spotX, form.y + spotY, 10, 10);
    x_->WaitForPixels(window_, [&](const RgbImage& image) {
        return !(image.PixelAt(spotX + 5, spotY + 5) == x11test::Rgb{255, 0, 0});
    });
    EXPECT_TRUE(Popups().empty()) << "the hint stayed after the window lost the focus";
    xcb_destroy_window(c, other);
}

TEST_F(CapsottaTest, TabWalksTheButtonsInTabOrderAndBack) {
    EXPECT_EQ(Focused(), &kButton1) << "the first in tab order has the focus when shown";
    const std::vector<const ButtonPlace*> forward = {&kButton2, &kButton3, &kButton1};
    for (const ButtonPlace* next : forward) {
        x_->PressKey(x11test::KeyName::Tab);
        EXPECT_TRUE(x11test::WaitUntil([&] { return Focused() == next; }, x11test::kPatience))
            << "Tab did not move the focus to " << next->name;
    }
    x_->PressKey(x11test::KeyName::Tab, {.shift = true});
    EXPECT_TRUE(x11test::WaitUntil([&] { return Focused() == &kButton3; }, x11test::kPatience))
        << "Shift+Tab did not go back to Button3";
}

TEST_F(CapsottaTest, PressingAButtonChangesNothingButFocusAndLook) {
    const RgbImage before = x_->WaitUntilPainted(window_);
    for (const ButtonPlace* b : {&kButton3, &kButton2}) {
        x_->Click(window_, b->Left() + 10, b->Top() + 10);
        EXPECT_TRUE(x11test::WaitUntil([&] { return Focused() == b; }, x11test::kPatience))
            << b->name;
    }
    x_->PressKey(x11test::KeyName::Space);
    x_->PressKey(x11test::KeyName::Return);
    const RgbImage after = x_->WaitUntilPainted(window_);
    auto onAButton = [](int x, int y) {
        for (const ButtonPlace* b : {&kButton1, &kButton2, &kButton3}) {
            if (x >= b->Left() && x < b->Left() + b->Width() && y >= b->Top() &&
                y < b->Top() + b->Height()) {
                return true;
            }
        }
        return false;
    };
    int changedOutside = 0;
    for (int y = 0; y < after.Height(); ++y) {
        for (int x = 0; x < after.Width(); ++x) {
            changedOutside += !onAButton(x, y) && !(after.PixelAt(x, y) == before.PixelAt(x, y));
        }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(Program().Running());
    EXPECT_EQ(x_->FindWindowsByTitle(kTitle).size(), 1u);
}

TEST_F(CapsottaTest, ClosingTheWindowEndsTheProgram) {
    x_->SendDeleteWindow(window_);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status) << "still running after WM_DELETE_WINDOW";
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "");
}

} // namespace
} // namespace e2e
