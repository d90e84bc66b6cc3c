// The child-process helper that end-to-end tests start the programs with.
#include "process.h"
#include "rgb_image.h"

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <system_error>

namespace x11test {
namespace {

using namespace std::chrono_literals;

// Both streams are written by one child, so a mix-up between the two captured pipes would show in
// the last two checks.
TEST(ProcessTest, ExitCodeAndOutputAreCaptured) {
    Process child("sh", {"-c", "echo out; echo err >&2; exit 3"});
    const auto status = child.WaitForExit(x11test::kPatience);
    // An empty status means the wait timed out. The test must stop here because the lines below
    // dereference it.
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 3);
    EXPECT_EQ(status->Describe(), "exit code 3");
    EXPECT_EQ(child.Stdout(), "out\n");
    EXPECT_EQ(child.Stderr(), "err\n");
}

TEST(ProcessTest, EnvironmentChangesSetReplaceAndRemove) {
    setenv("X11TEST_KEPT", "kept", 1);
    setenv("X11TEST_GONE", "here", 1);
    setenv("X11TEST_CHANGED", "old", 1);
    // The shell's ${NAME-unset} prints "unset" only for a variable that does not exist; one set to
    // an empty string would print nothing. So the test tells removal from emptying.
    // "X11TEST_NEW=a=b" shows that the name ends at the first equals sign and the rest is the
    // value.
    Process child(
        "sh", {"-c", "echo \"$X11TEST_KEPT ${X11TEST_GONE-unset} $X11TEST_CHANGED $X11TEST_NEW\""},
        {.environment = {"X11TEST_GONE", "X11TEST_CHANGED=new", "X11TEST_NEW=a=b"}});
    ASSERT_TRUE(child.WaitForExit(x11test::kPatience));
    EXPECT_EQ(child.Stdout(), "kept unset new a=b\n");
}

TEST(ProcessTest, TimeoutLeavesItRunningAndKillEndsIt) {
    Process child("sleep", {"30"});
    // A timeout must leave the child unreaped, or Kill below would have no SIGKILL to report.
    EXPECT_FALSE(child.WaitForExit(50ms));
    EXPECT_TRUE(child.Running());
    const ExitStatus status = child.Kill();
    EXPECT_FALSE(status.exited);
    EXPECT_EQ(status.signal, SIGKILL);
    EXPECT_FALSE(child.Running());
}

TEST(ProcessTest, DestructionKillsARunningChild) {
    pid_t pid = 0;
    {
        Process child("sleep", {"30"});
        pid = child.Pid();
    }
    // Signal 0 delivers nothing and only asks whether the pid exists. A killed child that nobody
    // waited for would still be found as a zombie, so failure here shows that it was reaped too.
    EXPECT_NE(kill(pid, 0), 0) << "the child was killed and reaped";
}

TEST(ProcessTest, MissingExecutableThrows) {
    EXPECT_THROW(Process("/nonexistent/program", {}), std::system_error);
    // A name without a slash goes through the PATH search, the path above does not; both must fail
    // in the constructor.
    EXPECT_THROW(Process("no-such-program-on-path", {}), std::system_error);
}

TEST(RgbImageTest, PixelsOutsideAreRefusedAndPngIsWritten) {
    RgbImage image(3, 2);
    image.SetPixel(2, 1, Rgb{1, 2, 3});
    EXPECT_EQ(image.PixelAt(2, 1), (Rgb{1, 2, 3}));
    // 3 x 2 makes six pixels, and one of them is no longer black.
    EXPECT_EQ(image.Count(Rgb{}), 5);
    // Column 3 of row 0 would land on index 3, which is pixel (0, 1), so a check of the index
    // alone would miss it.
    EXPECT_THROW(image.PixelAt(3, 0), std::out_of_range);
    EXPECT_THROW(image.PixelAt(0, -1), std::out_of_range);
    const std::string path = ::testing::TempDir() + "x11test_rgb_image.png";
    EXPECT_TRUE(image.WritePng(path));
    std::remove(path.c_str());
    EXPECT_FALSE(RgbImage().WritePng(path));
}

} // namespace
} // namespace x11test
