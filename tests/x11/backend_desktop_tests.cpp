// What the backend answers the window manager and the desktop: pings, resizes
// in step (XSync counters), and the screen resolution the desktop announces
// through the resource database and a settings manager, at start and later.
#include "backend_test_fixture.h"
#include "xsettings_blob.h"

#include <cstdlib>
#include <ostream>
#include <xcb/sync.h>

namespace x11test {
namespace {

using namespace std::chrono_literals;

// The Xft/DPI setting counts in 1024ths of a dot per inch, so 96 dpi travels as 98304 and 144 dpi
// as 147456.
constexpr std::int32_t DpiSetting(int dpi) {
    return dpi * 1024;
}

// libxcb hands out events from malloc and leaves them to the caller, so they must go back through
// free and not delete. The Event alias below ties that to scope, which lets a polling loop drop
// the events it does not want.
struct FreeEvent {
    void operator()(xcb_generic_event_t* e) const { std::free(e); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

// Fills the data slots from the first on; slots without a value stay zero from the initialiser. A
// 32-bit client message has five slots and the loop does not check, so the list must hold at most
// five values.
xcb_client_message_event_t ProtocolMessage(XDisplay& x, xcb_window_t window,
                                           std::initializer_list<std::uint32_t> data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x.Atom("WM_PROTOCOLS");
    std::size_t i = 0;
    for (std::uint32_t value : data) {
        message.data.data32[i++] = value;
    }
    return message;
}

// With the default empty mask the server delivers the message to the client that created the
// window, which is how a manager speaks to a program. With a mask it goes to the clients that
// selected those events on the window, as the MANAGER announcement on the root needs.
void Send(XDisplay& x, xcb_window_t to, const xcb_client_message_event_t& message,
          std::uint32_t mask = XCB_EVENT_MASK_NO_EVENT) {
    xcb_send_event(x.Connection(), 0, to, mask, reinterpret_cast<const char*>(&message));
    x.Sync();
}

TEST_F(X11BackendTest, AnswersAPingOnTheRootWithTheMessageItGot) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(0, 0, 200, 100), listener);
    const xcb_window_t xwindow = XWindowOf();
    // The window manager hears the answer as a redirecting client of the root.
    const std::uint32_t rootEvents[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_change_window_attributes(x_->Connection(), x_->Root(), XCB_CW_EVENT_MASK, rootEvents);
    const xcb_atom_t ping = x_->Atom("_NET_WM_PING");
    // 4711 sits in the slot of the timestamp. The checks below want it back unchanged together
    // with the window, so an answer built anew with a time of its own would fail.
    Send(*x_, xwindow, ProtocolMessage(*x_, xwindow, {ping, 4711, xwindow}));

    std::optional<xcb_client_message_event_t> pong;
    ASSERT_TRUE(RunUntil([&] {
        // Empties the queue on each turn, since other root notifications may lie before the
        // answer. Each event is freed at the end of its pass, so the message is copied out.
        while (Event e{xcb_poll_for_event(x_->Connection())}) {
            // The top bit marks an event that came through SendEvent: a client message, type 33,
            // arrives as 161, and the mask brings it back to 33.
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                pong = *reinterpret_cast<xcb_client_message_event_t*>(e.get());
            }
        }
        return pong.has_value();
    })) << "no answer to the ping";
    EXPECT_EQ(pong->window, x_->Root());
    EXPECT_EQ(pong->type, x_->Atom("WM_PROTOCOLS"));
    EXPECT_EQ(pong->data.data32[0], ping);
    EXPECT_EQ(pong->data.data32[1], 4711u);
    EXPECT_EQ(pong->data.data32[2], xwindow);
    // A ping comes under WM_PROTOCOLS just as a request to close does, so it must not be taken for
    // one.
    EXPECT_EQ(listener.closeRequests, 0);
}

// Asks the server itself, in a round trip, and throws when no reply comes. The high half is signed
// in the protocol; it is made unsigned before it is widened, or a set top bit would spread over
// the whole upper half. With hi 3 and lo 17 the result is 3 * 2^32 + 17.
std::uint64_t CounterValue(XDisplay& x, std::uint32_t counter) {
    xcb_connection_t* c = x.Connection();
    std::unique_ptr<xcb_sync_query_counter_reply_t, decltype(&std::free)> reply(
        xcb_sync_query_counter_reply(c, xcb_sync_query_counter(c, counter), nullptr), &std::free);
    if (!reply) {
        throw std::runtime_error("cannot read the sync counter");
    }
    return (std::uint64_t{static_cast<std::uint32_t>(reply->counter_value.hi)} << 32) |
           reply->counter_value.lo;
}

struct SyncCase {
    const char* name;
    int width; // the client size the manager gives
    int height;
    // False where the configuration keeps the client size: the counter must still reach the value,
    // but no resize is looked for.
    bool newSize;
    bool covered; // by another client's window over the whole screen: nothing is exposed
};

void PrintTo(const SyncCase& c, std::ostream* out) {
    *out << c.name;
}

class SyncRequest : public X11BackendTest, public testing::WithParamInterface<SyncCase> {};

// Hears of the new size and looks at the counter in the loop's next turn,
// which runs before the Exposes of that size are handled.
struct ResizeProbe : RecordingListener {
    // Runs after the base class has recorded the size; while it is empty, as during the first
    // showing of the window, nothing more happens.
    std::function<void()> afterResize;
    void Resized(int w, int h) override {
        RecordingListener::Resized(w, h);
        if (afterResize) {
            afterResize();
        }
    }
};

// A manager that resizes in step sends the request, configures the window
// and waits for the counter before it draws the frame around the new size.
TEST_P(SyncRequest, SetsTheCounterOnceTheFrameOfTheConfigurationIsDrawn) {
    const SyncCase& c = GetParam();
    ResizeProbe listener;
    auto window = ShowTopLevel(Bounds(0, 0, 300, 200), listener);
    const xcb_window_t xwindow = XWindowOf();
    const auto counter = x_->Property32(xwindow, "_NET_WM_SYNC_REQUEST_COUNTER");
    ASSERT_EQ(counter.size(), 1u);
    // Starting from zero, the counter can reach the value below only if something sets it.
    ASSERT_EQ(CounterValue(*x_, counter[0]), 0u);

    const std::uint64_t value = (std::uint64_t{3} << 32) | 17; // both halves matter
    std::optional<std::uint64_t> beforeExposures;
    if (c.covered) {
        // Override-redirect keeps a window manager from placing or framing the cover. It is mapped
        // last and so lies on top, and it must be there before the resize so that the new size
        // uncovers nothing.
        const xcb_window_t cover = xcb_generate_id(x_->Connection());
        const std::uint32_t overrideRedirect[] = {1};
        const x11test::WindowGeometry screen = x_->ScreenSize();
        xcb_create_window(x_->Connection(), XCB_COPY_FROM_PARENT, cover, x_->Root(), 0, 0,
                          static_cast<std::uint16_t>(screen.width),
                          static_cast<std::uint16_t>(screen.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT, overrideRedirect);
        xcb_map_window(x_->Connection(), cover);
        x_->Sync();
    }
    // Set before the messages go out, since the resize may be handled as soon as the loop runs.
    // The zero timer puts the reading off until the handler has returned, so a counter set right
    // after Resized would be seen here.
    listener.afterResize = [&] {
        backend_->StartTimer(0, [&] {
            backend_->PointerOnScreen(); // the server has what the backend sent
            beforeExposures = CounterValue(*x_, counter[0]);
        });
    };
    // The request goes before the configuration it belongs to, because the program has to know the
    // value when the new size arrives. The low half comes first: 17, then 3.
    Send(*x_, xwindow,
         ProtocolMessage(*x_, xwindow,
                         {x_->Atom("_NET_WM_SYNC_REQUEST"), XCB_CURRENT_TIME,
                          static_cast<std::uint32_t>(value),
                          static_cast<std::uint32_t>(value >> 32)}));
    const std::uint32_t geometry[] = {40, 30, static_cast<std::uint32_t>(c.width),
                                      static_cast<std::uint32_t>(c.height)};
    xcb_configure_window(x_->Connection(), xwindow,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         geometry);
    x_->Sync();

    ASSERT_TRUE(RunUntil([&] { return CounterValue(*x_, counter[0]) == value; }))
        << "the counter never reached the requested value";
    if (c.newSize) {
        ASSERT_FALSE(listener.resized.empty());
        EXPECT_EQ(listener.resized.back().cx, c.width);
        EXPECT_EQ(listener.resized.back().cy, c.height);
        if (c.covered) {
            return; // no Expose comes to wait for
        }
        // The timer must have run by the time the counter got there; otherwise the comparison
        // below would have nothing to compare.
        ASSERT_TRUE(beforeExposures.has_value());
        EXPECT_NE(*beforeExposures, value) << "the counter moved before the new size was drawn";
    }
}

// MoveOnly asks for 284 x 161, the client size the 300 x 200 bounds leave once 16 and 39 pixels go
// to the frame, so only the position changes.
INSTANTIATE_TEST_SUITE_P(Cases, SyncRequest,
                         testing::Values(SyncCase{"NewSize", 350, 260, true, false},
                                         SyncCase{"NewSizeWhileCovered", 350, 260, true, true},
                                         SyncCase{"MoveOnly", 300 - 16, 200 - 39, false, false}),
                         [](const testing::TestParamInfo<SyncCase>& param) {
                             return std::string(param.param.name);
                         });

// Replaces the whole database, so entries of an earlier call are gone. The property has 8-bit
// units, hence a length in bytes.
void SetResources(XDisplay& x, const std::string& resources) {
    xcb_change_property(x.Connection(), XCB_PROP_MODE_REPLACE, x.Root(), XCB_ATOM_RESOURCE_MANAGER,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(resources.size()),
                        resources.data());
    x.Sync();
}

// A settings manager as the desktop runs one: a window that owns the
// screen's _XSETTINGS_S selection, says so on the root, and holds the
// settings in a property.
class SettingsManager {
public:
    SettingsManager(XDisplay& x, const std::vector<std::byte>& settings) : x_(x) {
        xcb_connection_t* c = x_.Connection();
        window_ = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x_.Root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The settings are in place before the selection is taken and announced, so whoever finds
        // the owner can read them at once.
        Publish(settings);
        const xcb_atom_t selection = x_.Atom("_XSETTINGS_S0");
        xcb_set_selection_owner(c, window_, selection, XCB_CURRENT_TIME);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = x_.Root();
        message.type = x_.Atom("MANAGER");
        message.data.data32[0] = XCB_CURRENT_TIME;
        message.data.data32[1] = selection;
        message.data.data32[2] = window_;
        Send(x_, x_.Root(), message, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }
    ~SettingsManager() { Quit(); }
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    void Publish(const std::vector<std::byte>& settings) {
        const xcb_atom_t property = x_.Atom("_XSETTINGS_SETTINGS");
        xcb_change_property(x_.Connection(), XCB_PROP_MODE_REPLACE, window_, property, property, 8,
                            static_cast<std::uint32_t>(settings.size()), settings.data());
        x_.Sync();
    }
    // May be called twice, as the destructor calls it again after an explicit Quit. Destroying the
    // window also gives up the selection, if this window still owns it.
    void Quit() {
        if (window_ != XCB_WINDOW_NONE) {
            xcb_destroy_window(x_.Connection(), window_);
            x_.Sync();
            window_ = XCB_WINDOW_NONE;
        }
    }

private:
    XDisplay& x_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

// The string setting stands before the resolution, so a reader has to step over an entry of
// another type to find it.
std::vector<std::byte> DpiSettings(int dpi) {
    return XSettingsBlob().Build(
        {{"Net/ThemeName", std::string("Default")}, {"Xft/DPI", DpiSetting(dpi)}});
}

TEST_F(X11BackendTest, FollowsTheResourceDatabaseWhileItRuns) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(0, 0, 200, 100), listener);
    ASSERT_EQ(backend_->ScreenDpi(), 96);

    SetResources(*x_, "Xft.antialias: 1\nXft.dpi:\t144\n");
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 144; }));
    EXPECT_EQ(listener.dpiChanges, 1);
    SetResources(*x_, "Xft.dpi: 5000\n"); // out of bounds: the default
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 96; }));
    SetResources(*x_, "Xft.dpi: 120\n");
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 120; }));
    // 96 to 144, back to 96, then to 120: three changes.
    EXPECT_EQ(listener.dpiChanges, 3);
}

TEST_F(X11BackendTest, ASettingsManagerRunningAtStartWinsOverTheResources) {
    SetResources(*x_, "Xft.dpi: 120\n");
    SettingsManager manager(*x_, DpiSettings(144));
    // Each of these lines makes a fresh backend, so it tests what is read at start and not what a
    // running one hears later.
    EXPECT_EQ(x11::MakeX11Backend()->ScreenDpi(), 144);
    manager.Publish(XSettingsBlob().Build({{"Xft/DPI", -1}}));
    EXPECT_EQ(x11::MakeX11Backend()->ScreenDpi(), 120) << "-1 leaves it to the resources";
}

// The manager's life, step by step; each step waits for the resolution it
// should bring, and every change is told to the window once.
TEST_F(X11BackendTest, FollowsASettingsManagerThatComesChangesIsReplacedAndQuits) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(0, 0, 200, 100), listener);
    SetResources(*x_, "Xft.dpi: 120\n");
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 120; }));

    auto first = std::make_unique<SettingsManager>(*x_, DpiSettings(144));
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 144; })) << "a manager that came";
    // The manager outranks the resources, so this brings no change now; 110 is the value to fall
    // back on in the later steps.
    SetResources(*x_, "Xft.dpi: 110\n");
    first->Publish(DpiSettings(192));
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 192; })) << "a changed setting";

    testing::internal::CaptureStderr();
    // The first byte of the settings names the byte order, 0 or 1, so 7 makes them unreadable. The
    // capture ends before the assertion, so that a failure does not leave standard error captured.
    first->Publish(std::vector<std::byte>{std::byte{7}, std::byte{0}});
    const bool fellBack = RunUntil([&] { return backend_->ScreenDpi() == 110; });
    const std::string told = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(fellBack) << "malformed settings give way to the resources";
    EXPECT_NE(told.find("XSETTINGS"), std::string::npos) << told;
    EXPECT_NE(told.find("byte order"), std::string::npos) << told;

    // Takes the selection while the first manager's window still exists, so the backend must
    // follow the selection and not wait for the old window to go.
    SettingsManager second(*x_, DpiSettings(168));
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 168; })) << "a new manager";
    first.reset(); // the old one's window goes; the new one stays in charge
    first = std::make_unique<SettingsManager>(*x_, DpiSettings(144));
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 144; })) << "and another";
    // The second manager's window is still there but lost the selection to this one, so no owner
    // is left and the resources decide.
    first->Quit();
    ASSERT_TRUE(RunUntil([&] { return backend_->ScreenDpi() == 110; })) << "the manager quit";
    // 120, 144, 192, 110, 168, 144 and 110 make seven. The resources changed under a manager and
    // the old manager's window going add none.
    EXPECT_EQ(listener.dpiChanges, 7);
}

} // namespace
} // namespace x11test
