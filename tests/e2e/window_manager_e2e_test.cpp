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
        manager_ = std::make_unique<x11test::Process>(
            "openbox", std::vector<std::string>{"--config-file", "/dev/null"},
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

    std::unique_ptr<x11test::Process> manager_;
};

// The user drags the frame's lower right corner; the manager asks for a sync
// at each step and waits for the counter before the next.
TEST_P(UnderAWindowManager, AResizeByTheFrameGoesInStepAndTheCloseEndsTheProgram) {
    const ProgramCase& c = GetParam();
    const xcb_window_t window = Start(c.path, c.title);
    ASSERT_TRUE(
        x11test::WaitUntil([&] { return Parent(window) != x_->Root(); }, x11test::kPatience))
        << "openbox did not frame the window";
    const auto counter = x_->Property32(window, "_NET_WM_SYNC_REQUEST_COUNTER");
    ASSERT_EQ(counter.size(), 1u);
    const std::uint64_t counterBefore = Counter(counter[0]);
    x_->WaitUntilPainted(window);
    const x11test::WindowGeometry before = x_->Geometry(window);
    const x11test::WindowGeometry frame = x_->Geometry(Parent(window));

    int x = frame.x + frame.width - 3, y = frame.y + frame.height - 2;
    x_->MovePointer(x, y);
    x_->PressButton(x11test::MouseButton::Left);
    for (int step = 0; step < 8; ++step) {
        x += 10;
        y += 6;
        x_->MovePointer(x, y);
    }
    x_->ReleaseButton(x11test::MouseButton::Left);

    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            const x11test::WindowGeometry now = x_->Geometry(window);
            return now.width > before.width && now.height > before.height &&
                   Counter(counter[0]) > counterBefore;
        },
        x11test::kPatience))
        << "the window did not grow, or its counter did not move (it is at " << Counter(counter[0])
        << ")";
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
    xcb_send_event(x_->Connection(), 0, x_->Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&close));
    x_->Sync();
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
