"""Writing a SWF file: header, file attributes, background colour, one DoAction per script,
ShowFrame, End. The file is left uncompressed unless asked, so that the bytes of its strings
can be found and patched in place."""

import struct
import zlib

TAG_END = 0
TAG_SHOW_FRAME = 1
TAG_SET_BACKGROUND_COLOR = 9
TAG_DO_ACTION = 12
TAG_FRAME_LABEL = 43
TAG_FILE_ATTRIBUTES = 69


def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack("<H", (code << 6) | len(body)) + body
    return struct.pack("<HI", (code << 6) | 0x3F, len(body)) + body


def rect(xmin, xmax, ymin, ymax):
    values = [xmin, xmax, ymin, ymax]
    nbits = max(max(abs(v) for v in values).bit_length() + 1, 1)
    bits = format(nbits, "05b") + "".join(format(v & ((1 << nbits) - 1), f"0{nbits}b") for v in values)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def build_swf(frames, version=8, width=550, height=400, frame_rate=12.0, background=0xFFFFFF,
              compress=False):
    """frames: a list of frames, each a list of DoAction bodies (bytes), optionally preceded
    by a label as ("label", name)."""
    if not 1 <= version <= 255:
        raise ValueError("SWF version must be 1 to 255")
    if not (0 < width <= 6553 and 0 < height <= 6553):
        raise ValueError("width and height must be 1 to 6553 pixels")
    body = bytearray()
    body += rect(0, width * 20, 0, height * 20)
    body += struct.pack("<HH", int(round(frame_rate * 256)) & 0xFFFF, len(frames))
    if version >= 8:
        # No network access flag: the bridge loads a sibling file from the local disk.
        body += tag(TAG_FILE_ATTRIBUTES, struct.pack("<I", 0))
    body += tag(TAG_SET_BACKGROUND_COLOR, bytes([(background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF]))
    for frame in frames:
        for item in frame:
            if isinstance(item, tuple) and item[0] == "label":
                body += tag(TAG_FRAME_LABEL, item[1].encode("utf-8") + b"\0")
            else:
                body += tag(TAG_DO_ACTION, item)
        body += tag(TAG_SHOW_FRAME, b"")
    body += tag(TAG_END, b"")
    length = 8 + len(body)
    if compress:
        return b"CWS" + bytes([version]) + struct.pack("<I", length) + zlib.compress(bytes(body), 9)
    return b"FWS" + bytes([version]) + struct.pack("<I", length) + bytes(body)
