"""Reading a SWF file back: header, tags, and the actions of DoAction tags as a tree
(function bodies and try blocks nested under their action). Used by the tests and by
`as2swf.py --dump`; written from the file format, independently of the writer."""

import struct
import zlib

ACTION_NAMES = {
    0x00: "End", 0x04: "NextFrame", 0x05: "PreviousFrame", 0x06: "Play", 0x07: "Stop",
    0x0A: "Add", 0x0B: "Subtract", 0x0C: "Multiply", 0x0D: "Divide", 0x0E: "Equals",
    0x0F: "Less", 0x10: "And", 0x11: "Or", 0x12: "Not", 0x13: "StringEquals",
    0x14: "StringLength", 0x15: "StringExtract", 0x17: "Pop", 0x18: "ToInteger",
    0x1C: "GetVariable", 0x1D: "SetVariable", 0x20: "SetTarget2", 0x21: "StringAdd",
    0x22: "GetProperty", 0x23: "SetProperty", 0x26: "Trace", 0x2A: "Throw", 0x34: "GetTime",
    0x3A: "Delete", 0x3B: "Delete2", 0x3C: "DefineLocal", 0x3D: "CallFunction", 0x3E: "Return",
    0x3F: "Modulo", 0x40: "NewObject", 0x41: "DefineLocal2", 0x42: "InitArray",
    0x43: "InitObject", 0x44: "TypeOf", 0x45: "TargetPath", 0x46: "Enumerate", 0x47: "Add2",
    0x48: "Less2", 0x49: "Equals2", 0x4A: "ToNumber", 0x4B: "ToString", 0x4C: "PushDuplicate",
    0x4D: "StackSwap", 0x4E: "GetMember", 0x4F: "SetMember", 0x50: "Increment",
    0x51: "Decrement", 0x52: "CallMethod", 0x53: "NewMethod", 0x54: "InstanceOf",
    0x55: "Enumerate2", 0x60: "BitAnd", 0x61: "BitOr", 0x62: "BitXor", 0x63: "BitLShift",
    0x64: "BitRShift", 0x65: "BitURShift", 0x66: "StrictEquals", 0x67: "Greater",
    0x68: "StringGreater", 0x69: "Extends", 0x81: "GotoFrame", 0x83: "GetURL",
    0x87: "StoreRegister", 0x88: "ConstantPool", 0x8B: "SetTarget", 0x8C: "GoToLabel",
    0x8E: "DefineFunction2", 0x8F: "Try", 0x94: "With", 0x96: "Push", 0x99: "Jump",
    0x9A: "GetURL2", 0x9B: "DefineFunction", 0x9D: "If",
}


class FormatError(Exception):
    pass


class Action:
    def __init__(self, offset, code, name, args, length):
        self.offset = offset      # within its block
        self.code = code
        self.name = name
        self.args = args
        self.length = length      # bytes, header included (body of functions excluded)
        self.body = None          # DefineFunction2: list of actions
        self.blocks = None        # Try: (try, catch, finally) lists of actions
        self.target = None        # Jump/If: offset of the destination within the block

    def __repr__(self):
        return f"{self.name}{self.args!r}"


def read_string(data, pos):
    end = data.find(b"\0", pos)
    if end < 0:
        raise FormatError("unterminated string")
    return data[pos:end].decode("utf-8"), end + 1


def read_swf(data):
    """Returns a dict with signature, version, length, frame_rate, frame_count and tags
    (a list of (code, body))."""
    if len(data) < 8:
        raise FormatError("file too short")
    signature = data[:3].decode("latin-1")
    version = data[3]
    length = struct.unpack_from("<I", data, 4)[0]
    if signature == "FWS":
        body = data[8:]
    elif signature == "CWS":
        body = zlib.decompress(data[8:])
    else:
        raise FormatError(f"not a SWF file (signature {signature!r})")
    if 8 + len(body) != length:
        raise FormatError(f"header length {length} but the file holds {8 + len(body)} bytes")
    nbits = body[0] >> 3
    rect_bytes = (5 + 4 * nbits + 7) // 8
    bits = "".join(format(b, "08b") for b in body[:rect_bytes])[5:]
    values = []
    for i in range(4):
        v = int(bits[i * nbits:(i + 1) * nbits], 2)
        if v >= 1 << (nbits - 1):
            v -= 1 << nbits
        values.append(v)
    pos = rect_bytes
    frame_rate, frame_count = struct.unpack_from("<HH", body, pos)
    pos += 4
    tags = []
    while pos < len(body):
        header = struct.unpack_from("<H", body, pos)[0]
        pos += 2
        code, size = header >> 6, header & 0x3F
        if size == 0x3F:
            size = struct.unpack_from("<I", body, pos)[0]
            pos += 4
        if pos + size > len(body):
            raise FormatError(f"tag {code} runs past the end of the file")
        tags.append((code, body[pos:pos + size]))
        pos += size
        if code == 0:
            break
    if pos != len(body):
        raise FormatError("bytes after the End tag")
    return {"signature": signature, "version": version, "length": length,
            "frame_size": (values[1] - values[0], values[3] - values[2]),
            "frame_rate": frame_rate / 256.0, "frame_count": frame_count, "tags": tags}


def read_push_values(payload, pool):
    values = []
    pos = 0
    while pos < len(payload):
        kind = payload[pos]
        pos += 1
        if kind == 0:
            s, pos = read_string(payload, pos)
            values.append(s)
        elif kind == 1:
            values.append(struct.unpack_from("<f", payload, pos)[0])
            pos += 4
        elif kind == 2:
            values.append(None)
        elif kind == 3:
            values.append(Undefined)
        elif kind == 4:
            values.append(Register(payload[pos]))
            pos += 1
        elif kind == 5:
            values.append(bool(payload[pos]))
            pos += 1
        elif kind == 6:
            raw = payload[pos:pos + 8]
            values.append(struct.unpack("<d", raw[4:] + raw[:4])[0])
            pos += 8
        elif kind == 7:
            values.append(struct.unpack_from("<i", payload, pos)[0])
            pos += 4
        elif kind in (8, 9):
            if kind == 8:
                index = payload[pos]
                pos += 1
            else:
                index = struct.unpack_from("<H", payload, pos)[0]
                pos += 2
            if pool is None or index >= len(pool):
                raise FormatError(f"constant {index} outside the constant pool")
            values.append(pool[index])
        else:
            raise FormatError(f"unknown push type {kind}")
    return values


class _Undefined:
    def __repr__(self):
        return "undefined"


Undefined = _Undefined()


class Register(int):
    def __repr__(self):
        return f"r{int(self)}"


def read_actions(data, pool=None):
    """Decodes a block of actions. Returns (actions, pool); pool is the constant pool in
    force at the end (DoAction bodies begin with one)."""
    actions = []
    pos = 0
    while pos < len(data):
        start = pos
        code = data[pos]
        pos += 1
        payload = b""
        if code >= 0x80:
            size = struct.unpack_from("<H", data, pos)[0]
            pos += 2
            payload = data[pos:pos + size]
            if len(payload) != size:
                raise FormatError(f"action 0x{code:02x} at {start} runs past its block")
            pos += size
        name = ACTION_NAMES.get(code, f"0x{code:02x}")
        args = ()
        a = Action(start, code, name, args, pos - start)
        if name == "ConstantPool":
            count = struct.unpack_from("<H", payload, 0)[0]
            p = 2
            strings = []
            for _ in range(count):
                s, p = read_string(payload, p)
                strings.append(s)
            pool = strings
            a.args = (strings,)
        elif name == "Push":
            a.args = tuple(read_push_values(payload, pool))
        elif name in ("Jump", "If"):
            offset = struct.unpack_from("<h", payload, 0)[0]
            a.args = (offset,)
            a.target = pos + offset
        elif name == "StoreRegister":
            a.args = (payload[0],)
        elif name == "GetURL2":
            a.args = (payload[0],)
        elif name == "DefineFunction2":
            fname, p = read_string(payload, 0)
            nparams, nregs, flags = struct.unpack_from("<HBH", payload, p)
            p += 5
            params = []
            for _ in range(nparams):
                reg = payload[p]
                pname, p = read_string(payload, p + 1)
                params.append((reg, pname))
            code_size = struct.unpack_from("<H", payload, p)[0]
            body = data[pos:pos + code_size]
            if len(body) != code_size:
                raise FormatError(f"function '{fname}' runs past its block")
            a.args = (fname, params, nregs, flags)
            a.body, _ = read_actions(body, pool)
            pos += code_size
        elif name == "Try":
            flags = payload[0]
            try_size, catch_size, finally_size = struct.unpack_from("<HHH", payload, 1)
            if flags & 0x04:
                target = Register(payload[7])
            else:
                target, _ = read_string(payload, 7)
            blocks = []
            for size in (try_size, catch_size, finally_size):
                part = data[pos:pos + size]
                if len(part) != size:
                    raise FormatError("try block runs past its block")
                blocks.append(read_actions(part, pool)[0])
                pos += size
            a.args = (flags, target)
            a.blocks = tuple(blocks)
        elif name == "End":
            actions.append(a)
            if pos != len(data):
                raise FormatError(f"actions after End at {start}")
            break
        elif payload:
            a.args = (payload,)
        actions.append(a)
    boundaries = {a.offset for a in actions} | {len(data)}
    for a in actions:
        if a.target is not None and a.target not in boundaries:
            raise FormatError(f"{a.name} at {a.offset} lands inside an action (offset {a.target})")
    return actions, pool


def format_actions(actions, indent=""):
    lines = []
    for a in actions:
        if a.name == "DefineFunction2":
            fname, params, nregs, flags = a.args
            plist = ", ".join(f"{n}=r{r}" if r else n for r, n in params)
            lines.append(f"{indent}{a.offset:5d} DefineFunction2 {fname or '(anonymous)'}({plist}) registers={nregs} flags=0x{flags:04x}")
            lines.extend(format_actions(a.body, indent + "    "))
        elif a.name == "Try":
            lines.append(f"{indent}{a.offset:5d} Try flags=0x{a.args[0]:02x} catch={a.args[1]!r}")
            for title, block in zip(("try", "catch", "finally"), a.blocks):
                if block:
                    lines.append(f"{indent}      {title}:")
                    lines.extend(format_actions(block, indent + "    "))
        elif a.target is not None:
            lines.append(f"{indent}{a.offset:5d} {a.name} -> {a.target}")
        elif a.name == "ConstantPool":
            lines.append(f"{indent}{a.offset:5d} ConstantPool [{len(a.args[0])} strings]")
        else:
            args = " ".join(repr(x) for x in a.args)
            lines.append(f"{indent}{a.offset:5d} {a.name} {args}".rstrip())
    return lines


def dump(data):
    swf = read_swf(data)
    w, h = swf["frame_size"]
    lines = [f"{swf['signature']} version {swf['version']}, {swf['length']} bytes, "
             f"{w // 20}x{h // 20} px, {swf['frame_rate']:g} fps, {swf['frame_count']} frame(s)"]
    for code, body in swf["tags"]:
        if code == 12:
            actions, _ = read_actions(body)
            lines.append(f"DoAction ({len(body)} bytes)")
            lines.extend(format_actions(actions, "  "))
        else:
            lines.append(f"tag {code} ({len(body)} bytes)")
    return "\n".join(lines)
