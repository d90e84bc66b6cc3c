// What both programs do when the desktop around them misbehaves: the X server
// goes away, there are no fonts, the locale is unknown, the screen is too
// small, many instances run at once.

#include "angle_arithmetic.h"
#include "expected_press.h"
#include "program_fixture.h"

#include <filesystem>
#include <fstream>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;
using x11test::RgbImage;

struct Program {
    const char* name;
    const char* path;
    const char* title;
};
const Program kSwivlet{"Swivlet", SWIVLET_PATH, "Rotierte Schrift"};
const Program kCapsotta{"Capsotta", CAPSOTTA_PATH, "Form1"};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}
std::string NameOf(const testing::TestParamInfo<Program>& param) {
    return param.param.name;
}

class EitherProgram : public ProgramTest, public testing::WithParamInterface<Program> {};

TEST_P(EitherProgram, EndsWithAClearLineWhenTheXServerIsKilled) {
    Start(GetParam().path, GetParam().title);
    server_->Kill();
    const auto status = Program().WaitForExit(5s);
    ASSERT_TRUE(status) << "hangs after the X server went away";
    EXPECT_TRUE(status->exited && status->code == 1) << status->Describe();
    const std::string& said = Program().Stderr();
    EXPECT_NE(said.find("lost the connection to X display"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_P(EitherProgram, RunsWithoutAnyFont) {
    const auto config = std::filesystem::temp_directory_path() / "no-fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const xcb_window_t window =
        Start(GetParam().path, GetParam().title, {}, {"FONTCONFIG_FILE=" + config.string()});
    // A press still draws what needs no font (Swivlet's marker) and moves the
    // focus (Capsotta's buttons); then the window still closes cleanly.
    const RgbImage before = x_->Capture(window);
    x_->Click(window, 150, 97);
    x_->PressKey(x11test::KeyName::Tab);
    std::this_thread::sleep_for(300ms);
    const RgbImage after = x_->WaitUntilPainted(window);
    if (GetParam().name == std::string("Swivlet")) {
        EXPECT_EQ(after.PixelAt(150, 97), kBlack);
    }
    EXPECT_TRUE(Program().Running());
    x_->SendDeleteWindow(window);
    const auto status = Program().WaitForExit(5s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(status->exited && status->code == 0) << status->Describe() << Program().Stderr();
}

TEST_P(EitherProgram, TenInstancesRunAtOnce) {
    Start(GetParam().path, GetParam().title);
    for (int i = 1; i < 10; ++i) {
        StartAnother(GetParam().path);
    }
    std::vector<xcb_window_t> windows;
    EXPECT_TRUE(x11test::WaitUntil(
        [&] {
            windows = x_->FindWindowsByTitle(GetParam().title);
            return windows.size() == 10;
        },
        20s))
        << windows.size() << " windows";
    for (xcb_window_t w : windows) {
        x_->SendDeleteWindow(w);
    }
    for (auto& process : processes_) {
        const auto status = process->WaitForExit(10s);
        ASSERT_TRUE(status);
        EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
    }
}

TEST_P(EitherProgram, OpensWhereItsDesignSaysOnAScreenTooSmallForIt) {
    // Reached through a second server whose screen is smaller than the window.
    x11test::XvfbServer small("400x300x24");
    x11test::XDisplay x(small.DisplayName());
    if (TestDpi() != 96) {
        AnnounceDpi(x, TestDpi());
    }
    x11test::Process program(GetParam().path, {}, {{"DISPLAY=" + small.DisplayName()}});
    const xcb_window_t window = x.WaitForWindow(GetParam().title);
    x.WaitUntilViewable(window);
    const x11test::WindowGeometry where = x.Geometry(window);
    const bool swivlet = GetParam().name == std::string("Swivlet");
    EXPECT_EQ(where.x, (swivlet ? 246 : 200) + 8);
    EXPECT_EQ(where.y, (swivlet ? 196 : 99) + 31);
    EXPECT_EQ(where.width, Scaled(435) - 16);
    EXPECT_EQ(where.height, Scaled(300) - 39);
    x.Click(window, 20, 20);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(program.Running());
}

INSTANTIATE_TEST_SUITE_P(Programs, EitherProgram, testing::Values(kSwivlet, kCapsotta), NameOf);

struct LocaleCase {
    const char* name;
    const char* locale;
    char separator;
};
void PrintTo(const LocaleCase& c, std::ostream* os) {
    *os << c.name;
}

class SwivletLocale : public ProgramTest, public testing::WithParamInterface<LocaleCase> {};

TEST_P(SwivletLocale, WritesTheLabelWithTheLocalesSeparator) {
    const LocaleCase& c = GetParam();
    const xcb_window_t window =
        Start(SWIVLET_PATH, kSwivlet.title, {}, {std::string("LC_ALL=") + c.locale});
    const RgbImage before = x_->Capture(window);
    x_->Click(window, 150, 130);
    const RgbImage after = WaitForChange(window, before);
    const std::int32_t A = FirstDraws(1).front();
    const runtime::NumberFormat format{c.separator, ','};
    const Comparison same = ComparePress(before, after, 150, 130, A, format, Scaled(-16));
    EXPECT_LE(same.mismatched, same.Tolerated())
        << "the label does not read " << FormatAngleLabel(A, format);
    EXPECT_TRUE(Program().Running());
}

INSTANTIATE_TEST_SUITE_P(Locales, SwivletLocale,
                         testing::Values(LocaleCase{"Unknown", "xx_YY.NOPE", '.'},
                                         LocaleCase{"Malformed", "@@@;;;", '.'},
                                         LocaleCase{"German", "de_DE.UTF-8", ','},
                                         LocaleCase{"Russian", "ru_RU.UTF-8", ','}),
                         [](const testing::TestParamInfo<LocaleCase>& param) {
                             return param.param.name;
                         });

} // namespace
} // namespace e2e
