// Capsotta's shipped design, value by value: each row builds the window from
// the window module and reads one stored value back from what the window or
// its buttons hold or show. Changing any value of the design fails its row.

#include "Capsotta1.h"
#include "design_rows.h"
#include "forms/colors.h"
#include "offscreen/test_platform.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Holds references only, so it must not outlive the form or the test's session. The test makes one
// after the form pointer has been checked, and hands it to the row's reader.
struct Built {
    TForm1& form;
    offscreen::OffscreenBackend& backend;

    // Find's result is dereferenced at once, so the control must already have a native window
    // known to this backend.
    const offscreen::OffscreenWindow& WindowOf(const TWinControl& control) const {
        return *backend.Find(control.NativeWindow());
    }
    RECT Bounds() const { return WindowOf(form).Bounds(); }
    LOGFONTA Font() const { return design_rows::FontOnCanvas(*form.GetCanvas()); }
};

using Row = design_rows::Row<Built>;
using Read = std::function<std::string(Built&)>;

// Every row is a test of its own with a fresh session and a freshly created form, so no reader
// sees what another row left behind.
class CapsottaDesign : public testing::TestWithParam<Row> {
protected:
    // googletest calls this before the fixture's members are destroyed, so the global is cleared
    // while the session still exists. The next row then starts from null, which gives its check
    // after CreateForm a meaning.
    void TearDown() override { Form1 = nullptr; }
    offscreen::TestPlatform session; // a 96-dpi screen, the design's own
};

TEST_P(CapsottaDesign, ReachesTheWindow) {
    Application->CreateForm(TForm1::Class(), Form1);
    ASSERT_NE(Form1, nullptr);
    Application->Run(); // shows and paints the window
    // Taken only after Run, because some rows read painted state: the Color row samples a pixel of
    // the window.
    Built built{*Form1, session.Backend()};
    EXPECT_EQ(GetParam().read(built), GetParam().expected);
}

// The expected texts are computed while the tests are being registered, before a fixture exists,
// so they must not depend on a window. The lambdas run later, inside the test, and get everything
// they need through their Built argument.
std::vector<Row> FormRows() {
    return {
        Row{"Name", "Form1", [](Built& b) { return std::string(b.form.GetName()); }},
        Row{"Left", "200", [](Built& b) { return std::to_string(b.Bounds().left); }},
        Row{"Top", "99", [](Built& b) { return std::to_string(b.Bounds().top); }},
        Row{"Width", "435",
            [](Built& b) { return std::to_string(b.Bounds().right - b.Bounds().left); }},
        Row{"Height", "300",
            [](Built& b) { return std::to_string(b.Bounds().bottom - b.Bounds().top); }},
        Row{"Caption", "Form1", [](Built& b) { return b.WindowOf(b.form).Title(); }},
        Row{"Color", std::to_string(ColorToRGB(clBtnFace)),
            [](Built& b) {
                // No button covers this point: the leftmost starts at x 123 and the topmost at y
                // 23, so the pixel shows the form's own colour.
                return std::to_string(b.backend.PixelAt(*b.form.NativeWindow(), 5, 5));
            }},
        Row{"Font.Charset", std::to_string(DEFAULT_CHARSET),
            [](Built& b) { return std::to_string(b.Font().lfCharSet); }},
        Row{"Font.Color", std::to_string(clWindowText),
            [](Built& b) { return std::to_string(b.form.GetCanvas()->GetFont()->GetColor()); }},
        Row{"Font.Height", "-13", [](Built& b) { return std::to_string(b.Font().lfHeight); }},
        Row{"Font.Name", "System", [](Built& b) { return std::string(b.Font().lfFaceName); }},
        Row{"Font.Style", "weight 400, italic 0, underline 0, strike-out 0",
            [](Built& b) { return design_rows::StyleOf(b.Font()); }},
        Row{"OldCreateOrder", "true",
            [](Built& b) { return design_rows::Text(b.form.GetOldCreateOrder()); }},
        Row{"ShowHint", "true", [](Built& b) { return design_rows::Text(b.form.GetShowHint()); }},
        Row{"OnCreate", "bound",
            [](Built& b) { return std::string(b.form.OnCreate ? "bound" : "unbound"); }},
        Row{"PixelsPerInch", "96",
            [](Built& b) { return std::to_string(b.form.GetPixelsPerInch()); }},
        Row{"TextHeight", "16", [](Built& b) { return std::to_string(b.form.GetTextHeight()); }},
    };
}

// The place is given by its edges, not by its size: RECT{123, 86, 188, 110} yields the rows Left
// 123, Top 86, Width 65 and Height 24.
struct ButtonValues {
    std::string name;
    RECT place; // its window's bounds in the form's client area
    std::string hint;
    std::string caption;
    int tabOrder;
};

// The rows of the index-th control the window owns, which must be a TButton.
std::vector<Row> ButtonRows(int index, const ButtonValues& values) {
    using ReadButton = std::function<std::string(Built&, TButton&)>;
    // Adapts a reader that wants a button to one that takes only Built. A component of another
    // type gives a text that equals none of the expected values, so the row fails with a readable
    // message; the ClassName row rests on this check alone.
    auto of = [index](ReadButton read) -> Read {
        // The index and the reader are captured by value because the row runs long after
        // ButtonRows has returned. The button itself is looked up on each call, since it belongs
        // to a form that does not exist yet.
        return [index, read = std::move(read)](Built& b) {
            auto* button = dynamic_cast<TButton*>(b.form.GetComponent(index));
            return button ? read(b, *button) : std::string("not a TButton");
        };
    };
    // The readers below capture this lambda by copy, so they hold no reference to a local of this
    // function.
    auto place = [](Built& b, TButton& button) { return b.WindowOf(button).Bounds(); };
    // The prefix keeps the rows of the buttons apart from each other and from the form's, which
    // also have names such as Left and Caption.
    const std::string field = values.name + ".";
    // Used only to compute expected texts while the rows are built. No reader captures it, so the
    // values may be a temporary.
    const RECT& r = values.place;
    return {
        Row{field + "Name", values.name,
            of([](Built&, TButton& button) { return std::string(button.GetName()); })},
        Row{field + "ClassName", "TButton",
            of([](Built&, TButton&) { return std::string("TButton"); })},
        Row{field + "Left", std::to_string(r.left),
            of([=](Built& b, TButton& button) { return std::to_string(place(b, button).left); })},
        Row{field + "Top", std::to_string(r.top),
            of([=](Built& b, TButton& button) { return std::to_string(place(b, button).top); })},
        Row{field + "Width", std::to_string(r.right - r.left), of([=](Built& b, TButton& button) {
                const RECT shown = place(b, button);
                return std::to_string(shown.right - shown.left);
            })},
        Row{field + "Height", std::to_string(r.bottom - r.top), of([=](Built& b, TButton& button) {
                const RECT shown = place(b, button);
                return std::to_string(shown.bottom - shown.top);
            })},
        // As FormCreate leaves it: the design's line-end markers become line breaks.
        Row{field + "Hint", values.hint,
            of([](Built&, TButton& button) { return std::string(button.GetHint()); })},
        Row{field + "Caption", values.caption,
            of([](Built&, TButton& button) { return std::string(button.GetCaption()); })},
        Row{field + "TabOrder", std::to_string(values.tabOrder),
            of([](Built&, TButton& button) { return std::to_string(button.GetTabOrder()); })},
    };
}

// The 17 form rows and 9 rows for each of the three buttons make 44 tests. The index given to
// ButtonRows is the button's position among the form's components, so a change in creation order
// fails rows even if no button changed.
std::vector<Row> DesignRows() {
    std::vector<Row> rows = FormRows();
    for (const auto& more : {
             ButtonRows(0, {"Button1", RECT{123, 86, 188, 110}, "Dies ist ein \rzweizeiliger Hint",
                            "Button1", 0}),
             ButtonRows(1, {"Button2", RECT{145, 23, 210, 47}, "", "Button2", 1}),
             ButtonRows(2, {"Button3", RECT{123, 127, 188, 151},
                            "Dies ist \rausch ein \rmehrzeiliger Hint", "Button1", 2}),
         }) {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Values, CapsottaDesign, testing::ValuesIn(DesignRows()),
                         design_rows::RowName<Built>);

} // namespace
