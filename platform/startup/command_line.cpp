#include "startup/command_line.h"

#include "forms/handler_guard.h"
#include "resources/resources.h"
#include "runtime/visible_text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <vector>

namespace startup {
namespace {

// A variable of the environment that the platform reads, and what for: the
// help lists them, and a test holds the sources and the manual pages to the
// same list.
struct EnvironmentVariable {
    std::string_view name;
    std::string_view use;
};

constexpr std::array kEnvironment{
    EnvironmentVariable{"SWIVLET_BACKEND", "wayland or x11: the window system to use, no other"},
    EnvironmentVariable{"WAYLAND_DISPLAY", "the Wayland compositor's socket (default wayland-0)"},
    EnvironmentVariable{"WAYLAND_SOCKET", "a connection to a compositor, handed over"},
    EnvironmentVariable{"XDG_RUNTIME_DIR", "where the compositor's and session bus's sockets are"},
    EnvironmentVariable{"DISPLAY", "the X display, where no compositor is reachable"},
    EnvironmentVariable{"RESOURCE_NAME", "the instance name in WM_CLASS on X11"},
    EnvironmentVariable{"DESKTOP_STARTUP_ID", "the launcher's startup notification, on X11"},
    EnvironmentVariable{"XCURSOR_THEME", "the cursor theme, on Wayland"},
    EnvironmentVariable{"XCURSOR_SIZE", "the cursor size in pixels, on Wayland (default 24)"},
    EnvironmentVariable{"LC_ALL", "the locale: decimal separator and code page"},
    EnvironmentVariable{"LC_NUMERIC", "the decimal separator, where LC_ALL is not set"},
    EnvironmentVariable{"LC_CTYPE", "the code page of the text, where LC_ALL is not set"},
    EnvironmentVariable{"LANG", "the locale, where neither of the above is set"},
    EnvironmentVariable{"NO_AT_BRIDGE", "1: stay off the accessibility bus"},
    EnvironmentVariable{"AT_SPI_BUS_ADDRESS", "the accessibility bus"},
    EnvironmentVariable{"DBUS_SESSION_BUS_ADDRESS",
                        "the session bus, to find the accessibility bus"},
};

constexpr int kHelp = 'h';
constexpr int kVersion = 'V';

CommandLineOutcome Refuse(std::string refusal) {
    return {CommandLineAction::Refuse, std::move(refusal)};
}

// Raw: the line that reports a refusal writes out control characters.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '\'').append(text).append(1, '\'');
    return quoted;
}

// Writes all of text to stdout; false, errno set, when stdout does not take it.
bool WriteOut(const std::string& text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
           std::fflush(stdout) == 0;
}

[[noreturn]] void PrintAndExit(const std::string& text, std::string_view what) {
    if (!WriteOut(text)) {
        forms::FailStartup("cannot write the " + std::string(what) + ": " + std::strerror(errno));
    }
    std::exit(0);
}

} // namespace

CommandLineOutcome ParseCommandLine(std::span<const char* const> arguments) {
    static constexpr std::array<option, 3> kLongOptions{{
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    }};
    // getopt_long moves the arguments that are no options to the end, as the
    // usual programs do: it gets a copy, with a name in front as it expects.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("program"));
    for (const char* argument : arguments) {
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size() - 1);
    // Its messages would name argv[0] and show the arguments raw; the
    // refusal is worded here instead. optind 0 starts it afresh.
    opterr = 0;
    optind = 0;
    for (;;) {
        const int found = getopt_long(argc, argv.data(), "hV", kLongOptions.data(), nullptr);
        if (found == -1) {
            break;
        }
        if (found == kHelp) {
            return {CommandLineAction::Help, {}};
        }
        if (found == kVersion) {
            return {CommandLineAction::Version, {}};
        }
        // getopt_long tells the three apart by optopt: 0 for an unknown
        // long option, the option's own letter for a long one given a value,
        // else the unknown letter; the long ones are the argument just read.
        if (optopt != 0 && optopt != kHelp && optopt != kVersion) {
            return Refuse("unknown option " + Quoted(std::string{'-', static_cast<char>(optopt)}));
        }
        const std::string_view given = argv[optind - 1];
        if (optopt != 0) {
            return Refuse("option " + Quoted(given.substr(0, given.find('='))) + " takes no value");
        }
        if (const auto equals = given.find('='); equals != std::string_view::npos) {
            return Refuse("unknown option " + Quoted(given.substr(0, equals)));
        }
        return Refuse("unknown option " + Quoted(given));
    }
    if (optind < argc) {
        return Refuse("takes no file or other argument (given " + Quoted(argv[optind]) + ")");
    }
    return {};
}

static std::string UsageText(std::string_view program) {
    std::string text = "Usage: " + runtime::VisibleText(program) + " [OPTION]\n";
    text += "Opens the program's window on a Wayland compositor or an X display.\n"
            "It takes no file or other argument.\n"
            "\n"
            "  -h, --help     print this help and exit\n"
            "  -V, --version  print the program's name and version and exit\n"
            "\n"
            "Environment:\n";
    for (const EnvironmentVariable& variable : kEnvironment) {
        std::string line = "  " + std::string(variable.name);
        line.resize(std::max<std::size_t>(line.size() + 2, 28), ' ');
        text += line + std::string(variable.use) + "\n";
    }
    text += "\n"
            "Exit status: 0 when the window was closed, 1 when the window system cannot be\n"
            "used or is lost, 2 for a wrong command line.\n";
    return text;
}

static std::string VersionLine(std::string_view program, const resources::VersionRecord& record) {
    return runtime::VisibleText(program) + " " + resources::VersionText(record.fixed.fileVersion) +
           "\n";
}

void HandleCommandLine(int argc, char* argv[]) {
    const std::span<const char* const> arguments(argc > 1 ? const_cast<const char* const*>(argv + 1)
                                                          : nullptr,
                                                 argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    const CommandLineOutcome outcome = ParseCommandLine(arguments);
    const std::string_view program = program_invocation_short_name;
    switch (outcome.action) {
    case CommandLineAction::Run:
        return;
    case CommandLineAction::Help:
        PrintAndExit(UsageText(program), "help");
    case CommandLineAction::Version: {
        const auto record = resources::LoadVersionRecord();
        if (!record) {
            forms::FailStartup("the program's version record is missing or malformed");
        }
        PrintAndExit(VersionLine(program, *record), "version");
    }
    case CommandLineAction::Refuse:
        forms::ReportError(outcome.refusal + "; try '" + std::string(program) + " --help'");
        std::exit(2);
    }
}

} // namespace startup
