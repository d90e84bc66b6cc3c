// The programs under a real window manager that resizes in step with drawing
// (XSync counters) and pings the windows it closes: openbox, on the test's
// own X server.

#include "program_fixture.h"

#include <cstdlib>
#include <ostream>
#include <xcb/sync.h>

namespace e2e {
namespace {

struct ProgramCase {
    const char* name;
    const char* path;
    const char* title;
};

void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

class UnderAWindowManager : public ProgramTest, public testing::WithParamInterface<ProgramCase> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The packaged configuration, not the user's: a missing or empty one
        // makes openbox show a dialog about it, which may come up over the frame.
        manager_ = std::make_unique<x11test::Process>(
            "openbox",
            std::vector<std::string>{"--sm-disable", "--config-file", "/etc/xdg/openbox/rc.xml"},
            x11test::Process::Options{{"DISPLAY=" + server_->DisplayName()}});
        ASSERT_TRUE(x11test::WaitUntil(
            [&] { return !x_->Property32(x_->Root(), "_NET_SUPPORTING_WM_CHECK").empty(); },
            x11test::kPatience))
            << "openbox did not start: " << manager_->Stderr();
    }

    xcb_window_t Parent(xcb_window_t window) const {
        xcb_connection_t* c = x_->Connection();
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
        return tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
    }

    std::uint64_t Counter(std::uint32_t counter) const {
        xcb_connection_t* c = x_->Connection();
        Reply<xcb_sync_query_counter_reply_t> reply(
            xcb_sync_query_counter_reply(c, xcb_sync_query_counter(c, counter), nullptr),
            &std::free);
        if (!reply) {
            throw std::runtime_error("the window's sync counter is gone");
        }
        return (std::uint64_t{static_cast<std::uint32_t>(reply->counter_value.hi)} << 32) |
               reply->counter_value.lo;
    }

    // A request to the window manager, as a pager or a toolkit sends it.
    void SendToRoot(const xcb_client_message_event_t& message) const {
        xcb_send_event(x_->Connection(), 0, x_->Root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
        x_->Sync();
    }

    // Whether the test's connection has heard that a grab took the
    // keyboard's focus from the window.
    bool FocusGrabbedFrom(xcb_window_t window) const {
        bool grabbed = false;
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(x_->Connection()), &std::free}) {
            if ((event->response_type & 0x7f) == XCB_FOCUS_OUT) {
                const auto* out = reinterpret_cast<const xcb_focus_out_event_t*>(event.get());
                grabbed = grabbed || (out->event == window && out->mode == XCB_NOTIFY_MODE_GRAB);
            }
        }
        return grabbed;
    }

    std::unique_ptr<x11test::Process> manager_;
};

// The user resizes the window; the manager asks for a sync at each step and
// waits for the counter before the next.
TEST_P(UnderAWindowManager, AResizeGoesInStepAndTheCloseEndsTheProgram) {
    const ProgramCase& c = GetParam();
    const xcb_window_t window = Start(c.path, c.title);
    ASSERT_TRUE(
        x11test::WaitUntil([&] { return Parent(window) != x_->Root(); }, x11test::kPatience))
        << "openbox did not frame the window";
    const auto counter = x_->Property32(window, "_NET_WM_SYNC_REQUEST_COUNTER");
    ASSERT_EQ(counter.size(), 1u);
    // The frame is in its place once it holds the window with the extents
    // the manager announced; only then is its corner where it will stay.
    x11test::WindowGeometry before, frame;
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            const auto extents = x_->Property32(window, "_NET_FRAME_EXTENTS");
            const xcb_window_t parent = Parent(window);
            if (extents.size() != 4 || !x_->IsViewable(window) || parent == XCB_WINDOW_NONE) {
                return false;
            }
            before = x_->Geometry(window);
            frame = x_->Geometry(parent);
            return frame.width == before.width + static_cast<int>(extents[0] + extents[1]) &&
                   frame.height == before.height + static_cast<int>(extents[2] + extents[3]);
        },
        x11test::kPatience))
        << "openbox did not settle the frame";
    x_->WaitUntilPainted(window);
    const std::uint64_t counterBefore = Counter(counter[0]);

    // A resize from the keyboard, as the window menu's "Resize" starts it:
    // openbox grabs the keyboard, and each arrow key is one step.
    xcb_client_message_event_t resize{};
    resize.response_type = XCB_CLIENT_MESSAGE;
    resize.format = 32;
    resize.window = window;
    resize.type = x_->Atom("_NET_WM_MOVERESIZE");
    resize.data.data32[2] = 9; // _NET_WM_MOVERESIZE_SIZE_KEYBOARD
    resize.data.data32[4] = 2; // from the user
    // The keyboard's grab shows as the focus leaving the window for it; a
    // grab of the test's own to see it would make openbox's fail.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            xcb_connection_t* conn = x_->Connection();
            Reply<xcb_get_input_focus_reply_t> focus(
                xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr), &std::free);
            return focus && focus->focus == window;
        },
        x11test::kPatience))
        << "openbox did not give the window the focus";
    const std::uint32_t focusEvents[] = {XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_change_window_attributes(x_->Connection(), window, XCB_CW_EVENT_MASK, focusEvents);
    x_->Sync();
    SendToRoot(resize);
    ASSERT_TRUE(x11test::WaitUntil([&] { return FocusGrabbedFrom(window); }, x11test::kPatience))
        << "openbox did not start the resize; it said " << manager_->Stderr();
    // The first key of a direction picks the edge, the next ones move it.
    for (x11test::KeyName key : {x11test::KeyName::Right, x11test::KeyName::Down}) {
        for (int step = 0; step < 5; ++step) {
            x_->PressKey(key);
        }
    }
    x_->PressKey(x11test::KeyName::Return);

    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            const x11test::WindowGeometry now = x_->Geometry(window);
            return now.width > before.width && now.height > before.height &&
                   Counter(counter[0]) > counterBefore;
        },
        x11test::kPatience))
        << "the window did not grow from " << before.width << "x" << before.height << " (frame at "
        << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
        << "), or its counter did not move (it is at " << Counter(counter[0]) << "); openbox said "
        << manager_->Stderr();
    const x11test::RgbImage grown = x_->WaitUntilPainted(window);
    EXPECT_EQ(grown.PixelAt(grown.Width() - 3, grown.Height() - 3), kButtonFace)
        << "the new area is not drawn";

    // openbox closes as a user's click on its close button does, with a ping.
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = x_->Atom("_NET_CLOSE_WINDOW");
    close.data.data32[0] = XCB_CURRENT_TIME;
    close.data.data32[1] = 2; // from a pager or the like: the user
    SendToRoot(close);
    const auto status = Program().WaitForExit(x11test::kPatience);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << Program().Stderr();
    EXPECT_TRUE(manager_->Running()) << manager_->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, UnderAWindowManager,
                         testing::Values(ProgramCase{"Capsotta", CAPSOTTA_PATH, "Form1"},
                                         ProgramCase{"Swivlet", SWIVLET_PATH, "Rotierte Schrift"}),
                         [](const testing::TestParamInfo<ProgramCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
} // namespace e2e
