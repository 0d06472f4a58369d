#!/usr/bin/env python3
"""Draws the runtime's application icon (32x32, 32-bit colour with alpha) and writes it as an
.ico file: a rounded dark-blue tile with a light chevron."""
import struct
import sys

SIZE = 32


def pixel(x, y):
    # Rounded tile: transparent outside a radius-6 rounding of the corners.
    r = 6
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    # A "V" made of two thick strokes from the top corners to the bottom middle.
    top, bottom = 7, 25
    if top <= y <= bottom:
        t = (y - top) / (bottom - top)
        left_x = 7 + t * 9
        right_x = 24 - t * 9
        if abs(x - left_x) <= 2.2 or abs(x - right_x) <= 2.2:
            return (0xF0, 0xE8, 0xD0, 0xFF)  # B, G, R, A: warm white
    return (0x7A, 0x3A, 0x14, 0xFF)  # dark blue


def main(path):
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        rows.append(b"".join(struct.pack("4B", *pixel(x, y)) for x in range(SIZE)))
    colour = b"".join(rows)
    mask = b"\0" * (SIZE * SIZE // 8)  # alpha carries the shape; the AND mask is all visible
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(icondir + entry + image)


if __name__ == "__main__":
    main(sys.argv[1])
