#!/usr/bin/env python3
"""Writes a minimal valid SWF 8 movie that stands in for the bridge movie until the real one is
built: one frame whose action sets the variable formId to the six-byte form-id placeholder, which
the runtime replaces by the form's id before it hands the movie to the player."""
import struct
import sys

PLACEHOLDER = b"!}id}!"


def tag(code, body=b""):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def rect(xmin, xmax, ymin, ymax, nbits=16):
    bits = format(nbits, "05b")
    for v in (xmin, xmax, ymin, ymax):
        bits += format(v & ((1 << nbits) - 1), "0{}b".format(nbits))
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def push_strings(*texts):
    body = b"".join(b"\0" + t + b"\0" for t in texts)
    return b"\x96" + struct.pack("<H", len(body)) + body


def main(path):
    actions = push_strings(b"formId", PLACEHOLDER) + b"\x1d" + b"\x00"  # SetVariable, End
    tags = (tag(69, struct.pack("<I", 0))            # FileAttributes
            + tag(9, bytes((0xFF, 0xFF, 0xFF)))     # SetBackgroundColor: white
            + tag(12, actions)                      # DoAction
            + tag(1)                                # ShowFrame
            + tag(0))                               # End
    body = rect(0, 550 * 20, 0, 400 * 20) + struct.pack("<HH", 24 << 8, 1) + tags
    movie = b"FWS" + bytes((8,)) + struct.pack("<I", 8 + len(body)) + body
    assert movie.count(PLACEHOLDER) == 1
    with open(path, "wb") as f:
        f.write(movie)


if __name__ == "__main__":
    main(sys.argv[1])
