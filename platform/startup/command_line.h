#pragma once
// The programs' command line. They take no file and no setting on it, only
// the two options every program answers: --help and --version, each of which
// prints and ends the program before any window system is touched. Anything
// else ends it with one line and status 2.

#include <span>
#include <string>
#include <string_view>

namespace startup {

enum class CommandLineAction { Run, Help, Version, Refuse };

struct CommandLineOutcome {
    CommandLineAction action = CommandLineAction::Run;
    std::string refusal; // for Refuse: what is wrong, without the program's name
};

// arguments is argv without argv[0]. Options as getopt_long reads them:
// -h, --help, -V, --version, clustered short options, unambiguous
// abbreviations of the long ones, "--" ending the options; the first of
// help and version found decides. An unknown option, a value given to one
// of them, or any argument that is not an option refuses.
CommandLineOutcome ParseCommandLine(std::span<const char* const> arguments);

// Reads the command line of the running program and acts on it: returns for
// Run; prints the help or the version on stdout and exits 0 (1 when stdout
// cannot take it, or the program carries no readable version record);
// refuses on stderr with a hint to --help and exits 2.
void HandleCommandLine(int argc, char* argv[]);

} // namespace startup
