// Connecting, the event loop, timers, and losing the server.
#include "backend_test_fixture.h"
#include "x11/connection.h"

#include <xcb/xcb.h>

namespace x11test {
namespace {

using Kind = forms::WindowParams::Kind;

TEST(X11BackendConnectTest, UnreachableDisplayIsNamedInTheError) {
    struct Case {
        const char* display; // "" unsets DISPLAY
        const char* message;
    };
    const Case cases[] = {
        {":987", "cannot open X display \":987\""},
        {"garbage",
         "cannot open X display \"garbage\": it is not of the form [host]:display[.screen]"},
        {":987.x",
         "cannot open X display \":987.x\": it is not of the form [host]:display[.screen]"},
        {":987.1", "cannot open X display \":987.1\""}, // no server to count the screens of
        {"", "cannot open X display: DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        ScopedEnvironment display("DISPLAY", c.display);
        try {
            x11::MakeX11Backend();
            ADD_FAILURE() << "connected";
        } catch (const forms::BackendError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(X11BackendTest, LostServerEndsRunWithAnError) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(0, 0, 200, 100), listener);
    bool quitByTimer = false;
    // A hang would end here instead of in the test runner's timeout.
    backend_->StartTimer(10000, [&] {
        quitByTimer = true;
        backend_->Quit();
    });
    server_->Kill();

    try {
        backend_->Run();
        ADD_FAILURE() << "Run returned" << (quitByTimer ? " only after 10 s" : "");
    } catch (const forms::BackendError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "lost the connection to X display \"" + server_->DisplayName() + "\"");
    }
    EXPECT_THROW(MakeWindow(Kind::TopLevel, Bounds(0, 0, 10, 10), listener), forms::BackendError);
    EXPECT_THROW(backend_->PointerOnScreen(), forms::BackendError);
    // What is left of the window can still be used and destroyed.
    Rectangle(window->DC(), 0, 0, 10, 10);
    window->Flush();
    window.reset();
}

TEST_F(X11BackendTest, QuitBeforeRunReturnsAtOnceAndOnlyOnce) {
    bool timedOut = false;
    backend_->Quit();
    backend_->Run(); // returns at once
    const auto guard = backend_->StartTimer(5000, [&] {
        timedOut = true;
        backend_->Quit();
    });
    backend_->StartTimer(10, [&] { backend_->Quit(); });
    backend_->Run(); // the earlier Quit is used up: this one waits for the timer
    backend_->StopTimer(guard);
    EXPECT_FALSE(timedOut);
}

TEST_F(X11BackendTest, ExceptionFromAHandlerLeavesRun) {
    backend_->StartTimer(0, [] { throw std::runtime_error("from a handler"); });
    EXPECT_THROW(backend_->Run(), std::runtime_error);
    backend_->StartTimer(0, [&] { backend_->Quit(); });
    backend_->Run(); // the loop can be entered again
}

TEST_F(X11BackendTest, ScreenDpiComesFromXftDpi) {
    EXPECT_EQ(backend_->ScreenDpi(), 96) << "no resources: the default";
    struct Case {
        std::string resources;
        int dpi;
    };
    const Case cases[] = {
        {"Xft.dpi:\t144\n", 144},
        {"Xft.antialias:\t1\nXft.dpi: 120\nXft.hinting:\t1\n", 120},
        {"Xft.dpi: lots\n", 96},
        {std::string("Xft.dpi: 1\0"
                     "20\n",
                     14),
         96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resources);
        xcb_change_property(x_->Connection(), XCB_PROP_MODE_REPLACE, x_->Root(),
                            XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(c.resources.size()), c.resources.data());
        x_->Sync();
        EXPECT_EQ(x11::MakeX11Backend()->ScreenDpi(), c.dpi);
    }
}

TEST_F(X11BackendTest, ScreenBoundsAreTheScreensSize) {
    const RECT screen = backend_->ScreenBounds();
    EXPECT_EQ(screen.left, 0);
    EXPECT_EQ(screen.top, 0);
    EXPECT_EQ(screen.right, 1280);
    EXPECT_EQ(screen.bottom, 1024);
}

TEST_F(X11BackendTest, DrawingInAHandlerIsFlushedWithoutAskingForIt) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(50, 50, 300, 200), listener);
    const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    backend_->StartTimer(0, [&] {
        const RECT area{0, 0, 40, 40};
        FillRect(window->DC(), &area, blue);
    });
    backend_->StartTimer(1, [&] { backend_->Quit(); });
    backend_->Run();
    backend_->PointerOnScreen();
    EXPECT_EQ(x_->Capture(XWindowOf()).PixelAt(20, 20), (Rgb{0, 0, 255}));
    DeleteObject(blue);
}

TEST_F(X11BackendTest, AnEventAlreadyReadAheadEndsTheWaitForInput) {
    x11::Connection connection;
    xcb_connection_t* c = connection.Get();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, connection.Root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &events);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 1,
                        "x");
    // A round trip reads the event into XCB's queue and leaves the socket
    // empty, as a flush that had to wait for the server may: waiting for the
    // socket would then wait for ever (the test would hang).
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    connection.WaitForInput(std::nullopt);
    const x11::EventPtr event = connection.PollEvent();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->response_type & 0x7f, XCB_PROPERTY_NOTIFY);
}

} // namespace
} // namespace x11test
