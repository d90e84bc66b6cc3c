// A top-level window under a window manager that announces its frame. The
// manager is played by a thread of the test on its own connection: it
// announces itself (_NET_SUPPORTING_WM_CHECK) and _NET_REQUEST_FRAME_EXTENTS,
// and answers the requests. A client that only sets the properties, without
// announcing itself as a manager, is not believed.
#include "backend_test_fixture.h"

#include <atomic>
#include <poll.h>
#include <thread>

namespace x11test {
namespace {

using Kind = forms::WindowParams::Kind;

// How the client that plays the manager presents itself.
enum class Identity {
    Manager,              // the root names a window that names itself
    NoCheckWindow,        // no _NET_SUPPORTING_WM_CHECK at all
    CheckWindowNamesNone, // the window the root names does not name itself
    CheckWindowGone,      // the root names a window that does not exist
};

class FrameAnnouncer {
public:
    // left, right, top, bottom: the order of _NET_FRAME_EXTENTS.
    FrameAnnouncer(const std::string& display, std::array<std::uint32_t, 4> extents, bool answers,
                   Identity identity = Identity::Manager)
        : x_(display), extents_(extents) {
        PresentAs(identity);
        const xcb_atom_t supported[] = {x_.Atom("_NET_REQUEST_FRAME_EXTENTS"),
                                        x_.Atom("_NET_FRAME_EXTENTS")};
        xcb_change_property(x_.Connection(), XCB_PROP_MODE_REPLACE, x_.Root(),
                            x_.Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 2, supported);
        const std::uint32_t mask[] = {XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(x_.Connection(), x_.Root(), XCB_CW_EVENT_MASK, mask);
        requestAtom_ = supported[0];
        extentsAtom_ = supported[1];
        x_.Sync();
        if (answers) {
            thread_ = std::thread([this] { Serve(); });
        }
    }
    ~FrameAnnouncer() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // Changes the frame of a managed window, as after a theme change.
    void Announce(xcb_window_t window, std::array<std::uint32_t, 4> extents) {
        xcb_change_property(x_.Connection(), XCB_PROP_MODE_REPLACE, window, extentsAtom_,
                            XCB_ATOM_CARDINAL, 32, 4, extents.data());
        x_.Sync();
    }

private:
    void PresentAs(Identity identity) {
        if (identity == Identity::NoCheckWindow) {
            return;
        }
        xcb_connection_t* c = x_.Connection();
        const xcb_atom_t checkAtom = x_.Atom("_NET_SUPPORTING_WM_CHECK");
        xcb_window_t check = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check, x_.Root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (identity == Identity::Manager) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, checkAtom, XCB_ATOM_WINDOW, 32, 1,
                                &check);
        }
        if (identity == Identity::CheckWindowGone) {
            xcb_destroy_window(c, check);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_.Root(), checkAtom, XCB_ATOM_WINDOW, 32, 1,
                            &check);
    }

    void Serve() {
        pollfd fd{xcb_get_file_descriptor(x_.Connection()), POLLIN, 0};
        while (!stop_) {
            poll(&fd, 1, 20);
            while (xcb_generic_event_t* event = xcb_poll_for_event(x_.Connection())) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                    message->type == requestAtom_) {
                    xcb_change_property(x_.Connection(), XCB_PROP_MODE_REPLACE, message->window,
                                        extentsAtom_, XCB_ATOM_CARDINAL, 32, 4, extents_.data());
                    xcb_flush(x_.Connection());
                }
                std::free(event);
            }
        }
    }

    XDisplay x_;
    std::array<std::uint32_t, 4> extents_;
    xcb_atom_t requestAtom_ = XCB_ATOM_NONE;
    xcb_atom_t extentsAtom_ = XCB_ATOM_NONE;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(X11BackendTest, FrameAnnouncedBeforeMappingShapesTheClientArea) {
    FrameAnnouncer manager(server_->DisplayName(), {3, 5, 20, 4}, true);
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, Bounds(100, 100, 400, 300), listener);

    EXPECT_EQ(window->ClientSize().cx, 400 - 3 - 5);
    EXPECT_EQ(window->ClientSize().cy, 300 - 20 - 4);
    window->Show();
    ASSERT_TRUE(RunUntil([&] { return !listener.exposed.empty(); }));
    EXPECT_EQ(x_->Geometry(XWindowOf()), (WindowGeometry{103, 120, 392, 276}));
    EXPECT_TRUE(listener.resized.empty());

    // Input that arrives while another window waits for its frame is kept.
    x_->Click(XWindowOf(), 10, 10);
    RecordingListener secondListener;
    auto second =
        MakeWindow(Kind::TopLevel, Bounds(600, 100, 200, 200), secondListener, nullptr, "second");
    EXPECT_EQ(second->ClientSize().cx, 192);
    ASSERT_TRUE(RunUntil([&] { return listener.pressed.size() == 1; }));

    // A new frame later: the outer bounds stay, the client area follows.
    manager.Announce(XWindowOf(), {1, 1, 10, 1});
    ASSERT_TRUE(RunUntil([&] { return !listener.resized.empty(); }));
    EXPECT_EQ(listener.resized.back().cx, 398);
    EXPECT_EQ(listener.resized.back().cy, 289);
    EXPECT_EQ(x_->Geometry(XWindowOf()), (WindowGeometry{101, 110, 398, 289}));
}

TEST_F(X11BackendTest, AFrameFromAClientThatIsNoManagerIsNotBelieved) {
    for (const Identity identity :
         {Identity::NoCheckWindow, Identity::CheckWindowNamesNone, Identity::CheckWindowGone}) {
        SCOPED_TRACE(static_cast<int>(identity));
        FrameAnnouncer impostor(server_->DisplayName(), {3, 5, 20, 4}, true, identity);
        RecordingListener listener;
        auto window = MakeWindow(Kind::TopLevel, Bounds(100, 100, 400, 300), listener);
        EXPECT_EQ(window->ClientSize().cx, 400 - 16);
        EXPECT_EQ(window->ClientSize().cy, 300 - 39);
        window->Show();
        ASSERT_TRUE(RunUntil([&] { return !listener.exposed.empty(); }));
        impostor.Announce(XWindowOf(), {1000, 1000, 1000, 1000});
        Settle();
        EXPECT_EQ(x_->Geometry(XWindowOf()), (WindowGeometry{108, 131, 384, 261}));
        EXPECT_TRUE(listener.resized.empty());
    }
}

TEST_F(X11BackendTest, AFrameThatLeavesNoClientAreaGivesTheDefaultFrame) {
    // left, right, top, bottom; the window is 400 x 300.
    FrameAnnouncer manager(server_->DisplayName(), {200, 200, 20, 4}, true);
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, Bounds(100, 100, 400, 300), listener);
    EXPECT_EQ(window->ClientSize().cx, 400 - 16);
    window->Show();
    ASSERT_TRUE(RunUntil([&] { return !listener.exposed.empty(); }));

    manager.Announce(XWindowOf(), {1, 1, 10, 1});
    ASSERT_TRUE(RunUntil([&] { return listener.resized.size() == 1; }));
    EXPECT_EQ(x_->Geometry(XWindowOf()), (WindowGeometry{101, 110, 398, 289}));
    // Taller than the window: back to the default frame.
    manager.Announce(XWindowOf(), {1, 1, 150, 150});
    ASSERT_TRUE(RunUntil([&] { return listener.resized.size() == 2; }));
    EXPECT_EQ(x_->Geometry(XWindowOf()), (WindowGeometry{108, 131, 384, 261}));
}

TEST_F(X11BackendTest, SilentManagerLeavesTheDefaultFrame) {
    FrameAnnouncer manager(server_->DisplayName(), {3, 5, 20, 4}, false);
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, Bounds(100, 100, 400, 300), listener);
    EXPECT_EQ(window->ClientSize().cx, 400 - 16);
    EXPECT_EQ(window->ClientSize().cy, 300 - 39);
}

} // namespace
} // namespace x11test
