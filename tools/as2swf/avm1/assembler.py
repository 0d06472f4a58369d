"""AVM1 bytecode assembly: a list of actions with symbolic jump labels, nested blocks for
function bodies and try blocks, and one constant pool for every string of a DoAction."""

import math
import struct
from collections import Counter

# Action codes by name. Codes below 0x80 carry no payload.
OPS = {
    "End": 0x00, "Subtract": 0x0B, "Multiply": 0x0C, "Divide": 0x0D, "Not": 0x12, "Pop": 0x17,
    "GetVariable": 0x1C, "SetVariable": 0x1D, "Trace": 0x26, "Throw": 0x2A, "GetTime": 0x34,
    "Delete": 0x3A, "Delete2": 0x3B, "DefineLocal": 0x3C, "CallFunction": 0x3D, "Return": 0x3E,
    "Modulo": 0x3F, "NewObject": 0x40, "DefineLocal2": 0x41, "InitArray": 0x42,
    "InitObject": 0x43, "TypeOf": 0x44, "Enumerate2": 0x55, "Add2": 0x47, "Less2": 0x48,
    "Equals2": 0x49, "ToNumber": 0x4A, "ToString": 0x4B, "PushDuplicate": 0x4C,
    "StackSwap": 0x4D, "GetMember": 0x4E, "SetMember": 0x4F, "Increment": 0x50,
    "Decrement": 0x51, "CallMethod": 0x52, "NewMethod": 0x53, "InstanceOf": 0x54,
    "BitAnd": 0x60, "BitOr": 0x61, "BitXor": 0x62, "BitLShift": 0x63, "BitRShift": 0x64,
    "BitURShift": 0x65, "StrictEquals": 0x66, "Greater": 0x67,
    "GetURL2": 0x9A, "StoreRegister": 0x87, "ConstantPool": 0x88, "DefineFunction2": 0x8E,
    "Try": 0x8F, "Push": 0x96, "Jump": 0x99, "If": 0x9D,
}

# DefineFunction2 flags (little-endian 16-bit field).
PRELOAD_THIS = 0x0001
SUPPRESS_THIS = 0x0002
PRELOAD_ARGUMENTS = 0x0004
SUPPRESS_ARGUMENTS = 0x0008
SUPPRESS_SUPER = 0x0020

MAX_POOL_BYTES = 0xFFFF - 2


class AssemblyError(Exception):
    pass


class Label:
    __slots__ = ("position",)

    def __init__(self):
        self.position = None


# Push values: ("str", s), ("int", n), ("double", x), ("null",), ("undef",), ("reg", r),
# ("bool", b).
def number_value(x):
    x = float(x)
    negative_zero = x == 0 and math.copysign(1.0, x) < 0
    if x.is_integer() and -2 ** 31 <= x < 2 ** 31 and not negative_zero:
        return ("int", int(x))
    return ("double", float(x))


def encode_string(s):
    if "\0" in s:
        raise AssemblyError("strings cannot contain the zero character")
    return s.encode("utf-8") + b"\0"


class Block:
    """A sequence of actions whose jumps stay inside it."""

    def __init__(self):
        self.items = []
        self._push_open = False

    # -- building ---------------------------------------------------------------------------
    def op(self, name, payload=b""):
        self.items.append(("op", OPS[name], payload))
        self._push_open = False

    def push(self, *values):
        if self._push_open:
            self.items[-1][1].extend(values)
        else:
            self.items.append(("push", list(values)))
            self._push_open = True

    def push_str(self, s):
        self.push(("str", s))

    def push_num(self, x):
        self.push(number_value(x))

    def store_register(self, r):
        self.op("StoreRegister", bytes([r]))

    def label(self):
        return Label()

    def place(self, label):
        self.items.append(("label", label))
        self._push_open = False

    def jump(self, label):
        self.items.append(("jump", OPS["Jump"], label))
        self._push_open = False

    def branch_if(self, label):
        self.items.append(("jump", OPS["If"], label))
        self._push_open = False

    def function(self, name, params, register_count, flags, body):
        """params: list of (register or 0, name)."""
        self.items.append(("function", name, params, register_count, flags, body))
        self._push_open = False

    def try_block(self, body, catch_target, catch_body, finally_body):
        """catch_target: a register number or a variable name."""
        self.items.append(("try", body, catch_target, catch_body, finally_body))
        self._push_open = False

    def get_url2(self, flags=0):
        self.op("GetURL2", bytes([flags]))

    # -- strings ------------------------------------------------------------------------------
    def count_strings(self, counter):
        for item in self.items:
            kind = item[0]
            if kind == "push":
                for v in item[1]:
                    if v[0] == "str":
                        counter[v[1]] += 1
            elif kind == "function":
                item[5].count_strings(counter)
            elif kind == "try":
                for b in (item[1], item[3], item[4]):
                    if b is not None:
                        b.count_strings(counter)

    # -- encoding -----------------------------------------------------------------------------
    def encode(self, pool):
        """Returns the bytes of this block. pool maps a string to its index."""
        pieces = []   # (label or None, bytes or jump-description)
        for item in self.items:
            kind = item[0]
            if kind == "op":
                code, payload = item[1], item[2]
                if code < 0x80:
                    pieces.append(bytes([code]))
                else:
                    pieces.append(action(code, payload))
            elif kind == "push":
                pieces.extend(encode_pushes(item[1], pool))
            elif kind == "label":
                pieces.append(item[1])
            elif kind == "jump":
                pieces.append(item)
            elif kind == "function":
                pieces.append(encode_function(item, pool))
            elif kind == "try":
                pieces.append(encode_try(item, pool))
        # Jumps have a fixed size, so one pass places every label.
        position = 0
        for p in pieces:
            if isinstance(p, Label):
                p.position = position
            elif isinstance(p, tuple):
                position += 5
            else:
                position += len(p)
        out = bytearray()
        for p in pieces:
            if isinstance(p, Label):
                continue
            if isinstance(p, tuple):
                target = p[2].position
                if target is None:
                    raise AssemblyError("jump to a label that was never placed")
                offset = target - (len(out) + 5)
                if not -32768 <= offset <= 32767:
                    raise AssemblyError("jump too far: split the function into smaller ones")
                out += action(p[1], struct.pack("<h", offset))
            else:
                out += p
        return bytes(out)


def action(code, payload):
    if len(payload) > 0xFFFF:
        raise AssemblyError("action too long")
    return bytes([code]) + struct.pack("<H", len(payload)) + payload


def encode_value(v, pool):
    kind = v[0]
    if kind == "str":
        index = pool.get(v[1])
        if index is None:
            return b"\x00" + encode_string(v[1])
        if index < 256:
            return bytes([8, index])
        return b"\x09" + struct.pack("<H", index)
    if kind == "int":
        return b"\x07" + struct.pack("<i", v[1])
    if kind == "double":
        raw = struct.pack("<d", v[1])
        return b"\x06" + raw[4:] + raw[:4]   # the two 32-bit halves are stored swapped
    if kind == "null":
        return b"\x02"
    if kind == "undef":
        return b"\x03"
    if kind == "reg":
        return b"\x04" + bytes([v[1]])
    if kind == "bool":
        return b"\x05" + bytes([1 if v[1] else 0])
    raise AssemblyError(f"unknown push value {v!r}")


def encode_pushes(values, pool):
    out = []
    payload = bytearray()
    for v in values:
        data = encode_value(v, pool)
        if len(payload) + len(data) > 0xFFFF:
            out.append(action(OPS["Push"], bytes(payload)))
            payload = bytearray()
        payload += data
    out.append(action(OPS["Push"], bytes(payload)))
    return out


def encode_function(item, pool):
    _, name, params, register_count, flags, body = item
    code = body.encode(pool)
    if len(code) > 0xFFFF:
        raise AssemblyError(f"function '{name or '(anonymous)'}' is too long: split it")
    header = bytearray(encode_string(name or ""))
    header += struct.pack("<HBH", len(params), register_count, flags)
    for register, pname in params:
        header += bytes([register]) + encode_string(pname)
    header += struct.pack("<H", len(code))
    return action(OPS["DefineFunction2"], bytes(header)) + code


def encode_try(item, pool):
    _, body, catch_target, catch_body, finally_body = item
    try_code = body.encode(pool)
    catch_code = catch_body.encode(pool) if catch_body is not None else b""
    finally_code = finally_body.encode(pool) if finally_body is not None else b""
    for part in (try_code, catch_code, finally_code):
        if len(part) > 0xFFFF:
            raise AssemblyError("try block too long: split it into functions")
    flags = 0
    if catch_body is not None:
        flags |= 0x01
    if finally_body is not None:
        flags |= 0x02
    if isinstance(catch_target, int):
        flags |= 0x04
        target = bytes([catch_target])
    else:
        target = encode_string(catch_target or "")
    header = bytes([flags]) + struct.pack("<HHH", len(try_code), len(catch_code), len(finally_code)) + target
    return action(OPS["Try"], header) + try_code + catch_code + finally_code


def build_pool(block):
    """The constant pool of a DoAction: strings used more than once (a string used once is
    shorter inline), most used first so that the common ones get one-byte indexes; limited
    by the size of the pool action."""
    counter = Counter()
    block.count_strings(counter)
    ordered = sorted(counter.items(), key=lambda kv: (-kv[1], kv[0]))
    strings = []
    size = 2
    for s, count in ordered:
        if count < 2:
            continue
        data = encode_string(s)
        if size + len(data) > MAX_POOL_BYTES or len(strings) == 0xFFFF:
            break
        strings.append(s)
        size += len(data)
    return strings


def assemble_do_action(block):
    """The bytes of a DoAction tag body: constant pool, code, End."""
    strings = build_pool(block)
    pool = {s: i for i, s in enumerate(strings)}
    out = bytearray()
    if strings:
        payload = struct.pack("<H", len(strings)) + b"".join(encode_string(s) for s in strings)
        out += action(OPS["ConstantPool"], payload)
    out += block.encode(pool)
    out += b"\x00"
    return bytes(out)
