"""Splits ActionScript 2 source text into tokens that remember their file and line."""

from .errors import CompileError

KEYWORDS = {
    "break", "case", "catch", "continue", "default", "delete", "do", "else", "false", "finally",
    "for", "function", "if", "in", "instanceof", "new", "null", "return", "switch", "this",
    "throw", "true", "try", "typeof", "undefined", "var", "void", "while",
}

# Class syntax and the rest of the language that the compiler does not take: naming them here
# gives a clear error instead of a puzzling one further on.
UNSUPPORTED = {"class", "interface", "extends", "implements", "import", "with", "tellTarget",
               "ifFrameLoaded", "dynamic", "intrinsic", "static", "public", "private"}

# Longest first, so that ">>>=" is not read as ">>" and ">=".
PUNCTUATORS = sorted("""
    { } ( ) [ ] ; , . ? : ~
    = == === ! != !== < <= > >= << >> >>> <<= >>= >>>=
    + - * / % ++ -- += -= *= /= %= & | ^ &= |= ^= && ||
""".split(), key=len, reverse=True)

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "b": "\b", "f": "\f", "v": "\v", "0": "\0",
           "\\": "\\", "'": "'", '"': '"'}


class Token:
    __slots__ = ("kind", "value", "file", "line", "newline_before")

    def __init__(self, kind, value, file, line, newline_before):
        self.kind = kind      # "name", "keyword", "number", "string", "punct", "directive", "eof"
        self.value = value
        self.file = file
        self.line = line
        self.newline_before = newline_before

    def __repr__(self):
        return f"Token({self.kind}, {self.value!r}, line {self.line})"


def tokenize(text, file):
    tokens = []
    i = 0
    line = 1
    n = len(text)
    newline = True

    def fail(message, at_line=None):
        raise CompileError(file, at_line or line, message)

    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            newline = True
            i += 1
            continue
        if c in " \t\r\f\v\ufeff":
            i += 1
            continue
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                fail("unterminated comment")
            line += text.count("\n", i, end)
            i = end + 2
            continue
        start_line = line
        if c == "#" and newline:
            end = text.find("\n", i)
            end = n if end < 0 else end
            tokens.append(Token("directive", text[i:end].strip(), file, start_line, True))
            i = end
            continue
        if c.isalpha() or c in "_$":
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_$"):
                j += 1
            word = text[i:j]
            if word in UNSUPPORTED:
                fail(f"'{word}' is not supported by this compiler")
            kind = "keyword" if word in KEYWORDS else "name"
            tokens.append(Token(kind, word, file, start_line, newline))
            i = j
        elif c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            j = i
            if text.startswith(("0x", "0X"), i):
                j = i + 2
                while j < n and text[j] in "0123456789abcdefABCDEF":
                    j += 1
                if j == i + 2:
                    fail("hexadecimal number without digits")
                value = float(int(text[i + 2:j], 16))
            else:
                while j < n and text[j].isdigit():
                    j += 1
                if j < n and text[j] == ".":
                    j += 1
                    while j < n and text[j].isdigit():
                        j += 1
                if j < n and text[j] in "eE":
                    k = j + 1
                    if k < n and text[k] in "+-":
                        k += 1
                    if k >= n or not text[k].isdigit():
                        fail("malformed number exponent")
                    while k < n and text[k].isdigit():
                        k += 1
                    j = k
                value = float(text[i:j])
            if j < n and (text[j].isalpha() or text[j] in "_$"):
                fail(f"malformed number '{text[i:j + 1]}'")
            tokens.append(Token("number", value, file, start_line, newline))
            i = j
        elif c in "\"'":
            quote = c
            j = i + 1
            out = []
            while True:
                if j >= n or text[j] == "\n":
                    fail("unterminated string", start_line)
                d = text[j]
                if d == quote:
                    j += 1
                    break
                if d == "\\":
                    j += 1
                    if j >= n:
                        fail("unterminated string", start_line)
                    e = text[j]
                    if e in ESCAPES:
                        out.append(ESCAPES[e])
                        j += 1
                    elif e in "xu":
                        width = 2 if e == "x" else 4
                        digits = text[j + 1:j + 1 + width]
                        if len(digits) != width or any(h not in "0123456789abcdefABCDEF" for h in digits):
                            fail(f"bad \\{e} escape in string")
                        out.append(chr(int(digits, 16)))
                        j += 1 + width
                    elif e == "\n":
                        fail("line break inside a string")
                    else:
                        out.append(e)
                        j += 1
                else:
                    out.append(d)
                    j += 1
            tokens.append(Token("string", "".join(out), file, start_line, newline))
            i = j
        else:
            for p in PUNCTUATORS:
                if text.startswith(p, i):
                    tokens.append(Token("punct", p, file, start_line, newline))
                    i += len(p)
                    break
            else:
                fail(f"unexpected character {c!r}")
        newline = False
    tokens.append(Token("eof", None, file, line, True))
    return tokens
