#!/usr/bin/env python3
"""The scalable icon, as a real SVG renderer draws it, is the design: at 32 x 32
and at every multiple of 32 that is installed, rsvg-convert's pixels equal the
committed PNGs'. Exits 77 (skipped) where rsvg-convert is not installed.

    svg_render_test.py <resources dir> <size>...
"""

import shutil
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path


def rgba_pixels(path):
    """The RGBA pixels of an 8-bit RGBA PNG, rows top first; every filter type."""
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if (depth, colour_type, interlace) != (8, 6, 0):
        raise ValueError(f"{path} is not 8-bit RGBA without interlace")
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            corner = previous[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    # Transparent pixels may carry any colour.
    return width, height, [bytes(4) if row[i + 3] == 0 else row[i:i + 4]
                           for row in rows for i in range(0, stride, 4)]


def main():
    resources = Path(sys.argv[1])
    sizes = [int(size) for size in sys.argv[2:]]
    renderer = shutil.which("rsvg-convert")
    if not renderer:
        print("rsvg-convert is not installed: skipped")
        return 77
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        for size in (size for size in sizes if size % 32 == 0):
            committed = resources / ("mainicon.png" if size == 32 else f"icons/mainicon-{size}.png")
            drawn = Path(scratch) / f"{size}.png"
            subprocess.run([renderer, "-w", str(size), "-h", str(size), "-o", str(drawn),
                            str(resources / "icons" / "mainicon.svg")], check=True)
            expected, actual = rgba_pixels(committed), rgba_pixels(drawn)
            if expected[:2] != actual[:2]:
                print(f"FAIL: at {size}, rsvg-convert drew {actual[:2]}", file=sys.stderr)
                failures += 1
                continue
            wrong = [i for i, (a, b) in enumerate(zip(expected[2], actual[2])) if a != b]
            if wrong:
                print(f"FAIL: at {size}, {len(wrong)} pixels differ from {committed.name}, "
                      f"the first at x {wrong[0] % size}, y {wrong[0] // size}", file=sys.stderr)
                failures += 1
            else:
                print(f"{size} x {size}: the SVG draws {committed.name}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
