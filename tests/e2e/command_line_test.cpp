// The programs' command line, run as a user runs them, with no window
// system in reach: the programs take none, so no argument changes how they
// end. And the environment variables the platform reads are those that both
// manual pages name.

#include "process.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>

namespace {

struct Program {
    const char* name;
    const char* path;
};
const Program kPrograms[] = {{"Swivlet", SWIVLET_PATH}, {"Capsotta", CAPSOTTA_PATH}};

// Neither a compositor nor an X server: what needs one fails at once.
const std::vector<std::string> kNoWindowSystem{"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                               "SWIVLET_BACKEND"};

struct Ran {
    x11test::ExitStatus status;
    std::string out;
    std::string err;
};

Ran RunProgram(const Program& program, const std::vector<std::string>& arguments) {
    x11test::Process process(program.path, arguments, {kNoWindowSystem});
    const auto status = process.WaitForExit(x11test::kPatience);
    if (!status) {
        ADD_FAILURE() << program.name << " still runs";
        return {};
    }
    return {*status, process.Stdout(), process.Stderr()};
}

// Whatever the command line holds, the program starts as it does without
// one: here, with no window system in reach, it ends exactly as a start
// without arguments ends.
class IgnoredArguments : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(IgnoredArguments, EndAsAStartWithoutThem) {
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const Ran without = RunProgram(program, {});
        ASSERT_TRUE(without.status.exited && without.status.code == 1) << without.status.Describe();
        const Ran with = RunProgram(program, GetParam());
        EXPECT_EQ(with.status.Describe(), without.status.Describe());
        EXPECT_EQ(with.out, without.out);
        EXPECT_EQ(with.err, without.err);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, IgnoredArguments,
    testing::Values(std::vector<std::string>{"--help"}, std::vector<std::string>{"-h"},
                    std::vector<std::string>{"--version"}, std::vector<std::string>{"-V"},
                    std::vector<std::string>{"--bogus=1", "-x"},
                    std::vector<std::string>{"notes.txt", "-"},
                    std::vector<std::string>{"--", "--help"}, std::vector<std::string>{""},
                    std::vector<std::string>{"%s%n", "\x1b]0;owned\x07"}));

// The names of the environment variables the sources read: getenv and
// secure_getenv of a literal, the locale's FirstSetVariable({...}), and a
// constant named k...Variable.
std::set<std::string> VariablesTheSourcesRead() {
    const std::regex call(R"re((?:secure_getenv|getenv)\("([A-Z_][A-Z0-9_]*)"\))re");
    const std::regex list(R"re(FirstSetVariable\(\{([^}]*)\}\))re");
    const std::regex constant(R"re(k\w*Variable\s*=\s*"([A-Z_][A-Z0-9_]*)")re");
    const std::regex quoted(R"re("([A-Z_][A-Z0-9_]*)")re");
    std::set<std::string> names;
    for (const char* folder : {"platform", "shell", "rotated_text", "multiline_hint"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 std::filesystem::path(SOURCE_DIR) / folder)) {
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".h" && extension != ".c") {
                continue;
            }
            std::stringstream text;
            text << std::ifstream(entry.path()).rdbuf();
            const std::string source = text.str();
            for (const std::regex* pattern : {&call, &constant}) {
                for (std::sregex_iterator it(source.begin(), source.end(), *pattern), end;
                     it != end; ++it) {
                    names.insert((*it)[1]);
                }
            }
            for (std::sregex_iterator it(source.begin(), source.end(), list), end; it != end;
                 ++it) {
                const std::string inside = (*it)[1];
                for (std::sregex_iterator q(inside.begin(), inside.end(), quoted); q != end; ++q) {
                    names.insert((*q)[1]);
                }
            }
        }
    }
    return names;
}

// The ENVIRONMENT section of a manual page, up to the next section.
std::string EnvironmentSection(const std::string& page) {
    std::stringstream text;
    text << std::ifstream(std::filesystem::path(SOURCE_DIR) / "docs/man" / page).rdbuf();
    const std::string all = text.str();
    const auto start = all.find("\n.SH ENVIRONMENT\n");
    if (start == std::string::npos) {
        return {};
    }
    return all.substr(start, all.find("\n.SH ", start + 1) - start);
}

bool NamesWord(const std::string& text, const std::string& name) {
    return std::regex_search(text, std::regex("(^|[^A-Z0-9_])" + name + "([^A-Z0-9_]|$)"));
}

// The variables that have an entry of their own: the manual's tagged
// paragraphs (.TP) are headed by them.
std::set<std::string> EntriesOf(const std::string& manual) {
    std::set<std::string> entries;
    const std::regex manualEntry(R"re(\n\.TP\n\.B\w* ([^\n]*))re"); // past .B or .BR
    const std::regex name(R"re([A-Z][A-Z0-9_]+)re");
    for (std::sregex_iterator it(manual.begin(), manual.end(), manualEntry), end; it != end; ++it) {
        const std::string heading = (*it)[1];
        for (std::sregex_iterator n(heading.begin(), heading.end(), name); n != end; ++n) {
            entries.insert(n->str());
        }
    }
    return entries;
}

TEST(ManualPages, NameEveryVariableTheProgramsRead) {
    const std::set<std::string> read = VariablesTheSourcesRead();
    // The search itself works: these are read in three different ways.
    for (const char* known : {"DISPLAY", "LC_NUMERIC", "DESKTOP_STARTUP_ID"}) {
        ASSERT_TRUE(read.contains(known)) << known << " not found in the sources";
    }
    for (const Program& program : kPrograms) {
        const std::string manual = EnvironmentSection(std::string(program.name) + ".1");
        ASSERT_FALSE(manual.empty()) << program.name << ".1 has no ENVIRONMENT section";
        for (const std::string& name : read) {
            EXPECT_TRUE(NamesWord(manual, name)) << program.name << ".1 lacks " << name;
        }
        // And neither has an entry for one that nothing reads any more.
        for (const std::string& name : EntriesOf(manual)) {
            EXPECT_TRUE(read.contains(name))
                << program.name << " has an entry for " << name << ", which nothing reads";
        }
    }
}

} // namespace
