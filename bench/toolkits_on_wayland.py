#!/usr/bin/env python3
"""Swivlet beside minimal GTK 3, GTK 4 and Qt 5 windows on Wayland, on weston and on sway.

  bench/toolkits_on_wayland.py [--runs N] [--build DIR]

exec to first frame: the screen probe (screen_frame_probe) watches the Xvfb screen that shows the
compositor's output until the window's background colour appears. Each peer is a small program of
our own (bench/peers: a window of Swivlet's size and title, its background the colour the probe
looks for), built here with the toolkit's own compiler flags. Every program runs as in a desktop
session (a session bus running, no DISPLAY), on its toolkit's Wayland backend; the programs take
turns, run after run, on one compositor and then the other, so that drift hits all alike; medians
of N runs, ratios to Swivlet from the same run. Beside them the Wayland floor (wayland_floor, a
plain xdg-shell client committing one wl_shm buffer), when built: what the compositor's start of a
client and its repaint cost alone.

Starts its own Xvfb servers, weston, sway (as nobody when run as root: sway refuses root) and
session bus; needs Xvfb, weston, sway, swaybg, dbus-daemon, xdotool and, for the peers,
libgtk-3-dev, libgtk-4-dev and qtbase5-dev (with qtwayland5); a peer whose toolkit is missing is
left out, and said so.
"""

import argparse
import glob
import os
import pwd
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_vs_x11 import (HEIGHT, STRIP, WIDTH, first_frame_us, start_session_bus,  # noqa: E402
                            start_weston, start_xvfb)

PEERS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peers")
# name: (source, compiler, pkg-config module, environment that picks the Wayland backend)
PEER_BUILDS = {
    "GTK 3": ("gtk3_window.c", "cc", "gtk+-3.0", {"GDK_BACKEND": "wayland"}),
    "GTK 4": ("gtk4_window.c", "cc", "gtk4", {"GDK_BACKEND": "wayland"}),
    "Qt 5": ("qt5_window.cpp", "c++", "Qt5Widgets", {"QT_QPA_PLATFORM": "wayland"}),
}
SWAY_CONFIG = """output * bg #204060 solid_color
output * resolution {width}x{height}
for_window [app_id=".*"] floating enable, move position 32 32
xwayland disable
"""


def build_peers(out_dir):
    """The peers that could be built: name -> (program, environment)."""
    os.makedirs(out_dir, exist_ok=True)
    built = {}
    for name, (source, compiler, module, env) in PEER_BUILDS.items():
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", module],
                               capture_output=True, text=True)
        if flags.returncode != 0:
            print(f"  (left out {name}: pkg-config knows no {module})")
            continue
        program = os.path.join(out_dir, os.path.splitext(source)[0])
        # Qt's headers insist on position-independent code.
        subprocess.run([compiler, "-O2", "-fPIC", os.path.join(PEERS, source), "-o", program]
                       + flags.stdout.split(), check=True)
        built[name] = (program, env)
    return built


def start_sway(display, runtime):
    """sway nested in the Xvfb; returns the process and the name of its Wayland socket."""
    as_root = os.geteuid() == 0
    prefix = []
    if as_root:
        nobody = pwd.getpwnam("nobody")
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
        prefix = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}",
                  "--clear-groups"]
    config = os.path.join(runtime, "sway.conf")
    with open(config, "w") as out:
        out.write(SWAY_CONFIG.format(width=WIDTH, height=HEIGHT))
    ipc = os.path.join(runtime, "ipc")
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime, WLR_BACKENDS="x11",
               WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1", SWAYSOCK=ipc)
    env.pop("WAYLAND_DISPLAY", None)
    subprocess.run(["xdotool", "mousemove", "0", str(HEIGHT + STRIP // 2)], env=env, check=True)
    sway = subprocess.Popen(prefix + ["sway", "-c", config], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(400):
        # Its IPC answers once its loop runs, outputs and all.
        if subprocess.run(["swaymsg", "-s", ipc, "-t", "get_version"],
                          capture_output=True).returncode == 0:
            sockets = [path for path in glob.glob(os.path.join(runtime, "wayland-*"))
                       if not path.endswith(".lock")]
            if sockets:
                time.sleep(0.5)  # swaybg paints the background
                return sway, os.path.basename(sockets[0])
        if sway.poll() is not None:
            break
        time.sleep(0.05)
    raise RuntimeError("sway did not come up")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    probe = os.path.join(bin_dir, "screen_frame_probe")
    swivlet = os.path.join(bin_dir, "Swivlet")

    servers = []
    runtimes = []
    try:
        print("== building the peers")
        peers = build_peers(os.path.join(args.build, "bench-peers"))
        bus, bus_address = start_session_bus()
        servers.append(bus)
        sessions = {}
        for compositor in ("weston", "sway"):
            xvfb, display = start_xvfb(HEIGHT + STRIP)
            servers.append(xvfb)
            runtime = tempfile.mkdtemp(prefix=f"swivlet-bench-{compositor}-")
            runtimes.append(runtime)
            if compositor == "weston":
                servers.append(start_weston(display, runtime))
                socket = "bench"
            else:
                sway, socket = start_sway(display, runtime)
                servers.append(sway)
            desktop = dict(os.environ, DISPLAY=display, WAYLAND_DISPLAY=socket,
                           XDG_RUNTIME_DIR=runtime, DBUS_SESSION_BUS_ADDRESS=bus_address)
            sessions[compositor] = desktop
        programs = {"Swivlet": (swivlet, {"SWIVLET_BACKEND": "wayland"}), **peers}
        # What the compositor's start of a client and its repaint cost alone.
        floor = os.path.join(bin_dir, "wayland_floor")
        if os.path.exists(floor):
            programs["floor"] = (floor, {})
        runs = {(c, name): [] for c in sessions for name in programs}
        for _ in range(args.runs):
            for compositor, desktop in sessions.items():
                for name, (program, env) in programs.items():
                    runs[(compositor, name)].append(
                        first_frame_us(probe, program, dict(desktop, **env), True))
        print(f"== exec to first frame on the screen, medians of {args.runs} alternating runs")
        for compositor in sessions:
            ours = statistics.median(runs[(compositor, "Swivlet")]) / 1000
            for name in programs:
                value = statistics.median(runs[(compositor, name)]) / 1000
                print(f"  {compositor:7s} {name:8s} {value:8.1f} ms   {value / ours:5.2f} x Swivlet")
    finally:
        for server in reversed(servers):
            server.terminate()
            try:
                server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
        for runtime in runtimes:
            shutil.rmtree(runtime, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
