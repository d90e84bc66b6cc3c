/*
 * Starts a child program, collects what it writes to stdout and stderr, and reports how it ended.
 * The constructor sets up two pipes and spawns; WaitForExit then alternates between Reap, which
 * asks for the exit status, and Pump, which empties the pipes into the stored strings. Output is
 * read only inside such calls, not in the background, so a child that writes a lot can stall until
 * one is made. The exit status is kept once known, and signalling relies on it to leave a finished
 * process ID alone.
 */
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace x11test {
namespace {

using Clock = std::chrono::steady_clock;

// The environment as NAME -> "NAME=VALUE", with the changes applied.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
    // Keyed by name, so a later change replaces an earlier entry. A change of FOO=1 sets FOO, FOO=
    // sets it to an empty value, and FOO alone removes it.
    std::map<std::string, std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        entries[entry.substr(0, entry.find('='))] = entry;
    }
    for (const std::string& change : changes) {
        const auto eq = change.find('=');
        if (eq == std::string::npos) {
            entries.erase(change);
        } else {
            entries[change.substr(0, eq)] = change;
        }
    }
    std::vector<std::string> merged;
    for (auto& [name, entry] : entries) {
        merged.push_back(std::move(entry));
    }
    return merged;
}

// The pointers lead into the given strings, which must stay alive and unchanged while they are
// used. The closing null is the end mark posix_spawnp expects.
std::vector<char*> PointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A pipe whose ends are closed on exec; the child's copies are made with dup2.
std::pair<int, int> MakePipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "pipe2");
    }
    return {fds[0], fds[1]};
}

void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        // Marks it closed, so a second call cannot close a number the system has since given to
        // another file.
        fd = -1;
    }
}

// Reads what is there; closes the descriptor at end of file.
void ReadAvailable(int& fd, std::string& into) {
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        CloseIfOpen(fd);
    }
}

class FileActions {
public:
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    void Close(int fd) { posix_spawn_file_actions_addclose(&actions_, fd); }
    void OpenNull(int fd) {
        posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", O_RDONLY, 0);
    }
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

} // namespace

std::string ExitStatus::Describe() const {
    if (exited) {
        return "exit code " + std::to_string(code);
    }
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

Process::Process(std::string path, std::vector<std::string> arguments, Options options)
    : path_(std::move(path)) {
    auto [outRead, outWrite] = MakePipe();
    auto [errRead, errWrite] = MakePipe();
    stdoutFd_ = outRead;
    stderrFd_ = errRead;
    FileActions actions;
    actions.OpenNull(STDIN_FILENO);
    actions.Dup(outWrite, STDOUT_FILENO);
    actions.Dup(errWrite, STDERR_FILENO);
    // Actions run in the child in the order added: the caller's descriptors can thus replace the
    // standard ones, and the closes come last.
    for (const auto& [parentFd, childFd] : options.descriptors) {
        actions.Dup(parentFd, childFd);
    }
    for (int fd : options.closed) {
        actions.Close(fd);
    }
    std::vector<std::string> argv{path_};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = MergedEnvironment(options.environment);
    auto argvPointers = PointersTo(argv);
    auto envPointers = PointersTo(envp);
    const int error = posix_spawnp(&pid_, path_.c_str(), actions.Get(), nullptr,
                                   argvPointers.data(), envPointers.data());
    // While the parent held a write end, the read end would not reach end of file.
    close(outWrite);
    close(errWrite);
    if (error != 0) {
        // No destructor runs for a constructor that throws, so the read ends are closed here.
        CloseIfOpen(stdoutFd_);
        CloseIfOpen(stderrFd_);
        pid_ = -1;
        throw std::system_error(error, std::generic_category(), "cannot start " + path_);
    }
}

Process::~Process() {
    if (pid_ > 0 && !status_) {
        Kill();
    }
    CloseIfOpen(stdoutFd_);
    CloseIfOpen(stderrFd_);
}

void Process::Pump(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {stdoutFd_, stderrFd_}) {
        if (fd >= 0) {
            fds[count++] = pollfd{fd, POLLIN, 0};
        }
    }
    if (count == 0) {
        if (timeoutMs > 0) {
            // With both pipes closed there is nothing to poll; sleeping keeps WaitForExit from
            // spinning.
            usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        }
        return;
    }
    if (poll(fds, count, timeoutMs) <= 0) {
        return;
    }
    for (nfds_t i = 0; i < count; ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        if (fds[i].fd == stdoutFd_) {
            ReadAvailable(stdoutFd_, stdout_);
        } else {
            ReadAvailable(stderrFd_, stderr_);
        }
    }
}

bool Process::Reap(bool block) {
    // A child can be reaped once, so later calls answer from the stored status.
    if (status_) {
        return true;
    }
    int raw = 0;
    pid_t result;
    do {
        result = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result != pid_) {
        return false;
    }
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : 0;
    status.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    status_ = status;
    return true;
}

void Process::DrainPipes() {
    // The child is gone, so its ends are closed unless a grandchild holds them.
    for (int i = 0; i < 100 && (stdoutFd_ >= 0 || stderrFd_ >= 0); ++i) {
        Pump(10);
    }
}

std::optional<ExitStatus> Process::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!Reap(false)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        // Short waits, so an exit is noticed within about 20 ms even when the pipes are quiet;
        // running out of time leaves the child running.
        Pump(static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 20)));
    }
    DrainPipes();
    return status_;
}

bool Process::Running() {
    return !Reap(false);
}

void Process::Signal(int signal) {
    // After reaping, the ID may belong to another process, so it gets no signal.
    if (pid_ > 0 && !Reap(false)) {
        kill(pid_, signal);
    }
}

ExitStatus Process::Kill() {
    Signal(SIGKILL);
    Reap(true);
    DrainPipes();
    return *status_;
}

} // namespace x11test
