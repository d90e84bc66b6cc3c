// Swivlet's shipped design, value by value: each row builds the window from
// the window module and reads one stored value back from what the window
// holds or shows. Changing any value of the design fails its row.

#include "Swivlet1.h"
#include "design_rows.h"
#include "forms/colors.h"
#include "offscreen/test_platform.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// What a row's reader gets: the live form and the backend that holds its window. Both are
// references, so a Built must not outlive the test that made it.
struct Built {
    TForm1& form;
    offscreen::OffscreenBackend& backend;

    // The result of Find is dereferenced unchecked, so the form's native window must already exist
    // in the backend.
    const offscreen::OffscreenWindow& Window() const { return *backend.Find(form.NativeWindow()); }
    RECT Bounds() const { return Window().Bounds(); }
    LOGFONTA Font() const { return design_rows::FontOnCanvas(*form.GetCanvas()); }
};

using Row = design_rows::Row<Built>;

// googletest constructs a fresh fixture per row, so a row starts with its own platform and window.
class SwivletDesign : public testing::TestWithParam<Row> {
protected:
    // Runs before the session member is destroyed, so the global Form1 is cleared while the
    // platform still exists and does not carry over into the next row.
    void TearDown() override { Form1 = nullptr; }
    offscreen::TestPlatform session; // a 96-dpi screen, the design's own
};

TEST_P(SwivletDesign, ReachesTheWindow) {
    Application->CreateForm(TForm1::Class(), Form1);
    ASSERT_NE(Form1, nullptr);
    Application->Run(); // shows and paints the window
    Built built{*Form1, session.Backend()};
    // Readers return text, whatever the type of the value, so one comparison serves numbers, names
    // and styles alike.
    EXPECT_EQ(GetParam().read(built), GetParam().expected);
}

// Position and size come from the window's bounds: left 246 and width 435 put the right edge at
// 681. A font height of -16 is a character height in pixels, 12 points at 96 dpi (16 * 72 / 96).
INSTANTIATE_TEST_SUITE_P(
    Values, SwivletDesign,
    testing::Values(
        Row{"Name", "Form1", [](Built& b) { return std::string(b.form.GetName()); }},
        Row{"Left", "246", [](Built& b) { return std::to_string(b.Bounds().left); }},
        Row{"Top", "196", [](Built& b) { return std::to_string(b.Bounds().top); }},
        Row{"Width", "435",
            [](Built& b) { return std::to_string(b.Bounds().right - b.Bounds().left); }},
        Row{"Height", "300",
            [](Built& b) { return std::to_string(b.Bounds().bottom - b.Bounds().top); }},
        Row{"Caption", "Rotierte Schrift", [](Built& b) { return b.Window().Title(); }},
        Row{"Color", std::to_string(ColorToRGB(clBtnFace)),
            [](Built& b) {
                // Reads a painted background pixel, so the expected system colour has to go
                // through ColorToRGB first.
                return std::to_string(b.backend.PixelAt(*b.form.NativeWindow(), 5, 5));
            }},
        Row{"Font.Charset", std::to_string(DEFAULT_CHARSET),
            [](Built& b) { return std::to_string(b.Font().lfCharSet); }},
        Row{"Font.Color", std::to_string(clBlack),
            [](Built& b) { return std::to_string(b.form.GetCanvas()->GetFont()->GetColor()); }},
        Row{"Font.Height", "-16", [](Built& b) { return std::to_string(b.Font().lfHeight); }},
        Row{"Font.Name", "Arial", [](Built& b) { return std::string(b.Font().lfFaceName); }},
        Row{"Font.Style", "weight 400, italic 0, underline 0, strike-out 0",
            [](Built& b) { return design_rows::StyleOf(b.Font()); }},
        Row{"OldCreateOrder", "true",
            [](Built& b) { return design_rows::Text(b.form.GetOldCreateOrder()); }},
        Row{"OnMouseDown", "bound",
            [](Built& b) { return std::string(b.form.OnMouseDown ? "bound" : "unbound"); }},
        Row{"PixelsPerInch", "96",
            [](Built& b) { return std::to_string(b.form.GetPixelsPerInch()); }},
        Row{"TextHeight", "18", [](Built& b) { return std::to_string(b.form.GetTextHeight()); }}),
    design_rows::RowName<Built>);

} // namespace
