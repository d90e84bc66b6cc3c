#!/usr/bin/env python3
"""Swivlet on Wayland and on X11, side by side in the same run.

  bench/wayland_vs_x11.py [--runs N] [--presses N] [--flood-runs N] [--build DIR] [--no-flood]

- exec to first frame: the same screen probe (screen_frame_probe) on a plain Xvfb for X11 and on
  an Xvfb that shows weston's output for Wayland, alternating, medians of N runs; Wayland both as
  in a desktop session (a session bus running, no DISPLAY) and with DISPLAY set and no bus (where
  libdbus tries to start a bus through X, with dbus-launch where it is installed); beside them
  Swivlet with libdecor's plugins hidden (LIBDECOR_PLUGIN_DIR empty: no title bar, not what a
  user gets), which shows libdecor's share, and the Wayland floor (wayland_floor: a plain
  xdg-shell client committing one wl_shm buffer), which is what weston's start of a client and
  its repaint cycle cost alone;
- a press flood: N presses sent at once through XTEST, and the program's CPU time per press until
  it has drawn them all (its CPU time stops growing); medians of alternating floods, since one is
  read in clock ticks (10 ms, 5 µs a press) and swings with the machine's load.

Starts its own Xvfb servers, weston and session bus; needs Xvfb, weston, dbus-daemon, xdotool
and ImageMagick's import.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

BUTTON_FACE = "f0f0f0"
WIDTH, HEIGHT, STRIP = 1024, 768, 32
WESTON_INI = """[core]
idle-time=0
[shell]
background-color=0xff204060
panel-position=none
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
[input-method]
path=/bin/true
[keyboard]
keymap_layout=us
"""


def start_xvfb(height):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                               f"{WIDTH}x{height}x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        return server, ":" + pipe.readline().strip()


def start_weston(display, runtime):
    with open(os.path.join(runtime, "weston.ini"), "w") as ini:
        ini.write(WESTON_INI)
    env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)
    env.pop("WAYLAND_DISPLAY", None)
    # Off weston's window: weston takes pointer input once the pointer enters.
    subprocess.run(["xdotool", "mousemove", "0", str(HEIGHT + STRIP // 2)], env=env, check=True)
    weston = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--use-pixman", "--socket=bench",
         f"--width={WIDTH}", f"--height={HEIGHT}", f"--config={runtime}/weston.ini",
         f"--log={runtime}/weston.log"], env=env)
    for _ in range(200):
        if os.path.exists(os.path.join(runtime, "bench")):
            time.sleep(0.5)  # the shell paints its background
            return weston
        time.sleep(0.05)
    raise RuntimeError("weston did not come up")


def first_frame_us(probe, program, env, without_display=False):
    command = [probe] + (["--without-display"] if without_display else []) + [BUTTON_FACE, program]
    for _ in range(50):  # the previous run's window may still be going
        done = subprocess.run(command, capture_output=True, text=True, env=env, timeout=30)
        if done.returncode == 0:
            return int(done.stdout.strip())
        time.sleep(0.05)
    raise RuntimeError(done.stderr)


def start_session_bus():
    """A session bus as a desktop session has one: the programs find it running."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return bus, bus.stdout.readline().strip()


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def settle(pid):
    last = None
    while True:
        ticks = cpu_ticks(pid)
        if ticks == last:
            return ticks
        last = ticks
        time.sleep(0.3)


def face_centre(env):
    """Where the client area shows on the screen: the centre of the face-coloured pixels."""
    raw = subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"], env=env,
                         capture_output=True, check=True).stdout
    face = bytes.fromhex(BUTTON_FACE)
    xs, ys = [], []
    for y in range(0, HEIGHT, 4):
        for x in range(0, WIDTH, 4):
            i = (y * WIDTH + x) * 3
            if raw[i:i + 3] == face:
                xs.append(x)
                ys.append(y)
    if not xs:
        raise RuntimeError("no client area on the screen")
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def point_at(x, y, env):
    """Puts the pointer on (x, y) so that the window there takes the presses.

    weston's X window takes the pointer only once it has moved inside: a jump
    from the parking strip below it straight onto a window leaves weston's
    pointer where it was, and every press goes nowhere. So the pointer enters
    at the screen's top-left corner (weston's background, on X11 the root
    window), then moves to the point.
    """
    for at in ((1, 1), (x, y)):
        subprocess.run(["xdotool", "mousemove", str(at[0]), str(at[1])], env=env, check=True)
        time.sleep(0.1)


def press_flood(swivlet, env, presses):
    program = subprocess.Popen([swivlet], env=env)
    try:
        time.sleep(1.0)
        x, y = face_centre(env)
        point_at(x, y, env)
        before = settle(program.pid)
        start = time.monotonic()
        subprocess.run(["xdotool", "click", "--repeat", str(presses), "--delay", "0", "1"],
                       env=env, check=True)
        after = settle(program.pid)
        wall = time.monotonic() - start - 0.3  # less the settling look that found it still
        hz = os.sysconf("SC_CLK_TCK")
        return (after - before) * 1e6 / hz / presses, wall
    finally:
        program.terminate()
        program.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--presses", type=int, default=2000)
    parser.add_argument("--flood-runs", type=int, default=5)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--no-flood", action="store_true", help="first frames only")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    probe = os.path.join(bin_dir, "screen_frame_probe")
    swivlet = os.path.join(bin_dir, "Swivlet")
    floor = os.path.join(bin_dir, "wayland_floor")

    x_server, x_display = start_xvfb(HEIGHT)
    w_server, w_display = start_xvfb(HEIGHT + STRIP)
    runtime = tempfile.mkdtemp(prefix="swivlet-bench-")
    weston = None
    bus = None
    try:
        bus, bus_address = start_session_bus()
        weston = start_weston(w_display, runtime)
        on_x11 = dict(os.environ, DISPLAY=x_display, SWIVLET_BACKEND="x11")
        on_wayland = dict(os.environ, DISPLAY=w_display, SWIVLET_BACKEND="wayland",
                          WAYLAND_DISPLAY="bench", XDG_RUNTIME_DIR=runtime)
        on_wayland.pop("DBUS_SESSION_BUS_ADDRESS", None)
        # A desktop session: its bus is running and its programs see no X
        # server. With DISPLAY and no bus, libdbus tries to start a bus
        # through X for libdecor's settings query, which no desktop program
        # pays.
        on_desktop = dict(on_wayland, DBUS_SESSION_BUS_ADDRESS=bus_address)
        no_plugins = os.path.join(runtime, "no-libdecor-plugins")
        os.mkdir(no_plugins)
        undecorated = dict(on_desktop, LIBDECOR_PLUGIN_DIR=no_plugins)
        cases = {
            "X11 (Xvfb)": (swivlet, on_x11, False),
            "Wayland, desktop session": (swivlet, on_desktop, True),
            "Wayland, DISPLAY set, no bus": (swivlet, on_wayland, False),
            "Wayland, no libdecor plugin": (swivlet, undecorated, True),
            "Wayland floor (plain wl_shm)": (floor, on_desktop, True),
        }
        runs = {name: [] for name in cases}
        for _ in range(args.runs):  # alternate, so that drift hits all alike
            for name, (program, env, without_display) in cases.items():
                runs[name].append(first_frame_us(probe, program, env, without_display))
        ms = {name: statistics.median(values) / 1000 for name, values in runs.items()}
        print(f"== exec to first frame on the screen, medians of {args.runs} runs")
        for name, value in ms.items():
            ratio = value / ms["X11 (Xvfb)"]
            print(f"  {name:32s} {value:8.2f} ms   {ratio:5.2f} x X11")
        if args.no_flood:
            return 0

        floods = {"X11": (on_x11, []), "Wayland": (on_wayland, [])}
        for _ in range(args.flood_runs):
            for env, results in floods.values():
                results.append(press_flood(swivlet, env, args.presses))
        print(f"== a flood of {args.presses} presses: Swivlet's CPU time per press, "
              f"medians of {args.flood_runs} runs")
        cpu = {}
        for name, (_, results) in floods.items():
            cpu[name] = statistics.median(result[0] for result in results)
            wall = statistics.median(result[1] for result in results)
            each = ", ".join(f"{result[0]:.0f}" for result in results)
            print(f"  {name:8s} {cpu[name]:8.1f} µs   (all drawn within {wall:5.2f} s; runs: {each})")
        print(f"  ratio    {cpu['Wayland'] / cpu['X11']:8.2f}")
    finally:
        if weston:
            weston.terminate()
            weston.wait()
        for server in (bus, w_server, x_server):
            if server:
                server.terminate()
                server.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
