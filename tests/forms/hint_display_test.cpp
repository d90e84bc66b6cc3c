// What a hint shows on the offscreen platform: its lines, size, place and
// name, for every kind of text.

#include "forms/hint_placement.h"
#include "hint_fixture.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace forms_test;

// Follow leaves the button's own ShowHint untouched, so the form's value decides; On and Off set
// it on the button, where it wins over the form's.
enum class Switch { Follow, On, Off };

// One row of the show table. When popup is false the test ends before it reads lines, so such rows
// leave them empty.
struct ShowCase {
    const char* name;
    std::string hint;
    bool formShowHint;
    Switch buttonShowHint;
    std::vector<std::string> lines; // what it shows
    bool popup;
};

void PrintTo(const ShowCase& c, std::ostream* out) {
    *out << c.name;
}

class HintShows : public Hints, public testing::WithParamInterface<ShowCase> {};

// Sets up ShowHint and the text before the pointer arrives, lets the rest run out, then checks the
// popup from outside in: whether there is one, its size, its frame and where the ink of each line
// falls.
TEST_P(HintShows, AfterARestWithOneLinePerBreakSizedToFit) {
    const ShowCase& c = GetParam();
    form->SetShowHint(c.formShowHint);
    if (c.buttonShowHint != Switch::Follow) {
        button->SetShowHint(c.buttonShowHint == Switch::On);
    }
    button->SetHint(c.hint);

    RestOnButton();

    const offscreen::OffscreenWindow* popup = ShownPopup();
    // Compares presence with the expectation, so a popup that should not be there fails as well as
    // a missing one. Past the early return below, popup is not null.
    ASSERT_EQ(popup != nullptr, c.popup);
    if (!popup) {
        return;
    }
    // A separate canvas with the hint font gives the expected metrics, so the popup's size is not
    // checked against its own measurements.
    HintFont font;
    const int lineHeight = font.LineHeight();
    int widest = 0;
    for (const std::string& line : c.lines) {
        widest = std::max(widest, font.Width(line));
    }
    const SIZE size = popup->ClientSize();
    // Padding counts on both sides of the text, so it enters twice, and trailing spaces count in
    // the width of a line such as "Dies ist ein ".
    EXPECT_EQ(size.cx, widest + 2 * forms::kHintPaddingX) << "the widest line fits whole";
    EXPECT_EQ(size.cy, static_cast<int>(c.lines.size()) * lineHeight + 2 * forms::kHintPaddingY)
        << "every line fits whole";
    EXPECT_EQ(popup->OwnPixel(0, 0), RGB(100, 100, 100)) << "frame";
    EXPECT_EQ(popup->OwnPixel(size.cx - 1, size.cy - 1), RGB(100, 100, 100)) << "frame";

    // One band of ink per line that has any, inside that line's cell.
    const auto bands = InkBands(*popup);
    // Indexes of the lines that leave ink. For "oben", "", "unten" this is {0, 2}, so the second
    // band is looked for in the third cell. A line of blanks alone would be listed here and yet
    // give no band, so the cases need visible characters in each line that isn't empty.
    std::vector<std::size_t> inked;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        if (!c.lines[i].empty()) {
            inked.push_back(i);
        }
    }
    // Must stop the test on a mismatch, because the loop below uses the band's number as an index
    // into inked.
    ASSERT_EQ(bands.size(), inked.size());
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const int cellTop = forms::kHintPaddingY + static_cast<int>(inked[b]) * lineHeight;
        EXPECT_GE(bands[b].first, cellTop) << "band " << b;
        EXPECT_LT(bands[b].second, cellTop + lineHeight) << "band " << b;
    }
}

// The texts cover each kind of break, and the last rows the ways to get no popup. "\r\r" is not an
// empty hint: it gives two blank lines and a popup without ink. In the ThreeLines text the escape
// ends at \r, so the second line starts with "ausch".
INSTANTIATE_TEST_SUITE_P(
    Cases, HintShows,
    testing::Values(
        ShowCase{"TwoLines",
                 kTwoLines,
                 true,
                 Switch::Follow,
                 {"Dies ist ein ", "zweizeiliger Hint"},
                 true},
        ShowCase{"ThreeLines",
                 "Dies ist \rausch ein \rmehrzeiliger Hint",
                 true,
                 Switch::Follow,
                 {"Dies ist ", "ausch ein ", "mehrzeiliger Hint"},
                 true},
        ShowCase{
            "CrLf", "erste Zeile\r\nzweite", true, Switch::Follow, {"erste Zeile", "zweite"}, true},
        ShowCase{
            "LoneLf", "erste Zeile\nzweite", true, Switch::Follow, {"erste Zeile", "zweite"}, true},
        ShowCase{"OneLine", "ein Hint", true, Switch::Follow, {"ein Hint"}, true},
        ShowCase{
            "EmptyLineBetween", "oben\r\runten", true, Switch::Follow, {"oben", "", "unten"}, true},
        ShowCase{"OnlyBreaksShowBlankLines", "\r\r", true, Switch::Follow, {"", ""}, true},
        ShowCase{"OwnShowHintUnderAFormWithout", "eigener", false, Switch::On, {"eigener"}, true},
        ShowCase{"EmptyHint", "", true, Switch::Follow, {}, false},
        ShowCase{"OwnShowHintOff", kTwoLines, true, Switch::Off, {}, false},
        ShowCase{"FormShowHintOff", kTwoLines, false, Switch::Follow, {}, false}),
    [](const testing::TestParamInfo<ShowCase>& param) { return std::string(param.param.name); });

struct ResolutionCase {
    int dpi;
    SIZE padding;
};
// Padding for one side, grown from {4, 2} at 96 dpi: 4 * 144 / 96 = 6 and 2 * 144 / 96 = 3, and
// double at 192.
constexpr ResolutionCase kResolutions[] = {{96, {4, 2}}, {144, {6, 3}}, {192, {8, 4}}};

// Expects that the hint is showing kTwoLines; the two lines are spelled out here, so a change to
// that text must be made here too.
void ExpectSizedFor(const forms::HintWindow& hint, const ResolutionCase& c) {
    const std::string lines[] = {"Dies ist ein ", "zweizeiliger Hint"};
    HintFont font(c.dpi);
    const SIZE size = hint.NativeWindow()->ClientSize();
    EXPECT_EQ(size.cx, std::max(font.Width(lines[0]), font.Width(lines[1])) + 2 * c.padding.cx);
    EXPECT_EQ(size.cy, 2 * font.LineHeight() + 2 * c.padding.cy);
}

// The font and the space around the text grow with the screen's resolution,
// as the form's design does; the frame stays one pixel.
TEST(HintWindow, ScalesWithTheScreensResolution) {
    for (const ResolutionCase& c : kResolutions) {
        SCOPED_TRACE(c.dpi);
        // The backend gets its resolution at construction here. It is declared before the hint
        // window, which holds on to it and so is destroyed first.
        offscreen::OffscreenBackend backend(offscreen::ScreenSettings{.dpi = c.dpi});
        forms::HintWindow hint(backend);
        hint.Show(kTwoLines, POINT{10, 10});
        ExpectSizedFor(hint, c);
    }
    // Cell heights round to whole pixels: 15 at 96 dpi, 21 at 144.
    EXPECT_GE(HintFont(144).LineHeight(), HintFont(96).LineHeight() * 4 / 3);
}

// A resolution that changes while the program runs (a Wayland output's
// scale) reaches the window kept from the last hint: each show is at the
// resolution of its moment, there and back.
TEST(HintWindow, FollowsTheResolutionFromOneShowToTheNext) {
    offscreen::OffscreenBackend backend;
    forms::HintWindow hint(backend);
    // The order is 96, 192, 144 and 96 dpi, so the same window has to grow, shrink and come back
    // to its first size; a font or padding kept from an earlier show would give a wrong size.
    for (const int index : {0, 2, 1, 0}) {
        const ResolutionCase& c = kResolutions[index];
        SCOPED_TRACE(c.dpi);
        backend.SetScreenDpi(c.dpi);
        hint.Show(kTwoLines, POINT{10, 10});
        ExpectSizedFor(hint, c);
        hint.Hide();
    }
}

// The rest starts with the two-line text and the change comes one millisecond before its end.
// Three bands show that the text is read when the popup appears, and that setting it does not
// start the rest again.
TEST_F(Hints, ShowsTheTextTheControlHoldsWhenTheRestEnds) {
    MoveTo(kOnButton);
    Backend().Wait(forms::kHintPauseMs - 1);
    Run();
    button->SetHint("Eins\rZwei\rDrei");
    Backend().Wait(1);
    Run();
    const offscreen::OffscreenWindow* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(InkBands(*popup).size(), 3u);
}

// The hint's bytes are in a single-byte code page: 0xFC and 0xDF become two UTF-8 bytes each in
// the title, and the line breaks stay as they are.
TEST_F(Hints, ThePopupIsNamedByItsTextInUtf8) {
    button->SetHint("Gr\xFC\xDF\re\r\n");
    RestOnButton();
    ASSERT_NE(ShownPopup(), nullptr);
    EXPECT_EQ(ShownPopup()->Title(), "Gr\u00FC\u00DF\re\r\n");

    // A megabyte of a character that takes two bytes in UTF-8. The title comes out at twice
    // kHintTitleBytes, so the limit counts the hint's own bytes, before conversion.
    button->SetHint(std::string(1 << 20, '\xE4'));
    // Leaving the button ends the hint that still shows, so that the next rest shows a popup with
    // the new text.
    MoveTo(kOnForm);
    RestOnButton();
    ASSERT_NE(ShownPopup(), nullptr);
    EXPECT_EQ(ShownPopup()->Title().size(), 2 * forms::kHintTitleBytes) << "cut";
}

TEST_F(Hints, ShowsBelowThePointer) {
    RestOnButton();
    const offscreen::OffscreenWindow* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    const POINT pointer = Backend().PointerOnScreen();
    EXPECT_EQ(popup->Bounds().left, pointer.x);
    EXPECT_EQ(popup->Bounds().top, pointer.y + forms::kHintPointerOffset);
}

// The fixture turns the form's ShowHint on but gives the form no text, so resting on it must not
// even start a timer.
TEST_F(Hints, NoHintForTheFormsFreeArea) {
    MoveTo(kOnForm);
    Backend().Wait(5000);
    Run();
    EXPECT_EQ(ShownPopup(), nullptr);
    EXPECT_EQ(Backend().ActiveTimers(), 0u) << "nothing to wait for";
}

// A form hears the pointer's moves, crossings and releases only while it has
// a hint of its own to show; its buttons always do.
TEST_F(Hints, TheFormsOwnHintShowsWhileItHasOne) {
    const auto TracksPointer = [](const forms::BackendWindow* window) {
        return dynamic_cast<const offscreen::OffscreenWindow&>(*window).TracksPointer();
    };
    EXPECT_FALSE(TracksPointer(form->NativeWindow()));
    EXPECT_TRUE(TracksPointer(button->NativeWindow()));

    // ShowHint is on already from the fixture; it is the text that makes the form start tracking.
    form->SetShowHint(true);
    form->SetHint("Das Formular");
    EXPECT_TRUE(TracksPointer(form->NativeWindow()));
    MoveTo(kOnForm);
    Backend().Wait(forms::kHintPauseMs);
    Run();
    ASSERT_NE(ShownPopup(), nullptr);
    EXPECT_EQ(ShownPopup()->Title(), "Das Formular");

    // Takes away one condition at a time: first ShowHint with the text still set, then the text
    // with ShowHint on again. Either one missing ends the tracking.
    form->SetShowHint(false);
    EXPECT_FALSE(TracksPointer(form->NativeWindow()));
    form->SetShowHint(true);
    form->SetHint("");
    EXPECT_FALSE(TracksPointer(form->NativeWindow()));
}

TEST_F(Hints, StaysOnTheScreenNearItsEdges) {
    Backend().SetScreenSize(400, 300);
    // The button's lower right corner at the screen's lower right corner.
    form->SetBounds(400 - 216, 300 - 139, 216, 139);
    // The form's 216x139 less a frame of 16x39 leaves a 200x100 client area, so this puts the
    // button into its lower right corner and the pointer at 198,98 close to the screen's corner.
    button->SetBounds(200 - 65, 100 - 24, 65, 24);
    Run();
    Backend().Move(Window(), 198, 98);
    Backend().Wait(forms::kHintPauseMs);
    Run();

    const offscreen::OffscreenWindow* popup = ShownPopup();
    ASSERT_NE(popup, nullptr);
    const RECT bounds = popup->Bounds();
    const POINT pointer = Backend().PointerOnScreen();
    EXPECT_GE(bounds.left, 0);
    EXPECT_GE(bounds.top, 0);
    EXPECT_LE(bounds.right, 400);
    EXPECT_LE(bounds.bottom, 300);
    // Pushing the popup up just enough to fit would cover the pointer, so it has to end at or
    // above it.
    EXPECT_LE(bounds.bottom, pointer.y) << "above the pointer, not over it";
}

TEST_F(Hints, AHugeHintIsCutToTheScreen) {
    const SIZE screen{1920, 1080};
    const int lineHeight = HintFont().LineHeight();
    std::string tall;
    for (int i = 0; i < 100000; ++i) {
        tall += "Zeile\r";
    }
    // One hint is far too wide, the other far too tall. Together with the upper limits below, the
    // first must be exactly as wide as the screen; the second may fall short of the full height by
    // up to one line.
    struct {
        std::string hint;
        SIZE least; // the popup fills the screen that way
    } const cases[] = {{std::string(1 << 20, 'W'), SIZE{screen.cx, lineHeight}},
                       {tall, SIZE{20, screen.cy - lineHeight}}};
    for (const auto& c : cases) {
        button->SetHint(c.hint);
        MoveTo(kOnForm);
        RestOnButton();
        const offscreen::OffscreenWindow* popup = ShownPopup();
        ASSERT_NE(popup, nullptr);
        const SIZE size = popup->ClientSize();
        EXPECT_LE(size.cx, screen.cx);
        EXPECT_LE(size.cy, screen.cy);
        EXPECT_GE(size.cx, c.least.cx);
        EXPECT_GE(size.cy, c.least.cy);
    }
}

} // namespace
