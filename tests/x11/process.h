#pragma once
// A child process for end-to-end tests: started with posix_spawn, its output
// captured, waited for with a timeout, and killed if it is still running when
// the object goes away.

#include "patience.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace x11test {

struct ExitStatus {
    bool exited = false; // by exit(); otherwise killed by a signal
    int code = 0;        // the exit code when exited
    int signal = 0;      // the signal when killed
    // "exit code 0", "killed by signal 9 (Killed)"
    std::string Describe() const;
};

class Process {
public:
    struct Options {
        // Changes to this process's environment: "NAME=VALUE" sets or
        // replaces NAME, a bare "NAME" removes it.
        std::vector<std::string> environment{};
        // Descriptors of this process that the child gets as the given numbers
        // (parent fd, child fd), such as a pipe end as Xvfb's -displayfd.
        std::vector<std::pair<int, int>> descriptors{};
        // Descriptors the child starts without, as a shell's `2>&-` leaves
        // them; its output on a closed 1 or 2 is not captured.
        std::vector<int> closed{};
    };

    // Starts path (looked up in PATH when it has no slash) with the arguments
    // after argv[0]. Throws std::system_error when it cannot be started.
    Process(std::string path, std::vector<std::string> arguments, Options options);
    Process(std::string path, std::vector<std::string> arguments)
        : Process(std::move(path), std::move(arguments), Options{}) {}
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the end, reading the output meanwhile; empty on timeout.
    std::optional<ExitStatus> WaitForExit(std::chrono::milliseconds timeout);
    bool Running();
    // Sends a signal; no effect once the process has been reaped.
    void Signal(int signal);
    // Kills and reaps the process; its status afterwards.
    ExitStatus Kill();

    // What the process wrote so far (read during WaitForExit and Kill).
    const std::string& Stderr() const { return stderr_; }
    const std::string& Stdout() const { return stdout_; }

private:
    void Pump(int timeoutMs);
    bool Reap(bool block);
    void DrainPipes();

    std::string path_;
    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int stderrFd_ = -1;
    std::optional<ExitStatus> status_;
    std::string stdout_;
    std::string stderr_;
};

} // namespace x11test
