// Scaling a form to the screen more than once, as when the desktop's
// resolution changes while the program runs: the result must be what one
// scaling from the design gives, whatever the steps in between.

#include "form_fixture.h"
#include "forms/screen_scaling.h"

#include <vector>

namespace {

using namespace forms_test;

// Odd design values, so that rounding in a chain of steps would show.
constexpr RECT kOddButton{13, 7, 13 + 65, 7 + 23};
constexpr int kOddFontHeight = -11;

struct Metrics {
    int formWidth, formHeight, left, top, width, height, formFont, buttonFont;
    friend bool operator==(const Metrics&, const Metrics&) = default;
};

void PrintTo(const Metrics& m, std::ostream* out) {
    *out << "form " << m.formWidth << "x" << m.formHeight << " font " << m.formFont << ", button "
         << m.left << "," << m.top << " " << m.width << "x" << m.height << " font " << m.buttonFont;
}

// A form of the plain class with one button, both of odd sizes and fonts.
struct DesignedForm {
    TForm* form = nullptr;
    TButton* button = nullptr;

    DesignedForm() {
        Application->CreateForm(kPlainForm, form);
        form->GetFont()->SetHeight(kOddFontHeight);
        button = new TButton(form);
        button->SetParent(form);
        button->SetBounds(kOddButton.left, kOddButton.top, kOddButton.right - kOddButton.left,
                          kOddButton.bottom - kOddButton.top);
        button->GetFont()->SetHeight(kOddFontHeight - 2); // a font of its own
    }
    // Scales through each resolution in turn, from the one it is at.
    Metrics ScaleThrough(const std::vector<int>& steps) {
        for (int dpi : steps) {
            forms::ScaleForm(*form, dpi, at);
            at = dpi;
        }
        return Now();
    }
    Metrics Now() const {
        return Metrics{form->GetWidth(),
                       form->GetHeight(),
                       button->GetLeft(),
                       button->GetTop(),
                       button->GetWidth(),
                       button->GetHeight(),
                       form->GetFont()->GetHeight(),
                       button->GetFont()->GetHeight()};
    }
    int at = 96;
};

using ScreenScaling = FormFixture;

TEST_F(ScreenScaling, AChainOfResolutionsEndsWhereOneStepFromTheDesignDoes) {
    struct Case {
        std::vector<int> chain;
        int direct;
    };
    const Case cases[] = {
        {{144, 192}, 192}, {{120, 144, 168}, 168},   {{192, 144}, 144},
        {{144, 96}, 96},   {{97, 98, 99, 100}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.chain));
        DesignedForm chained, direct;
        const Metrics design = direct.Now();
        EXPECT_EQ(chained.ScaleThrough(c.chain), direct.ScaleThrough({c.direct}));
        EXPECT_EQ(chained.ScaleThrough({96}), design) << "back at the design's resolution";
    }
}

TEST_F(ScreenScaling, AValueChangedBetweenScalingsIsScaledFromWhereItWasSet) {
    DesignedForm f;
    f.ScaleThrough({144});
    f.button->SetWidth(101); // the program's own, at 144
    f.form->SetHeight(333);  // the user's, at 144
    f.ScaleThrough({192});
    EXPECT_EQ(f.button->GetWidth(), forms::MulDiv(101, 192, 144));
    EXPECT_EQ(f.form->GetHeight(), forms::MulDiv(333, 192, 144));
    EXPECT_EQ(f.button->GetLeft(), forms::MulDiv(kOddButton.left, 192, 96))
        << "the rest as designed";
}

} // namespace
