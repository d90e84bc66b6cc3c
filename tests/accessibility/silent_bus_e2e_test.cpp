// An accessibility bus that is announced but does not answer as a bus: the
// program stays usable and closes at once whatever the peer does; a bus
// that comes late still gets the program.

#include "accessibility_bus.h"
#include "atspi_client.h"
#include "desk.h"
#include "desk_requirement.h"
#include "program_fixture.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace a11ytest {
namespace {

// Puts a silent socket, a late bus or a switched-off one where the program looks for
// accessibility, then drives the program through a Desk and judges it by its pixels, exit status
// and output. BusTest owns the desk and a scratch folder with the socket path; each suite's SetUp
// passes it the window system, and its helpers need the desk made there. SilentPeer has to listen
// before StartProgram, while LateBus starts the program first and links the path to a real bus
// afterwards. AccessibilityOff leaves that path unused and takes its environment from the bus
// itself.
const std::string kLeakOptions =
    "LSAN_OPTIONS=suppressions=" LSAN_SUPPRESSIONS ":print_suppressions=0";

const ProgramCase kSwivlet{"Swivlet", SWIVLET_PATH, "Rotierte Schrift"};
// The name is also what FindApplication looks for on the bus, and it becomes part of the gtest
// case names, so it must stay plain letters, digits or underscores.
const ProgramCase kCapsotta{"Capsotta", CAPSOTTA_PATH, "Form1"};

// Owns one file descriptor, with -1 for none. It can be move-constructed but neither copied nor
// assigned, so no descriptor is ever closed by two owners.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    // Leaves -1 behind, so the destructor of the moved-from object closes nothing.
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

sockaddr_un AddressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // On Linux sun_path holds 108 bytes: a path of 107 characters fits and one of 108 is refused,
    // which keeps the last byte for the terminator.
    if (text.size() >= sizeof(address.sun_path)) {
        throw std::runtime_error("socket path too long: " + text);
    }
    // string::copy writes no terminator; the zeroes from the initialization above supply it.
    text.copy(address.sun_path, text.size());
    return address;
}

// Returns a listening socket or throws, so callers need no check. The path must not exist yet,
// since bind fails on a name that is already there.
Descriptor Listening(const std::filesystem::path& path, int backlog) {
    Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_un address = AddressOf(path);
    if (fd.Get() < 0 ||
        bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd.Get(), backlog) != 0) {
        throw std::runtime_error("cannot listen on " + path.string());
    }
    return fd;
}

enum class Peer {
    AcceptsAndNeverAnswers, // the kernel takes the connection; nobody reads
    FullBacklog,            // a connect waits for room that never comes
    SendsJunk,              // answers the handshake with garbage, then waits
};

const char* NameOf(Peer peer) {
    switch (peer) {
    case Peer::AcceptsAndNeverAnswers:
        return "AcceptsAndNeverAnswers";
    case Peer::FullBacklog:
        return "FullBacklog";
    case Peer::SendsJunk:
        return "SendsJunk";
    }
    return "?";
}

// A socket where a bus should be, behaving as peer says; for the life of
// the object.
class SilentPeer {
public:
    // On Linux a backlog of 0 still takes one connection, so FullBacklog is not in effect until
    // FillBacklog has used up that room. The other peers get 16, enough for the program's connects
    // to succeed at once.
    SilentPeer(Peer peer, const std::filesystem::path& path)
        : listener_(Listening(path, peer == Peer::FullBacklog ? 0 : 16)) {
        if (peer == Peer::FullBacklog) {
            FillBacklog(path);
        }
        if (peer == Peer::SendsJunk) {
            if (pipe2(stop_, O_CLOEXEC) != 0) {
                throw std::runtime_error("no pipe");
            }
            // Started last, because the thread reads listener_ and stop_ from its first step.
            junk_ = std::thread([this] { AnswerWithJunk(); });
        }
    }
    ~SilentPeer() {
        // Only SendsJunk has a thread, so joinable() also tells whether the pipe exists. The byte
        // wakes the thread out of its poll, and the pipe is closed only after the join, when
        // nobody polls it any more. A std::thread destroyed without the join would end the whole
        // test process.
        if (junk_.joinable()) {
            const char stop = 's';
            (void)!write(stop_[1], &stop, 1);
            junk_.join();
            close(stop_[0]);
            close(stop_[1]);
        }
    }
    // The thread works on this very object, so it must not be copied or moved away; deleting the
    // copies rules out the moves too.
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

private:
    // Connections of the test's own, never accepted, until one no longer
    // fits.
    void FillBacklog(const std::filesystem::path& path) {
        const sockaddr_un address = AddressOf(path);
        for (;;) {
            // Nonblocking, so that a full queue shows as a failed connect with EAGAIN. A blocking
            // connect would wait here for an accept that never comes.
            Descriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
                0) {
                // A gtest ASSERT needs a function that returns void, which the constructor is not.
                // Another errno means the connect failed for a reason other than a full queue.
                ASSERT_EQ(errno, EAGAIN) << "the backlog did not fill";
                return;
            }
            fillers_.push_back(std::move(fd));
        }
    }

    void AnswerWithJunk() {
        std::vector<Descriptor> accepted;
        for (;;) {
            // Built anew each round with revents at zero: after an EINTR neither entry looks ready
            // and the loop just polls again. The timeout of -1 lets the thread sleep until a
            // connection or the stop byte comes.
            pollfd fds[] = {{listener_.Get(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                return;
            }
            // Looked at before the listener, so a stop is obeyed even when more connections are
            // waiting.
            if (fds[1].revents) {
                return;
            }
            if (fds[0].revents & POLLIN) {
                Descriptor fd(accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
                static constexpr char kJunk[] = "\x7f\x01junk that is no AUTH reply\r\n\xff\xfe";
                (void)!write(fd.Get(), kJunk, sizeof kJunk - 1);
                // Kept open until the thread ends: the program sees garbage and then silence, not
                // a hang-up that would tell it to give up.
                accepted.push_back(std::move(fd));
            }
        }
    }

    Descriptor listener_;
    std::vector<Descriptor> fillers_;
    int stop_[2] = {-1, -1};
    std::thread junk_;
};

struct SilentCase {
    WindowSystem system;
    ProgramCase program;
    Peer peer;
};

// gtest finds this by argument lookup, so it has to stay in the namespace of SilentCase; without
// it a failure would show the parameter as raw bytes.
void PrintTo(const SilentCase& c, std::ostream* os) {
    *os << NameOf(c.system) << " " << c.program.name << " " << NameOf(c.peer);
}

class BusTest : public ::testing::Test {
protected:
    // A skip returns from here with desk_ still null. gtest then leaves out the test body but
    // still runs TearDown, which therefore has to cope with a null desk and an empty folder_.
    void SetUpOn(WindowSystem system) {
        A11YTEST_SKIP_UNLESS_DESK_FOR(system);
        desk_ = Desk::Make(system);
        // The name of a parameterized test has a slash before its parameter, so this is a folder
        // within a folder, hence create_directories. The process id keeps parallel runs apart. The
        // whole path must fit into a socket address, which limits how long test and case names can
        // grow.
        folder_ = std::filesystem::temp_directory_path() /
                  ("silent-bus-" + std::to_string(getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, and a socket left by an earlier run would make bind fail.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        socket_ = folder_ / "bus";
    }
    void TearDown() override {
        desk_.reset();
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(folder_, ignored);
    }

    // A bus announced by the variable alone, at socket_, and no session bus.
    void StartProgram(const ProgramCase& program) {
        desk_->Start(program, {"AT_SPI_BUS_ADDRESS=unix:path=" + socket_.string(),
                               "DBUS_SESSION_BUS_ADDRESS", kLeakOptions});
    }

    // An input that shows: the loop runs, past the step after the first
    // frame that starts the asking. A click at (x, y), then Tab: Swivlet
    // draws at the click, Capsotta moves its focus on.
    void ExpectInputDraws(int x = 150, int y = 97) {
        // Taken before the input, as WaitForChange compares against it. Each call takes a new
        // picture, so a second call needs a further change and cannot pass on what the first one
        // drew.
        const x11test::RgbImage before = desk_->Pixels();
        desk_->Click(e2e::Scaled(x), e2e::Scaled(y));
        desk_->PressKey(x11test::KeyName::Tab);
        EXPECT_TRUE(desk_->WaitForChange(before)) << "the input drew nothing";
    }

    void ExpectClosesQuietly() {
        desk_->Close();
        const auto status = desk_->Program().WaitForExit(x11test::kPatience);
        // An empty status means the wait timed out; the ASSERT returns here, before the status is
        // dereferenced below.
        ASSERT_TRUE(status) << "the program did not end when its window was closed";
        EXPECT_TRUE(status->exited && status->code == 0) << status->Describe();
        // Any output at all fails the case. That is why kLeakOptions sets print_suppressions=0:
        // LeakSanitizer would otherwise list the suppressions it used on stderr.
        EXPECT_EQ(desk_->Program().Stderr(), "");
        EXPECT_EQ(desk_->Program().Stdout(), "");
    }

    std::unique_ptr<Desk> desk_;
    std::filesystem::path folder_;
    std::filesystem::path socket_;
};

class SilentBus : public BusTest, public testing::WithParamInterface<SilentCase> {
protected:
    void SetUp() override { SetUpOn(GetParam().system); }
};

TEST_P(SilentBus, TheProgramStaysUsableAndClosesAtOnce) {
    // Made before the program starts, so the socket already behaves as the case says at the first
    // connect. It lives to the end of the test, so the program also has to close while the peer is
    // still silent.
    const SilentPeer peer(GetParam().peer, socket_);
    StartProgram(GetParam().program);
    ExpectInputDraws();
    ExpectInputDraws(40, 200); // and again, while the bus is still being waited for
    ExpectClosesQuietly();
}

// gtest wants unique names of letters, digits and underscores; system, program and peer together
// make each case unique.
std::string SilentName(const testing::TestParamInfo<SilentCase>& info) {
    return std::string(NameOf(info.param.system)) + "_" + info.param.program.name + "_" +
           NameOf(info.param.peer);
}

// X11 runs both programs against all three peers; each Wayland compositor adds a single pairing,
// which makes eight cases.
INSTANTIATE_TEST_SUITE_P(
    Peers, SilentBus,
    testing::Values(SilentCase{WindowSystem::X11, kSwivlet, Peer::AcceptsAndNeverAnswers},
                    SilentCase{WindowSystem::X11, kCapsotta, Peer::AcceptsAndNeverAnswers},
                    SilentCase{WindowSystem::X11, kSwivlet, Peer::FullBacklog},
                    SilentCase{WindowSystem::X11, kCapsotta, Peer::FullBacklog},
                    SilentCase{WindowSystem::X11, kSwivlet, Peer::SendsJunk},
                    SilentCase{WindowSystem::X11, kCapsotta, Peer::SendsJunk},
                    SilentCase{WindowSystem::Weston, kCapsotta, Peer::AcceptsAndNeverAnswers},
                    SilentCase{WindowSystem::Sway, kSwivlet, Peer::FullBacklog}),
    SilentName);

std::string SystemName(const testing::TestParamInfo<WindowSystem>& info) {
    return NameOf(info.param);
}

// The address names a socket that is not there when the program starts;
// the bus comes afterwards, and the program joins it.
class LateBus : public BusTest, public testing::WithParamInterface<WindowSystem> {
protected:
    void SetUp() override { SetUpOn(GetParam()); }
};

TEST_P(LateBus, TheProgramJoinsABusThatComesAfterItStarted) {
    StartProgram(kCapsotta);
    ExpectInputDraws();
    const auto bus = desk_->StartBus();
    const std::string prefix = "unix:path=";
    const std::string& address = bus->Address();
    // Only a bus at a file path can be reached through a symbolic link, which is how it is put in
    // place below.
    if (!address.starts_with(prefix)) {
        GTEST_SKIP() << "the launcher's bus is not at a path: " << address;
    }
    // Cuts the path out of the address. In "unix:path=/tmp/bus,guid=ab" the prefix is 10
    // characters and the comma is at 18, so 8 characters remain: "/tmp/bus". With no comma find
    // returns npos, and substr stops at the end of the string.
    const std::string target = address.substr(prefix.size(), address.find(',') - prefix.size());
    // Connecting to a link reaches the socket it points to, so the address the program was given
    // at its start now leads to the real bus.
    std::filesystem::create_symlink(target, socket_);
    Client client(bus->Address());
    Accessible application;
    EXPECT_TRUE(client.WaitFor([&] {
        return (application = client.FindApplication(kCapsotta.name)) != nullptr;
    })) << "the program did not join the bus that came late; it said: "
        << desk_->Program().Stderr();
    ExpectClosesQuietly();
}

INSTANTIATE_TEST_SUITE_P(Systems, LateBus, testing::Values(WindowSystem::X11, WindowSystem::Weston),
                         SystemName);

// The launcher is there but says accessibility is off: the layer stays
// unloaded, the program closes at once all the same, and when the launcher
// turns it on (a screen reader started later) the layer loads.
struct LaterCase {
    WindowSystem system;
    bool turnedOn;
};

void PrintTo(const LaterCase& c, std::ostream* os) {
    *os << NameOf(c.system) << (c.turnedOn ? " turned on" : " left off");
}

class AccessibilityOff : public BusTest, public testing::WithParamInterface<LaterCase> {
protected:
    void SetUp() override { SetUpOn(GetParam().system); }

    // Linux lists every file mapped into a process in its maps, so a loaded library shows there by
    // its file name.
    bool LayerLoaded() {
        std::ifstream maps("/proc/" + std::to_string(desk_->Program().Pid()) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str().find("libatk-bridge-2.0") != std::string::npos;
    }
};

TEST_P(AccessibilityOff, TheLayerWaitsUntilTheLauncherTurnsItOn) {
    const auto bus = desk_->StartBus();
    // Switched off before the program starts, so that the program never finds it on.
    bus->SetEnabled(false);
    std::vector<std::string> environment = bus->Environment();
    environment.push_back(kLeakOptions);
    desk_->Start(kCapsotta, environment);
    // Also fixes the moment of the next check: once input has drawn, the program is past the point
    // where it begins asking, so LayerLoaded does not look too early.
    ExpectInputDraws();
    EXPECT_FALSE(LayerLoaded()) << "the layer loaded while accessibility is off";
    if (GetParam().turnedOn) {
        bus->SetEnabled(true);
        Client client(bus->Address());
        EXPECT_TRUE(client.WaitFor([&] {
            return client.FindApplication(kCapsotta.name) != nullptr;
        })) << "the program did not come onto the bus when accessibility was turned on; it "
               "said: "
            << desk_->Program().Stderr();
    }
    ExpectClosesQuietly();
}

std::string LaterName(const testing::TestParamInfo<LaterCase>& info) {
    return std::string(NameOf(info.param.system)) +
           (info.param.turnedOn ? "_TurnedOn" : "_LeftOff");
}

INSTANTIATE_TEST_SUITE_P(Cases, AccessibilityOff,
                         testing::Values(LaterCase{WindowSystem::X11, true},
                                         LaterCase{WindowSystem::X11, false},
                                         LaterCase{WindowSystem::Weston, true},
                                         LaterCase{WindowSystem::Sway, false}),
                         LaterName);

} // namespace
} // namespace a11ytest
