"""Compiling a snippet and reading the result back, for the tests."""

import contextlib
import io
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL_DIR = os.path.dirname(HERE)
TOOL = os.path.join(TOOL_DIR, "as2swf.py")
sys.path.insert(0, TOOL_DIR)
sys.path.insert(0, HERE)

import as2swf  # noqa: E402
from avm1 import disasm  # noqa: E402
import stackcheck  # noqa: E402


def run_tool(args, cwd=None):
    return subprocess.run([sys.executable, TOOL] + args, capture_output=True, text=True, cwd=cwd, timeout=60)


def compile_sources(sources, extra_args=()):
    """sources: list of (file name, text). Returns the SWF bytes; fails the test on error."""
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for name, text in sources:
            path = os.path.join(tmp, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            paths.append(path)
        out = os.path.join(tmp, "out.swf")
        # In process: much faster than a new interpreter per snippet. The error tests run the
        # command line itself.
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors):
            status = as2swf.main(["-o", out] + list(extra_args) + paths)
        if status != 0:
            raise AssertionError(f"compile failed: {errors.getvalue()}")
        with open(out, "rb") as f:
            return f.read()


def frame_scripts(swf_bytes):
    """The decoded DoAction tags of a SWF, each checked for a balanced stack."""
    swf = disasm.read_swf(swf_bytes)
    scripts = []
    for code, body in swf["tags"]:
        if code == 12:
            actions, _ = disasm.read_actions(body)
            stackcheck.check_do_action(actions)
            scripts.append(actions)
    return scripts


def actions_of(source):
    """The actions of a one-file program, constant pool left out, End left out."""
    (script,) = frame_scripts(compile_sources([("t.as", source)]))
    return [a for a in script if a.name not in ("ConstantPool", "End")]


def flat(actions):
    """(name, args) pairs; functions as ("DefineFunction2", name, params) followed by nothing
    of their body."""
    out = []
    for a in actions:
        if a.name == "DefineFunction2":
            out.append(("DefineFunction2", a.args[0], tuple(a.args[1])))
        elif a.name in ("If", "Jump"):
            out.append((a.name,))
        else:
            out.append((a.name,) + tuple(a.args))
    return out


def find(actions, name):
    return [a for a in actions if a.name == name]
