"""The bytecode of small programs, read back from the written SWF. Every decoded script also
passes the stack-balance check (helpers.frame_scripts)."""

import os
import struct
import unittest
import zlib

from helpers import actions_of, compile_sources, disasm, find, flat, frame_scripts, run_tool

R = disasm.Register
U = disasm.Undefined
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


class Expressions(unittest.TestCase):
    def test_statements_compile_to_these_actions(self):
        cases = [
            ("x = 1 + 2;", [("Push", "x", 1, 2), ("Add2",), ("SetVariable",)]),
            ("var y = 'a' + 'b';", [("Push", "y", "ab"), ("DefineLocal",)]),
            ("o.p = -2.5;", [("Push", "o"), ("GetVariable",), ("Push", "p", -2.5), ("SetMember",)]),
            ("o.m(a, 3);", [("Push", 3, "a"), ("GetVariable",), ("Push", 2, "o"), ("GetVariable",),
                            ("Push", "m"), ("CallMethod",), ("Pop",)]),
            ("f();", [("Push", 0, "f"), ("CallFunction",), ("Pop",)]),
            ("x = new Date(5);", [("Push", "x", 5, 1, "Date"), ("NewObject",), ("SetVariable",)]),
            ("x = new a.B();", [("Push", "x", 0, "a"), ("GetVariable",), ("Push", "B"), ("NewMethod",), ("SetVariable",)]),
            ("x = [1, 'two'];", [("Push", "x", "two", 1, 2), ("InitArray",), ("SetVariable",)]),
            ("x = {k: 1, 'a b': null};", [("Push", "x", "k", 1, "a b", None, 2), ("InitObject",), ("SetVariable",)]),
            ("x = typeof y;", [("Push", "x", "y"), ("GetVariable",), ("TypeOf",), ("SetVariable",)]),
            ("x = a !== b;", [("Push", "x", "a"), ("GetVariable",), ("Push", "b"), ("GetVariable",),
                              ("StrictEquals",), ("Not",), ("SetVariable",)]),
            ("x = a >= 2;", [("Push", "x", "a"), ("GetVariable",), ("Push", 2), ("Less2",), ("Not",), ("SetVariable",)]),
            ("delete o.p;", [("Push", "o"), ("GetVariable",), ("Push", "p"), ("Delete",), ("Pop",)]),
            ("trace('hi');", [("Push", "hi"), ("Trace",)]),
            ("x = getTimer();", [("Push", "x"), ("GetTime",), ("SetVariable",)]),
            ("x = eval('a.b');", [("Push", "x", "a.b"), ("GetVariable",), ("SetVariable",)]),
            ("fscommand('quit', 'now');", [("Push", "FSCommand:quit", "now"), ("GetURL2", 0)]),
            ("loadMovieNum(u, 0);", [("Push", "u"), ("GetVariable",), ("Push", "_level0"), ("GetURL2", 0)]),
            ("getURL('http://x/', '_blank', 'POST');", [("Push", "http://x/", "_blank"), ("GetURL2", 0x80)]),
            ("x = 1e10;", [("Push", "x", 1e10), ("SetVariable",)]),
            ("x = -2147483648;", [("Push", "x", -2147483648), ("SetVariable",)]),
            ("x = 0x7fFF;", [("Push", "x", 0x7FFF), ("SetVariable",)]),
            ("x = 'q\\u00e9\\n';", [("Push", "x", "q\u00e9\n"), ("SetVariable",)]),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(flat(actions_of(source)), expected)

    def test_numbers_keep_their_type(self):
        (push,) = find(actions_of("x = [2147483648, 0.1, -0, 3];"), "Push")
        values = push.args[1:5]
        self.assertEqual(values, (3, -0.0, 0.1, 2147483648.0))
        self.assertIsInstance(values[0], int)
        self.assertIsInstance(values[3], float, "beyond 32 bits a number is a double")

    def test_assignment_value_used_once_evaluated_once(self):
        # o[k()] += 1 must call k once; the object and key are kept in registers.
        acts = actions_of("o[k()] += 1;")
        self.assertEqual(len(find(acts, "CallFunction")), 1)
        self.assertEqual(len(find(acts, "StoreRegister")), 2)
        # a = b = 3: the value of the inner assignment feeds the outer one.
        acts = flat(actions_of("a = b = 3;"))
        self.assertEqual(acts, [("Push", "a", "b", 3), ("StoreRegister", 0), ("SetVariable",),
                                ("Push", R(0)), ("SetVariable",)])

    def test_logical_operators_short_circuit(self):
        acts = actions_of("x = a && f();")
        names = [a.name for a in acts]
        self.assertEqual(names[:6], ["Push", "GetVariable", "PushDuplicate", "Not", "If", "Pop"])
        branch = acts[4]
        self.assertEqual(acts[[a.offset for a in acts].index(branch.target)].name, "SetVariable",
                         "a false left side skips the call and keeps its own value")


class Functions(unittest.TestCase):
    def function(self, source, name):
        for a in actions_of(source):
            if a.name == "DefineFunction2" and a.args[0] == name:
                return a
        self.fail(f"no function {name}")

    def test_parameters_and_locals_live_in_registers(self):
        f = self.function("function add(a, b) { var s = a + b; return s; }", "add")
        name, params, registers, flags = f.args
        self.assertEqual(params, [(1, "a"), (2, "b")])
        self.assertEqual(registers, 4)
        self.assertEqual(flat(f.body), [("Push", R(1), R(2)), ("Add2",), ("StoreRegister", 3), ("Pop",),
                                        ("Push", R(3)), ("Return",)])
        self.assertTrue(flags & 0x02 and flags & 0x08 and flags & 0x20, "this, arguments and super suppressed")

    def test_captured_variables_are_real_locals(self):
        source = "function outer(a, b) { var n = 1; var m = 2; return function() { return a + n; }; }"
        f = self.function(source, "outer")
        self.assertEqual(f.args[1], [(0, "a"), (1, "b")], "a is read by the inner function: no register")
        self.assertEqual(flat(f.body)[:2], [("Push", "n"), ("DefineLocal2",)], "declared before use")
        inner = find(f.body, "DefineFunction2")[0]
        self.assertEqual(flat(inner.body)[:4], [("Push", "a"), ("GetVariable",), ("Push", "n"), ("GetVariable",)])
        stores = [a.args[0] for a in find(f.body, "StoreRegister")]
        self.assertEqual(stores, [2], "m, which no closure reads, is register 2")

    def test_eval_and_set_keep_locals_by_name(self):
        f = self.function("function g(a) { var v = 1; set('v', a); return eval('v'); }", "g")
        self.assertEqual(f.args[1], [(0, "a")])
        self.assertEqual(find(f.body, "StoreRegister"), [])

    def test_this_and_arguments_are_preloaded(self):
        f = self.function("function h() { return this.x + arguments.length; }", "h")
        _, _, registers, flags = f.args
        self.assertTrue(flags & 0x01 and flags & 0x04, "this and arguments preloaded")
        self.assertEqual(flat(f.body)[:3], [("Push", R(1), "x"), ("GetMember",), ("Push", R(2), "length")])

    def test_function_declarations_are_hoisted(self):
        acts = actions_of("f();\nfunction f() { return 1; }")
        self.assertEqual(acts[0].name, "DefineFunction2")
        self.assertEqual(acts[0].args[0], "f")
        f = self.function("function o() { return k(); function k() { return 2; } }", "o")
        self.assertEqual(flat(f.body)[:3], [("DefineFunction2", "", ()), ("StoreRegister", 1), ("Pop",)])

    def test_try_catch_finally(self):
        f = self.function("function t() { try { a(); } catch (e) { return e; } finally { b(); } }", "t")
        (t,) = find(f.body, "Try")
        flags, target = t.args
        self.assertEqual(flags, 0x07, "catch, finally, caught value in a register")
        self.assertEqual(target, R(1))
        self.assertEqual([[a.name for a in block] for block in t.blocks],
                         [["Push", "CallFunction", "Pop"], ["Push", "Return"], ["Push", "CallFunction", "Pop"]])
        (top,) = find(actions_of("try { throw 1; } catch (err) { trace(err); }"), "Try")
        self.assertEqual(top.args, (0x01, "err"), "frame scripts catch into a variable")


class ControlFlow(unittest.TestCase):
    def test_loops_jump_back_and_out(self):
        acts = actions_of("var i = 0; while (i < 3) { if (i == 1) { break; } i++; }")
        offsets = [a.offset for a in acts]
        jumps = find(acts, "Jump")
        loop_top = acts[2].offset
        self.assertIn(loop_top, [j.target for j in jumps], "the loop jumps back to its test")
        end = max(offsets) + acts[-1].length
        self.assertIn(end, [j.target for j in jumps], "break leaves the loop")

    def test_for_in_and_early_exits_balance_the_stack(self):
        # frame_scripts checks the stack on every path; these leave for..in early.
        programs = [
            "function f(o) { for (var k in o) { if (k == 'x') return k; } return null; }",
            "function f(o) { for (var k in o) { for (var j in o) { if (j) return j; break; } } }",
            "function f(o) { for (var k in o) { switch (k) { case 'a': continue; default: break; } } }",
            "function f(o) { var n = 0; for (var k in o) { try { n++; return k; } finally { n--; } } }",
            "for (k in _global) { if (k) break; }",
            "var i; for (i = 0; i < 3; i++) { do { continue; } while (false); }",
        ]
        for source in programs:
            with self.subTest(source=source):
                frame_scripts(compile_sources([("t.as", source)]))

    def test_switch_compares_strictly_and_falls_through(self):
        acts = actions_of("switch (x) { case 1: a(); case 2: b(); break; default: c(); }")
        self.assertEqual(len(find(acts, "StrictEquals")), 2)
        calls = find(acts, "CallFunction")
        self.assertEqual(len(calls), 3)
        # Case 1's body runs on into case 2's: no jump between the two calls.
        between = [a.name for a in acts if calls[0].offset < a.offset < calls[1].offset]
        self.assertNotIn("Jump", between)


class FileLayout(unittest.TestCase):
    def test_header_and_tags(self):
        data = compile_sources([("a.as", "var a = 1;"), ("b.as", "var b = 2;")],
                               ["--width", "320", "--height", "240", "--fps", "24", "--background", "#102030"])
        swf = disasm.read_swf(data)
        self.assertEqual((swf["signature"], swf["version"], swf["frame_count"]), ("FWS", 8, 1))
        self.assertEqual(swf["frame_size"], (320 * 20, 240 * 20))
        self.assertEqual(swf["frame_rate"], 24.0)
        codes = [code for code, _ in swf["tags"]]
        self.assertEqual(codes, [69, 9, 12, 12, 1, 0], "attributes, background, one script per file, frame, end")
        self.assertEqual(swf["tags"][1][1], bytes([0x10, 0x20, 0x30]))
        self.assertEqual(struct.unpack("<I", swf["tags"][0][1])[0], 0, "no network flag: local files load")
        scripts = frame_scripts(data)
        self.assertEqual([find(s, "Push")[0].args[0] for s in scripts], ["a", "b"], "scripts run in file order")

    def test_compressed_file_holds_the_same_movie(self):
        plain = compile_sources([("a.as", "var a = 'x';")])
        packed = compile_sources([("a.as", "var a = 'x';")], ["--compress"])
        self.assertEqual(packed[:3], b"CWS")
        self.assertEqual(zlib.decompress(packed[8:]), plain[8:])
        self.assertEqual(packed[4:8], plain[4:8], "the header length is the uncompressed length")

    def test_constant_pool_holds_repeated_texts(self):
        data = compile_sources([("a.as", "a.b = 1; a.b = 2; c = 'once-only';")])
        (script,) = frame_scripts(data)
        pool = script[0].args[0]
        self.assertEqual(script[0].name, "ConstantPool")
        self.assertEqual(sorted(pool), ["a", "b"])
        self.assertEqual(data.count(b"once-only"), 1)

    def test_include_compiles_the_included_file_in_place(self):
        import tempfile
        with tempfile.TemporaryDirectory() as tmp:
            os.mkdir(os.path.join(tmp, "lib"))
            with open(os.path.join(tmp, "lib", "part.as"), "w") as f:
                f.write("var fromPart = 1;\n")
            with open(os.path.join(tmp, "main.as"), "w") as f:
                f.write('var first = 0;\n#include "lib/part.as"\nvar last = 2;\n')
            out = os.path.join(tmp, "o.swf")
            r = run_tool(["-o", out, os.path.join(tmp, "main.as")])
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(out, "rb") as f:
                (script,) = frame_scripts(f.read())
        names = [p.args[0] for p in find(script, "Push")]
        self.assertEqual(names, ["first", "fromPart", "last"])


class BridgeMovieSources(unittest.TestCase):
    """The bridge and the movie-tier scripts are the tool's real programs: they must compile
    to balanced code, and the bridge must carry its form id placeholder exactly once."""

    def test_real_programs(self):
        programs = [
            [os.path.join(REPO, "src", "bridge-movie", "bridge.as")],
            [os.path.join(REPO, "tests", "movie", "movies", "hooks.as")],
            [os.path.join(REPO, "tests", "movie", "movies", "checks.as")],
        ]
        import tempfile
        for sources in programs:
            with self.subTest(sources=sources), tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "o.swf")
                r = run_tool(["-o", out] + sources)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(out, "rb") as f:
                    data = f.read()
                frame_scripts(data)
                if "bridge.as" in sources[0]:
                    self.assertEqual(data.count(b"!}id}!"), 1)


if __name__ == "__main__":
    unittest.main()
