// Both programs as a screen reader sees them: a private session bus, the
// AT-SPI bus and registry, and libatspi as the client, on a private Xvfb.

#include "accessibility_bus.h"
#include "atspi_client.h"
#include "program_fixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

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

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
};
const ProgramCase kSwivlet{"Swivlet", SWIVLET_PATH, "Rotierte Schrift"};
const ProgramCase kCapsotta{"Capsotta", CAPSOTTA_PATH, "Form1"};

void PrintTo(const ProgramCase& p, std::ostream* os) {
    *os << p.name;
}
std::string NameOf(const testing::TestParamInfo<ProgramCase>& param) {
    return param.param.name;
}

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

Rect RectOf(const x11test::WindowGeometry& g) {
    return Rect{g.x, g.y, g.width, g.height};
}

std::string Maps(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str();
}

std::vector<xcb_window_t> ChildWindows(const x11test::XDisplay& x, xcb_window_t window) {
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.Connection(), xcb_query_tree(x.Connection(), window), nullptr),
        &std::free);
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

class AccessibilityTest : public e2e::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        bus_ = std::make_unique<AccessibilityBus>(*x_);
        client_ = std::make_unique<Client>(bus_->Address());
    }
    void TearDown() override {
        client_.reset();
        processes_.clear();
        bus_.reset();
    }

    // Starts the program with the buses a desktop would give it and waits
    // for its application on the bus.
    Accessible StartOnBus(const ProgramCase& program) {
        std::vector<std::string> environment = bus_->Environment();
        environment.push_back(kLeakOptions);
        window_ = Start(program.path, program.title, {}, environment);
        Accessible application;
        EXPECT_TRUE(client_->WaitFor([&] {
            return (application = client_->FindApplication(program.name)) != nullptr;
        })) << program.name
            << " did not come onto the bus; it said: " << Program().Stderr();
        return application;
    }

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

    std::unique_ptr<AccessibilityBus> bus_;
    std::unique_ptr<Client> client_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

class EitherProgram : public AccessibilityTest, public testing::WithParamInterface<ProgramCase> {};

TEST_P(EitherProgram, ShowsItsWindowAsAnActiveFrameWhereTheWindowIs) {
    const Accessible application = StartOnBus(GetParam());
    ASSERT_TRUE(application);
    EXPECT_EQ(Role(application.get()), ATSPI_ROLE_APPLICATION);
    ASSERT_EQ(ChildCount(application.get()), 1);
    const Accessible frame = Child(application.get(), 0);
    EXPECT_EQ(Role(frame.get()), ATSPI_ROLE_FRAME);
    EXPECT_EQ(Name(frame.get()), GetParam().title);
    EXPECT_EQ(IndexInParent(frame.get()), 0);
    for (const AtspiStateType state :
         {ATSPI_STATE_ACTIVE, ATSPI_STATE_ENABLED, ATSPI_STATE_SENSITIVE, ATSPI_STATE_VISIBLE,
          ATSPI_STATE_SHOWING}) {
        EXPECT_TRUE(HasState(frame.get(), state)) << state;
    }
    EXPECT_EQ(ScreenExtents(frame.get()), RectOf(x_->Geometry(window_)));
    // The program maps the accessibility libraries only now that a bus is there.
    EXPECT_NE(Maps(Program().Pid()).find("libatk-bridge-2.0"), std::string::npos);
}

TEST_P(EitherProgram, LeavesTheRegistryWhenItEnds) {
    ASSERT_TRUE(StartOnBus(GetParam()));
    x_->SendDeleteWindow(window_);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << Program().Stderr();
    EXPECT_TRUE(client_->WaitFor([&] { return client_->ApplicationCount(GetParam().name) == 0; }))
        << "the application stays in the registry after its program ended";
}

TEST_P(EitherProgram, RunsOnQuietlyWhenTheBusIsKilled) {
    ASSERT_TRUE(StartOnBus(GetParam()));
    client_.reset();
    bus_->KillBus();
    // Input still works: a press draws (Swivlet) or moves the focus (Capsotta).
    const x11test::RgbImage before = x_->WaitUntilPainted(window_);
    x_->Click(window_, Scaled(150), Scaled(97));
    x_->PressKey(x11test::KeyName::Tab);
    WaitForChange(window_, before);
    EXPECT_TRUE(Program().Running());
    x_->SendDeleteWindow(window_);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "");
}

TEST_P(EitherProgram, AnUnknownObjectGetsAnErrorReply) {
    const Accessible application = StartOnBus(GetParam());
    ASSERT_TRUE(application);
    x11test::Process ask("dbus-send",
                         {"--bus=" + bus_->Address(), "--print-reply",
                          "--dest=" + BusName(application.get()), "/org/a11y/atspi/accessible/4242",
                          "org.a11y.atspi.Accessible.GetRole"});
    const auto status = ask.WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->exited && status->code == 0) << ask.Stdout();
    EXPECT_NE(ask.Stderr().find("Error"), std::string::npos) << ask.Stderr();
    EXPECT_EQ(Name(application.get()), GetParam().name) << "the application stopped answering";
}

INSTANTIATE_TEST_SUITE_P(Programs, EitherProgram, testing::Values(kSwivlet, kCapsotta), NameOf);

TEST_F(AccessibilityTest, SwivletsClientAreaIsADrawingArea) {
    const Accessible application = StartOnBus(kSwivlet);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    ASSERT_EQ(ChildCount(frame.get()), 1);
    const Accessible area = Child(frame.get(), 0);
    EXPECT_EQ(Role(area.get()), ATSPI_ROLE_DRAWING_AREA);
    EXPECT_TRUE(HasState(area.get(), ATSPI_STATE_SHOWING));
    EXPECT_EQ(ScreenExtents(area.get()), RectOf(x_->Geometry(window_)));
}

TEST_F(AccessibilityTest, CapsottasButtonsAreNamedPushButtonsInTabOrderWhereTheyAre) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    ASSERT_EQ(ChildCount(frame.get()), 3);
    std::vector<Rect> windows;
    for (const xcb_window_t child : ChildWindows(*x_, window_)) {
        windows.push_back(RectOf(x_->Geometry(child)));
    }
    const Rect client = RectOf(x_->Geometry(window_));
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
        const Rect expected{client.x + Scaled(design.left), client.y + Scaled(design.top),
                            Scaled(65), Scaled(24)};
        EXPECT_EQ(ScreenExtents(button.get()), expected);
        EXPECT_NE(std::ranges::find(windows, expected), windows.end())
            << "no X window where the button says it is";
    }
}

TEST_F(AccessibilityTest, TabAndShiftTabReportTheFocusInTabOrder) {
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
        x_->PressKey(x11test::KeyName::Tab, {.shift = back});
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

TEST_F(AccessibilityTest, TheWindowReportsItsActivation) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    const Accessible frame = Child(application.get(), 0);
    Listen("window:", application.get());
    const auto saw = [&](const char* type) {
        return client_->WaitFor([&] {
            return std::ranges::any_of(client_->Events(),
                                       [&](const Event& e) { return e.type == type; });
        });
    };
    x_->SetFocus(x_->Root());
    EXPECT_TRUE(saw("window:deactivate"));
    EXPECT_FALSE(HasState(frame.get(), ATSPI_STATE_ACTIVE));
    x_->SetFocus(window_);
    EXPECT_TRUE(saw("window:activate"));
    EXPECT_TRUE(HasState(frame.get(), ATSPI_STATE_ACTIVE));
}

TEST_F(AccessibilityTest, EachButtonOffersClickAndTheProgramTakesIt) {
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

struct ToolTipCase {
    int button;
    const char* text;
};

void PrintTo(const ToolTipCase& c, std::ostream* os) {
    *os << "button " << c.button + 1;
}

class CapsottaToolTip : public AccessibilityTest,
                        public testing::WithParamInterface<ToolTipCase> {};

TEST_P(CapsottaToolTip, IsAnObjectWhileItShows) {
    const Accessible application = StartOnBus(kCapsotta);
    ASSERT_TRUE(application);
    Listen("object:children-changed", application.get());
    const ButtonDesign& design = kButtons[GetParam().button];
    x_->MovePointerTo(window_, Scaled(design.left) + 10, Scaled(design.top) + 10);
    const auto popups =
        x_->WaitForPopups([](const std::vector<x11test::PopupWindow>& p) { return !p.empty(); });
    std::size_t seen = 0;
    const Event* added = nullptr;
    ASSERT_TRUE(client_->WaitFor([&] {
        return (added = EventOf("object:children-changed:add", seen, 1)) != nullptr;
    })) << "the tooltip was not announced";
    ASSERT_EQ(ChildCount(application.get()), 2);
    Accessible tip = Child(application.get(), 1);
    EXPECT_EQ(Role(tip.get()), ATSPI_ROLE_TOOL_TIP);
    EXPECT_EQ(Name(tip.get()), GetParam().text);
    EXPECT_EQ(ScreenExtents(tip.get()), RectOf(popups.back().geometry));
    EXPECT_TRUE(HasState(tip.get(), ATSPI_STATE_SHOWING));

    x_->MovePointerTo(window_, Scaled(300), Scaled(220));
    EXPECT_TRUE(client_->WaitFor([&] { return ChildCount(application.get()) == 1; }))
        << "the tooltip stays after it hid";
    EXPECT_TRUE(client_->WaitFor(
        [&] { return EventOf("object:children-changed:remove", seen, 1) != nullptr; }));
    // Asking the gone tooltip is answered, with nothing, and harms nobody.
    EXPECT_EQ(Role(tip.get()), ATSPI_ROLE_INVALID);
    EXPECT_EQ(Name(application.get()), "Capsotta");
}

std::string ToolTipName(const testing::TestParamInfo<ToolTipCase>& info) {
    return "Button" + std::to_string(info.param.button + 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, CapsottaToolTip,
                         testing::Values(ToolTipCase{0, "Dies ist ein\nzweizeiliger Hint"},
                                         ToolTipCase{2, "Dies ist\nausch ein\nmehrzeiliger Hint"}),
                         ToolTipName);

// Without an accessibility bus nothing of the layer is loaded and nothing is
// said: no session bus, a session bus without one, and a stale announcement
// of a bus that is gone (the layer loads, finds nothing and keeps quiet).
enum class NoBus { NoSessionBus, SessionBusOnly, StaleAnnouncement };

struct NoBusCase {
    ProgramCase program;
    NoBus situation;
};

void PrintTo(const NoBusCase& c, std::ostream* os) {
    *os << c.program.name << " in situation " << static_cast<int>(c.situation);
}

class WithoutABus : public e2e::ProgramTest, public testing::WithParamInterface<NoBusCase> {};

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
        const std::string gone = "unix:path=/nonexistent/at-spi/bus";
        xcb_change_property(x_->Connection(), XCB_PROP_MODE_REPLACE, x_->Root(),
                            x_->Atom("AT_SPI_BUS"), XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(gone.size()), gone.data());
        x_->Sync();
    }
    const xcb_window_t window = Start(c.program.path, c.program.title, {}, environment);
    // An input that shows comes after the step that would load the layer.
    const x11test::RgbImage before = x_->WaitUntilPainted(window);
    x_->Click(window, Scaled(150), Scaled(97));
    x_->PressKey(x11test::KeyName::Tab);
    WaitForChange(window, before);
    if (c.situation != NoBus::StaleAnnouncement) {
        const std::string maps = Maps(Program().Pid());
        EXPECT_EQ(maps.find("libglib-2.0"), std::string::npos) << "GLib is mapped";
        EXPECT_EQ(maps.find("libdbus-1"), std::string::npos) << "D-Bus is mapped";
    }
    x_->SendDeleteWindow(window);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    EXPECT_EQ(Program().Stderr(), "");
    EXPECT_EQ(Program().Stdout(), "");
}

std::string NoBusName(const testing::TestParamInfo<NoBusCase>& info) {
    static const char* const kSituations[] = {"NoSessionBus", "SessionBusOnly",
                                              "StaleAnnouncement"};
    return std::string(info.param.program.name) + "_" +
           kSituations[static_cast<int>(info.param.situation)];
}

INSTANTIATE_TEST_SUITE_P(Situations, WithoutABus,
                         testing::Values(NoBusCase{kSwivlet, NoBus::NoSessionBus},
                                         NoBusCase{kCapsotta, NoBus::NoSessionBus},
                                         NoBusCase{kSwivlet, NoBus::SessionBusOnly},
                                         NoBusCase{kCapsotta, NoBus::SessionBusOnly},
                                         NoBusCase{kSwivlet, NoBus::StaleAnnouncement},
                                         NoBusCase{kCapsotta, NoBus::StaleAnnouncement}),
                         NoBusName);

} // namespace
} // namespace a11ytest
