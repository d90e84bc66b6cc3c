#!/usr/bin/env python3
"""Runs the benchmarks of a release build and prints their figures.

  bench/run_benchmarks.py [--runs N] [--build DIR]

- one press's drawing in the graphics interface against plain cairo (gdi_press_benchmark);
- one FormMouseDown in process on the offscreen platform (swivlet_press_benchmark);
- exec to first frame on Xvfb, Swivlet against a floor program, medians of N runs each;
- Swivlet's resident memory after start, after 5,000 and after 10,000 presses.

The start-up and memory parts need DISPLAY; scripts/bench runs all of this on a private Xvfb.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

BUTTON_FACE = "f0f0f0"


def google_benchmark(binary, repetitions=10):
    out = subprocess.run(
        [binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = (b["real_time"], b["time_unit"])
    return medians


def first_frame_us(probe, program):
    out = subprocess.run([probe, BUTTON_FACE, program], check=True, capture_output=True,
                         text=True, timeout=30).stdout
    return int(out.strip())


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def window_of(title):
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError(f"no window {title!r}")


def settle(pid):
    """Waits until the program has used up its input: its CPU time stops growing."""
    last = None
    while True:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks = int(fields[11]) + int(fields[12])
        if ticks == last:
            return
        last = ticks
        time.sleep(0.3)


def memory_after_presses(swivlet):
    program = subprocess.Popen([swivlet])
    try:
        window = window_of("Rotierte Schrift")
        time.sleep(0.3)
        figures = [("after start", resident_kib(program.pid))]
        subprocess.run(["xdotool", "mousemove", "--window", window, "200", "130"], check=True)
        for done in (5000, 10000):
            subprocess.run(["xdotool", "click", "--repeat", "5000", "--delay", "0", "1"],
                           check=True)
            settle(program.pid)
            figures.append((f"after {done} presses", resident_kib(program.pid)))
        return figures
    finally:
        program.terminate()
        program.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=25)
    parser.add_argument("--build", default="build/release")
    args = parser.parse_args()
    bin_dir = os.path.join(args.build, "bin")

    print("== one press's drawing on a 419 x 261 image (medians of 10 repetitions)")
    for name, (value, unit) in google_benchmark(os.path.join(bin_dir, "gdi_press_benchmark")).items():
        print(f"  {name:40s} {value:10.0f} {unit}")

    print("== one FormMouseDown on the offscreen platform (median of 10 repetitions)")
    for name, (value, unit) in google_benchmark(
            os.path.join(bin_dir, "swivlet_press_benchmark")).items():
        print(f"  {name:40s} {value:10.0f} {unit}")

    if not os.environ.get("DISPLAY"):
        print("no DISPLAY: start-up and memory figures skipped (scripts/bench gives them)")
        return 0

    probe = os.path.join(bin_dir, "first_frame_probe")
    swivlet = os.path.join(bin_dir, "Swivlet")
    floor = os.path.join(bin_dir, "startup_floor")
    ours, floors = [], []
    for _ in range(args.runs):  # alternate, so that drift hits both alike
        floors.append(first_frame_us(probe, floor))
        ours.append(first_frame_us(probe, swivlet))
    ours_median, floor_median = statistics.median(ours), statistics.median(floors)
    print(f"== exec to first frame on Xvfb, medians of {args.runs} runs")
    print(f"  Swivlet {ours_median / 1000:8.2f} ms")
    print(f"  floor   {floor_median / 1000:8.2f} ms   (connect, map, first expose, one cairo text)")
    print(f"  ratio   {ours_median / floor_median:8.2f}")

    print("== Swivlet resident memory")
    for label, kib in memory_after_presses(swivlet):
        print(f"  {label:24s} {kib / 1024:6.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
