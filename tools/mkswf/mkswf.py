#!/usr/bin/env python3
"""Writes small SWF movies for tests and demos of the stand-in player.

A movie made here has a header (FWS, or CWS when compressed), a FileAttributes tag for version 8
and later, a SetBackgroundColor tag, optionally a movie script for the stand-in player (in a
DefineBinaryData tag), and empty frames. It contains no ActionScript: a real player shows its
background colour and nothing else.

  mkswf.py -o movie.swf --version 9 --compressed --width 640 --height 480 --rate 24 \\
           --background 336699 --script movie.script
  mkswf.py -o bridge.swf --input bridge-in.swf --script bridge.script   # add a script to a movie
  mkswf.py --dump movie.swf                                             # print what a movie holds

The movie script language is described in docs/stand-in-player.md. Only the Python 3 standard
library is used.
"""

import argparse
import json
import os
import struct
import sys
import zlib

SCRIPT_MAGIC = b"vyn-movie-script\n"
TAG_END, TAG_SHOW_FRAME, TAG_SET_BACKGROUND, TAG_FILE_ATTRIBUTES, TAG_BINARY_DATA = 0, 1, 9, 69, 87
SCRIPT_CHARACTER_ID = 0xFFFF
MAX_TWIPS = (1 << 30) - 1


class MovieError(Exception):
    pass


def tag(code, body=b""):
    if len(body) < 0x3F and code != TAG_BINARY_DATA:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def rect(width_twips, height_twips):
    values = [0, width_twips, 0, height_twips]
    nbits = max(max(v.bit_length() for v in values) + 1, 1)  # signed fields
    bits = format(nbits, "05b") + "".join(format(v, "0%db" % nbits) for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def script_tag(script):
    return tag(TAG_BINARY_DATA, struct.pack("<HI", SCRIPT_CHARACTER_ID, 0) + SCRIPT_MAGIC + script)


def assemble(version, compressed, body):
    if not 1 <= version <= 255:
        raise MovieError("version must be between 1 and 255")
    if compressed and version < 6:
        raise MovieError("compressed movies need version 6 or later")
    length = 8 + len(body)
    header = (b"CWS" if compressed else b"FWS") + bytes([version]) + struct.pack("<I", length)
    return header + (zlib.compress(body, 9) if compressed else body)


def make_movie(version, compressed, width, height, rate, frames, background, script):
    if not (0 < width * 20 <= MAX_TWIPS and 0 < height * 20 <= MAX_TWIPS):
        raise MovieError("width and height must be positive and at most %d pixels" % (MAX_TWIPS // 20))
    if not 0 < rate < 256:
        raise MovieError("the frame rate must be above 0 and below 256")
    if not 0 <= frames <= 0xFFFF:
        raise MovieError("the frame count must be between 0 and 65535")
    body = rect(width * 20, height * 20) + struct.pack("<HH", round(rate * 256) & 0xFFFF, frames)
    if version >= 8:
        body += tag(TAG_FILE_ATTRIBUTES, struct.pack("<I", 0x08 if version >= 9 else 0))
    if background is not None:
        body += tag(TAG_SET_BACKGROUND, bytes([(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF]))
    if script is not None:
        body += script_tag(script)
    body += tag(TAG_SHOW_FRAME) * frames + tag(TAG_END)
    return assemble(version, compressed, body)


def split_movie(data):
    """Returns (compressed, version, header part of the body, list of (code, raw tag bytes))."""
    if len(data) < 8 or data[1:3] != b"WS" or data[0:1] not in (b"F", b"C"):
        raise MovieError("not a SWF movie (FWS or CWS)")
    compressed = data[0:1] == b"C"
    version = data[3]
    body = data[8:]
    if compressed:
        try:
            body = zlib.decompressobj().decompress(body)
        except zlib.error as e:
            raise MovieError("compressed body is corrupt: %s" % e)
    if not body:
        raise MovieError("movie ends inside its header")
    nbits = body[0] >> 3
    pos = (5 + 4 * nbits + 7) // 8 + 4
    if len(body) < pos:
        raise MovieError("movie ends inside its header")
    head, tags = body[:pos], []
    while pos + 2 <= len(body):
        (code_length,) = struct.unpack_from("<H", body, pos)
        code, length, start = code_length >> 6, code_length & 0x3F, pos
        pos += 2
        if length == 0x3F:
            if pos + 4 > len(body):
                break
            (length,) = struct.unpack_from("<I", body, pos)
            pos += 4
        if pos + length > len(body):
            raise MovieError("a tag runs past the end of the movie")
        tags.append((code, body[start:pos + length], body[pos:pos + length]))
        pos += length
        if code == TAG_END:
            break
    return compressed, version, head, tags


def with_script(data, script, compressed):
    was_compressed, version, head, tags = split_movie(data)
    kept = [t for t in tags if not (t[0] == TAG_BINARY_DATA and t[2][6:6 + len(SCRIPT_MAGIC)] == SCRIPT_MAGIC)]
    # The script goes before any code, right after the attributes that must come first.
    at = 1 if kept and kept[0][0] == TAG_FILE_ATTRIBUTES else 0
    body = head + b"".join(t[1] for t in kept[:at]) + script_tag(script) + b"".join(t[1] for t in kept[at:])
    if not kept or kept[-1][0] != TAG_END:
        body += tag(TAG_END)
    return assemble(version, was_compressed if compressed is None else compressed, body)


def dump(data):
    compressed, version, head, tags = split_movie(data)
    nbits = head[0] >> 3
    bits = "".join(format(b, "08b") for b in head)
    fields = [int(bits[5 + i * nbits:5 + (i + 1) * nbits], 2) if nbits else 0 for i in range(4)]
    fields = [v - (1 << nbits) if nbits and v >> (nbits - 1) else v for v in fields]
    rate, frames = struct.unpack_from("<HH", head, len(head) - 4)
    info = {"signature": "CWS" if compressed else "FWS", "version": version,
            "width": (fields[1] - fields[0]) // 20, "height": (fields[3] - fields[2]) // 20,
            "rate": rate / 256, "frames": frames, "background": None, "script": None}
    for code, _, payload in tags:
        if code == TAG_SET_BACKGROUND and len(payload) >= 3 and info["background"] is None:
            info["background"] = "%02X%02X%02X" % tuple(payload[:3])
        if code == TAG_BINARY_DATA and payload[6:6 + len(SCRIPT_MAGIC)] == SCRIPT_MAGIC and info["script"] is None:
            info["script"] = payload[6 + len(SCRIPT_MAGIC):].decode("utf-8", "replace")
    return info


def colour(text):
    t = text[1:] if text.startswith("#") else text
    if len(t) != 6:
        raise argparse.ArgumentTypeError("a colour is six hex digits RRGGBB: %r" % text)
    try:
        return int(t, 16)
    except ValueError:
        raise argparse.ArgumentTypeError("a colour is six hex digits RRGGBB: %r" % text)


def main(argv=None):
    p = argparse.ArgumentParser(description="Write a small SWF movie for the stand-in player (tests and demos).",
                                epilog="The movie script language: docs/stand-in-player.md")
    p.add_argument("-o", "--output", help="the movie file to write")
    p.add_argument("--version", type=int, default=10, help="SWF version (default 10)")
    p.add_argument("--compressed", action="store_true", help="write CWS (zlib) instead of FWS")
    p.add_argument("--uncompressed", action="store_true", help="with --input: write FWS whatever the input was")
    p.add_argument("--width", type=int, default=550, help="frame width in pixels (default 550)")
    p.add_argument("--height", type=int, default=400, help="frame height in pixels (default 400)")
    p.add_argument("--rate", type=float, default=24.0, help="frames per second (default 24)")
    p.add_argument("--frames", type=int, default=1, help="number of frames (default 1)")
    p.add_argument("--background", type=colour, default=0xFFFFFF, help="background colour RRGGBB (default FFFFFF)")
    p.add_argument("--no-background", action="store_true", help="write no SetBackgroundColor tag")
    g = p.add_mutually_exclusive_group()
    g.add_argument("--script", metavar="FILE", help="movie script file to carry ('-' reads standard input)")
    g.add_argument("--script-text", metavar="TEXT", help="movie script text to carry")
    p.add_argument("--input", metavar="SWF", help="add the script to this existing movie instead of making one")
    p.add_argument("--dump", metavar="SWF", help="print what a movie holds, as JSON, and write nothing")
    a = p.parse_args(argv)

    try:
        if a.dump:
            with open(a.dump, "rb") as f:
                print(json.dumps(dump(f.read()), indent=2))
            return 0
        if not a.output:
            p.error("an output file is needed (-o)")
        script = None
        if a.script == "-":
            script = sys.stdin.buffer.read()
        elif a.script:
            with open(a.script, "rb") as f:
                script = f.read()
        elif a.script_text is not None:
            script = a.script_text.encode("utf-8")
        if a.input:
            if script is None:
                p.error("--input needs --script or --script-text")
            with open(a.input, "rb") as f:
                data = f.read()
            compressed = True if a.compressed else False if a.uncompressed else None
            movie = with_script(data, script, compressed)
        else:
            movie = make_movie(a.version, a.compressed, a.width, a.height, a.rate, a.frames,
                               None if a.no_background else a.background, script)
        # Written beside the target and renamed, so that a failed run leaves no half-written movie.
        tmp = a.output + ".tmp"
        try:
            with open(tmp, "wb") as f:
                f.write(movie)
            os.replace(tmp, a.output)
        finally:
            if os.path.exists(tmp):
                os.remove(tmp)
        return 0
    except (OSError, MovieError) as e:
        print("mkswf: %s" % e, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
