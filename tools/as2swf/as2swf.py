#!/usr/bin/env python3
"""as2swf: compiles ActionScript 2 scripts into a one-frame SWF movie.

Each source file becomes one DoAction of the first frame, run in the order given. The
language is ActionScript 2 without class syntax: var, function declarations and literals,
if/else, while, do/while, for, for..in, switch, try/catch/finally, throw, the usual
operators, object and array literals, #include "file". trace, getTimer, eval, set,
fscommand, getURL and loadMovieNum compile to their own actions.

Errors are printed as FILE:LINE: MESSAGE and the exit code is 1; nothing is written then.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from avm1.compiler import compile_program  # noqa: E402
from avm1.assembler import AssemblyError  # noqa: E402
from avm1.errors import CompileError  # noqa: E402
from avm1.parser import parse_file  # noqa: E402
from avm1.swf import build_swf  # noqa: E402
from avm1 import disasm  # noqa: E402


def colour(text):
    t = text.lstrip("#")
    if len(t) != 6 or any(c not in "0123456789abcdefABCDEF" for c in t):
        raise argparse.ArgumentTypeError(f"'{text}' is not a colour like #RRGGBB")
    return int(t, 16)


def main(argv=None):
    ap = argparse.ArgumentParser(
        prog="as2swf",
        description="Compile ActionScript 2 scripts into a one-frame SWF movie "
                    "(one DoAction per file, run in the order given).")
    ap.add_argument("sources", nargs="*", metavar="FILE.as", help="script files")
    ap.add_argument("-o", "--output", metavar="OUT.swf", help="the SWF file to write")
    ap.add_argument("--swf-version", type=int, default=8, metavar="N",
                    help="SWF version of the movie, 7 or later (default 8)")
    ap.add_argument("--width", type=int, default=550, help="stage width in pixels (default 550)")
    ap.add_argument("--height", type=int, default=400, help="stage height in pixels (default 400)")
    ap.add_argument("--fps", type=float, default=12.0, help="frame rate (default 12)")
    ap.add_argument("--background", type=colour, default=0xFFFFFF, metavar="#RRGGBB",
                    help="background colour (default #FFFFFF)")
    ap.add_argument("--compress", action="store_true",
                    help="write a zlib-compressed (CWS) file instead of a plain one")
    ap.add_argument("--dump", metavar="FILE.swf", help="print the tags and actions of a SWF file and exit")
    args = ap.parse_args(argv)

    if args.dump:
        try:
            with open(args.dump, "rb") as f:
                print(disasm.dump(f.read()))
        except BrokenPipeError:
            # The reader (head, less) stopped early: not an error of ours.
            sys.stderr.close()
            return 0
        except OSError as e:
            print(f"as2swf: cannot read {args.dump}: {e.strerror}", file=sys.stderr)
            return 1
        except Exception as e:  # any broken file: report it, never a traceback
            print(f"as2swf: {args.dump}: not a readable SWF file: {e}", file=sys.stderr)
            return 1
        return 0

    if not args.sources:
        ap.error("no script files given")
    if not args.output:
        ap.error("no output file given (-o OUT.swf)")
    if args.swf_version < 7:
        ap.error("--swf-version must be 7 or later (the code uses DefineFunction2 and try)")

    actions = []
    try:
        for path in args.sources:
            statements = parse_file(path)
            try:
                actions.append(compile_program(statements))
            except AssemblyError as e:
                raise CompileError(path, 0, str(e))
        data = build_swf([actions], version=args.swf_version, width=args.width,
                         height=args.height, frame_rate=args.fps, background=args.background,
                         compress=args.compress)
    except CompileError as e:
        print(str(e), file=sys.stderr)
        return 1
    except ValueError as e:
        print(f"as2swf: {e}", file=sys.stderr)
        return 1

    # Write to a temporary file first, so that a failed run never leaves half a movie.
    tmp = args.output + ".tmp"
    try:
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, args.output)
    except OSError as e:
        print(f"as2swf: cannot write {args.output}: {e.strerror}", file=sys.stderr)
        try:
            os.unlink(tmp)
        except OSError:
            pass
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
