// The programs' command line, run as a user runs them, with no window
// system in reach: --help and --version answer without one, anything else
// ends with one line and status 2. And the environment variables the
// platform reads are those that --help and both manual pages name.

#include "process.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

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

Ran RunProgram(const Program& program, const std::vector<std::string>& arguments,
               std::vector<std::pair<int, int>> descriptors = {}) {
    x11test::Process process(program.path, arguments, {kNoWindowSystem, std::move(descriptors)});
    const auto status = process.WaitForExit(x11test::kPatience);
    if (!status) {
        ADD_FAILURE() << program.name << " still runs";
        return {};
    }
    return {*status, process.Stdout(), process.Stderr()};
}

std::string Substituted(std::string text, const Program& program) {
    for (std::size_t at; (at = text.find("{P}")) != std::string::npos;) {
        text.replace(at, 3, program.name);
    }
    return text;
}

enum class Says { Help, Version, Refusal, NoDisplay };

struct CommandLineCase {
    const char* label;
    std::vector<std::string> arguments;
    int status;
    Says says;
    const char* refusal = ""; // for Says::Refusal, {P} the program's name
};

void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.label;
}

constexpr const char* kVersionLine = "{P} " SWIVLET_VERSION "\n";

class CommandLineTable : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTable, EndsAsTheConventionsSay) {
    const CommandLineCase& c = GetParam();
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const Ran ran = RunProgram(program, c.arguments);
        EXPECT_TRUE(ran.status.exited && ran.status.code == c.status)
            << ran.status.Describe() << "\n"
            << ran.err;
        switch (c.says) {
        case Says::Help:
            EXPECT_TRUE(ran.out.starts_with(Substituted("Usage: {P} [OPTION]\n", program)))
                << ran.out;
            EXPECT_NE(ran.out.find("--version"), std::string::npos) << ran.out;
            EXPECT_EQ(ran.err, "");
            break;
        case Says::Version:
            EXPECT_EQ(ran.out, Substituted(kVersionLine, program));
            EXPECT_EQ(ran.err, "");
            break;
        case Says::Refusal:
            EXPECT_EQ(ran.out, "");
            EXPECT_EQ(
                ran.err,
                Substituted(std::string("{P}: ") + c.refusal + "; try '{P} --help'\n", program));
            break;
        case Says::NoDisplay:
            // It went on to start, and stopped for want of a window system.
            EXPECT_EQ(ran.err,
                      Substituted("{P}: cannot open X display: DISPLAY is not set\n", program));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineTable,
    testing::Values(
        CommandLineCase{"help", {"--help"}, 0, Says::Help},
        CommandLineCase{"h", {"-h"}, 0, Says::Help},
        CommandLineCase{"help_abbreviated", {"--he"}, 0, Says::Help},
        CommandLineCase{"help_clustered_before_unknown", {"-hx"}, 0, Says::Help},
        CommandLineCase{"help_after_a_file", {"notes.txt", "--help"}, 0, Says::Help},
        CommandLineCase{"help_before_unknown", {"--help", "--bogus"}, 0, Says::Help},
        CommandLineCase{"version", {"--version"}, 0, Says::Version},
        CommandLineCase{"V", {"-V"}, 0, Says::Version},
        CommandLineCase{"version_abbreviated", {"--vers"}, 0, Says::Version},
        CommandLineCase{"version_before_help", {"-V", "-h"}, 0, Says::Version},
        CommandLineCase{"unknown_long", {"--bogus"}, 2, Says::Refusal, "unknown option '--bogus'"},
        CommandLineCase{
            "unknown_long_with_value", {"--bogus=1"}, 2, Says::Refusal, "unknown option '--bogus'"},
        CommandLineCase{"unknown_short", {"-x"}, 2, Says::Refusal, "unknown option '-x'"},
        CommandLineCase{
            "unknown_short_before_help", {"-xh"}, 2, Says::Refusal, "unknown option '-x'"},
        CommandLineCase{"unknown_before_help",
                        {"--bogus", "--help"},
                        2,
                        Says::Refusal,
                        "unknown option '--bogus'"},
        CommandLineCase{
            "value_for_help", {"--help=all"}, 2, Says::Refusal, "option '--help' takes no value"},
        CommandLineCase{"value_for_version",
                        {"--version=2"},
                        2,
                        Says::Refusal,
                        "option '--version' takes no value"},
        CommandLineCase{"a_file",
                        {"notes.txt"},
                        2,
                        Says::Refusal,
                        "takes no file or other argument (given 'notes.txt')"},
        CommandLineCase{"standard_input",
                        {"-"},
                        2,
                        Says::Refusal,
                        "takes no file or other argument (given '-')"},
        CommandLineCase{"help_after_end_of_options",
                        {"--", "--help"},
                        2,
                        Says::Refusal,
                        "takes no file or other argument (given '--help')"},
        CommandLineCase{
            "empty_argument", {""}, 2, Says::Refusal, "takes no file or other argument (given '')"},
        CommandLineCase{"terminal_escapes",
                        {"--\x1b]0;owned\x07", "x"},
                        2,
                        Says::Refusal,
                        "unknown option '--\\x1b]0;owned\\x07'"},
        CommandLineCase{"end_of_options_alone", {"--"}, 1, Says::NoDisplay},
        CommandLineCase{"none", {}, 1, Says::NoDisplay}),
    [](const testing::TestParamInfo<CommandLineCase>& param) { return param.param.label; });

TEST(CommandLine, HelpAndVersionThatCannotBeWrittenEndWithStatus1) {
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0) << "no /dev/full";
    for (const Program& program : kPrograms) {
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(std::string(program.name) + " " + option);
            const Ran ran = RunProgram(program, {option}, {{full, STDOUT_FILENO}});
            EXPECT_TRUE(ran.status.exited && ran.status.code == 1) << ran.status.Describe();
            EXPECT_TRUE(ran.err.starts_with(std::string(program.name) + ": cannot write the "))
                << ran.err;
            EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
        }
    }
    close(full);
}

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

// The variables that have an entry of their own: a line of the help's
// environment list begins with each, the manual's tagged paragraphs (.TP)
// are headed by them.
std::set<std::string> EntriesOf(const std::string& help, const std::string& manual) {
    std::set<std::string> entries;
    const std::regex helpEntry(R"re(\n  ([A-Z][A-Z0-9_]*) )re");
    for (std::sregex_iterator it(help.begin(), help.end(), helpEntry), end; it != end; ++it) {
        entries.insert((*it)[1]);
    }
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

TEST(CommandLine, HelpAndManualPagesNameEveryVariableTheProgramsRead) {
    const std::set<std::string> read = VariablesTheSourcesRead();
    // The search itself works: these are read in three different ways.
    for (const char* known : {"DISPLAY", "LC_NUMERIC", "DESKTOP_STARTUP_ID"}) {
        ASSERT_TRUE(read.contains(known)) << known << " not found in the sources";
    }
    for (const Program& program : kPrograms) {
        const std::string help = RunProgram(program, {"--help"}).out;
        const std::string manual = EnvironmentSection(std::string(program.name) + ".1");
        ASSERT_FALSE(manual.empty()) << program.name << ".1 has no ENVIRONMENT section";
        for (const std::string& name : read) {
            EXPECT_TRUE(NamesWord(help, name)) << program.name << " --help lacks " << name;
            EXPECT_TRUE(NamesWord(manual, name)) << program.name << ".1 lacks " << name;
        }
        // And neither has an entry for one that nothing reads any more.
        for (const std::string& name : EntriesOf(help, manual)) {
            EXPECT_TRUE(read.contains(name))
                << program.name << " has an entry for " << name << ", which nothing reads";
        }
    }
}

} // namespace
