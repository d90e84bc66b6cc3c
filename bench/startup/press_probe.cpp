// Measures a press-drawing program from outside, as a user feels it: the
// program is started, its window found on the root, input sent through XTEST
// and the pixels read back from the server.
//
//   press_probe [OPTION...] MODE PROGRAM
//
//   press_probe label PROGRAM    exec -> first frame, and exec -> first label
//                                for a press 20 ms after the first frame
//   press_probe frame PROGRAM    exec -> first frame alone, for a program
//                                that draws no label (Capsotta)
//   press_probe session PROGRAM  the first press after 1 s idle, 200 paced
//                                presses (median) and, after 5,000 more, a flood
//                                of 2,000 (wall and the program's CPU time, per
//                                press)
//   press_probe memory PROGRAM   resident KiB after 1,000, 5,000 and 100,000
//                                presses and the shared objects mapped
//   press_probe hint PROGRAM     a hint program (Capsotta): from the pointer's
//                                rest on Button1 until its hint is mapped and
//                                painted, less the 500 ms rest, for the first
//                                hint after start and (median) for 10 later ones
//
// Prints "name value" lines (microseconds, KiB, a count) and stops the program.
//
// Options, for start-up under harder conditions:
//   --cpus N,M,...   the program runs on these CPUs only (the probe does not:
//                    its polling would compete with what it measures)
//   --drop-caches    the page cache is dropped right before the exec, after the
//                    probe itself has loaded, so the program's libraries and
//                    fonts are read from the disk (needs root)
//   --ink L,T,W,H    the first frame also holds ink (a caption, say) in this
//                    rectangle of the window's client area; may be repeated,
//                    so that a frame of buttons counts only with every
//                    caption drawn, not with the background alone
// The program gets the probe's environment (HOME, XDG_*) as it is.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sched.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Micros = std::chrono::microseconds;

constexpr unsigned kBackground = 0xf0f0f0;
// The area watched around a press: a label starts at the pressed point, so
// within this radius lie the marker and a glyph or two of any turn.
constexpr int kRadius = 20;
// Dark pixels besides the marker's four that mean the label is there.
constexpr int kLabelInk = 12;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "press_probe: %s\n", what);
    std::exit(1);
}

struct StartOptions {
    std::vector<int> cpus; // empty: wherever the probe may run
    bool dropCaches = false;
    std::vector<Geometry> ink; // rectangles that must hold ink in the first frame
};

void DropPageCache() {
    sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n" << std::flush;
    if (!drop) {
        Fail("cannot drop the page cache (/proc/sys/vm/drop_caches needs root)");
    }
}

// Confines the calling thread to some CPUs while it lives: a child spawned
// meanwhile inherits the mask, and the probe gets its own back afterwards.
class CpuConfinement {
public:
    explicit CpuConfinement(const std::vector<int>& cpus) : active_(!cpus.empty()) {
        if (!active_) {
            return;
        }
        if (sched_getaffinity(0, sizeof saved_, &saved_) != 0) {
            Fail("cannot read the CPU mask");
        }
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (const int cpu : cpus) {
            CPU_SET(cpu, &mask);
        }
        if (sched_setaffinity(0, sizeof mask, &mask) != 0) {
            Fail("cannot confine to the given CPUs");
        }
    }
    ~CpuConfinement() {
        if (active_) {
            sched_setaffinity(0, sizeof saved_, &saved_);
        }
    }
    CpuConfinement(const CpuConfinement&) = delete;
    CpuConfinement& operator=(const CpuConfinement&) = delete;

private:
    bool active_;
    cpu_set_t saved_{};
};

class Probe {
public:
    explicit Probe(const StartOptions& options)
        : start_(options), c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_)) {
            Fail("cannot open the X display");
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        Sync();
    }
    ~Probe() {
        Stop();
        xcb_disconnect(c_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Clock::time_point Start(char* program) {
        char* argv[] = {program, nullptr};
        if (start_.dropCaches) {
            DropPageCache();
        }
        const CpuConfinement confined(start_.cpus);
        const auto start = Clock::now();
        if (posix_spawn(&pid_, program, nullptr, nullptr, argv, environ) != 0) {
            Fail("cannot start the program");
        }
        return start;
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = 0;
        }
    }

    pid_t Pid() const { return pid_; }

    // The X server's process, from the connection's peer credentials; 0 where
    // the server is not on this machine's local socket.
    pid_t ServerPid() const {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(xcb_get_file_descriptor(c_), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            return 0;
        }
        return peer.pid;
    }
    const Geometry& Window() const { return window_; }

    // Waits for the top-level window to map, its centre to show the background
    // and each of the ink rectangles to hold ink.
    Clock::time_point WaitForFirstFrame() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (window_id_ == XCB_NONE) {
            if (Clock::now() > deadline) {
                Fail("no window within 10 s");
            }
            PollMap();
        }
        while (Pixel(window_.width / 2, window_.height / 2) != kBackground || !InkEverywhere()) {
            if (Clock::now() > deadline) {
                Fail("no first frame within 10 s");
            }
        }
        return Clock::now();
    }

    // Presses at (x, y) of the window and returns when its label shows.
    Clock::time_point PressAndWait(int x, int y) {
        Press(x, y);
        xcb_flush(c_);
        WaitForLabel(x, y);
        return Clock::now();
    }

    void Press(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<int16_t>(window_.x + x),
                            static_cast<int16_t>(window_.y + y), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    void WaitForLabel(int x, int y) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (DarkAround(x, y) < 4 + kLabelInk) {
            if (Clock::now() > deadline) {
                Fail("no label within 10 s");
            }
        }
    }

    // Makes the program erase the area around (x, y) and waits until it has.
    void Clear(int x, int y) {
        xcb_clear_area(c_, 1, window_id_, static_cast<int16_t>(x - kRadius - 2),
                       static_cast<int16_t>(y - kRadius - 2), 2 * kRadius + 5, 2 * kRadius + 5);
        xcb_flush(c_);
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (DarkAround(x, y) > 0) {
            if (Clock::now() > deadline) {
                Fail("the program does not repaint");
            }
        }
    }

    void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    void MovePointer(int x, int y) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_,
                            static_cast<int16_t>(window_.x + x),
                            static_cast<int16_t>(window_.y + y), 0);
        xcb_flush(c_);
    }

    // Waits for another top-level window (a hint) to map, then for it to show
    // its background at a corner and ink beyond its frame: painted.
    void WaitForPaintedHint() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        xcb_window_t hint = XCB_NONE;
        Geometry g;
        while (hint == XCB_NONE) {
            if (Clock::now() > deadline) {
                Fail("no hint within 10 s");
            }
            XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c_));
            if (!event) {
                usleep(50);
                continue;
            }
            if ((event->response_type & ~0x80) == XCB_MAP_NOTIFY) {
                const xcb_window_t mapped =
                    reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
                if (mapped != window_id_) {
                    XcbReply<xcb_get_geometry_reply_t> reply(
                        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, mapped), nullptr));
                    if (reply) {
                        hint = mapped;
                        g = {reply->x, reply->y, reply->width, reply->height};
                    }
                }
            }
        }
        hint_ = hint;
        while (!HintPainted(hint, g)) {
            if (Clock::now() > deadline) {
                Fail("the hint is not painted within 10 s");
            }
        }
    }

    void WaitForHintGone() {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (Clock::now() > deadline) {
                Fail("the hint does not go within 10 s");
            }
            XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c_));
            if (!event) {
                usleep(50);
                continue;
            }
            const auto type = event->response_type & ~0x80;
            if ((type == XCB_UNMAP_NOTIFY &&
                 reinterpret_cast<xcb_unmap_notify_event_t*>(event.get())->window == hint_) ||
                (type == XCB_DESTROY_NOTIFY &&
                 reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window == hint_)) {
                return;
            }
        }
    }

private:
    void PollMap() {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c_));
        if (!event) {
            if (xcb_connection_has_error(c_)) {
                Fail("lost the X display");
            }
            usleep(50);
            return;
        }
        if ((event->response_type & ~0x80) != XCB_MAP_NOTIFY) {
            return;
        }
        const xcb_window_t mapped = reinterpret_cast<xcb_map_notify_event_t*>(event.get())->window;
        XcbReply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(c_, xcb_get_geometry(c_, mapped), nullptr));
        if (!g || g->width < 100) {
            return; // not the top-level window (a hint, say)
        }
        window_ = {g->x, g->y, g->width, g->height};
        window_id_ = mapped;
    }

    XcbReply<xcb_get_image_reply_t> Image(int x, int y, int w, int h) {
        return XcbReply<xcb_get_image_reply_t>(xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_id_, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(w),
                          static_cast<uint16_t>(h), ~0u),
            nullptr));
    }

    // Every rectangle of --ink holds at least kLabelInk dark pixels.
    bool InkEverywhere() {
        for (const Geometry& r : start_.ink) {
            auto reply = Image(r.x, r.y, r.width, r.height);
            if (!reply) {
                return false;
            }
            const uint8_t* p = xcb_get_image_data(reply.get());
            int dark = 0;
            for (int i = 0; i < r.width * r.height; ++i) {
                dark += p[4 * i + 1] < 0xa0 ? 1 : 0;
            }
            if (dark < kLabelInk) {
                return false;
            }
        }
        return true;
    }

    unsigned Pixel(int x, int y) {
        auto reply = Image(x, y, 1, 1);
        if (!reply) {
            return 0;
        }
        const uint8_t* p = xcb_get_image_data(reply.get());
        return (unsigned(p[2]) << 16) | (unsigned(p[1]) << 8) | p[0];
    }

    int DarkAround(int x, int y) {
        const int side = 2 * kRadius + 1;
        auto reply = Image(x - kRadius, y - kRadius, side, side);
        if (!reply) {
            Fail("cannot read the window back");
        }
        const uint8_t* p = xcb_get_image_data(reply.get());
        int dark = 0;
        for (int i = 0; i < side * side; ++i) {
            dark += p[4 * i + 1] < 0xa0 ? 1 : 0;
        }
        return dark;
    }

    // The hint's own colour (clInfoBk) inside its frame, and dark pixels
    // (frame and text) beyond those of the frame alone.
    bool HintPainted(xcb_window_t hint, const Geometry& g) {
        XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, hint, 0, 0, static_cast<uint16_t>(g.width),
                          static_cast<uint16_t>(g.height), ~0u),
            nullptr));
        if (!reply) {
            return false;
        }
        const uint8_t* p = xcb_get_image_data(reply.get());
        const auto pixel = [&](int i) {
            return (unsigned(p[4 * i + 2]) << 16) | (unsigned(p[4 * i + 1]) << 8) | p[4 * i];
        };
        constexpr unsigned kInfoBackground = 0xffffe1;
        if (pixel(2 * g.width + 2) != kInfoBackground) {
            return false;
        }
        int dark = 0;
        for (int i = 0; i < g.width * g.height; ++i) {
            dark += p[4 * i + 1] < 0xa0 ? 1 : 0;
        }
        return dark > 2 * (g.width + g.height) + kLabelInk;
    }

    StartOptions start_;
    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t hint_ = XCB_NONE;
    xcb_window_t window_id_ = XCB_NONE;
    Geometry window_;
    pid_t pid_ = 0;
};

long long Us(Clock::duration d) {
    return std::chrono::duration_cast<Micros>(d).count();
}

// Press points on a grid inside the window, away from its edges.
std::vector<std::pair<int, int>> PressPoints(const Geometry& g) {
    std::vector<std::pair<int, int>> points;
    for (int y = 40; y + 40 < g.height; y += 45) {
        for (int x = 40; x + 40 < g.width; x += 45) {
            points.emplace_back(x, y);
        }
    }
    return points;
}

void Label(char* program, const StartOptions& options) {
    Probe probe(options);
    const auto start = probe.Start(program);
    const auto frame = probe.WaitForFirstFrame();
    std::this_thread::sleep_until(frame + std::chrono::milliseconds(20));
    const Geometry& g = probe.Window();
    const auto pressed = Clock::now();
    const auto label = probe.PressAndWait(g.width / 2, g.height / 2);
    // The wait is the user's, not the program's: it is left out.
    std::printf("first_frame %lld\nfirst_label %lld\n", Us(frame - start),
                Us(frame - start) + Us(label - pressed));
}

void Frame(char* program, const StartOptions& options) {
    Probe probe(options);
    const auto start = probe.Start(program);
    const auto frame = probe.WaitForFirstFrame();
    std::printf("first_frame %lld\n", Us(frame - start));
}

// The CPU time all of a process's threads have run, in nanoseconds: the first
// field of each thread's schedstat, which the scheduler keeps exactly (the
// utime and stime of /proc/PID/stat come in 10 ms ticks, too coarse for a
// flood that takes some tens of milliseconds of CPU).
long long CpuNanos(pid_t pid) {
    long long total = 0;
    std::error_code error;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        long long ran = 0;
        if (schedstat >> ran) {
            total += ran;
        }
    }
    if (error) {
        Fail("cannot read the program's threads");
    }
    return total;
}

struct FloodCost {
    Clock::duration wall{};
    long long cpuNanos = 0;       // of all the program's threads
    long long serverCpuNanos = 0; // of the X server's, probe's requests included
};

// Sends a stream of presses at one point and returns when the last one shows.
FloodCost Flood(Probe& probe, int presses, std::pair<int, int> at, std::pair<int, int> last) {
    probe.Clear(last.first, last.second);
    const pid_t server = probe.ServerPid();
    const long long cpu = CpuNanos(probe.Pid());
    const long long serverCpu = server ? CpuNanos(server) : 0;
    const auto start = Clock::now();
    for (int i = 0; i < presses - 1; ++i) {
        probe.Press(at.first, at.second);
    }
    probe.PressAndWait(last.first, last.second);
    return {Clock::now() - start, CpuNanos(probe.Pid()) - cpu,
            server ? CpuNanos(server) - serverCpu : 0};
}

void Session(char* program, const StartOptions& options) {
    Probe probe(options);
    probe.Start(program);
    probe.WaitForFirstFrame();
    const auto points = PressPoints(probe.Window());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto pressed = Clock::now();
    const auto idle = probe.PressAndWait(points[0].first, points[0].second) - pressed;
    std::printf("idle_press %lld\n", Us(idle));

    std::vector<long long> steady;
    for (int i = 0; i < 200; ++i) {
        const auto [x, y] = points[1 + i % (points.size() - 1)];
        probe.Clear(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = Clock::now();
        steady.push_back(Us(probe.PressAndWait(x, y) - start));
    }
    std::nth_element(steady.begin(), steady.begin() + 100, steady.end());
    std::printf("steady_press %lld\n", steady[100]);

    // The flood measures presses as a long session has them: after 5,000
    // unmeasured ones, so that what a program makes once per angle (a toolkit
    // that turns text by whole degrees opens a font per degree on its first
    // use) is made before, not during, the flood.
    for (int i = 0; i < 10; ++i) {
        Flood(probe, 500, points[i % points.size()],
              points[(i + points.size() / 2) % points.size()]);
    }
    constexpr int kFlood = 2000;
    const FloodCost flood = Flood(probe, kFlood, points[0], points[points.size() / 2]);
    std::printf("flood_per_press %.1f\n", double(Us(flood.wall)) / kFlood);
    std::printf("flood_cpu_per_press %.1f\n", double(flood.cpuNanos) / 1e3 / kFlood);
    if (flood.serverCpuNanos > 0) {
        std::printf("flood_server_cpu_per_press %.1f\n",
                    double(flood.serverCpuNanos) / 1e3 / kFlood);
    }
}

long ResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    Fail("no VmRSS");
}

std::size_t SharedObjects(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) {
            continue;
        }
        const std::string path = line.substr(slash);
        if (path.find(".so") != std::string::npos) {
            objects.insert(path);
        }
    }
    return objects.size();
}

void Memory(char* program, const StartOptions& options) {
    Probe probe(options);
    probe.Start(program);
    probe.WaitForFirstFrame();
    const auto points = PressPoints(probe.Window());
    int done = 0;
    for (const int upTo : {1000, 5000, 100000}) {
        // In batches, so that the server never holds thousands of events.
        while (done < upTo) {
            const std::size_t at = static_cast<std::size_t>(done / 500) % points.size();
            Flood(probe, 500, points[at], points[(at + points.size() / 2) % points.size()]);
            done += 500;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("resident_%d %ld\n", upTo, ResidentKib(probe.Pid()));
    }
    std::printf("shared_objects %zu\n", SharedObjects(probe.Pid()));
}

// Rests the pointer on Button1 (at 96 dpi: 123, 86, 65 x 24) and waits for
// its hint; away and back again for each later one.
void Hint(char* program, const StartOptions& options) {
    Probe probe(options);
    probe.Start(program);
    probe.WaitForFirstFrame();
    constexpr auto kRest = std::chrono::milliseconds(500);
    const auto restAndWait = [&] {
        probe.MovePointer(155, 98);
        const auto rested = Clock::now();
        probe.WaitForPaintedHint();
        return Us(Clock::now() - rested - kRest);
    };
    const auto away = [&] {
        probe.MovePointer(30, 30);
        probe.WaitForHintGone();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    probe.MovePointer(30, 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::printf("first_hint %lld\n", restAndWait());
    std::vector<long long> later;
    for (int i = 0; i < 10; ++i) {
        away();
        later.push_back(restAndWait());
    }
    std::nth_element(later.begin(), later.begin() + 5, later.end());
    std::printf("later_hint %lld\n", later[5]);
}

} // namespace

// "L,T,W,H" with a width and height of at least 1.
Geometry ParseRectangle(const std::string& text) {
    Geometry r;
    int used = 0;
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d%n", &r.x, &r.y, &r.width, &r.height, &used) != 4 ||
        used != static_cast<int>(text.size()) || r.x < 0 || r.y < 0 || r.width < 1 ||
        r.height < 1 || r.width > 4096 || r.height > 4096) {
        Fail("--ink takes a rectangle LEFT,TOP,WIDTH,HEIGHT such as 128,91,55,14");
    }
    return r;
}

std::vector<int> ParseCpus(const std::string& list) {
    std::vector<int> cpus;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t comma = std::min(list.find(',', at), list.size());
        const std::string item = list.substr(at, comma - at);
        char* end = nullptr;
        const long cpu = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) {
            Fail("--cpus takes a list of CPU numbers such as 2,3");
        }
        cpus.push_back(static_cast<int>(cpu));
        at = comma + 1;
    }
    return cpus;
}

int main(int argc, char** argv) {
    StartOptions options;
    int arg = 1;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
        const std::string option = argv[arg];
        if (option == "--drop-caches") {
            options.dropCaches = true;
        } else if (option == "--cpus" && arg + 1 < argc) {
            options.cpus = ParseCpus(argv[++arg]);
        } else if (option == "--ink" && arg + 1 < argc) {
            options.ink.push_back(ParseRectangle(argv[++arg]));
        } else {
            Fail("unknown option");
        }
    }
    if (argc - arg != 2) {
        std::fprintf(stderr, "usage: press_probe [--cpus N,M,...] [--drop-caches] "
                             "[--ink L,T,W,H]... label|frame|session|memory|hint PROGRAM\n");
        return 2;
    }
    const std::string mode = argv[arg];
    char* program = argv[arg + 1];
    if (mode == "label") {
        Label(program, options);
    } else if (mode == "frame") {
        Frame(program, options);
    } else if (mode == "session") {
        Session(program, options);
    } else if (mode == "memory") {
        Memory(program, options);
    } else if (mode == "hint") {
        Hint(program, options);
    } else {
        Fail("unknown mode");
    }
    return 0;
}
