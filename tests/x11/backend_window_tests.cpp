// Native windows: where they lie, what they tell the window manager, what
// drawing on them shows, and how they go away.
#include "backend_test_fixture.h"

#include <cstdlib>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace x11test {
namespace {

using Kind = forms::WindowParams::Kind;
using namespace std::chrono_literals;

// The bounds give the outer rectangle including the frame. With a default frame of 8 at the left
// and 31 on top, (246, 196) puts the client area, which is the X window itself, at (254, 227).
TEST_F(X11BackendTest, TopLevelWindowLiesInsideItsDefaultFrame) {
    // Listeners are declared before their windows throughout, so that a window is destroyed before
    // the listener it reports to.
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(246, 196, 435, 300), listener);

    const int clientWidth = 435 - forms::kDefaultFrame.left - forms::kDefaultFrame.right;
    const int clientHeight = 300 - forms::kDefaultFrame.top - forms::kDefaultFrame.bottom;
    EXPECT_EQ(x_->Geometry(XWindowOf()),
              (WindowGeometry{246 + 8, 196 + 31, clientWidth, clientHeight}));
}

// A child's bounds count from the client area of its parent, a popup's from the screen's corner,
// even though both are made by the same call.
TEST_F(X11BackendTest, ChildLiesInParentClientAreaAndPopupOnTheScreen) {
    RecordingListener parentListener, childListener, popupListener;
    auto parent = ShowTopLevel(Bounds(100, 50, 400, 300), parentListener);
    auto child = MakeWindow(Kind::Child, Bounds(20, 30, 75, 25), childListener, parent.get());
    auto popup = MakeWindow(Kind::Popup, Bounds(600, 400, 120, 40), popupListener);
    child->Show();
    popup->Show();
    Settle();

    const WindowGeometry client = x_->Geometry(XWindowOf());
    // The popup is unmanaged (override-redirect) and mapped.
    const auto popups = x_->WaitForPopups([](const auto& p) { return p.size() == 1; });
    EXPECT_EQ(popups[0].geometry, (WindowGeometry{600, 400, 120, 40}));
    EXPECT_EQ(child->ClientSize().cx, 75);
    EXPECT_EQ(child->ClientSize().cy, 25);
    // The child is the only X child of the parent's window.
    xcb_connection_t* c = x_->Connection();
    // An xcb reply is allocated with malloc and belongs to the caller, hence the deleter.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, XWindowOf()), nullptr), &std::free);
    ASSERT_TRUE(tree);
    ASSERT_EQ(xcb_query_tree_children_length(tree.get()), 1);
    const xcb_window_t childWindow = xcb_query_tree_children(tree.get())[0];
    // Geometry is compared in screen coordinates: a client area at (108, 81) puts the child at
    // (128, 111).
    EXPECT_EQ(x_->Geometry(childWindow), (WindowGeometry{client.x + 20, client.y + 30, 75, 25}));
}

// The right edge lies left of the left one, so the width is -5 even before the frame is taken off.
// X refuses a window with a zero side, so the size ends at 1 by 1.
TEST_F(X11BackendTest, DegenerateBoundsStillMakeAWindow) {
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, RECT{10, 10, 5, 5}, listener);
    window->Show();
    Settle();
    EXPECT_EQ(window->ClientSize().cx, 1);
    EXPECT_EQ(window->ClientSize().cy, 1);
}

TEST_F(X11BackendTest, TitleReadsBackAsUtf8AndAsLatin1) {
    RecordingListener listener;
    auto window =
        MakeWindow(Kind::TopLevel, Bounds(0, 0, 200, 100), listener, nullptr, "Rotierte Schrift");
    // Looked up before the title changes, as this title finds nothing afterwards.
    const xcb_window_t xwindow = XWindowOf("Rotierte Schrift");

    window->SetTitle("Gr\u00f6\u00dfe \u2013 \u0416");
    backend_->PointerOnScreen(); // the property change has been made
    EXPECT_EQ(x_->PropertyBytes(xwindow, "_NET_WM_NAME"), "Gr\u00f6\u00dfe \u2013 \u0416");
    // Latin-1 has ö and ß as 0xf6 and 0xdf, but neither the dash nor the Cyrillic letter, which
    // become question marks. The literal is split because the hex escape would take the following
    // e as one more digit.
    EXPECT_EQ(x_->PropertyBytes(xwindow, "WM_NAME"), "Gr\xf6\xdf"
                                                     "e ? ?");
    EXPECT_EQ(x_->Title(xwindow), "Gr\u00f6\u00dfe \u2013 \u0416");
}

TEST_F(X11BackendTest, TopLevelTellsWhoItIsAndThatItCanBeAskedToClose) {
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, Bounds(0, 0, 200, 100), listener);
    const xcb_window_t xwindow = XWindowOf();

    const std::string program = program_invocation_short_name;
    std::string className = program;
    className[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(className[0])));
    // WM_CLASS holds two strings, instance and class, each with its terminating zero; for a
    // program named demo that is demo and Demo.
    EXPECT_EQ(x_->PropertyBytes(xwindow, "WM_CLASS"), program + '\0' + className + '\0');
    EXPECT_EQ(x_->Property32(xwindow, "_NET_WM_PID"),
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(getpid())});
    // Xvfb has the SYNC extension, so the window offers resizes in step.
    EXPECT_EQ(x_->Property32(xwindow, "WM_PROTOCOLS"),
              (std::vector<std::uint32_t>{x_->Atom("WM_DELETE_WINDOW"), x_->Atom("_NET_WM_PING"),
                                          x_->Atom("_NET_WM_SYNC_REQUEST")}));
    EXPECT_EQ(x_->Property32(xwindow, "_NET_WM_SYNC_REQUEST_COUNTER").size(), 1u);
    // USPosition | USSize | PWinGravity, and the gravity is static (10).
    const auto hints = x_->Property32(xwindow, "WM_NORMAL_HINTS");
    // The property has 18 words with the flags first and the gravity last; a shorter reply would
    // make hints[17] read past the end.
    ASSERT_EQ(hints.size(), 18u);
    EXPECT_EQ(hints[0] & 0x203u, 0x203u);
    EXPECT_EQ(hints[17], 10u);
}

// A launch ID belongs to this launch alone: what the program starts later
// must not end it or take part in it.
TEST_F(X11BackendTest, ALaunchIdLeavesTheEnvironmentWithTheBackend) {
    // The variable has to be set before the backend is made, so the test makes one of its own.
    ScopedEnvironment id("DESKTOP_STARTUP_ID", "unit-test_TIME1");
    const auto backend = x11::MakeX11Backend();
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr);
    // env prints the environment it inherits, which shows what a program started later would get.
    Process child("env", {});
    ASSERT_TRUE(child.WaitForExit(x11test::kPatience));
    EXPECT_EQ(child.Stdout().find("DESKTOP_STARTUP_ID"), std::string::npos) << child.Stdout();
}

TEST_F(X11BackendTest, IconReadsBackAndMalformedIconsAreRefused) {
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, Bounds(0, 0, 200, 100), listener);
    const xcb_window_t xwindow = XWindowOf();

    window->SetIcon(forms::IconImage{2, 2, {0xff0000ff, 0xff00ff00, 0xffff0000, 0x80ffffff}});
    backend_->PointerOnScreen();
    const std::vector<std::uint32_t> expected{2, 2, 0xff0000ff, 0xff00ff00, 0xffff0000, 0x80ffffff};
    EXPECT_EQ(x_->Property32(xwindow, "_NET_WM_ICON"), expected);

    // Beyond the largest request the server takes; sending it would break
    // the connection.
    EXPECT_THROW(
        window->SetIcon(forms::IconImage{2100, 2100, std::vector<std::uint32_t>(2100 * 2100)}),
        std::invalid_argument);
    // The refused icon has 2100 * 2100 = 4,410,000 pixels, or 17,640,000 bytes, against 16,777,216
    // in 16 MiB. The round trip also needs a connection that still works.
    backend_->PointerOnScreen();
    EXPECT_EQ(x_->Property32(xwindow, "_NET_WM_ICON"), expected)
        << "a refused icon changes nothing";

    window->SetIcon(forms::IconImage{});
    backend_->PointerOnScreen();
    EXPECT_TRUE(x_->Property32(xwindow, "_NET_WM_ICON").empty()) << "an empty icon removes it";
}

// Every size in one property, in the order given, even where together they
// pass the largest request (with BIG-REQUESTS 16 MiB): then appended in pieces.
TEST_F(X11BackendTest, IconKeepsEverySizeBeyondOneRequest) {
    RecordingListener listener;
    auto window = MakeWindow(Kind::TopLevel, Bounds(0, 0, 200, 100), listener);
    const xcb_window_t xwindow = XWindowOf();
    // Pixels count upwards from first, so a piece lost, doubled or out of order changes the values
    // and not just the length.
    const auto filled = [](int side, std::uint32_t first) {
        forms::IconImage icon{side, side, std::vector<std::uint32_t>(std::size_t(side) * side)};
        std::iota(icon.argb.begin(), icon.argb.end(), first);
        return icon;
    };
    // The second case has 1,960,000 + 2,250,000 pixels and four words of sizes, 16,840,016 bytes
    // in all, which is over 16 MiB, though each icon alone fits. The first case has an empty icon
    // between two small ones.
    const std::vector<forms::IconImage> cases[] = {
        {filled(16, 0xff000000), forms::IconImage{}, filled(48, 0x80000000)},
        {filled(1400, 0xff000000), filled(1500, 0x10000000)},
    };
    for (const auto& sizes : cases) {
        // Both cases use one window, so the second value must replace the first and not be
        // appended to it.
        window->SetIcons(sizes);
        backend_->PointerOnScreen();
        std::vector<std::uint32_t> expected;
        for (const forms::IconImage& icon : sizes) {
            if (!icon.argb.empty()) {
                expected.push_back(static_cast<std::uint32_t>(icon.width));
                expected.push_back(static_cast<std::uint32_t>(icon.height));
                expected.insert(expected.end(), icon.argb.begin(), icon.argb.end());
            }
        }
        const std::vector<std::uint32_t> value = x_->Property32(xwindow, "_NET_WM_ICON");
        EXPECT_EQ(value.size(), expected.size());
        EXPECT_TRUE(value == expected) << "the sizes as given, empty ones left out";
    }
}

TEST_F(X11BackendTest, UncoveringPartOfTheWindowExposesJustThatPart) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);
    // The exposure from first showing the window would otherwise be taken for the one awaited
    // below.
    listener.exposed.clear();

    // Another client's window covers client (20, 30)-(70, 60), then goes.
    const WindowGeometry client = x_->Geometry(XWindowOf());
    xcb_connection_t* c = x_->Connection();
    const xcb_window_t cover = xcb_generate_id(c);
    const std::uint32_t overrideRedirect[] = {1};
    xcb_create_window(
        c, XCB_COPY_FROM_PARENT, cover, x_->Root(), static_cast<std::int16_t>(client.x + 20),
        static_cast<std::int16_t>(client.y + 30), 50, 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, overrideRedirect);
    xcb_map_window(c, cover);
    x_->Sync();
    xcb_destroy_window(c, cover);
    x_->Sync();

    // The cover is 50 by 30, so the right and bottom edges are 20 + 50 = 70 and 30 + 30 = 60, one
    // past the last pixel.
    ASSERT_TRUE(RunUntil([&] { return !listener.exposed.empty(); }));
    EXPECT_EQ(listener.exposed.front().left, 20);
    EXPECT_EQ(listener.exposed.front().top, 30);
    EXPECT_EQ(listener.exposed.front().right, 70);
    EXPECT_EQ(listener.exposed.front().bottom, 60);
}

// What is reported for SetBounds is part of the backend contract suite.
TEST_F(X11BackendTest, MovedAndResizedByAnotherClient) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(100, 100, 300, 200), listener);

    window->SetBounds(Bounds(120, 110, 300, 200)); // moved, same size
    Settle();
    EXPECT_EQ(x_->Geometry(XWindowOf()).x, 128);

    window->SetBounds(Bounds(120, 110, 400, 250));
    ASSERT_TRUE(RunUntil([&] { return !listener.resized.empty(); }));

    // Resized by someone else, as a user dragging the frame would.
    const std::uint32_t size[] = {200, 150};
    xcb_configure_window(x_->Connection(), XWindowOf(),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    x_->Sync();
    // Two entries: one from the second SetBounds, one from the other client. A report for the
    // plain move would throw off the count.
    ASSERT_TRUE(RunUntil([&] { return listener.resized.size() == 2; }));
    EXPECT_EQ(listener.resized.back().cx, 200);
    EXPECT_EQ(listener.resized.back().cy, 150);
    EXPECT_EQ(window->ClientSize().cy, 150);
}

TEST_F(X11BackendTest, HideUnmapsAndShowMapsAgain) {
    RecordingListener listener;
    auto window = ShowTopLevel(Bounds(0, 0, 200, 100), listener);
    const xcb_window_t xwindow = XWindowOf();
    window->Hide();
    // Requests on two connections have no order between them, so the backend's connection makes a
    // round trip before the other one looks.
    backend_->PointerOnScreen();
    EXPECT_FALSE(x_->IsViewable(xwindow));
    window->Show();
    backend_->PointerOnScreen();
    EXPECT_TRUE(x_->IsViewable(xwindow));
}

TEST_F(X11BackendTest, WindowsGoAwayInAnyOrder) {
    ::testing::internal::CaptureStderr();
    {
        // The parent first: X takes the child with it, and the child's own
        // end sends nothing more for it.
        RecordingListener parentListener, childListener;
        auto parent = ShowTopLevel(Bounds(0, 0, 200, 100), parentListener);
        auto child = MakeWindow(Kind::Child, Bounds(5, 5, 50, 20), childListener, parent.get());
        child->Show();
        // Read while the window still exists, since it is found by its title.
        const xcb_window_t xwindow = XWindowOf();
        parent.reset();
        child.reset();
        Settle();
        EXPECT_FALSE(x_->Exists(xwindow));
    }
    {
        // The backend first: the window keeps the connection until it goes.
        RecordingListener listener;
        auto window = ShowTopLevel(Bounds(0, 0, 200, 100), listener);
        // The fixture's own pointer is emptied here, so nothing after this block may use backend_.
        backend_.reset();
        Rectangle(window->DC(), 0, 0, 10, 10);
        window->Flush();
        window.reset();
    }
    // The capture ends after both blocks, so what the windows cause while going away is included.
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("X error"), std::string::npos) << errors;
}

} // namespace
} // namespace x11test
