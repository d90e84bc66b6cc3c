// The compositor sessions themselves, on each compositor: tests beside each
// other must share nothing, and a test must be able to tell a session that
// is up from one that is gone.

#include "sway_session.h"
#include "weston_session.h"

#include <gtest/gtest.h>

namespace waylandtest {
namespace {

std::string RuntimeDirOf(const CompositorSession& session) {
    for (const std::string& variable : session.ClientEnvironment()) {
        if (variable.starts_with("XDG_RUNTIME_DIR=")) {
            return variable.substr(variable.find('=') + 1);
        }
    }
    return {};
}

class CompositorSessions : public testing::TestWithParam<Compositor> {
protected:
    void SetUp() override { X11TEST_SKIP_OR_FAIL_IF(MissingCompositor(GetParam())); }
};

// As two tests running at once make them: their own X server, runtime
// folder and compositor each, and the end of one leaves the other working.
TEST_P(CompositorSessions, TwoAtOnceShareNothingAndOutliveEachOther) {
    const auto first = StartCompositor(GetParam());
    const auto second = StartCompositor(GetParam());
    EXPECT_NE(first->X().Name(), second->X().Name());
    EXPECT_NE(RuntimeDirOf(*first), RuntimeDirOf(*second));
    EXPECT_TRUE(first->AnswersARoundtrip());
    first->KillCompositor();
    EXPECT_FALSE(first->AnswersARoundtrip()) << "a killed compositor still answers";
    EXPECT_TRUE(second->AnswersARoundtrip()) << "killing one compositor ended the other";
    EXPECT_EQ(second->Screenshot().PixelAt(second->Width() / 2, second->Height() / 2),
              kDesktopColour);
}

INSTANTIATE_TEST_SUITE_P(Wayland, CompositorSessions, testing::ValuesIn(kCompositors),
                         [](const testing::TestParamInfo<Compositor>& param) {
                             return std::string(NameOf(param.param));
                         });

struct SwayCommandCase {
    const char* name;
    const char* command;
    const char* answer; // what sway's refusal says; nothing when it takes the command
};

void PrintTo(const SwayCommandCase& c, std::ostream* os) {
    *os << c.name;
}

class SwayCommands : public testing::TestWithParam<SwayCommandCase> {
protected:
    void SetUp() override { X11TEST_SKIP_OR_FAIL_IF(SwaySession::Missing()); }
};

// A command reaches this session's sway and takes effect there; one sway
// refuses is an exception with sway's own answer, never passed over.
TEST_P(SwayCommands, TakeEffectOrThrowWithSwaysAnswer) {
    const SwayCommandCase& c = GetParam();
    const SwaySession sway;
    if (c.answer) {
        try {
            sway.Command(c.command);
            ADD_FAILURE() << "sway took \"" << c.command << "\"";
        } catch (const std::runtime_error& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.command), std::string::npos)
                << refused.what();
            EXPECT_NE(std::string(refused.what()).find(c.answer), std::string::npos)
                << "sway's answer is missing: " << refused.what();
        }
        return;
    }
    sway.Command(c.command);
    const x11test::Rgb changed{0x10, 0x80, 0x30};
    EXPECT_TRUE(x11test::WaitUntil(
        [&] { return sway.Screenshot().PixelAt(sway.Width() / 2, sway.Height() / 2) == changed; },
        x11test::kPatience))
        << "the background did not change";
}

INSTANTIATE_TEST_SUITE_P(
    Wayland, SwayCommands,
    testing::Values(SwayCommandCase{"Background", "output * bg #108030 solid_color", nullptr},
                    SwayCommandCase{"Unknown", "no-such-command", "invalid command"},
                    SwayCommandCase{"MalformedCriteria", "[app_id=\"unclosed kill",
                                    "Quote mismatch"}),
    [](const testing::TestParamInfo<SwayCommandCase>& param) { return param.param.name; });

} // namespace
} // namespace waylandtest
