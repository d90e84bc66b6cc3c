// Both programs as a screen reader sees them: a private session bus, the
// AT-SPI bus and registry, and libatspi as the client; each case on a
// private Xvfb and again on Wayland, on weston and on sway nested in one.

#include "accessibility_bus.h"
#include "angle_arithmetic.h"
#include "atspi_client.h"
#include "desk.h"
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

// A program on a desk (X11 or Wayland) with the accessibility stack beside it.
class AccessibilityTest : public ::testing::Test {
protected:
    void SetUpOn(WindowSystem system) {
        X11TEST_SKIP_OR_FAIL_IF(Desk::Missing(system));
        if (system != WindowSystem::X11 && e2e::TestDpi() != 96) {
            GTEST_SKIP() << "the Wayland cases run at the compositor's scale, 96 dpi here";
        }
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
    ExpectExtentsOnScreen(*desk_, ScreenExtents(frame.get()), desk_->ClientArea());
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
    EXPECT_TRUE(Program().Running());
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
    const std::optional<Rect> frameExtents = ScreenExtents(frame.get());
    ASSERT_TRUE(frameExtents);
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
        // Where it is in the frame holds everywhere; where that is on the
        // screen only where the program knows its placement.
        const Rect inFrame{frameExtents->x + Scaled(design.left),
                           frameExtents->y + Scaled(design.top), Scaled(65), Scaled(24)};
        EXPECT_EQ(ScreenExtents(button.get()), inFrame);
        if (desk_->ProgramKnowsPlacement()) {
            const Rect client = desk_->ClientArea();
            EXPECT_EQ(ScreenExtents(button.get()),
                      (Rect{client.x + Scaled(design.left), client.y + Scaled(design.top),
                            Scaled(65), Scaled(24)}));
        }
        if (windows) {
            EXPECT_NE(std::ranges::find(*windows, inFrame), windows->end())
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
    for (const auto [back, index] : steps) {
        desk_->PressKey(x11test::KeyName::Tab, back);
        const Event* gained = nullptr;
        ASSERT_TRUE(client_->WaitFor([&] {
            return (gained = EventOf("object:state-changed:focused", seen, 1)) != nullptr;
        })) << "no focus event for button "
            << index;
        ASSERT_TRUE(gained->source);
        EXPECT_EQ(IndexInParent(gained->source.get()), index);
        EXPECT_TRUE(HasState(gained->source.get(), ATSPI_STATE_FOCUSED));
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

    desk_->RestPointer(Scaled(300), Scaled(220));
    EXPECT_TRUE(client_->WaitFor([&] { return ChildCount(application.get()) == 1; }))
        << "the tooltip stays after it hid";
    EXPECT_TRUE(client_->WaitFor(
        [&] { return EventOf("object:children-changed:remove", seen, 1) != nullptr; }));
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
        X11TEST_SKIP_OR_FAIL_IF(Desk::Missing(GetParam().system));
        if (GetParam().system != WindowSystem::X11 && e2e::TestDpi() != 96) {
            GTEST_SKIP() << "the Wayland cases run at the compositor's scale, 96 dpi here";
        }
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
