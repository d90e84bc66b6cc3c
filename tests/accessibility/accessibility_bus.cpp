/*
 * Builds private D-Bus set-ups for tests by running the real daemons as child processes and
 * questioning them through dbus-send. Both classes make a fresh folder under /tmp and start a
 * session bus whose configuration lies there. AccessibilityBus goes on to run the launcher on that
 * bus, polls until the second bus's address is known, looks up that bus's pid, waits for the
 * registry to answer and turns IsEnabled on. Each step uses an address or process from an earlier
 * one, so their order is fixed. Teardown runs the other way, with the folder last.
 */
#include "accessibility_bus.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace a11ytest {
namespace {

using namespace std::chrono_literals;

constexpr int kAddressFd = 3;
constexpr const char* kLauncher = "/usr/libexec/at-spi-bus-launcher";

// Reads one line from fd within timeout; empty when none comes.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
    // One deadline covers the whole line, so a writer that sends it in pieces can't stretch the
    // wait: with a 1000 ms timeout and a first piece after 300 ms, the next poll gets about 700
    // ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // The remaining time is tested before poll sees it, because poll takes a negative timeout
        // as "wait forever".
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return {};
        }
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // Zero means the writer closed its end before finishing the line; the partial text is
        // dropped, so callers never get half an address.
        if (n <= 0) {
            return {};
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

// The tests' session buses start no service on demand: the standard one
// would start whatever the machine has installed, a desktop portal among
// them when libdecor's title-bar plugin reads its settings (slow under load,
// and it starts the bus launcher in turn).
constexpr const char* kBusWithoutServices = R"(<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// A session bus that says its address on a pipe, its configuration written
// into folder.
std::unique_ptr<x11test::Process> StartSessionBus(std::string& address,
                                                  const std::filesystem::path& folder) {
    const std::filesystem::path config = folder / "session.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the daemon reads it.
    std::ofstream(config) << kBusWithoutServices;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    x11test::Process::Options options;
    options.descriptors.emplace_back(fds[1], kAddressFd);
    auto bus = std::make_unique<x11test::Process>(
        "dbus-daemon",
        std::vector<std::string>{"--config-file=" + config.string(), "--nofork", "--nosyslog",
                                 "--print-address=" + std::to_string(kAddressFd)},
        options);
    // This copy of the write end has to go before the read: while it is open, a daemon that dies
    // early would cause no end of file, and ReadLine would sit out its full timeout.
    close(fds[1]);
    address = ReadLine(fds[0], x11test::kPatience);
    close(fds[0]);
    if (address.empty()) {
        throw std::runtime_error("the session bus did not start: " + bus->Stderr());
    }
    return bus;
}

// The kernel lists children per thread; this reads the main thread's list, whose thread id equals
// the pid. Gives -1 when the file can't be read or lists nothing yet, so a caller can poll it.
pid_t FirstChildOf(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                           "/children");
    long child = -1;
    return children >> child ? static_cast<pid_t>(child) : pid_t{-1};
}

// A call to the registry, which the bus starts on demand.
bool AskRegistry(const std::string& address) {
    x11test::Process ask("dbus-send",
                         {"--bus=" + address, "--print-reply", "--dest=org.a11y.atspi.Registry",
                          "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible.GetRole"});
    const auto status = ask.WaitForExit(x11test::kPatience);
    return status && status->exited && status->code == 0;
}

} // namespace

AccessibilityBus::AccessibilityBus(const x11test::XDisplay& x) {
    StartLauncher(&x);
}

AccessibilityBus::AccessibilityBus() {
    StartLauncher(nullptr);
}

// Empty on any failure, which StartLauncher takes as "ask again". The literal reply comes indented
// and with a newline, so both ends are trimmed: for three spaces, "unix:path=/tmp/x" and a
// newline, first is 3, last is 18, and 16 characters are kept.
std::string AccessibilityBus::AskLauncherForAddress() const {
    x11test::Process ask("dbus-send",
                         {"--bus=" + sessionAddress_, "--print-reply=literal",
                          "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
    const auto status = ask.WaitForExit(x11test::kPatience);
    if (!status || !status->exited || status->code != 0) {
        return {};
    }
    const std::string& said = ask.Stdout();
    const std::size_t first = said.find_first_not_of(" \t\n");
    const std::size_t last = said.find_last_not_of(" \t\n");
    return first == std::string::npos ? std::string() : said.substr(first, last - first + 1);
}

void AccessibilityBus::StartLauncher(const x11test::XDisplay* x) {
    char pattern[] = "/tmp/a11y-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    if (!mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    runtimeDir_ = pattern;
    session_ = StartSessionBus(sessionAddress_, runtimeDir_);
    // Settings in memory: what a test sets never reaches the user's.
    std::vector<std::string> environment{"DBUS_SESSION_BUS_ADDRESS=" + sessionAddress_,
                                         "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
                                         "GSETTINGS_BACKEND=memory"};
    environment.push_back(x ? "DISPLAY=" + x->Name() : "DISPLAY");
    // The launcher is told to start its bus at once because, with an X server, the loop below only
    // reads a root window property and sends no request that would start it.
    launcher_ = std::make_unique<x11test::Process>(
        kLauncher, std::vector<std::string>{"--launch-immediately"},
        x11test::Process::Options{std::move(environment)});
    const bool announced = x11test::WaitUntil(
        [&] {
            if (!x) {
                address_ = AskLauncherForAddress();
                return !address_.empty();
            }
            address_ = x->PropertyBytes(x->Root(), "AT_SPI_BUS");
            // With nothing but terminators, or no property yet, find_last_not_of gives npos, and
            // npos + 1 wraps to 0: the whole string is erased and the poll goes on.
            address_.erase(address_.find_last_not_of('\0') + 1); // the launcher's terminator
            return !address_.empty();
        },
        x11test::kPatience);
    if (!announced) {
        throw std::runtime_error("the accessibility bus was not announced: " + launcher_->Stderr());
    }
    // A timeout here is not an error: busPid_ stays -1 and KillBus then ends the launcher alone.
    x11test::WaitUntil([&] { return (busPid_ = FirstChildOf(launcher_->Pid())) > 0; },
                       x11test::kPatience);
    // A client lists the desktop's applications from the registry when it
    // starts; so the registry is started first, as a desktop session does.
    if (!x11test::WaitUntil([&] { return AskRegistry(address_); }, x11test::kPatience)) {
        throw std::runtime_error("the accessibility registry did not start on " + address_ +
                                 "; the launcher said: " + launcher_->Stderr());
    }
    SetEnabled(true);
}

void AccessibilityBus::SetEnabled(bool enabled) const {
    x11test::Process set("dbus-send",
                         {"--bus=" + sessionAddress_, "--print-reply", "--dest=org.a11y.Bus",
                          "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                          "string:org.a11y.Status", "string:IsEnabled",
                          std::string("variant:boolean:") + (enabled ? "true" : "false")});
    const auto status = set.WaitForExit(x11test::kPatience);
    if (!status || !status->exited || status->code != 0) {
        throw std::runtime_error("the launcher did not take IsEnabled: " + set.Stderr());
    }
}

AccessibilityBus::~AccessibilityBus() {
    KillBus();
    // The session bus outlives the launcher that is connected to it, and the folder goes once both
    // have ended. The error code keeps remove_all from throwing out of a destructor.
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(runtimeDir_, ignored);
}

std::vector<std::string> AccessibilityBus::Environment() const {
    return {"DBUS_SESSION_BUS_ADDRESS=" + sessionAddress_, "AT_SPI_BUS_ADDRESS",
            "XDG_RUNTIME_DIR=" + runtimeDir_.string()};
}

void AccessibilityBus::KillBus() {
    // The bus first: the launcher would end it politely.
    if (busPid_ > 0) {
        kill(busPid_, SIGKILL);
        busPid_ = -1;
    }
    launcher_.reset();
}

SessionBusOnly::SessionBusOnly() {
    char pattern[] = "/tmp/a11y-session-XXXXXX";
    if (!mkdtemp(pattern)) {
        throw std::runtime_error("mkdtemp failed");
    }
    configDir_ = pattern;
    session_ = StartSessionBus(address_, configDir_);
}

SessionBusOnly::~SessionBusOnly() {
    // The daemon is stopped before the folder holding its configuration is removed.
    session_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(configDir_, ignored);
}

} // namespace a11ytest
