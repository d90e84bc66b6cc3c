/*
 * Builds windows from designs that disagree with what their window class lists, and checks that
 * each is refused with an exact message. A case takes a copy of a sample window's design, changes
 * it and puts it back into the class; Build must then throw DesignError and leave no component,
 * window or GDI object behind. The death test at the end takes the other route, CreateForm, where
 * the same error ends the program.
 */
#include "offscreen/test_platform.h"
#include "shell/design_error.h"
#include "window_modules.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace {

// A windowed control the toolkit does not build from designs.
class TPanelLike : public TWinControl {
public:
    // The name by which the error message calls the type of the reference, as in "a TPanelLike".
    static constexpr const char* kClassName = "TPanelLike";
    using TWinControl::TWinControl;
};

// Lists Button1 as a reference to a class the design's TButton is not.
class TWrongReference : public TForm {
public:
    using TForm::TForm;
    // The name matches the design's first child and only the type differs, so the lookup by name
    // succeeds and the type check is what fails.
    TPanelLike* Button1 = nullptr;
};

// Removes whatever else would not match, so that the wrong type is the only error left. The class
// lists no handlers, so OnCreate goes, and it lists only Button1, so the other two children go. It
// is registered as "TForm1" because the design names that class.
shell::WindowClass WrongReferenceClass() {
    shell::FormDesign design = button_window::Design();
    design.OnCreate.reset();
    design.Children.resize(1);
    return shell::WindowClass::Of<TWrongReference>(
        "TForm1", {}, {shell::ChildRef("Button1", &TWrongReference::Button1)}, design);
}

// The edit works on a local copy, so the sample design stays as it was for the next case. Handlers
// and references still come from the real class; only the design is exchanged.
shell::WindowClass PressWith(const std::function<void(shell::FormDesign&)>& edit) {
    shell::FormDesign design = press_window::Design();
    edit(design);
    return press_window::TForm1::Class().WithDesign(design);
}

// Used where a case needs children or handlers of both kinds: this window class lists FormCreate
// as a notify handler and FormMouseDown as a mouse handler.
shell::WindowClass ButtonsWith(const std::function<void(shell::FormDesign&)>& edit) {
    shell::FormDesign design = button_window::Design();
    edit(design);
    return button_window::TForm1::Class().WithDesign(design);
}

struct MismatchCase {
    const char* name;
    // A function and not a finished class, so that the design is edited and the class made inside
    // the running test, not while the table is being registered.
    std::function<shell::WindowClass()> windowClass;
    std::string message;
};

// GoogleTest calls this to print the parameter, and the name is enough to tell which case failed.
void PrintTo(const MismatchCase& c, std::ostream* out) {
    *out << c.name;
}

class DesignMismatch : public testing::TestWithParam<MismatchCase> {
protected:
    // A new platform for each case, which is why the checks for emptiness can expect plain zero.
    offscreen::TestPlatform session;
};

TEST_P(DesignMismatch, IsRefusedWithAMessageAndLeavesNothingBehind) {
    const shell::WindowClass windowClass = GetParam().windowClass();
    // Counted after the class is made and before Build, so that a difference can only come from
    // the attempt to build.
    const int gdiObjects = GdiLiveObjectCount();
    try {
        // Calls Build directly because CreateForm would end the process on this error. An
        // exception of another type is not caught here and fails the test.
        windowClass.Build(Application);
        ADD_FAILURE() << "built a window from a design that does not match";
    } catch (const shell::DesignError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
    // Stands after the try block, so it looks at what remains once the exception has unwound
    // Build.
    EXPECT_EQ(Application->GetComponentCount(), 0);
    EXPECT_TRUE(session.Backend().Windows().empty());
    EXPECT_EQ(GdiLiveObjectCount(), gdiObjects);
}

// Some edits cause two mismatches, and the expected message fixes which is reported. Renaming the
// second child to Button1 also leaves the reference Button2 without a child, yet the duplicate
// name is what must be named. An unnamed child is given by its index from zero, so Children[2] is
// "child 2".
INSTANTIATE_TEST_SUITE_P(
    Cases, DesignMismatch,
    testing::Values(
        MismatchCase{"MissingHandler",
                     [] { return PressWith([](auto& d) { d.OnMouseDown = "FormMouseDwn"; }); },
                     "design Form1: OnMouseDown names handler \"FormMouseDwn\", which TForm1 "
                     "does not list"},
        MismatchCase{"MouseHandlerForOnCreate",
                     [] { return ButtonsWith([](auto& d) { d.OnCreate = "FormMouseDown"; }); },
                     "design Form1: OnCreate names handler \"FormMouseDown\", which TForm1 lists "
                     "as a mouse handler, not a notify handler"},
        MismatchCase{"NotifyHandlerForOnMouseDown",
                     [] { return ButtonsWith([](auto& d) { d.OnMouseDown = "FormCreate"; }); },
                     "design Form1: OnMouseDown names handler \"FormCreate\", which TForm1 lists "
                     "as a notify handler, not a mouse handler"},
        MismatchCase{"MissingChildReference",
                     [] {
                         return ButtonsWith([](auto& d) {
                             // The opposite of ReferenceTheDesignDoesNotMake: here the design
                             // makes a child that the class has no reference for. Fields not named
                             // here keep their defaults.
                             d.Children.push_back({.Name = "Button4", .ClassName = "TButton"});
                         });
                     },
                     "design Form1: child Button4 names reference \"Button4\", which TForm1 does "
                     "not list"},
        MismatchCase{"UnknownChildClass",
                     [] { return ButtonsWith([](auto& d) { d.Children[0].ClassName = "TEdit"; }); },
                     "design Form1: Button1.class names class \"TEdit\", which the toolkit does "
                     "not know"},
        MismatchCase{"OtherWindowClass",
                     [] { return PressWith([](auto& d) { d.ClassName = "TForm2"; }); },
                     "design Form1: class names \"TForm2\", but this window class is TForm1"},
        MismatchCase{"UnknownColour",
                     [] { return PressWith([](auto& d) { d.Color = "clBtnFase"; }); },
                     "design Form1: Color names colour \"clBtnFase\", which the toolkit does not "
                     "know"},
        MismatchCase{"UnknownFontColour",
                     [] { return PressWith([](auto& d) { d.Font.Color = "black"; }); },
                     "design Form1: Font.Color names colour \"black\", which the toolkit does not "
                     "know"},
        MismatchCase{"UnknownCharset",
                     [] { return PressWith([](auto& d) { d.Font.Charset = "KOI8_CHARSET"; }); },
                     "design Form1: Font.Charset names character set \"KOI8_CHARSET\", which the "
                     "toolkit does not know"},
        MismatchCase{"ChildNamedTwice",
                     [] { return ButtonsWith([](auto& d) { d.Children[1].Name = "Button1"; }); },
                     "design Form1: child Button1 is named twice"},
        MismatchCase{"UnnamedChild",
                     [] { return ButtonsWith([](auto& d) { d.Children[2].Name = ""; }); },
                     "design Form1: child 2 has no name"},
        MismatchCase{"ReferenceTheDesignDoesNotMake",
                     [] { return ButtonsWith([](auto& d) { d.Children.pop_back(); }); },
                     "design Form1: TForm1 lists child reference \"Button3\", which the design "
                     "does not make"},
        MismatchCase{"ReferenceOfAnotherClass", &WrongReferenceClass,
                     "design Form1: child Button1 is a TButton, which reference \"Button1\" of "
                     "TForm1 (a TPanelLike) cannot hold"}),
    [](const testing::TestParamInfo<MismatchCase>& param) {
        // The suffix must be a std::string of letters, digits or underscores, unique in the table.
        return std::string(param.param.name);
    });

TEST(DesignMismatchDeathTest, CreateFormEndsTheProgramWithOneLine) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the platform is created there too. The pattern is
    // anchored at both ends, which allows no output besides this line, and it begins with the
    // program's name, so the test binary has to be called shell_tests.
    EXPECT_EXIT(
        {
            offscreen::TestPlatform session;
            const shell::WindowClass windowClass =
                PressWith([](auto& d) { d.OnMouseDown = "FormMouseDwn"; });
            press_window::TForm1* form = nullptr;
            Application->CreateForm(windowClass, form);
        },
        testing::ExitedWithCode(1),
        "^shell_tests: building window TForm1: design Form1: OnMouseDown names handler "
        "\"FormMouseDwn\", which TForm1 does not list\n$");
}

} // namespace
