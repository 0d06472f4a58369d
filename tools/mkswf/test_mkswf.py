"""Checks of mkswf's command line and of adding a script to an existing movie. The movies it
writes are read back by the player's own SWF reader in tests/player (swf_header_test.cpp)."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

import mkswf

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mkswf.py")


def run(*args, stdin=None):
    return subprocess.run([sys.executable, TOOL, *args], input=stdin, capture_output=True)


class CommandLine(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_refusals_name_the_problem_and_write_nothing(self):
        not_swf = self.path("text.swf")
        with open(not_swf, "wb") as f:
            f.write(b"hello world")
        cases = [
            (["--version", "5", "--compressed"], "version 6"),
            (["--background", "12345"], "RRGGBB"),
            (["--width", "0"], "width"),
            (["--rate", "0"], "frame rate"),
            (["--input", not_swf, "--script-text", "quit"], "not a SWF"),
            (["--input", not_swf], "--input needs"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                out = self.path("out.swf")
                r = run("-o", out, *args)
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(message, r.stderr.decode())
                self.assertFalse(os.path.exists(out))
                self.assertFalse(os.path.exists(out + ".tmp"))

    def test_script_from_standard_input_round_trips(self):
        out = self.path("m.swf")
        r = run("-o", out, "--version", "8", "--script", "-", stdin="call x 0\nquit\n".encode())
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(out, "rb") as f:
            info = mkswf.dump(f.read())
        self.assertEqual(info["script"], "call x 0\nquit\n")
        self.assertEqual(info["version"], 8)


class AddScript(unittest.TestCase):
    def test_replaces_an_old_script_and_goes_before_the_code(self):
        # A version-8 movie with attributes, an old script and a DoAction tag (code 12).
        body = (mkswf.rect(2000, 2000) + struct.pack("<HH", 12 << 8, 1)
                + mkswf.tag(69, b"\0\0\0\0") + mkswf.script_tag(b"old") + mkswf.tag(12, b"\x07\x00")
                + mkswf.tag(1) + mkswf.tag(0))
        original = mkswf.assemble(8, True, body)
        out = mkswf.with_script(original, b"let formid !}id}!", None)
        self.assertEqual(out[:4], b"CWS\x08")
        _, _, _, tags = mkswf.split_movie(out)
        self.assertEqual([t[0] for t in tags], [69, 87, 12, 1, 0])
        self.assertEqual(mkswf.dump(out)["script"], "let formid !}id}!")
        self.assertEqual(struct.unpack_from("<I", out, 4)[0], 8 + len(zlib.decompress(out[8:])))


if __name__ == "__main__":
    unittest.main()
