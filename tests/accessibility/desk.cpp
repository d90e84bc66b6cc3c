#include "desk.h"

#include "program_fixture.h"

#ifdef A11Y_WITH_WAYLAND
#include "sway_session.h"
#include "wayland_driver.h"
#endif

#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <xcb/xcb.h>

namespace a11ytest {
namespace {

Rect RectOf(const x11test::WindowGeometry& g) {
    return Rect{g.x, g.y, g.width, g.height};
}

bool PaintedCentre(const x11test::RgbImage& image) {
    return image.Width() > 0 &&
           image.PixelAt(image.Width() / 2, image.Height() / 2) == e2e::kButtonFace;
}

class X11Desk final : public Desk {
public:
    X11Desk()
        : server_(std::make_unique<x11test::XvfbServer>("1280x1024x24")),
          x_(std::make_unique<x11test::XDisplay>(server_->DisplayName())) {
        if (e2e::TestDpi() != 96) {
            e2e::AnnounceDpi(*x_, e2e::TestDpi());
        }
    }

    std::unique_ptr<AccessibilityBus> StartBus() const override {
        return std::make_unique<AccessibilityBus>(*x_);
    }

    void Start(const ProgramCase& program, std::vector<std::string> environment) override {
        environment.push_back("DISPLAY=" + server_->DisplayName());
        environment.push_back("SWIVLET_BACKEND=x11");
        program_ =
            std::make_unique<x11test::Process>(program.path, std::vector<std::string>{},
                                               x11test::Process::Options{std::move(environment)});
        window_ = x_->WaitForWindow(program.title);
        x_->WaitForPixels(window_, PaintedCentre);
    }

    bool ProgramKnowsPlacement() const override { return true; }
    Rect ClientArea() const override { return RectOf(x_->Geometry(window_)); }

    std::optional<std::vector<Rect>> ChildAreas() const override {
        xcb_connection_t* c = x_->Connection();
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window_), nullptr), &std::free);
        std::vector<Rect> areas;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                areas.push_back(RectOf(x_->Geometry(children[i])));
            }
        }
        return areas;
    }

    void Click(int x, int y) override { x_->Click(window_, x, y); }
    void PressKey(x11test::KeyName key, bool shift) override {
        x_->PressKey(key, {.shift = shift});
    }
    void HoldKey(x11test::KeyName key, bool down) override { x_->HoldKey(key, down); }
    void RestPointer(int x, int y) override { x_->MovePointerTo(window_, x, y); }

    bool WaitForHint(std::optional<Rect>& where) override {
        const auto popups = x_->WaitForPopups(
            [](const std::vector<x11test::PopupWindow>& p) { return !p.empty(); });
        if (popups.empty()) {
            return false;
        }
        where = RectOf(popups.back().geometry);
        return true;
    }

    x11test::RgbImage Pixels() const override { return x_->Capture(window_); }
    bool WaitForChange(const x11test::RgbImage& before) override {
        // Throws on a timeout, which fails the test.
        x_->WaitForPixels(window_, [&](const x11test::RgbImage& now) { return !(now == before); });
        return true;
    }
    void Close() override { x_->SendDeleteWindow(window_); }
    void TakeActivationAway() override { x_->SetFocus(x_->Root()); }
    void GiveActivationBack() override { x_->SetFocus(window_); }
    // As a window manager does: it names itself on the root window first
    // (the program believes no frame from a client that does not).
    bool AnnounceFrame(const FrameWidths& frame) override {
        xcb_connection_t* c = x_->Connection();
        const xcb_atom_t checkAtom = x_->Atom("_NET_SUPPORTING_WM_CHECK");
        const xcb_window_t check = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check, x_->Root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, checkAtom, XCB_ATOM_WINDOW, 32, 1,
                            &check);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x_->Root(), checkAtom, XCB_ATOM_WINDOW, 32, 1,
                            &check);
        const std::uint32_t extents[] = {
            static_cast<std::uint32_t>(frame.left), static_cast<std::uint32_t>(frame.right),
            static_cast<std::uint32_t>(frame.top), static_cast<std::uint32_t>(frame.bottom)};
        xcb_change_property(x_->Connection(), XCB_PROP_MODE_REPLACE, window_,
                            x_->Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, extents);
        x_->Sync();
        return true;
    }
    void AnnounceBusOnRootWindow(const std::string& address) override {
        xcb_change_property(x_->Connection(), XCB_PROP_MODE_REPLACE, x_->Root(),
                            x_->Atom("AT_SPI_BUS"), XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(address.size()), address.data());
        x_->Sync();
    }

private:
    std::unique_ptr<x11test::XvfbServer> server_;
    std::unique_ptr<x11test::XDisplay> x_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
};

#ifdef A11Y_WITH_WAYLAND

// Both designs' client area at 96 dpi: the outer size less the default frame.
constexpr int kClientWidth = 435 - 16;
constexpr int kClientHeight = 300 - 39;
constexpr x11test::Rgb kHintBack{255, 255, 225};
// Left of and below every button of either design.
constexpr waylandtest::ClientPoint kEmptySpot{10, kClientHeight - 10};
// A window of another client, to take the activation from the program.
constexpr const char* kOtherClient = "weston-flower";
// The hint's corner, below the pointer where the class library puts it.
constexpr int kHintBelowPointer = 20;

waylandtest::Compositor CompositorOf(WindowSystem system) {
    return system == WindowSystem::Sway ? waylandtest::Compositor::Sway
                                        : waylandtest::Compositor::Weston;
}

// The program on a compositor nested in a private Xvfb, DISPLAY removed.
class CompositorDesk final : public Desk {
public:
    explicit CompositorDesk(WindowSystem system)
        : session_(waylandtest::StartCompositor(CompositorOf(system))) {}

    std::unique_ptr<AccessibilityBus> StartBus() const override {
        return std::make_unique<AccessibilityBus>();
    }

    void Start(const ProgramCase& program, std::vector<std::string> environment) override {
        // After the bus's: the compositor's runtime folder is the one the
        // program finds its socket in.
        for (std::string& variable : session_->ClientEnvironment()) {
            environment.push_back(std::move(variable));
        }
        // libdecor's leak (weston) is matched only by the slow unwinder
        // (see tests/wayland/lsan.supp).
        for (std::string& variable : environment) {
            if (variable.starts_with("LSAN_OPTIONS=")) {
                variable += ":fast_unwind_on_malloc=0";
            }
        }
        program_ =
            std::make_unique<x11test::Process>(program.path, std::vector<std::string>{},
                                               x11test::Process::Options{std::move(environment)});
        try {
            driver_ = std::make_unique<waylandtest::WaylandDriver>(*session_, kClientWidth,
                                                                   kClientHeight, e2e::kButtonFace);
        } catch (const std::runtime_error& e) {
            program_->Kill();
            throw std::runtime_error(std::string(e.what()) + "; " + program.name +
                                     " said: " + program_->Stderr());
        }
    }

    bool ProgramKnowsPlacement() const override { return false; }
    Rect ClientArea() const override { return RectOf(driver_->Where()); }
    std::optional<std::vector<Rect>> ChildAreas() const override { return std::nullopt; }

    void Click(int x, int y) override { driver_->Press(x, y); }
    // Keys reach the compositor only while the pointer is over its X window
    // (the server's focus follows the pointer): it waits on the desktop, at
    // the output's corner away from the program's window.
    void PressKey(x11test::KeyName key, bool shift) override {
        MovePointerAway();
        driver_->Key(key, {.shift = shift});
    }
    void HoldKey(x11test::KeyName key, bool down) override {
        MovePointerAway();
        session_->X().HoldKey(key, down);
    }
    void RestPointer(int x, int y) override {
        // Entering, then resting: the compositor sees the pointer come in.
        driver_->Move(x - 3, y - 3);
        driver_->Move(x, y);
        pointer_ = {x, y};
    }

    bool WaitForHint(std::optional<Rect>& where) override {
        where.reset(); // the compositor places it
        return x11test::WaitUntil(
            [&] {
                return driver_->ReadScreenArea(pointer_.x, pointer_.y + kHintBelowPointer, 4, 4)
                           .PixelAt(2, 2) == kHintBack;
            },
            x11test::kPatience);
    }

    x11test::RgbImage Pixels() const override { return driver_->ReadPixels(); }
    bool WaitForChange(const x11test::RgbImage& before) override {
        return driver_
            ->WaitForPixels([&](const x11test::RgbImage& now) { return !(now == before); })
            .has_value();
    }
    // On weston, the close button of the title bar libdecor draws above the
    // client area's top-right corner; sway's title bars have no buttons, and
    // its kill command sends the close request one would.
    void Close() override {
        if (const auto* sway = dynamic_cast<const waylandtest::SwaySession*>(session_.get())) {
            sway->Command("[pid=" + std::to_string(program_->Pid()) + "] kill");
            return;
        }
        driver_->Press(driver_->Where().width - 15, -12);
    }

    // Both compositors activate a window that maps. When the active one goes
    // they hand the activation back, but weston weighs a new activation
    // against the state the window last committed: if the program's commit
    // of the deactivation arrives after the other window went, weston sends
    // nothing more and the window stays inactive. A click on an empty spot of
    // the client area activates it on both, whatever weston thought.
    // The other window draws once and keeps no buffers in flight: a client
    // that redraws continuously on two buffers (weston-simple-shm) aborts
    // when a busy compositor holds both, and the activation comes back.
    void TakeActivationAway() override {
        other_ = std::make_unique<x11test::Process>(
            kOtherClient, std::vector<std::string>{},
            x11test::Process::Options{session_->ClientEnvironment()});
    }
    void GiveActivationBack() override {
        other_.reset();
        driver_->Press(kEmptySpot.x, kEmptySpot.y);
    }
    bool AnnounceFrame(const FrameWidths&) override { return false; }
    void AnnounceBusOnRootWindow(const std::string&) override {
        ADD_FAILURE() << "a Wayland session has no root window to announce a bus on";
    }

private:
    void MovePointerAway() {
        const x11test::WindowGeometry& where = driver_->Where();
        const int x = where.x + where.width / 2 > session_->Width() / 2 ? 2 : session_->Width() - 3;
        const int y =
            where.y + where.height / 2 > session_->Height() / 2 ? 2 : session_->Height() - 3;
        session_->X().MovePointer(x, y);
    }

    std::unique_ptr<waylandtest::CompositorSession> session_;
    std::unique_ptr<waylandtest::WaylandDriver> driver_;
    std::unique_ptr<x11test::Process> other_;
    waylandtest::ClientPoint pointer_;
};

#endif

} // namespace

std::optional<std::string> Desk::Missing(WindowSystem system) {
    if (system == WindowSystem::X11) {
        return x11test::MissingXvfbReason();
    }
#ifdef A11Y_WITH_WAYLAND
    if (const auto missing = x11test::MissingXvfbReason()) {
        return missing;
    }
    if (!waylandtest::OnPath(kOtherClient)) {
        return std::string(kOtherClient) + " is not installed";
    }
    return waylandtest::MissingCompositor(CompositorOf(system));
#else
    return std::string("the Wayland backend is not built");
#endif
}

std::unique_ptr<Desk> Desk::Make(WindowSystem system) {
#ifdef A11Y_WITH_WAYLAND
    if (system != WindowSystem::X11) {
        return std::make_unique<CompositorDesk>(system);
    }
#endif
    return std::make_unique<X11Desk>();
}

} // namespace a11ytest
