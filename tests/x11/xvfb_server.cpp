/*
 * Runs an Xvfb process and cleans up after it. The constructor passes the server one end of a pipe
 * and blocks until the display number arrives there, which also tells that the server has started.
 * The destructor asks the process to end and falls back on Kill, which removes the leftover files
 * by hand. Both build on displayName_, set only once startup has succeeded.
 */
#include "xvfb_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace x11test {
namespace {

constexpr int kDisplayFd = 3;

class Pipe {
public:
    Pipe() {
        // Close-on-exec keeps both ends from leaking into programs started elsewhere in the test.
        if (pipe2(fds_, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~Pipe() {
        CloseWriteEnd();
        close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int ReadEnd() const { return fds_[0]; }
    int WriteEnd() const { return fds_[1]; }
    void CloseWriteEnd() {
        if (fds_[1] >= 0) {
            close(fds_[1]);
            // Marks the end as closed, so the destructor does not close a descriptor number that
            // may have been reused since.
            fds_[1] = -1;
        }
    }

private:
    int fds_[2];
};

// Reads the "N\n" that -displayfd writes; empty when nothing comes in time.
std::string ReadDisplayNumber(int fd, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::string text;
    // A read may bring only part of the line, such as "1" and then "2\n" for display 12, so the
    // text is collected until the newline.
    while (text.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The time left is worked out anew for each round, so a number arriving in pieces cannot
        // stretch the timeout.
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char buffer[32];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

// Gives -1 when the file is missing or does not start with a number, which matches no real
// process.
pid_t LockOwner(const std::string& lockPath) {
    std::ifstream lock(lockPath);
    long pid = 0;
    return lock >> pid ? static_cast<pid_t>(pid) : pid_t{-1};
}

} // namespace

XvfbServer::XvfbServer(std::string screen, std::vector<std::string> options,
                       std::chrono::milliseconds timeout) {
    Pipe displayPipe;
    Process::Options processOptions;
    processOptions.descriptors.emplace_back(displayPipe.WriteEnd(), kDisplayFd);
    std::vector<std::string> arguments{
        "-displayfd", std::to_string(kDisplayFd), "-screen", "0", screen, "-nolisten", "tcp",
        "-noreset"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    process_ = std::make_unique<Process>("Xvfb", std::move(arguments), processOptions);
    // With this copy open, the read end would never report end of file, and a server that died at
    // startup would cost the whole timeout.
    displayPipe.CloseWriteEnd();
    const std::string number = ReadDisplayNumber(displayPipe.ReadEnd(), timeout);
    if (number.empty()) {
        // The destructor does not run when a constructor throws, so the process is ended here. The
        // class's own Kill needs displayName_, which is still empty.
        process_->Kill();
        throw std::runtime_error("Xvfb did not start: " + process_->Stderr());
    }
    displayName_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    // A polite end lets the server remove its socket and lock file itself.
    process_->Signal(SIGTERM);
    if (!process_->WaitForExit(std::chrono::seconds(5))) {
        Kill();
    }
}

void XvfbServer::Kill() {
    const pid_t pid = process_->Pid();
    process_->Kill();
    // What a killed server leaves behind, unless another server has taken
    // the number since: its lock file would name another process.
    const std::string number = displayName_.substr(1);
    const std::string lockPath = "/tmp/.X" + number + "-lock";
    if (LockOwner(lockPath) == pid) {
        // The socket goes before the lock file: while the lock exists no other server takes the
        // number, so the socket removed cannot be a newcomer's.
        unlink(("/tmp/.X11-unix/X" + number).c_str());
        unlink(lockPath.c_str());
    }
}

bool XvfbServer::Available() {
    const char* path = std::getenv("PATH");
    // An unset PATH is read as an empty list, which gives false.
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && access((dir + "/Xvfb").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace x11test
