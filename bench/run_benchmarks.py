#!/usr/bin/env python3
"""Runs the benchmarks of a release build and prints their figures.

  bench/run_benchmarks.py [--rounds N] [--build DIR]

- one press's drawing in the graphics interface against plain cairo (gdi_press_benchmark);
- one FormMouseDown in process on the offscreen platform (swivlet_press_benchmark);
- Swivlet end to end on Xvfb, measured from outside by press_probe (XTEST input, pixels read
  back), side by side with a plain XCB + cairo floor program that draws the same: exec to first
  frame and to first label, the first press after 1 s idle, paced presses, a flood of 2,000,
  resident memory after 1,000 and 5,000 presses, shared objects mapped; medians of N rounds;
- Capsotta's hint on Xvfb (press_probe hint): from the pointer's rest on Button1 until the hint
  is mapped and painted, less the 500 ms rest, the first hint after start and later ones.

The start-up and memory parts need DISPLAY; scripts/bench runs all of this on a private Xvfb.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys



def google_benchmark(binary, repetitions=10):
    out = subprocess.run(
        [binary, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            medians[b["run_name"]] = (b["real_time"], b["time_unit"])
    return medians


def probe(probe_binary, mode, program):
    """One press_probe run: its "name value" lines as a dict."""
    out = subprocess.run([probe_binary, mode, program], check=True, capture_output=True,
                         text=True, timeout=120).stdout
    return {name: float(value) for name, value in (line.split() for line in out.splitlines())}


# The figures of the end-to-end benchmark: (key, what, unit, scale from the probe's unit).
FIGURES = [
    ("first_frame", "exec -> first frame", "ms", 1e-3),
    ("first_label", "exec -> first label (press 20 ms after the frame)", "ms", 1e-3),
    ("idle_press", "first press after 1 s idle", "ms", 1e-3),
    ("steady_press", "steady press (median of 200 paced)", "ms", 1e-3),
    ("flood_per_press", "flood of 2,000 presses, per press", "us", 1),
    ("resident_1000", "resident after 1,000 presses", "MiB", 1 / 1024),
    ("resident_5000", "resident after 5,000 presses", "MiB", 1 / 1024),
    ("shared_objects", "shared objects mapped", "", 1),
]


def end_to_end(bin_dir, rounds):
    """Swivlet and the floor program, started alternately so that drift hits both alike;
    medians over the rounds, memory and mappings from one run each."""
    probe_binary = os.path.join(bin_dir, "press_probe")
    programs = {"Swivlet": os.path.join(bin_dir, "Swivlet"),
                "floor": os.path.join(bin_dir, "press_floor")}
    samples = {name: {} for name in programs}
    for _ in range(rounds):
        for mode in ("label", "session"):
            for name, program in programs.items():
                for key, value in probe(probe_binary, mode, program).items():
                    samples[name].setdefault(key, []).append(value)
    for name, program in programs.items():
        for key, value in probe(probe_binary, "memory", program).items():
            samples[name][key] = [value]
    medians = {name: {key: statistics.median(values) for key, values in figures.items()}
               for name, figures in samples.items()}

    print(f"== Swivlet end to end on Xvfb against the floor program, medians of {rounds} rounds")
    print(f"  {'':52s} {'Swivlet':>10s} {'floor':>10s} {'ratio':>7s}")
    for key, what, unit, scale in FIGURES:
        ours, floor = medians["Swivlet"][key], medians["floor"][key]
        digits = 0 if key == "shared_objects" else (1 if unit in ("us", "MiB") else 2)
        print(f"  {what:52s} {ours * scale:10.{digits}f} {floor * scale:10.{digits}f} "
              f"{ours / floor:7.2f}  {unit}")


def hints(bin_dir, rounds):
    """Capsotta's first hint after start and later ones; medians over the rounds."""
    samples = {}
    for _ in range(rounds):
        for key, value in probe(os.path.join(bin_dir, "press_probe"), "hint",
                                os.path.join(bin_dir, "Capsotta")).items():
            samples.setdefault(key, []).append(value)
    first, later = (statistics.median(samples[key]) / 1e3 for key in ("first_hint", "later_hint"))
    print(f"== Capsotta's hint beyond the 500 ms rest, medians of {rounds} rounds")
    print(f"  {'first hint after start':52s} {first:10.2f}  ms")
    print(f"  {'later hints (median of 10 per round)':52s} {later:10.2f}  ms")
    print(f"  {'first / later':52s} {first / later:10.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=15)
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
        print("no DISPLAY: end-to-end figures skipped (scripts/bench gives them)")
        return 0

    end_to_end(bin_dir, args.rounds)
    hints(bin_dir, args.rounds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
