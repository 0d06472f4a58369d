"""Errors come out as FILE:LINE: MESSAGE with exit code 1, and no output file is written."""

import os
import tempfile
import unittest

from helpers import run_tool

CASES = [
    # (source, line, words that the message must contain)
    ('var a = 1;\nvar s = "abc;\n', 2, "unterminated string"),
    ("var a = 1\nvar b = 2;\n", 2, "expected ';'"),
    ("var a = 1;\n\n  a = a @ 2;\n", 3, "unexpected character '@'"),
    ("/* open\n comment\n", 1, "unterminated comment"),
    ("while (true) {\n}\nbreak;\n", 3, "'break' outside a loop"),
    ("var x = 1;\nreturn x;\n", 2, "'return' outside a function"),
    ("function f(a, a) {\n}\n", 1, "parameter 'a' given twice"),
    ("class A {\n}\n", 1, "'class' is not supported"),
    ("function f() {\n  while (true) {\n    try {\n      break;\n    } catch (e) {}\n  }\n}\n", 4,
     "'break' cannot leave a try block"),
    ("var o = {a: 1,\n  a: 2};\n", 1, "property 'a' given twice"),
    ("if (x) {\n  function g() {}\n}\n", 2, "declare functions at the top"),
    ("f(1, 2;\n", 1, "expected ')' after the arguments"),
    ("x = 0x;\n", 1, "hexadecimal number without digits"),
    ("1 = 2;\n", 1, "cannot assign"),
    ("trace(1, 2);\n", 1, "'trace' takes 1 argument"),
    ("var t = 'a\\u12';\n", 1, "bad \\u escape"),
    ("switch (x) {\n case 1: break;\n default: break;\n default: break;\n}\n", 4, "two 'default'"),
    ('#include "missing.as"\n', 1, "cannot read included file 'missing.as'"),
    ("#pragma once\n", 1, "unknown directive '#pragma'"),
]


class ErrorReports(unittest.TestCase):
    def compile_error(self, files, main):
        with tempfile.TemporaryDirectory() as tmp:
            for name, text in files.items():
                with open(os.path.join(tmp, name), "w", encoding="utf-8") as f:
                    f.write(text)
            out = os.path.join(tmp, "out.swf")
            r = run_tool(["-o", out, os.path.join(tmp, main)])
            leftovers = sorted(n for n in os.listdir(tmp) if n.startswith("out."))
            return r, tmp, leftovers

    def test_each_error_names_file_and_line(self):
        for source, line, words in CASES:
            with self.subTest(source=source):
                r, tmp, leftovers = self.compile_error({"prog.as": source}, "prog.as")
                self.assertEqual(r.returncode, 1, r.stderr)
                first = r.stderr.strip().splitlines()[0]
                self.assertTrue(first.startswith(os.path.join(tmp, "prog.as") + f":{line}: "), first)
                self.assertIn(words, first)
                self.assertEqual(leftovers, [], "no output file after an error")

    def test_error_in_included_file_names_that_file(self):
        files = {"main.as": 'var a = 1;\n#include "lib.as"\n', "lib.as": "var b = 2;\n\nvar c = ;\n"}
        r, tmp, _ = self.compile_error(files, "main.as")
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith(os.path.join(tmp, "lib.as") + ":3: "), r.stderr)

    def test_include_cycle_is_an_error(self):
        files = {"a.as": '#include "b.as"\n', "b.as": '#include "a.as"\n'}
        r, tmp, _ = self.compile_error(files, "a.as")
        self.assertEqual(r.returncode, 1)
        self.assertIn("includes itself", r.stderr)

    def test_missing_source_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            r = run_tool(["-o", os.path.join(tmp, "o.swf"), os.path.join(tmp, "nope.as")])
        self.assertEqual(r.returncode, 1)
        self.assertIn("nope.as:0: cannot read file", r.stderr)

    def test_usage_errors_and_help(self):
        self.assertEqual(run_tool([]).returncode, 2)
        r = run_tool(["--help"])
        self.assertEqual(r.returncode, 0)
        self.assertIn("--output", r.stdout)
        with tempfile.TemporaryDirectory() as tmp:
            bad = os.path.join(tmp, "bad.swf")
            with open(bad, "wb") as f:
                f.write(b"FWS\x08\xff\x00\x00\x00")
            r = run_tool(["--dump", bad])
        self.assertEqual(r.returncode, 1)
        self.assertIn("not a readable SWF file", r.stderr)


if __name__ == "__main__":
    unittest.main()
