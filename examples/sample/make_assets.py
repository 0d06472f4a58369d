#!/usr/bin/env python3
"""Writes the sample project's pictures and plain movies into assets/.

The movies are headers and a background colour only (the stand-in player shows no Flash
content); the pictures are drawn here so that the sample carries nothing from elsewhere.
Run it again after changing it; the outputs are committed.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "assets")


def rect(xmax, ymax):
    """SWF RECT of (0, xmax, 0, ymax) in twips, with the smallest field width that fits."""
    values = [0, xmax * 20, 0, ymax * 20]
    nbits = max(v.bit_length() for v in values) + 1
    bits = format(nbits, "05b") + "".join(format(v, "0%db" % nbits) for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def swf(version, width, height, rgb, compressed=False):
    body = rect(width, height) + struct.pack("<HH", 24 << 8, 1)  # 24 frames a second, one frame
    if version >= 8:
        body += tag(69, struct.pack("<I", 0x08 if version >= 9 else 0))  # FileAttributes (AS3 from 9)
    body += tag(9, bytes(rgb))  # SetBackgroundColor
    body += tag(1, b"")  # ShowFrame
    body += tag(0, b"")  # End
    length = 8 + len(body)
    if compressed:
        return b"CWS" + bytes([version]) + struct.pack("<I", length) + zlib.compress(body)
    return b"FWS" + bytes([version]) + struct.pack("<I", length) + body


def bmp(width, height):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row += bytes([(x * 255) // width, (y * 255) // height, 160])  # blue, green, red
        row += b"\0" * (-len(row) % 4)
        rows.append(bytes(row))
    pixels = b"".join(reversed(rows))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(pixels), 0, 0, 14 + 40)
    return header + info + pixels


def ico(size):
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            inside = (x - size / 2 + 0.5) ** 2 + (y - size / 2 + 0.5) ** 2 <= (size / 2) ** 2
            pixels += bytes([200, 120, 40, 255]) if inside else bytes([0, 0, 0, 0])
    mask = b"\0" * (((size + 31) // 32) * 4 * size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = info + bytes(pixels) + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 22) + image


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "main.swf": swf(9, 640, 480, (0x20, 0x40, 0x80)),
        "palette.swf": swf(6, 200, 300, (0xF0, 0xE0, 0xC0), compressed=True),
        "splash.bmp": bmp(320, 200),
        "tray.ico": ico(16),
        "readme.txt": b"This file travels inside the packaged application.\r\n",
        "settings.xml": b'<?xml version="1.0"?>\r\n<settings theme="dark" volume="7"/>\r\n',
    }
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
