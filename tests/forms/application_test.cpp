/*
 * Drives the global Application object through its life: connecting to a window system with the
 * first form, showing the main form in Run, and giving back GDI objects on teardown. Tests that
 * choose their own backend factory hold a WithFactory, and the rest open an
 * offscreen::TestPlatform for their scope. Failures that end the process run as death tests, which
 * check exit code 1 and the text on stderr.
 */
#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "offscreen/test_platform.h"
#include "plain_form_class.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Outlives each test, so a test that reads it sets it to zero first.
int backendsMade = 0;

std::unique_ptr<forms::Backend> CountingFactory() {
    ++backendsMade;
    return std::make_unique<offscreen::OffscreenBackend>();
}

std::unique_ptr<forms::Backend> UnreachableDisplay() {
    throw forms::BackendError("cannot open display :99");
}

// Installs a factory for one test and leaves a bare application behind.
class WithFactory {
public:
    // The old factory is read in the initialiser list, before the body replaces it; the other way
    // round, the destructor would put the test's own factory back.
    explicit WithFactory(forms::BackendFactory factory) : previous_(forms::GetBackendFactory()) {
        forms::SetBackendFactory(factory);
        forms::ResetApplication();
    }
    // Undoes the constructor in reverse: the application made under the test's factory goes first,
    // then the earlier factory returns.
    ~WithFactory() {
        forms::ResetApplication();
        forms::SetBackendFactory(previous_);
    }

private:
    forms::BackendFactory previous_;
};

class ApplicationDeathTest : public testing::Test {
protected:
    // The "threadsafe" style starts the test binary afresh for the child instead of only forking,
    // so threads of the parent cannot leave it with held locks.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(Application, ConnectsToTheWindowSystemWithTheFirstForm) {
    WithFactory factory(&CountingFactory);
    backendsMade = 0;
    EXPECT_FALSE(Application->HasBackend());
    EXPECT_EQ(Application->GetMainForm(), nullptr);

    TForm* first = nullptr;
    TForm* second = nullptr;
    Application->CreateForm(forms_test::kPlainForm, first);
    Application->CreateForm(forms_test::kPlainForm, second);

    // Two forms but one factory call: the second form shares the first one's connection.
    EXPECT_EQ(backendsMade, 1);
    EXPECT_EQ(Application->GetMainForm(), first) << "the first form made is the main form";
    EXPECT_EQ(Application->GetComponentCount(), 2);
    EXPECT_FALSE(first->GetVisible()) << "hidden until Run";
}

TEST(Application, RunShowsTheMainFormAndItsChildren) {
    offscreen::TestPlatform session;
    TForm* form = nullptr;
    Application->CreateForm(forms_test::kPlainForm, form);
    auto* button = new TButton(form);
    button->SetParent(form);
    auto& backend = session.Backend();
    EXPECT_FALSE(backend.Find(form->NativeWindow())->IsShown());

    Application->Run();

    EXPECT_TRUE(form->GetVisible());
    EXPECT_TRUE(backend.Find(form->NativeWindow())->IsViewable());
    EXPECT_TRUE(backend.Find(button->NativeWindow())->IsViewable());
}

TEST(Application, RunWithoutAFormReturnsAtOnce) {
    offscreen::TestPlatform session;
    Application->Run();
    EXPECT_FALSE(session.Backend().QuitCalled());
}

TEST(Application, DisposingReleasesEveryGdiObject) {
    // Taken before the platform exists and compared after the inner scope has closed, so
    // everything made in between must be gone by then.
    const int start = GdiLiveObjectCount();
    {
        offscreen::TestPlatform session;
        TForm* form = nullptr;
        Application->CreateForm(forms_test::kPlainForm, form);
        for (int i = 0; i < 3; ++i) {
            auto* button = new TButton(form);
            button->SetParent(form);
            button->SetCaption("Button" + std::to_string(i));
        }
        // Each click makes a font and hands it to the canvas's font. Nothing here deletes it, so
        // the final count holds only if the font object frees its handles.
        form->OnMouseDown = [](TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
            TCanvas& canvas = *static_cast<TForm*>(Sender)->GetCanvas();
            LOGFONTA description{};
            GetObjectA(canvas.GetFont()->GetHandle(), sizeof description, &description);
            // Escapement is in tenths of a degree: a click at X = 5 gives 50, which is 5 degrees.
            // The 20 clicks use X from 5 to 24, so each asks for a different font.
            description.lfEscapement = X * 10;
            canvas.GetFont()->SetHandle(CreateFontIndirectA(&description));
            canvas.Rectangle(X - 1, Y - 1, X + 1, Y + 1);
            canvas.TextOut(X, Y, "12.3");
        };
        for (int i = 0; i < 20; ++i) {
            session.Backend().Click(*form->NativeWindow(), 5 + i, 50);
            session.Backend().Wait(1000);
        }
        Application->Run();
        // Keeps the last check from passing merely because no object was ever made.
        EXPECT_GT(GdiLiveObjectCount(), start);
    }
    EXPECT_EQ(GdiLiveObjectCount(), start);
}

TEST_F(ApplicationDeathTest, UnreachableWindowSystemEndsTheProgram) {
    EXPECT_EXIT(
        {
            WithFactory factory(&UnreachableDisplay);
            TForm* form = nullptr;
            Application->CreateForm(forms_test::kPlainForm, form);
        },
        testing::ExitedWithCode(1), "^forms_tests: cannot open display :99\n$");
}

TEST_F(ApplicationDeathTest, MissingBackendFactoryEndsTheProgram) {
    EXPECT_EXIT(
        {
            WithFactory factory(nullptr);
            TForm* form = nullptr;
            Application->CreateForm(forms_test::kPlainForm, form);
        },
        testing::ExitedWithCode(1), "^forms_tests: no window system");
}

TEST_F(ApplicationDeathTest, LostWindowSystemDuringRunEndsTheProgram) {
    EXPECT_EXIT(
        {
            offscreen::TestPlatform session;
            TForm* form = nullptr;
            Application->CreateForm(forms_test::kPlainForm, form);
            form->OnMouseDown = [](TObject*, TMouseButton, TShiftState, int, int) {
                // Thrown from an event handler, so the error surfaces inside Run and not while
                // connecting; it must end the program in the same way.
                throw forms::BackendError("lost the connection to display :0");
            };
            session.Backend().Click(*form->NativeWindow(), 1, 1);
            Application->Run();
        },
        testing::ExitedWithCode(1), "^forms_tests: lost the connection to display :0\n$");
}

// The window class makes a plain TForm while the reference is to a derived type, so CreateForm has
// to stop before the pointer could name an object of the wrong class.
TEST_F(ApplicationDeathTest, ReferenceOfAnotherClassEndsTheProgram) {
    EXPECT_EXIT(
        {
            offscreen::TestPlatform session;
            struct TOtherForm : TForm {
                using TForm::TForm;
            };
            TOtherForm* other = nullptr;
            Application->CreateForm(forms_test::kPlainForm, other);
        },
        testing::ExitedWithCode(1), "^forms_tests: window class TForm does not make");
}

} // namespace
