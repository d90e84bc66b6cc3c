#!/usr/bin/env python3
"""Turns the pixel map mainicon.txt into mainicon.ico and mainicon.png.

The .ico holds one 32 x 32 image as a 4-bit DIB with its AND mask (set where
the map is transparent); the .png is the same picture as 8-bit RGBA for the
hicolor icon theme. Both are committed, so that a build needs no Python:
run this after every change to the map and commit all three files.

    make_icon.py            write mainicon.ico and mainicon.png beside the map
    make_icon.py --check    exit 1 if the committed files differ from the map
"""

import argparse
import struct
import sys
import zlib
from pathlib import Path

SIZE = 32

# The standard 16-colour palette, in palette order. The map may name its
# colours as it likes, but it must use exactly these, so that the 4-bit
# image shows the same on every display.
STANDARD_PALETTE = [
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
]


class MapError(Exception):
    pass


def parse_map(text):
    """Returns (palette characters in palette order, transparent character, rows)."""
    colours = {}
    transparent = None
    rows = []
    for number, line in enumerate(text.splitlines(), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        words = line.split()
        if words[0] == "colour":
            if len(words) < 3 or len(words[1]) != 1 or not words[2].startswith("#"):
                raise MapError(f"line {number}: expected 'colour <char> #RRGGBB [name]'")
            if words[1] in colours:
                raise MapError(f"line {number}: '{words[1]}' is defined twice")
            colours[words[1]] = int(words[2][1:], 16)
        elif words[0] == "transparent":
            if len(words) != 2 or len(words[1]) != 1:
                raise MapError(f"line {number}: expected 'transparent <char>'")
            transparent = words[1]
        else:
            if len(line) != SIZE:
                raise MapError(f"line {number}: a row has {SIZE} characters, not {len(line)}")
            unknown = set(line) - set(colours) - {transparent}
            if unknown:
                raise MapError(f"line {number}: characters not in the legend: {sorted(unknown)}")
            rows.append(line)
    if list(colours.values()) != STANDARD_PALETTE:
        raise MapError("the legend must list the standard 16-colour palette in palette order")
    if transparent is None or transparent in colours:
        raise MapError("the legend needs one 'transparent' character that is not a colour")
    if len(rows) != SIZE:
        raise MapError(f"the map has {len(rows)} rows, not {SIZE}")
    return list(colours), transparent, rows


def encode_ico(palette_chars, transparent, rows):
    index = {char: i for i, char in enumerate(palette_chars)}
    xor_stride = (SIZE * 4 + 31) // 32 * 4
    and_stride = (SIZE + 31) // 32 * 4
    xor_rows = []
    and_rows = []
    for row in reversed(rows):  # a DIB stores its bottom row first
        nibbles = [index.get(char, 0) for char in row]
        xor = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, SIZE, 2))
        xor_rows.append(xor.ljust(xor_stride, b"\0"))
        mask = 0
        for char in row:
            mask = (mask << 1) | (char == transparent)
        and_rows.append(mask.to_bytes(SIZE // 8, "big").ljust(and_stride, b"\0"))
    pixels = b"".join(xor_rows) + b"".join(and_rows)
    palette = b"".join(struct.pack("<BBBB", c & 0xFF, (c >> 8) & 0xFF, c >> 16, 0)
                       for c in STANDARD_PALETTE)
    # The DIB's height counts the colour rows and the mask rows.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    image = header + palette + pixels
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def design_pixels(palette_chars, transparent, rows):
    """The map as (red, green, blue, alpha) tuples, top row first."""
    colour = dict(zip(palette_chars, STANDARD_PALETTE))
    return [[(0, 0, 0, 0) if char == transparent
             else ((colour[char] >> 16) & 0xFF, (colour[char] >> 8) & 0xFF, colour[char] & 0xFF, 255)
             for char in row] for row in rows]


def scale(pixels, size):
    """The picture at size x size, each new pixel the exact area average of
    the design's pixels it covers (alpha-weighted), as an ideal renderer of
    the SVG of squares draws it. Multiples of 32 repeat every pixel; integer
    arithmetic keeps the output the same on every machine. The programs make
    their window's sizes by the same rule (IconSizesFrom in
    platform/resources/icon_sizes.cpp): change the two together."""
    # In units of 1 / (32 * size) of the picture's side, a design pixel is
    # `size` wide and a new pixel SIZE wide.
    spans = []
    for out in range(size):
        begin, end = out * SIZE, (out + 1) * SIZE
        spans.append([(i, min(end, (i + 1) * size) - max(begin, i * size))
                      for i in range(begin // size, (end - 1) // size + 1)])
    total = SIZE * SIZE
    picture = []
    for y_spans in spans:
        row = []
        for x_spans in spans:
            alpha = red = green = blue = 0
            for y, height in y_spans:
                for x, width in x_spans:
                    r, g, b, a = pixels[y][x]
                    weight = width * height * a
                    alpha += weight
                    red += weight * r
                    green += weight * g
                    blue += weight * b
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple((c + alpha // 2) // alpha for c in (red, green, blue))
                           + ((alpha + total // 2) // total,))
        picture.append(row)
    return picture


def encode_png(pixels):
    size = len(pixels)
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter type None
        for pixel in row:
            raw += bytes(pixel) if pixel[3] else b"\0\0\0\0"
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def encode_svg(palette_chars, transparent, rows):
    """The design as squares on its 32 x 32 grid, each row's runs of a colour
    one rectangle, in palette order: it scales crisply to any size, and plain
    rectangles, each with its own fill, read the same in every renderer."""
    colour = dict(zip(palette_chars, STANDARD_PALETTE))
    runs = {}
    for y, row in enumerate(rows):
        x = 0
        while x < SIZE:
            char = row[x]
            end = x
            while end < SIZE and row[end] == char:
                end += 1
            if char != transparent:
                runs.setdefault(char, []).append(
                    f'  <rect x="{x}" y="{y}" width="{end - x}" height="1" '
                    f'fill="#{colour[char]:06X}"/>')
            x = end
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
             f'viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">']
    for char in palette_chars:  # palette order, so the file is the same every time
        lines += runs.get(char, [])
    lines.append("</svg>")
    return ("\n".join(lines) + "\n").encode()


# The sizes of the hicolor theme the programs install. The programs make the
# same sizes for their windows from MAINICON at run time, by scale()'s rule
# (platform/resources/icon_sizes.cpp).
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare the committed files with the map instead of writing them")
    parser.add_argument("--map", type=Path, default=Path(__file__).with_name("mainicon.txt"))
    arguments = parser.parse_args()

    try:
        picture = parse_map(arguments.map.read_text(encoding="utf-8"))
    except (OSError, MapError) as error:
        print(f"{arguments.map}: {error}", file=sys.stderr)
        return 2
    pixels = design_pixels(*picture)
    pictures = {size: scale(pixels, size) for size in ICON_SIZES}
    # The 32 x 32 image is the design itself.
    assert pictures[SIZE] == pixels
    here = arguments.map.parent
    outputs = {
        arguments.map.with_suffix(".ico"): encode_ico(*picture),
        arguments.map.with_suffix(".png"): encode_png(pixels),
        here / "icons" / "mainicon.svg": encode_svg(*picture),
    }
    for size, scaled in pictures.items():
        if size != SIZE:
            outputs[here / "icons" / f"mainicon-{size}.png"] = encode_png(scaled)
    stale = []
    for path, data in outputs.items():
        if arguments.check:
            if not path.is_file() or path.read_bytes() != data:
                stale.append(path)
        else:
            path.parent.mkdir(exist_ok=True)
            path.write_bytes(data)
    for path in stale:
        print(f"{path} does not match {arguments.map}: run {Path(__file__).name}",
              file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
