#!/usr/bin/env python3
"""Makes the program's icon files: lintrawen-httpd-16.png pixel for pixel from the
16 x 16 XPM in resources/MainIcon.cpp, and the 32, 48 and 256 pixel PNGs from
lintrawen-httpd.svg, the larger drawing of the same design (with rsvg-convert,
Debian package librsvg2-bin). Run it again after changing either; the results are
committed beside it. Usage:
    make_icons.py
"""
import os
import re
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
XPM_SOURCE = os.path.join(HERE, "..", "MainIcon.cpp")
DRAWING = os.path.join(HERE, "lintrawen-httpd.svg")
DRAWN_SIZES = (32, 48, 256)


def read_xpm(path=XPM_SOURCE):
    """Returns the icon in the C++ source as rows of (red, green, blue, alpha)."""
    with open(path, encoding="utf-8") as source:
        text = source.read()
    body = text.split("MainIconXpm[]", 1)[1].split("};", 1)[0]
    lines = re.findall(r'"([^"]*)"', body)
    width, height, colour_count, characters = map(int, lines[0].split())
    if characters != 1:
        raise ValueError("only one character per pixel is read")
    colours = {}
    for line in lines[1:1 + colour_count]:
        value = line[1:].split()[-1]
        colours[line[0]] = (0, 0, 0, 0) if value == "None" else \
            tuple(int(value[index:index + 2], 16) for index in (1, 3, 5)) + (255,)
    rows = lines[1 + colour_count:]
    if len(rows) != height or any(len(row) != width for row in rows):
        raise ValueError("the XPM rows do not match its size")
    return [[colours[pixel] for pixel in row] for row in rows]


def write_png(path, rows):
    """Writes rows of RGBA pixels as an 8-bit RGBA PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    with open(path, "wb") as png:
        png.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


def main():
    write_png(os.path.join(HERE, "lintrawen-httpd-16.png"), read_xpm())
    for size in DRAWN_SIZES:
        subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png",
                        "--output", os.path.join(HERE, f"lintrawen-httpd-{size}.png"), DRAWING], check=True)


if __name__ == "__main__":
    main()
