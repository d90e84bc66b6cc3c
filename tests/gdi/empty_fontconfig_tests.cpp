// With a fontconfig configuration that knows no font at all, nothing
// crashes: text is left out (TextOutA gives FALSE) and metrics are made up
// from the requested height. Fontconfig reads its configuration once per
// process, so the test runs itself again in a child with FONTCONFIG_FILE set.

#include "gdi/sized_font.h"
#include "gdi_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kChildFlag = "GDI_TESTS_IN_EMPTY_FONTCONFIG";

void ExpectFontlessBehaviour() {
    gdi_test::MemoryDC dc(40, 40);
    EXPECT_FALSE(gdi::RealizeFont(gdi_test::Describe("Arial", -16))->CanDraw());

    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(dc, &tm)); // the default font: a cell of 16
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_FALSE(TextOutA(dc, 5, 5, "Abc", 3));

    gdi_test::Font arial(gdi_test::Describe("Arial", -16, 900));
    SelectObject(dc, arial);
    ASSERT_TRUE(GetTextMetricsA(dc, &tm));
    EXPECT_GT(tm.tmHeight, 16);
    EXPECT_LT(tm.tmHeight, 20);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "Abc", 3, &size));
    EXPECT_EQ(size.cx, 3 * tm.tmAveCharWidth);
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_FALSE(TextOutA(dc, 20, 20, "Abc", 3));
    EXPECT_TRUE(TextOutA(dc, 20, 20, "", 0));
    // Shapes do not need fonts.
    EXPECT_TRUE(Rectangle(dc, 0, 0, 2, 2));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 25, 25), RGB(255, 255, 255)); // no text, no background box
}

std::string WriteEmptyConfiguration() {
    char path[] = "/tmp/gdi-empty-fontconfig-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return {};
    }
    const std::string config = "<?xml version=\"1.0\"?>\n<fontconfig/>\n";
    const bool written = write(fd, config.data(), config.size()) == ssize_t(config.size());
    close(fd);
    return written ? path : std::string{};
}

// Runs this one test in a child process with the environment added; its exit status.
int RunSelfWith(const std::vector<std::string>& additions) {
    std::vector<std::string> environment(additions);
    for (char** e = environ; *e; ++e) {
        environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string self = "/proc/self/exe";
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(EmptyFontconfig, TextIsLeftOutAndMetricsStayDefined) {
    if (std::getenv(kChildFlag)) {
        ExpectFontlessBehaviour();
        return;
    }
    const std::string config = WriteEmptyConfiguration();
    ASSERT_FALSE(config.empty());
    const int status = RunSelfWith({"FONTCONFIG_FILE=" + config, std::string(kChildFlag) + "=1"});
    std::remove(config.c_str());
    EXPECT_EQ(status, 0) << "the child's report is above";
}

} // namespace
