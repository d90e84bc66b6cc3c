#!/usr/bin/env python3
"""Runs the benchmarks of a release build and prints their figures.

  bench/run_benchmarks.py [--rounds N] [--build DIR] [--only startup]

- one press's drawing in the graphics interface against plain cairo (gdi_press_benchmark);
- one FormMouseDown in process on the offscreen platform (swivlet_press_benchmark);
- one press drawn on an X window, its label through the glyphs kept on the server and through a
  mask (x11_press_benchmark, the client's CPU);
- Swivlet end to end on Xvfb, measured from outside by press_probe (XTEST input, pixels read
  back), side by side with a plain XCB + cairo floor program that draws the same: exec to first
  frame and to first label, the first press after 1 s idle, paced presses, a flood of 2,000
  (wall and the program's CPU per press), resident memory after 1,000, 5,000 and 100,000
  presses, shared objects mapped; medians of N rounds; in the same rounds the FLTK peer
  (bench/peers/fltk_swivlet.cpp), where it was built; the ratios are medians of the ratios
  within each round;
- exec to first label under harder conditions, in the same rounds:
  - with two busy CPUs under the program: two processes spin on two CPUs from before the exec
    until the probe is done, and the program is confined to those two CPUs (on a machine of
    more than two), as if it ran on a two-core machine with both cores taken;
  - cold: the page cache dropped right before each exec (press_probe --drop-caches; needs a
    writable /proc/sys/vm/drop_caches, else the figure is said to be warm) and HOME a fresh
    empty folder with XDG_CACHE_HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME unset,
    so that no user font cache or setting exists; the cold starts come last in a round, and
    each round begins with an unmeasured start of both programs, so the other figures stay warm;
- exec to first frame of Capsotta and of its GTK 3 twin (bench/peers/gtk3_capsotta.py, where
  GTK 3's Python bindings are installed), in the same rounds, against the floor's and against
  the caption floor's (bench/startup/caption_floor.cpp: the plain program's first frame with
  Capsotta's captions in it, drawn in the same face): a frame that counts only with the three
  buttons' captions drawn (press_probe frame --ink), for the caption floor as for Capsotta;
- Capsotta's hint on Xvfb (press_probe hint): from the pointer's rest on Button1 until the hint
  is mapped and painted, less the 500 ms rest, the first hint after start and later ones.

--only startup runs the four start-up figures alone, for whoever works on start-up: about 15 s
at 15 rounds and 40 s at --rounds 45 on this project's machine.

The start-up and memory parts need DISPLAY; scripts/bench runs all of this on a private Xvfb.
"""

import argparse
import contextlib
import ctypes
import json
import os
import signal
import statistics
import subprocess
import sys
import shutil
import tempfile
import time

DROP_CACHES = "/proc/sys/vm/drop_caches"
PR_SET_PDEATHSIG = 1


def google_benchmark(binary, repetitions=10, field="real_time"):
    out = subprocess.run(
        [binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = (b[field], b["time_unit"])
    return medians


def probe(probe_binary, mode, program, options=(), env=None):
    """One press_probe run: its "name value" lines as a dict."""
    out = subprocess.run([probe_binary, *options, mode, program], check=True,
                         capture_output=True, text=True, timeout=120, env=env).stdout
    return {name: float(value) for name, value in (line.split() for line in out.splitlines())}


def busy_cpus():
    """The two CPUs that the busy figure takes (the last two the driver may use), and whether
    the program is confined to them: on a machine of two it has no others anyway."""
    allowed = sorted(os.sched_getaffinity(0))
    return allowed[-2:], len(allowed) > 2


def _spinner_setup(cpu, parent):
    # Dies with the driver however it ends, even by SIGKILL, so that no spinner outlives it.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_PDEATHSIG)")
    if os.getppid() != parent:
        os._exit(1)  # the driver is gone already
    os.sched_setaffinity(0, {cpu})


@contextlib.contextmanager
def busy_loops(cpus):
    """One process spinning on each of cpus while the body runs; killed on every way out."""
    spinners = []
    try:
        for cpu in cpus:
            spinners.append(subprocess.Popen(
                [sys.executable, "-c", "while True: pass"],
                preexec_fn=lambda cpu=cpu, parent=os.getpid(): _spinner_setup(cpu, parent)))
        # The interpreters start before they spin: let them reach the loop first.
        time.sleep(0.1)
        yield
    finally:
        for spinner in spinners:
            spinner.kill()
        for spinner in spinners:
            spinner.wait()


@contextlib.contextmanager
def empty_home():
    """An environment whose HOME is a fresh empty folder and whose XDG folders fall in it."""
    with tempfile.TemporaryDirectory(prefix="bench-home-") as home:
        env = dict(os.environ, HOME=home)
        for name in ("XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
            env.pop(name, None)
        yield env


def can_drop_caches():
    """Whether the page cache can be dropped here: tried once."""
    try:
        os.sync()
        with open(DROP_CACHES, "w") as f:
            f.write("3\n")
        return True
    except OSError:
        return False


def probe_label_busy(probe_binary, program, cpus, confine):
    options = ("--cpus", ",".join(map(str, cpus))) if confine else ()
    with busy_loops(cpus):
        figures = probe(probe_binary, "label", program, options)
    return {key + "_busy": value for key, value in figures.items()}


def probe_label_cold(probe_binary, program, drop):
    with empty_home() as env:
        figures = probe(probe_binary, "label", program, ("--drop-caches",) if drop else (), env)
    return {key + "_cold": value for key, value in figures.items()}


# The figures of the end-to-end benchmark: (key, what, unit, scale from the probe's unit).
FIGURES = [
    ("first_frame", "exec -> first frame", "ms", 1e-3),
    ("first_label", "exec -> first label (press 20 ms after the frame)", "ms", 1e-3),
    ("first_label_busy", "exec -> first label, two busy CPUs under it", "ms", 1e-3),
    ("first_label_cold", "exec -> first label cold (no page cache, empty HOME)", "ms", 1e-3),
    ("idle_press", "first press after 1 s idle", "ms", 1e-3),
    ("steady_press", "steady press (median of 200 paced)", "ms", 1e-3),
    ("flood_per_press", "flood of 2,000 presses, per press", "us", 1),
    ("flood_cpu_per_press", "client CPU per press in the flood", "us", 1),
    ("flood_server_cpu_per_press", "X server's CPU per press in the flood", "us", 1),
    ("resident_1000", "resident after 1,000 presses", "MiB", 1 / 1024),
    ("resident_5000", "resident after 5,000 presses", "MiB", 1 / 1024),
    ("resident_100000", "resident after 100,000 presses", "MiB", 1 / 1024),
    ("shared_objects", "shared objects mapped", "", 1),
]


STARTUP = ("first_frame", "first_label", "first_label_busy", "first_label_cold")

# Inside Capsotta's three buttons at 96 dpi (left, top, width, height of each, less the bevel
# and the focus frame): its first frame counts when each holds the ink of its caption.
CAPSOTTA_CAPTIONS = ("127,90,57,16", "149,27,57,16", "127,131,57,16")
GTK3_TWIN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers", "gtk3_capsotta.py")


# The floor of a first frame that holds Capsotta's captions (bench/startup/caption_floor.cpp).
CAPTION_FLOOR = "caption floor"


def button_peers(bin_dir):
    """Capsotta, the caption floor and, where GTK 3's Python bindings are there, Capsotta's GTK 3
    twin: name -> program."""
    peers = {"Capsotta": os.path.join(bin_dir, "Capsotta"),
             CAPTION_FLOOR: os.path.join(bin_dir, "caption_floor")}
    has_gtk = subprocess.run(
        ["/usr/bin/python3", "-c", "import gi; gi.require_version('Gtk', '3.0')"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if has_gtk:
        peers["GTK 3 twin"] = GTK3_TWIN
    return peers


def warm_button_peers(peers):
    """One start of each, unmeasured, that runs long enough for its font thread to finish: as a
    user's earlier start, which leaves the page cache and Capsotta's kept font matches."""
    for program in peers.values():
        process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        process.terminate()
        process.wait()


def button_peer_frames(probe_binary, peers, samples):
    """Exec to first frame of each, captions drawn, once; into samples[name]."""
    options = [arg for rect in CAPSOTTA_CAPTIONS for arg in ("--ink", rect)]
    for name, program in peers.items():
        samples.setdefault(name, []).append(
            probe(probe_binary, "frame", program, options)["first_frame"])


def print_button_peer_frames(samples, floor, swivlet):
    """Each button peer's first frame beside the floor's, as before there was a caption floor; then
    beside the caption floor's, whose first frame holds the same captions."""
    medians = {name: statistics.median(values) for name, values in samples.items()}
    for name, ours in medians.items():
        what = f"{name} exec -> first frame, captions drawn"
        print(f"  {what:56s} {ours * 1e-3:10.2f} {floor * 1e-3:10.2f} {ours / floor:7.2f}  ms"
              f"   ({ours / swivlet:.2f} x Swivlet's)")
    captioned = medians[CAPTION_FLOOR]
    for name, ours in medians.items():
        if name != CAPTION_FLOOR:
            what = f"{name} against the caption floor"
            print(f"  {what:56s} {ours * 1e-3:10.2f} {captioned * 1e-3:10.2f} "
                  f"{ours / captioned:7.2f}  ms")


def end_to_end(bin_dir, rounds, startup_only):
    """Swivlet and the floor program, started alternately so that drift hits both alike;
    medians over the rounds, memory and mappings from one run each."""
    probe_binary = os.path.join(bin_dir, "press_probe")
    programs = {"Swivlet": os.path.join(bin_dir, "Swivlet"),
                "floor": os.path.join(bin_dir, "press_floor"), **press_peers(bin_dir)}
    clear_bus_announcement()
    drop = can_drop_caches()
    cpus, confine = busy_cpus()
    # The cold start comes last in a round and each round (and the memory runs) begins with an
    # unmeasured start of each program: a drop of the page cache for one program takes the
    # other's pages too, which would make its next warm start partly cold.
    runs = [lambda program: probe(probe_binary, "label", program),
            lambda program: probe_label_busy(probe_binary, program, cpus, confine)]
    if not startup_only:
        runs.append(lambda program: probe(probe_binary, "session", program))
    runs.append(lambda program: probe_label_cold(probe_binary, program, drop))

    def warm_up():
        for program in programs.values():
            probe(probe_binary, "label", program)

    samples = {name: {} for name in programs}
    rounds_of = {name: [] for name in programs}  # each round's figures, for per-round ratios
    peers = button_peers(bin_dir)
    warm_button_peers(peers)
    peer_samples = {}
    load = os.getloadavg()
    for _ in range(rounds):
        warm_up()
        button_peer_frames(probe_binary, peers, peer_samples)
        for name in programs:
            rounds_of[name].append({})
        for run in runs:
            for name, program in programs.items():
                for key, value in peer_tolerant(run, name, program).items():
                    samples[name].setdefault(key, []).append(value)
                    rounds_of[name][-1][key] = value
    if not startup_only:
        warm_up()
        for name, program in programs.items():
            for key, value in peer_tolerant(lambda p: probe(probe_binary, "memory", p), name,
                                            program).items():
                samples[name][key] = [value]
    medians = {name: {key: statistics.median(values) for key, values in figures.items()}
               for name, figures in samples.items()}

    print(f"== Swivlet end to end on Xvfb against the floor program, medians of {rounds} rounds")
    print(f"  load average before and after: {load[0]:.1f}, {os.getloadavg()[0]:.1f} "
          f"on {os.cpu_count()} CPUs")
    print(f"  busy: a process spins on each of CPUs {cpus}"
          + (", the program is confined to them" if confine else ""))
    if drop:
        print("  cold: page cache dropped before each exec, HOME an empty folder")
    else:
        print(f"  WARNING: {DROP_CACHES} is not writable here: the cold figure ran with the "
              "page cache WARM (only HOME was an empty folder)")
    print_press_table(medians, per_round_ratios(rounds_of), startup_only, drop, peer_samples)


def per_round_ratios(rounds_of):
    """Swivlet's figure over each other program's, the median of the ratios taken within each
    round (where both have the figure): name -> key -> ratio."""
    ratios = {}
    for name, rounds in rounds_of.items():
        if name == "Swivlet":
            continue
        paired = {}
        for ours, theirs in zip(rounds_of["Swivlet"], rounds):
            for key, value in ours.items():
                if theirs.get(key):
                    paired.setdefault(key, []).append(value / theirs[key])
        ratios[name] = {key: statistics.median(values) for key, values in paired.items()}
    return ratios


# Peers of Swivlet in other toolkits, run in the same rounds as Swivlet and the floor where built.
PRESS_PEERS = {"FLTK": "fltk_swivlet"}
# How far the resident set after 100,000 presses may lie above the one after 5,000 and still
# count as flat: the kernel maps library pages in and out by a few tens of KiB.
FLAT_MARGIN_KIB = 128


PEER_FAILURES = []


def peer_tolerant(run, name, program):
    """A run of Swivlet or the floor; a peer's run that fails or hangs is counted and left out
    instead of ending the benchmark (its medians then come from fewer rounds)."""
    if name not in PRESS_PEERS:
        return run(program)
    try:
        return run(program)
    except (subprocess.CalledProcessError, subprocess.TimeoutExpired) as failure:
        PEER_FAILURES.append(f"{name}: {failure}")
        return {}


def press_peers(bin_dir):
    peers = {}
    for name, binary in PRESS_PEERS.items():
        path = os.path.join(bin_dir, binary)
        if os.access(path, os.X_OK):
            peers[name] = path
        else:
            print(f"  (no {binary} in {bin_dir}: FLTK was not found at configure time)")
    return peers


def print_press_table(medians, round_ratios, startup_only, drop, peer_samples):
    """Swivlet, the floor and the peers side by side, with Swivlet's ratio to each (the median
    of the rounds' ratios; for the figures measured once, the ratio of the two); under the
    first frame, the button peers' first frames (print_button_peer_frames)."""
    others = [name for name in medians if name != "Swivlet"]
    header = "".join(f" {name:>10s}" for name in others)
    ratios = "".join(f" {'/' + name:>8s}" for name in others)
    print(f"  {'':56s} {'Swivlet':>10s}{header}{ratios}")
    for key, what, unit, scale in FIGURES:
        if startup_only and key not in STARTUP:
            continue
        if key == "first_label_cold" and not drop:
            what = "exec -> first label, empty HOME (page cache WARM)"
        if key not in medians["Swivlet"]:
            continue
        digits = 0 if key == "shared_objects" else (1 if unit in ("us", "MiB") else 2)
        ours = medians["Swivlet"][key]
        values = "".join(f" {medians[name][key] * scale:10.{digits}f}" if key in medians[name]
                         else f" {'-':>10s}" for name in others)
        shares = "".join(f" {round_ratios[name].get(key, ours / medians[name][key]):8.2f}"
                         if key in medians[name] else f" {'-':>8s}" for name in others)
        print(f"  {what:56s} {ours * scale:10.{digits}f}{values}{shares}  {unit}")
        if key == "first_frame" and "floor" in medians:
            print_button_peer_frames(peer_samples, medians["floor"][key], ours)
    for failure in PEER_FAILURES:
        print(f"  WARNING: a peer's run failed and was left out: {failure}")
    if not startup_only:
        for name, figures in medians.items():
            if "resident_100000" not in figures:
                continue
            growth = figures["resident_100000"] - figures["resident_5000"]
            flat = "flat" if growth <= FLAT_MARGIN_KIB else "GROWS"
            print(f"  {name + ': resident 5,000 -> 100,000 presses':56s} {growth:+10.0f} KiB  "
                  f"{flat} (margin {FLAT_MARGIN_KIB} KiB)")


BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def clear_bus_announcement():
    """Removes an AT_SPI_BUS property from the root window: one that a launcher left behind would
    make every later program start as if a bus were there."""
    subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def bus_announced():
    out = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], capture_output=True, text=True).stdout
    return "=" in out


@contextlib.contextmanager
def accessibility_bus():
    """A private session bus with the AT-SPI bus launcher on it, which starts the accessibility
    bus, announces it on the root window and says accessibility is on; an environment that finds
    both. None where the launcher or dbus-daemon is missing or it does not come."""
    if not os.access(BUS_LAUNCHER, os.X_OK) or not shutil.which("dbus-daemon"):
        yield None
        return
    with tempfile.TemporaryDirectory(prefix="bench-a11y-") as runtime:
        session = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                   start_new_session=True)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=session.stdout.readline().strip(),
                   XDG_RUNTIME_DIR=runtime)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        env.pop("NO_AT_BRIDGE", None)
        # Its settings in memory, so that turning accessibility on stays in this run.
        launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                    env=dict(env, GSETTINGS_BACKEND="memory"),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        try:
            for _ in range(100):
                if bus_announced():
                    break
                time.sleep(0.1)
            # As a desktop with a screen reader says: the programs load their layer.
            enabled = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                 "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
            yield env if bus_announced() and enabled else None
        finally:
            for process in (launcher, session):
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            clear_bus_announcement()


def with_bus(bin_dir, rounds):
    """Swivlet's first frame with an accessibility bus announced against without one
    (NO_AT_BRIDGE=1), alternately; medians and their ratio from the same run."""
    probe_binary = os.path.join(bin_dir, "press_probe")
    swivlet = os.path.join(bin_dir, "Swivlet")
    with accessibility_bus() as env:
        if env is None:
            print("== first frame with an accessibility bus: skipped (no bus launcher here)")
            return
        without = dict(env, NO_AT_BRIDGE="1")
        samples = {"bus": [], "none": []}
        probe(probe_binary, "label", swivlet, env=env)
        for _ in range(rounds):
            samples["bus"].append(probe(probe_binary, "label", swivlet, env=env)["first_frame"])
            samples["none"].append(
                probe(probe_binary, "label", swivlet, env=without)["first_frame"])
        # Once each, after the layer has loaded: what it costs to keep.
        memory = {key: probe(probe_binary, "memory", swivlet, env=e)
                  for key, e in (("bus", env), ("none", without))}
    bus, none = (statistics.median(samples[key]) / 1e3 for key in ("bus", "none"))
    print(f"== Swivlet's first frame with an accessibility bus announced, medians of {rounds}")
    print(f"  {'exec -> first frame, bus announced':56s} {bus:10.2f}  ms")
    print(f"  {'exec -> first frame, NO_AT_BRIDGE=1':56s} {none:10.2f}  ms")
    print(f"  {'ratio':56s} {bus / none:10.2f}")
    for key, what, scale in (("resident_1000", "resident after 1,000 presses", 1 / 1024),
                             ("shared_objects", "shared objects mapped", 1)):
        print(f"  {what + ', bus / none':56s} {memory['bus'][key] * scale:10.1f} "
              f"{memory['none'][key] * scale:10.1f}")


def hints(bin_dir, rounds):
    """Capsotta's first hint after start and later ones; medians over the rounds."""
    samples = {}
    for _ in range(rounds):
        for key, value in probe(os.path.join(bin_dir, "press_probe"), "hint",
                                os.path.join(bin_dir, "Capsotta")).items():
            samples.setdefault(key, []).append(value)
    first, later = (statistics.median(samples[key]) / 1e3 for key in ("first_hint", "later_hint"))
    print(f"== Capsotta's hint beyond the 500 ms rest, medians of {rounds} rounds")
    print(f"  {'first hint after start':56s} {first:10.2f}  ms")
    print(f"  {'later hints (median of 10 per round)':56s} {later:10.2f}  ms")
    print(f"  {'first / later':56s} {first / later:10.2f}")


def main():
    # A SIGTERM unwinds like an exception, so that the spinners are killed and the empty HOME
    # folders removed on the way out.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(128 + signum))
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--only", choices=["startup", "bus"],
                        help="startup: exec to first frame and to first label, plain, busy and "
                        "cold, and nothing else; bus: the first frame with an accessibility bus "
                        "announced and without")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    startup_only = args.only == "startup"
    if args.only and not os.environ.get("DISPLAY"):
        print("no DISPLAY: the start-up figures need an X server (scripts/with-xvfb gives one)")
        return 1
    if args.only == "bus":
        with_bus(bin_dir, args.rounds)
        return 0
    if startup_only:
        end_to_end(bin_dir, args.rounds, startup_only=True)
        return 0

    print("== one press's drawing on a 419 x 261 image (medians of 10 repetitions)")
    for name, (value, unit) in google_benchmark(os.path.join(bin_dir, "gdi_press_benchmark")).items():
        print(f"  {name:40s} {value:10.0f} {unit}")

    print("== one FormMouseDown on the offscreen platform (median of 10 repetitions)")
    for name, (value, unit) in google_benchmark(
            os.path.join(bin_dir, "swivlet_press_benchmark")).items():
        print(f"  {name:40s} {value:10.0f} {unit}")

    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: end-to-end figures skipped (scripts/bench gives them)")
        return 0

    # The client's CPU: the server draws beside it, on other CPUs.
    print("== one press drawn on an X window, client CPU (median of 10 repetitions)")
    for name, (value, unit) in google_benchmark(
            os.path.join(bin_dir, "x11_press_benchmark"), field="cpu_time").items():
        print(f"  {name:40s} {value:10.0f} {unit}")

    end_to_end(bin_dir, args.rounds, startup_only=False)
    with_bus(bin_dir, args.rounds)
    hints(bin_dir, args.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
