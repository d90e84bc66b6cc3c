// Both programs as a screen reader sees them: a private session bus, the
// AT-SPI bus and registry, and libatspi as the client; each case on a
// private Xvfb and again on Wayland, on weston and on sway nested in one.

#include "accessibility_bus.h"
#include "angle_arithmetic.h"
#include "atspi_client.h"
#include "desk.h"
#include "desk_requirement.h"
#include "expected_press.h"
#include "program_fixture.h"
#include "runtime/text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

// The test process's own: the suppressions file, without reading options.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libatspi.so\nleak:libdbus-1.so\n";
}

namespace a11ytest {
namespace {

// For the programs a test starts: under the sanitizers, the accessibility
// stack's own allocations for the life of the process are not ours.
const std::string kLeakOptions =
    "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0";

using namespace std::chrono_literals;
using e2e::Scaled;

const ProgramCase kSwivlet{"Swivlet", SWIVLET_PATH, "Rotierte Schrift"};
const ProgramCase kCapsotta{"Capsotta", CAPSOTTA_PATH, "Form1"};

const auto kSystems = testing::Values(WindowSystem::X11, WindowSystem::Weston, WindowSystem::Sway);

struct ButtonDesign {
    const char* caption;
    int left, top;
    const char* description;
};
// In tab order; the third button's caption repeats the first one's.
const ButtonDesign kButtons[] = {
    {"Button1", 123, 86, "Dies ist ein\nzweizeiliger Hint"},
    {"Button2", 145, 23, ""},
    {"Button1", 123, 127, "Dies ist\nausch ein\nmehrzeiliger Hint"},
};

// The first button's pixels alone, where a held Space shows. A compositor
// draws the pointer into the picture of the screen, and repaints it where it
// rests in its own time: it must stay out of a comparison of the button.
x11test::RgbImage FirstButtonOf(const x11test::RgbImage& window) {
    constexpr int kButtonWidth = 65;
    constexpr int kButtonHeight = 24;
    const int left = Scaled(kButtons[0].left);
    const int top = Scaled(kButtons[0].top);
    x11test::RgbImage button(Scaled(kButtonWidth), Scaled(kButtonHeight));
    for (int y = 0; y < button.Height(); ++y) {
        for (int x = 0; x < button.Width(); ++x) {
            button.SetPixel(x, y, window.PixelAt(left + x, top + y));
        }
    }
    return button;
}

std::string Maps(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

// Where the program's extents can hold against the screen: all of the rect
// where it knows its placement, else the size alone (a Wayland client does
// not learn where the compositor put its window).
void ExpectExtentsOnScreen(const Desk& desk, const std::optional<Rect>& reported,
                           const Rect& onScreen) {
    ASSERT_TRUE(reported) << "no extents";
    if (desk.ProgramKnowsPlacement()) {
        EXPECT_EQ(*reported, onScreen);
    } else {
        EXPECT_EQ(reported->width, onScreen.width);
        EXPECT_EQ(reported->height, onScreen.height);
    }
}

// The frame's extents hold the client area and the window's frame around
// it: where the program knows its placement, around the client area on the
// screen; else at least as large.
void ExpectEnclosesOnScreen(const Desk& desk, const std::optional<Rect>& reported,
                            const Rect& client) {
    ASSERT_TRUE(reported) << "no extents";
    EXPECT_GE(reported->width, client.width);
    EXPECT_GE(reported->height, client.height);
    if (desk.ProgramKnowsPlacement()) {
        EXPECT_LE(reported->x, client.x);
        EXPECT_LE(reported->y, client.y);
        EXPECT_GE(reported->x + reported->width, client.x + client.width);
        EXPECT_GE(reported->y + reported->height, client.y + client.height);
    }
}

// A program on a desk (X11 or Wayland) with the accessibility stack beside it.
class AccessibilityTest : public ::testing::Test {
protected:
    void SetUpOn(WindowSystem system) {
        A11YTEST_SKIP_UNLESS_DESK_FOR(system);
        desk_ = Desk::Make(system);
        bus_ = desk_->StartBus();
        client_ = std::make_unique<Client>(bus_->Address());
    }
    void TearDown() override {
        client_.reset();
        desk_.reset();
        bus_.reset();
    }

    // Starts the program with the buses a desktop would give it and waits
    // for its application on the bus.
    Accessible StartOnBus(const ProgramCase& program) {
        std::vector<std::string> environment = bus_->Environment();
        environment.push_back(kLeakOptions);
        desk_->Start(program, environment);
        Accessible application;
        EXPECT_TRUE(client_->WaitFor([&] {
            return (application = client_->FindApplication(program.name)) != nullptr;
        })) << program.name
            << " did not come onto the bus; it said: " << Program().Stderr();
        return application;
    }

    x11test::Process& Program() { return desk_->Program(); }

    // Listens to type; a round trip to the application afterwards makes
    // sure it has heard that someone listens before the test acts.
    void Listen(const std::string& type, AtspiAccessible* application) {
        client_->Listen(type);
        Name(application);
        client_->ClearEvents();
    }

    // The first event of type from an object of role after index seen.
    const Event* EventOf(const std::string& type, std::size_t& seen, int detail1) {
        const auto& events = client_->Events();
        for (; seen < events.size(); ++seen) {
            const Event& e = events[seen];
            if (e.type.starts_with(type) && e.detail1 == detail1) {
                return &events[seen++];
            }
        }
        return nullptr;
    }

    std::unique_ptr<Desk> desk_;
    std::unique_ptr<AccessibilityBus> bus_;
    std::unique_ptr<Client> client_;
};

// The cases that take the window system alone.
class OnEitherSystem : public AccessibilityTest, public testing::WithParamInterface<WindowSystem> {
protected:
    void SetUp() override { SetUpOn(GetParam()); }
};

std::string SystemName(const testing::TestParamInfo<WindowSystem>& info) {
    return NameOf(info.param);
}

class EitherProgram : public AccessibilityTest,
                      public testing::WithParamInterface<std::tuple<WindowSystem, ProgramCase>> {
protected:
    void SetUp() override { SetUpOn(std::get<0>(GetParam())); }
    const ProgramCase& TheProgram() const { return std::get<1>(GetParam()); }
};

TEST_P(EitherProgram, ShowsItsWindowAsAnActiveFrameWhereTheWindowIs) {
    const Accessible application = StartOnBus(TheProgram());
    ASSERT_TRUE(application);
    EXPECT_EQ(Role(application.get()), ATSPI_ROLE_APPLICATION);
    ASSERT_EQ(ChildCount(application.get()), 1);
    const Accessible frame = Child(application.get(), 0);
    EXPECT_EQ(Role(frame.get()), ATSPI_ROLE_FRAME);
    EXPECT_EQ(Name(frame.get()), TheProgram().title);
    EXPECT_EQ(IndexInParent(frame.get()), 0);
    for (const AtspiStateType state :
         {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE, ATSPI_STATE_VISIBLE, ATSPI_STATE_SHOWING}) {
        EXPECT_TRUE(HasState(frame.get(), state)) << state;
    }
    // Active as soon as the window system has said so (on Wayland with the
    // configure that maps the window).
    EXPECT_TRUE(client_->WaitFor([&] { return HasState(frame.get(), ATSPI_STATE_ACTIVE); }))
        << "the frame never became active";
    ExpectEnclosesOnScreen(*desk_, ScreenExtents(frame.get()), desk_->ClientArea());
    // The program maps the accessibility libraries only now that a bus is there.
    EXPECT_NE(Maps(Program().Pid()).find("libatk-bridge-2.0"), std::string::npos);
}

TEST_P(EitherProgram, LeavesTheRegistryWhenItEnds) {
    ASSERT_TRUE(StartOnBus(TheProgram()));
    desk_->Close();
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << Program().Stderr();
    EXPECT_TRUE(client_->WaitFor([&] { return client_->ApplicationCount(TheProgram().name) == 0; }))
        << "the application stays in the registry after its program ended";
}

TEST_P(EitherProgram, RunsOnQuietlyWhenTheBusIsKilled) {
    ASSERT_TRUE(StartOnBus(TheProgram()));
    client_.reset();
    bus_->KillBus();
    // Input still works: a press draws (Swivlet) or moves the focus (Capsotta).
    const x11test::RgbImage before = desk_->Pixels();
    desk_->Click(Scaled(150), Scaled(97));
    desk_->PressKey(x11test::KeyName::Tab);
    EXPECT_TRUE(desk_->WaitForChange(before)) << "the input drew nothing";
    if (!Program().Running()) {
        const auto ended = Program().WaitForExit(x11test::kPatience);
        FAIL() << "the program ended when its bus went: " << (ended ? ended->Describe() : "")
               << "; it said: " << Program().Stderr();
    }
    desk_->Close();
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "");
}

TEST_P(EitherProgram, AnUnknownObjectGetsAnErrorReply) {
    const Accessible application = StartOnBus(TheProgram());
    ASSERT_TRUE(application);
    x11test::Process ask("dbus-send",
                         {"--bus=" + bus_->Address(), "--print-reply",
                          "--dest=" + BusName(application.get()), "/org/a11y/atspi/accessible/4242",
                          "org.a11y.atspi.Accessible.GetRole"});
    const auto status = ask.WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited && status->code == 0) << ask.Stdout();
    EXPECT_NE(ask.Stderr().find("Error"), std::string::npos) << ask.Stderr();
    EXPECT_EQ(Name(application.get()), TheProgram().name) << "the application stopped answering";
}

std::string ProgramName(const testing::TestParamInfo<std::tuple<WindowSystem, ProgramCase>>& info) {
    return std::string(NameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Programs, EitherProgram,
                         testing::Combine(kSystems, testing::Values(kSwivlet, kCapsotta)),
                         ProgramName);

TEST_P(OnEitherSystem, SwivletsClientAreaIsADrawingArea) {
    const Accessible application = StartOnBus(kSwivlet);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    ASSERT_EQ(ChildCount(frame.get()), 1);
    const Accessible area = Child(frame.get(), 0);
    EXPECT_EQ(Role(area.get()), ATSPI_ROLE_DRAWING_AREA);
    EXPECT_EQ(Name(area.get()), "Zeichenfläche");
    EXPECT_EQ(
        Description(area.get()),
        "Ein Mausklick zeichnet an seiner Stelle; was dabei geschrieben wird, wird angesagt.");
    EXPECT_TRUE(HasState(area.get(), ATSPI_STATE_SHOWING));
    EXPECT_TRUE(HasState(area.get(), ATSPI_STATE_FOCUSABLE));
    // The window's only content has the focus while the window is active.
    EXPECT_TRUE(client_->WaitFor([&] { return HasState(area.get(), ATSPI_STATE_FOCUSED); }))
        << "the drawing area never took the focus";
    ExpectExtentsOnScreen(*desk_, ScreenExtents(area.get()), desk_->ClientArea());
}

TEST_P(OnEitherSystem, SwivletsDrawingAreaLosesAndRegainsTheFocusWithItsWindow) {
    const Accessible application = StartOnBus(kSwivlet);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    const Accessible area = Child(frame.get(), 0);
    const auto focused = [&] { return HasState(area.get(), ATSPI_STATE_FOCUSED); };
    ASSERT_TRUE(client_->WaitFor(focused)) << "the drawing area never took the focus";
    Listen("object:state-changed:focused", application.get());
    const auto lastFocusReport = [&]() -> std::optional<int> {
        const auto& events = client_->Events();
        if (events.empty()) {
            return std::nullopt;
        }
        return events.back().detail1;
    };
    desk_->TakeActivationAway();
    EXPECT_TRUE(client_->WaitFor([&] { return lastFocusReport() == 0 && !focused(); }))
        << "the area kept the focus of an inactive window";
    desk_->GiveActivationBack();
    EXPECT_TRUE(client_->WaitFor([&] { return lastFocusReport() == 1 && focused(); }))
        << "the area did not take the focus back";
    for (const Event& e : client_->Events()) {
        ASSERT_TRUE(e.source);
        EXPECT_EQ(Path(e.source.get()), Path(area.get())) << "a focus report for another object";
    }
}

TEST_P(OnEitherSystem, CapsottasButtonsAreNamedPushButtonsInTabOrderWhereTheyAre) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    ASSERT_EQ(ChildCount(frame.get()), 3);
    const std::optional<std::vector<Rect>> windows = desk_->ChildAreas();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ButtonDesign& design = kButtons[i];
        const Accessible button = Child(frame.get(), i);
        EXPECT_EQ(Role(button.get()), ATSPI_ROLE_PUSH_BUTTON);
        EXPECT_EQ(Name(button.get()), design.caption);
        EXPECT_EQ(Description(button.get()), design.description);
        EXPECT_EQ(IndexInParent(button.get()), i);
        const Accessible parent = Parent(button.get());
        EXPECT_EQ(Path(parent.get()), Path(frame.get()));
        for (const AtspiStateType state :
             {ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE, ATSPI_STATE_VISIBLE, ATSPI_STATE_SHOWING,
              ATSPI_STATE_FOCUSABLE}) {
            EXPECT_TRUE(HasState(button.get(), state)) << state;
        }
        EXPECT_EQ(HasState(button.get(), ATSPI_STATE_FOCUSED), i == 0);
        // Where it is in the window's client area holds everywhere; where
        // that is on the screen only where the program knows its placement.
        EXPECT_EQ(WindowExtents(button.get()),
                  (Rect{Scaled(design.left), Scaled(design.top), Scaled(65), Scaled(24)}));
        const std::optional<Rect> onScreen = ScreenExtents(button.get());
        ASSERT_TRUE(onScreen);
        EXPECT_EQ(onScreen->width, Scaled(65));
        EXPECT_EQ(onScreen->height, Scaled(24));
        if (desk_->ProgramKnowsPlacement()) {
            const Rect client = desk_->ClientArea();
            EXPECT_EQ(onScreen, (Rect{client.x + Scaled(design.left), client.y + Scaled(design.top),
                                      Scaled(65), Scaled(24)}));
        }
        if (windows) {
            EXPECT_NE(std::ranges::find(*windows, *onScreen), windows->end())
                << "no native window where the button says it is";
        }
    }
}

TEST_P(OnEitherSystem, TabAndShiftTabReportTheFocusInTabOrder) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    Listen("object:state-changed:focused", application.get());
    struct Step {
        bool back;
        int focused;
    };
    const Step steps[] = {{false, 1}, {false, 2}, {false, 0}, {true, 2}};
    std::size_t seen = 0;
    // A client that starts listening may hear the focus as it stands, once
    // the bridge has heard of it; that is not the step's.
    int previous = 0;
    for (const auto [back, index] : steps) {
        desk_->PressKey(x11test::KeyName::Tab, back);
        const Event* gained = nullptr;
        ASSERT_TRUE(client_->WaitFor([&] {
            while ((gained = EventOf("object:state-changed:focused", seen, 1)) != nullptr) {
                if (!gained->source || IndexInParent(gained->source.get()) != previous) {
                    return true;
                }
            }
            return false;
        })) << "no focus event for button "
            << index;
        ASSERT_TRUE(gained->source);
        EXPECT_EQ(IndexInParent(gained->source.get()), index);
        EXPECT_TRUE(HasState(gained->source.get(), ATSPI_STATE_FOCUSED));
        previous = index;
    }
}

TEST_P(OnEitherSystem, TheWindowReportsItsActivation) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    const auto active = [&] { return HasState(frame.get(), ATSPI_STATE_ACTIVE); };
    ASSERT_TRUE(client_->WaitFor(active)) << "the frame was never active";
    Listen("window:", application.get());
    const auto lastReport = [&]() -> std::string {
        const auto& events = client_->Events();
        return events.empty() ? std::string() : events.back().type;
    };
    // A compositor may hand the activation back and forth before it settles;
    // what counts is where it settles, and that the state says the same.
    desk_->TakeActivationAway();
    EXPECT_TRUE(client_->WaitFor([&] { return lastReport() == "window:deactivate" && !active(); }))
        << "last report " << lastReport() << ", active " << active();
    desk_->GiveActivationBack();
    EXPECT_TRUE(client_->WaitFor([&] { return lastReport() == "window:activate" && active(); }))
        << "last report " << lastReport() << ", active " << active();
    // Only changes are told: the window system's repeated word that nothing
    // changed is not, so the reports alternate.
    const auto& events = client_->Events();
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_NE(events[i].type, events[i - 1].type) << "report " << i << " repeats the last";
    }
}

TEST_P(OnEitherSystem, EachButtonOffersClickAndTheProgramTakesIt) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    for (int i = 0; i < 3; ++i) {
        const Accessible button = Child(frame.get(), i);
        EXPECT_EQ(ActionNames(button.get()), std::vector<std::string>{"click"});
        EXPECT_TRUE(DoAction(button.get(), 0));
    }
    EXPECT_EQ(ActionNames(frame.get()), std::nullopt);
    EXPECT_EQ(Name(application.get()), "Capsotta");
    EXPECT_TRUE(Program().Running());
}

// The first press and the first release of keysym at or after index from.
std::pair<const Keystroke*, const Keystroke*> StrokesOf(const std::vector<Keystroke>& strokes,
                                                        unsigned keysym, std::size_t from) {
    const Keystroke* press = nullptr;
    const Keystroke* release = nullptr;
    for (std::size_t i = from; i < strokes.size(); ++i) {
        const Keystroke& stroke = strokes[i];
        if (stroke.keysym != keysym) {
            continue;
        }
        if (stroke.pressed && !press) {
            press = &stroke;
        } else if (!stroke.pressed && press && !release) {
            release = &stroke;
        }
    }
    return {press, release};
}

constexpr unsigned kKeysymSpace = 0x20;
constexpr unsigned kKeysymA = 0x61;

// A screen reader's keystroke listener, registered as one registers it, hears
// every key the window gets, pressed and then released, with the keysym
// and the key's string a toolkit gives (its text, or its name).
TEST_P(OnEitherSystem, AScreenReaderHearsEachKeyPressedAndReleased) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    client_->ListenToKeys();
    struct Stroke {
        x11test::KeyName key;
        unsigned keysym;
        const char* text;
    };
    const Stroke strokes[] = {
        {x11test::KeyName::Tab, 0xff09, "Tab"},
        {x11test::KeyName::A, kKeysymA, "a"},
        {x11test::KeyName::Space, kKeysymSpace, "space"},
    };
    for (const Stroke& stroke : strokes) {
        SCOPED_TRACE(stroke.text);
        const std::size_t from = client_->Keystrokes().size();
        desk_->PressKey(stroke.key);
        std::pair<const Keystroke*, const Keystroke*> heard;
        ASSERT_TRUE(client_->WaitFor([&] {
            heard = StrokesOf(client_->Keystrokes(), stroke.keysym, from);
            return heard.second != nullptr;
        })) << "the listener did not hear the key pressed and released; it heard "
            << client_->Keystrokes().size() - from << " strokes";
        for (const Keystroke* heardStroke : {heard.first, heard.second}) {
            EXPECT_EQ(heardStroke->text, stroke.text);
            EXPECT_NE(heardStroke->keycode, 0u);
            EXPECT_EQ(heardStroke->modifiers & 0xff, 0u);
        }
    }
}

// A key the screen reader consumes is its own: the program never sees it.
// Space held on the focused button draws it pressed; consumed, it does not.
// The program hears keys in order, so once the listener hears the next key,
// the program has long been past the Space press.
TEST_P(OnEitherSystem, AKeyTheScreenReaderConsumesNeverReachesTheProgram) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    desk_->RestPointer(Scaled(300), Scaled(220)); // where no hint shows
    client_->ListenToKeys([](const Keystroke& k) { return k.keysym == kKeysymSpace; });
    const x11test::RgbImage before = FirstButtonOf(desk_->Pixels());
    desk_->HoldKey(x11test::KeyName::Space, true);
    const std::size_t from = client_->Keystrokes().size();
    desk_->PressKey(x11test::KeyName::A);
    ASSERT_TRUE(client_->WaitFor([&] {
        return StrokesOf(client_->Keystrokes(), kKeysymA, from).first != nullptr;
    })) << "the listener never heard the key after Space";
    EXPECT_NE(StrokesOf(client_->Keystrokes(), kKeysymSpace, 0).first, nullptr)
        << "the listener never heard Space";
    EXPECT_TRUE(FirstButtonOf(desk_->Pixels()) == before)
        << "the consumed Space reached the button";
    desk_->HoldKey(x11test::KeyName::Space, false);

    // Not consumed, the same Space does reach it: the check above can fail.
    client_->ListenToKeys();
    const x11test::RgbImage released = desk_->Pixels();
    desk_->HoldKey(x11test::KeyName::Space, true);
    EXPECT_TRUE(desk_->WaitForChange(released)) << "Space did not draw the button pressed";
    desk_->HoldKey(x11test::KeyName::Space, false);
    EXPECT_TRUE(Program().Running());
}

// What was true before the layer loaded is told once it has: a client that
// listens from before the program starts hears the window activate and the
// first button take the focus.
TEST_P(OnEitherSystem, AtStartTheActiveWindowAndTheFocusAreAnnounced) {
    client_->Listen("window:activate");
    client_->Listen("object:state-changed:focused");
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const auto heard = [&](const std::string& type, const std::string& source) {
        for (const Event& e : client_->Events()) {
            if (e.type.starts_with(type) && e.source && Name(e.source.get()) == source &&
                (e.type.starts_with("window:") || e.detail1 == 1)) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(client_->WaitFor([&] { return heard("window:activate", "Form1"); }))
        << "no window:activate for Form1";
    EXPECT_TRUE(client_->WaitFor([&] { return heard("object:state-changed:focused", "Button1"); }))
        << "no focus event for Button1";
}

// A window manager's frame is part of the frame's extents, as the window
// manager tells it; the client area within stays where it is.
TEST_P(OnEitherSystem, TheFramesExtentsHoldTheWindowManagersFrame) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const FrameWidths frame{3, 22, 4, 5};
    if (!desk_->AnnounceFrame(frame)) {
        GTEST_SKIP() << "no window manager's frame to announce here";
    }
    const Accessible form = Child(application.get(), 0);
    std::optional<Rect> reported;
    Rect expected{};
    EXPECT_TRUE(client_->WaitFor([&] {
        const Rect client = desk_->ClientArea();
        expected =
            Rect{client.x - frame.left, client.y - frame.top,
                 client.width + frame.left + frame.right, client.height + frame.top + frame.bottom};
        reported = ScreenExtents(form.get());
        return reported == expected;
    })) << "the frame's extents are "
        << (reported ? reported->x : -1) << "," << (reported ? reported->y : -1) << " "
        << (reported ? reported->width : -1) << "x" << (reported ? reported->height : -1)
        << ", not " << expected.x << "," << expected.y << " " << expected.width << "x"
        << expected.height;
    EXPECT_EQ(WindowExtents(form.get()), (Rect{0, 0, expected.width, expected.height}));
}

INSTANTIATE_TEST_SUITE_P(Systems, OnEitherSystem, kSystems, SystemName);

// Each press's label reaches a listener as the name of a notification that
// shows anew inside the drawing area, the text exactly as drawn: the
// program's own number format, which follows the locale's decimal separator.
struct LabelLocale {
    const char* name;
    const char* locale;
    char decimalSeparator;
};

void PrintTo(const LabelLocale& c, std::ostream* os) {
    *os << c.name;
}

class SwivletLabels : public AccessibilityTest,
                      public testing::WithParamInterface<std::tuple<WindowSystem, LabelLocale>> {
protected:
    void SetUp() override { SetUpOn(std::get<0>(GetParam())); }
};

TEST_P(SwivletLabels, EachPressAnnouncesTheLabelItDrew) {
    const LabelLocale& c = std::get<1>(GetParam());
    std::vector<std::string> environment = bus_->Environment();
    environment.push_back(kLeakOptions);
    environment.push_back(std::string("LC_ALL=") + c.locale);
    desk_->Start(kSwivlet, environment);
    Accessible application;
    ASSERT_TRUE(client_->WaitFor([&] {
        return (application = client_->FindApplication(kSwivlet.name)) != nullptr;
    })) << "Swivlet did not come onto the bus; it said: "
        << Program().Stderr();
    const Accessible frame = Child(application.get(), 0);
    const Accessible area = Child(frame.get(), 0);
    ASSERT_TRUE(client_->WaitFor([&] { return HasState(area.get(), ATSPI_STATE_FOCUSED); }));
    EXPECT_EQ(ChildCount(area.get()), 0) << "an announcement before any press";
    client_->Listen("object:property-change:accessible-name");
    Listen("object:state-changed:showing", application.get());

    runtime::NumberFormat format;
    format.DecimalSeparator = c.decimalSeparator;
    struct Press {
        int x, y;
    };
    const Press presses[] = {{60, 50}, {200, 120}, {320, 200}};
    const std::vector<std::int32_t> draws = e2e::FirstDraws(static_cast<int>(std::size(presses)));
    std::size_t seen = 0;
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        const std::string label = runtime::AnsiToUtf8(FormatAngleLabel(draws[i], format), "CP1252");
        SCOPED_TRACE("press " + std::to_string(i) + ", label " + label);
        desk_->Click(Scaled(presses[i].x), Scaled(presses[i].y));
        const Event* shown = nullptr;
        ASSERT_TRUE(client_->WaitFor([&] {
            return (shown = EventOf("object:state-changed:showing", seen, 1)) != nullptr;
        })) << "the press was not announced";
        ASSERT_TRUE(shown->source);
        EXPECT_EQ(Name(shown->source.get()), label);
        EXPECT_EQ(Role(shown->source.get()), ATSPI_ROLE_NOTIFICATION);
        const Accessible parent = Parent(shown->source.get());
        EXPECT_EQ(Path(parent.get()), Path(area.get()));
        // After the first, the new text is also told as the name's change.
        if (i > 0) {
            const auto& events = client_->Events();
            EXPECT_TRUE(std::ranges::any_of(events, [&](const Event& e) {
                return e.type.starts_with("object:property-change:accessible-name") &&
                       e.text == label;
            })) << "no name change carried the label";
        }
    }
    EXPECT_EQ(ChildCount(area.get()), 1) << "one notification, shown anew for each press";
}

std::string LabelName(const testing::TestParamInfo<std::tuple<WindowSystem, LabelLocale>>& info) {
    return std::string(NameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, SwivletLabels,
    testing::Combine(kSystems, testing::Values(LabelLocale{"CLocale", "C", '.'},
                                               LabelLocale{"German", "de_DE.UTF-8", ','})),
    LabelName);

struct ToolTipCase {
    int button;
    const char* text;
};

void PrintTo(const ToolTipCase& c, std::ostream* os) {
    *os << "button " << c.button + 1;
}

class CapsottaToolTip : public AccessibilityTest,
                        public testing::WithParamInterface<std::tuple<WindowSystem, ToolTipCase>> {
protected:
    void SetUp() override { SetUpOn(std::get<0>(GetParam())); }
};

TEST_P(CapsottaToolTip, IsAnObjectWhileItShows) {
    const ToolTipCase& c = std::get<1>(GetParam());
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    client_->Listen("object:state-changed:showing");
    Listen("object:children-changed", application.get());
    const ButtonDesign& design = kButtons[c.button];
    desk_->RestPointer(Scaled(design.left) + 10, Scaled(design.top) + 10);
    std::optional<Rect> hint;
    ASSERT_TRUE(desk_->WaitForHint(hint)) << "no hint showed";
    std::size_t seen = 0;
    const Event* added = nullptr;
    ASSERT_TRUE(client_->WaitFor([&] {
        return (added = EventOf("object:children-changed:add", seen, 1)) != nullptr;
    })) << "the tooltip was not announced";
    ASSERT_EQ(ChildCount(application.get()), 2);
    Accessible tip = Child(application.get(), 1);
    EXPECT_EQ(Role(tip.get()), ATSPI_ROLE_TOOL_TIP);
    EXPECT_EQ(Name(tip.get()), c.text);
    // On Wayland the compositor places the hint, and says nowhere where.
    if (hint) {
        EXPECT_EQ(ScreenExtents(tip.get()), *hint);
    }
    EXPECT_TRUE(HasState(tip.get(), ATSPI_STATE_SHOWING));
    // Screen readers speak a tooltip when its showing state turns on.
    std::size_t seenShowing = 0;
    const Event* shown = nullptr;
    ASSERT_TRUE(client_->WaitFor([&] {
        return (shown = EventOf("object:state-changed:showing", seenShowing, 1)) != nullptr;
    })) << "the tooltip did not say it shows";
    ASSERT_TRUE(shown->source);
    EXPECT_EQ(Path(shown->source.get()), Path(tip.get()));

    desk_->RestPointer(Scaled(300), Scaled(220));
    EXPECT_TRUE(client_->WaitFor([&] { return ChildCount(application.get()) == 1; }))
        << "the tooltip stays after it hid";
    EXPECT_TRUE(client_->WaitFor(
        [&] { return EventOf("object:children-changed:remove", seen, 1) != nullptr; }));
    seenShowing = 0;
    EXPECT_TRUE(client_->WaitFor([&] {
        return EventOf("object:state-changed:showing", seenShowing, 0) != nullptr;
    })) << "the tooltip did not say it stopped showing";
    // Asking the gone tooltip is answered, with nothing, and harms nobody.
    EXPECT_EQ(Role(tip.get()), ATSPI_ROLE_INVALID);
    EXPECT_EQ(Name(application.get()), "Capsotta");
}

std::string ToolTipName(const testing::TestParamInfo<std::tuple<WindowSystem, ToolTipCase>>& info) {
    return std::string(NameOf(std::get<0>(info.param))) + "_Button" +
           std::to_string(std::get<1>(info.param).button + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, CapsottaToolTip,
    testing::Combine(kSystems,
                     testing::Values(ToolTipCase{0, "Dies ist ein\nzweizeiliger Hint"},
                                     ToolTipCase{2, "Dies ist\nausch ein\nmehrzeiliger Hint"})),
    ToolTipName);

// Without an accessibility bus nothing of the layer is loaded and nothing is
// said: no session bus, a session bus without one, and a stale announcement
// of a bus that is gone (asked again until given up on, quietly).
// On Wayland the session bus is asked for the launcher, and a session bus
// without one must not load the layer either; there is no root window for a
// stale announcement there.
enum class NoBus { NoSessionBus, SessionBusOnly, StaleAnnouncement };

struct NoBusCase {
    WindowSystem system;
    ProgramCase program;
    NoBus situation;
};

void PrintTo(const NoBusCase& c, std::ostream* os) {
    *os << NameOf(c.system) << " " << c.program.name << " in situation "
        << static_cast<int>(c.situation);
}

class WithoutABus : public ::testing::Test, public testing::WithParamInterface<NoBusCase> {
protected:
    void SetUp() override {
        A11YTEST_SKIP_UNLESS_DESK_FOR(GetParam().system);
        desk_ = Desk::Make(GetParam().system);
    }
    std::unique_ptr<Desk> desk_;
};

TEST_P(WithoutABus, TheProgramRunsQuietlyWithoutTheLayer) {
    const NoBusCase& c = GetParam();
    std::unique_ptr<SessionBusOnly> session;
    std::vector<std::string> environment{"AT_SPI_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS",
                                         kLeakOptions};
    if (c.situation != NoBus::NoSessionBus) {
        session = std::make_unique<SessionBusOnly>();
        environment[1] = "DBUS_SESSION_BUS_ADDRESS=" + session->Address();
    }
    if (c.situation == NoBus::StaleAnnouncement) {
        desk_->AnnounceBusOnRootWindow("unix:path=/nonexistent/at-spi/bus");
    }
    desk_->Start(c.program, environment);
    // An input that shows comes after the step that would load the layer.
    const x11test::RgbImage before = desk_->Pixels();
    desk_->Click(Scaled(150), Scaled(97));
    desk_->PressKey(x11test::KeyName::Tab);
    EXPECT_TRUE(desk_->WaitForChange(before)) << "the input drew nothing";
    // The bus is asked on a thread of the program's own, which may still
    // hold libdbus for its question: wait for it to let go.
    const bool unchecked = c.situation == NoBus::StaleAnnouncement;
    // On weston libdecor's title-bar plugin maps GLib and D-Bus itself.
    const bool mapsNone = !unchecked && c.system != WindowSystem::Weston;
    std::string maps;
    x11test::WaitUntil(
        [&] {
            maps = Maps(desk_->Program().Pid());
            return !mapsNone || maps.find("libdbus-1") == std::string::npos;
        },
        x11test::kPatience);
    if (!unchecked) {
        EXPECT_EQ(maps.find("libatk-bridge-2.0"), std::string::npos) << "the layer is loaded";
    }
    if (mapsNone) {
        EXPECT_EQ(maps.find("libglib-2.0"), std::string::npos) << "GLib is mapped";
        EXPECT_EQ(maps.find("libdbus-1"), std::string::npos) << "D-Bus is mapped";
    }
    desk_->Close();
    const auto status = desk_->Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(desk_->Program().Stderr(), "");
    EXPECT_EQ(desk_->Program().Stdout(), "");
}

std::string NoBusName(const testing::TestParamInfo<NoBusCase>& info) {
    static const char* const kSituations[] = {"NoSessionBus", "SessionBusOnly",
                                              "StaleAnnouncement"};
    return std::string(NameOf(info.param.system)) + "_" + info.param.program.name + "_" +
           kSituations[static_cast<int>(info.param.situation)];
}

INSTANTIATE_TEST_SUITE_P(
    Situations, WithoutABus,
    testing::Values(NoBusCase{WindowSystem::X11, kSwivlet, NoBus::NoSessionBus},
                    NoBusCase{WindowSystem::X11, kCapsotta, NoBus::NoSessionBus},
                    NoBusCase{WindowSystem::X11, kSwivlet, NoBus::SessionBusOnly},
                    NoBusCase{WindowSystem::X11, kCapsotta, NoBus::SessionBusOnly},
                    NoBusCase{WindowSystem::X11, kSwivlet, NoBus::StaleAnnouncement},
                    NoBusCase{WindowSystem::X11, kCapsotta, NoBus::StaleAnnouncement},
                    NoBusCase{WindowSystem::Weston, kCapsotta, NoBus::NoSessionBus},
                    NoBusCase{WindowSystem::Weston, kSwivlet, NoBus::SessionBusOnly},
                    NoBusCase{WindowSystem::Weston, kCapsotta, NoBus::SessionBusOnly},
                    NoBusCase{WindowSystem::Sway, kCapsotta, NoBus::NoSessionBus},
                    NoBusCase{WindowSystem::Sway, kSwivlet, NoBus::SessionBusOnly}),
    NoBusName);

} // namespace
} // namespace a11ytest
