// Swivlet against a compositor that sends what none should: sizes past any
// screen, scales past any output, keymaps whose files are shorter than
// announced. The program must keep its buffers within the backend's limits,
// draw at a scale it can use, say what it refused, and end cleanly when the
// window is closed (the sanitizer builds run it, so a fault, an overflow or
// a leak ends it otherwise).

#include "process.h"
#include "test_compositor.h"
#include "wayland/bounds.h"

#include <climits>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using waylandtest::TestCompositor;
using x11test::kPatience;
using x11test::Process;

constexpr std::uint32_t kKeyA = 30; // evdev

struct HostileCase {
    const char* name;
    std::int32_t outputScale = 1;
    // The keymap sent with the keyboard; none (no_keymap format) if unset.
    std::optional<TestCompositor::Keymap> keymap;
    // The first configure's logical size.
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The buffer scale the window must use.
    std::int32_t expectedScale = 1;
    // A line the program must write to stderr; none when empty.
    const char* expectedDiagnostic = "";
};

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// The test sends every configure, so that the first is the hostile one;
// the title bar is the compositor's, so that nothing but the program draws.
TestCompositor::Options HostileOptions(const HostileCase& c) {
    return {.decorations = TestCompositor::Decorations::ServerSide,
            .scale = c.outputScale,
            .keymap = c.keymap,
            .configuresFirst = false};
}

class HostileCompositor : public testing::TestWithParam<HostileCase> {
protected:
    void StartSwivlet() {
        std::vector<std::string> environment{"WAYLAND_SOCKET=3", "WAYLAND_DISPLAY", "DISPLAY",
                                             "SWIVLET_BACKEND", "NO_AT_BRIDGE=1"};
        program_ = std::make_unique<Process>(
            SWIVLET_PATH, std::vector<std::string>{},
            Process::Options{.environment = environment,
                             .descriptors = {{compositor_.ConnectClient(), 3}}});
        compositor_.CloseClientEnd();
    }

    // The program's turn after the compositor's last events: it acknowledged
    // the configure sent after them and committed a buffer.
    void ExpectDrawnAfter(std::uint32_t serial) {
        ASSERT_TRUE(compositor_.WaitFor(
            [&] {
                const TestCompositor::Toplevel* window = compositor_.OnlyToplevel();
                return !compositor_.ClientConnected() ||
                       (window && window->lastAcked == serial && window->buffersSinceAck > 0);
            },
            kPatience))
            << "the program neither drew after configure " << serial << " nor ended";
        ASSERT_TRUE(compositor_.ClientConnected()) << Ended();
    }

    std::string Ended() {
        const auto status = program_->WaitForExit(kPatience);
        return "the program ended early: " + (status ? status->Describe() : "still running") +
               "\n" + program_->Stderr();
    }

    TestCompositor compositor_{HostileOptions(GetParam())};
    std::unique_ptr<Process> program_;
};

TEST_P(HostileCompositor, KeepsBuffersBoundedAndEndsCleanly) {
    const HostileCase& c = GetParam();
    StartSwivlet();
    ASSERT_TRUE(compositor_.WaitFor(
        [&] {
            const TestCompositor::Toplevel* window = compositor_.OnlyToplevel();
            return !compositor_.ClientConnected() || (window && window->committed);
        },
        kPatience));
    ASSERT_TRUE(compositor_.ClientConnected()) << Ended();

    ASSERT_NO_FATAL_FAILURE(ExpectDrawnAfter(compositor_.Configure(c.width, c.height)));
    // A key reads the keymap; the next configure's answer shows it was read.
    ASSERT_TRUE(
        compositor_.WaitFor([&] { return compositor_.Devices("wl_keyboard") > 0; }, kPatience));
    compositor_.PressKey(kKeyA);
    ASSERT_NO_FATAL_FAILURE(ExpectDrawnAfter(compositor_.Configure(c.width, c.height)));
    // The scale the window drew at last, read while the window is still there.
    const TestCompositor::Toplevel* window = compositor_.OnlyToplevel();
    ASSERT_TRUE(window && compositor_.SurfaceOf(window->surface));
    const std::int32_t bufferScale = compositor_.SurfaceOf(window->surface)->bufferScale;

    compositor_.Close();
    ASSERT_TRUE(compositor_.WaitFor([&] { return !compositor_.ClientConnected(); }, kPatience));
    const auto status = program_->WaitForExit(kPatience);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << "\n"
                                                     << program_->Stderr();

    EXPECT_EQ(bufferScale, c.expectedScale);
    ASSERT_FALSE(compositor_.PoolSizes().empty());
    for (const std::int64_t size : compositor_.PoolSizes()) {
        EXPECT_GT(size, 0);
        EXPECT_LE(size, wayland::kMaxBufferBytes);
    }
    for (const TestCompositor::BufferMade& buffer : compositor_.BuffersMade()) {
        EXPECT_GT(buffer.width, 0);
        EXPECT_LE(buffer.width, wayland::kMaxBufferSide);
        EXPECT_LE(buffer.height, wayland::kMaxBufferSide);
        // A compositor refuses a buffer whose sides its scale does not divide.
        EXPECT_EQ(buffer.width % c.expectedScale, 0) << buffer.width;
        EXPECT_EQ(buffer.height % c.expectedScale, 0) << buffer.height;
        EXPECT_EQ(buffer.stride, buffer.width * 4);
    }
    EXPECT_NE(program_->Stderr().find(c.expectedDiagnostic), std::string::npos)
        << program_->Stderr();
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCompositor,
    testing::Values(HostileCase{.name = "ConfigurePastAnyScreen", .width = 30000, .height = 30000},
                    HostileCase{
                        .name = "ConfigureOfTheLargestInts", .width = INT_MAX, .height = INT_MAX},
                    HostileCase{.name = "ConfigurePastAnyScreenAtScaleThree",
                                .outputScale = 3,
                                .width = 30000,
                                .height = 30000,
                                .expectedScale = 3},
                    // Logical sides times the scale overflow 32 bits.
                    HostileCase{.name = "ConfigureOfOneHugeSideAtScaleTwo",
                                .outputScale = 2,
                                .width = 100,
                                .height = INT_MAX,
                                .expectedScale = 2},
                    HostileCase{.name = "OutputScaleOfAThousand",
                                .outputScale = 1000,
                                .expectedDiagnostic = "ignored a scale of 1000"},
                    HostileCase{.name = "OutputScaleThatOverflowsTheDpi",
                                .outputScale = 1 << 30,
                                .width = 640,
                                .height = 480,
                                .expectedDiagnostic = "ignored a scale of 1073741824"},
                    HostileCase{.name = "NegativeOutputScale",
                                .outputScale = -2,
                                .expectedDiagnostic = "ignored a scale of -2"},
                    HostileCase{.name = "KeymapFileShorterThanAnnounced",
                                .keymap = TestCompositor::Keymap{.announced = 16, .fileBytes = 0},
                                .expectedDiagnostic = "refused a keymap announced as 16 bytes"},
                    HostileCase{.name = "KeymapPastTheLimit",
                                .keymap = TestCompositor::Keymap{.announced = 64 * kMiB,
                                                                 .fileBytes = 64 * kMiB},
                                .expectedDiagnostic = "refused a keymap of 67108864 bytes"}),
    [](const testing::TestParamInfo<HostileCase>& tested) { return tested.param.name; });

} // namespace
