"""Recursive-descent parser for the ActionScript 2 subset: statements, expressions and
function literals; no class syntax. Produces a tree of Node objects."""

import os

from .errors import CompileError
from .lexer import tokenize


class Node:
    def __init__(self, kind, token, **fields):
        self.kind = kind
        self.file = token.file
        self.line = token.line
        self.__dict__.update(fields)

    def __repr__(self):
        fields = {k: v for k, v in self.__dict__.items() if k not in ("kind", "file", "line")}
        return f"{self.kind}({fields})"


ASSIGN_OPS = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>=", ">>>="}

# Binary operators by precedence, loosest first ("||" and "&&" are handled apart: they
# short-circuit).
BINARY_LEVELS = [
    {"|"}, {"^"}, {"&"},
    {"==", "!=", "===", "!=="},
    {"<", ">", "<=", ">=", "instanceof", "in"},
    {"<<", ">>", ">>>"},
    {"+", "-"},
    {"*", "/", "%"},
]


class Parser:
    def __init__(self, text, file, include_stack=()):
        self.tokens = tokenize(text, file)
        self.pos = 0
        self.file = file
        self.include_stack = include_stack + (os.path.abspath(file),)

    # --- token helpers ---------------------------------------------------------------------
    @property
    def tok(self):
        return self.tokens[self.pos]

    def peek(self, offset=1):
        return self.tokens[min(self.pos + offset, len(self.tokens) - 1)]

    def error(self, message, token=None):
        token = token or self.tok
        return CompileError(token.file, token.line, message)

    def describe(self, token):
        if token.kind == "eof":
            return "end of file"
        if token.kind == "string":
            return "a string"
        if token.kind == "number":
            return "a number"
        return f"'{token.value}'"

    def at(self, value, kind=None):
        t = self.tok
        return t.value == value and t.kind in ((kind,) if kind else ("punct", "keyword"))

    def accept(self, value):
        if self.at(value):
            self.pos += 1
            return True
        return False

    def expect(self, value, what=None):
        if not self.at(value):
            raise self.error(f"expected '{value}'{' ' + what if what else ''} but found {self.describe(self.tok)}")
        t = self.tok
        self.pos += 1
        return t

    def expect_name(self, what):
        t = self.tok
        if t.kind != "name":
            raise self.error(f"expected {what} but found {self.describe(t)}")
        self.pos += 1
        return t.value

    def end_statement(self):
        # A semicolon ends a statement; it may be left out before "}" or the end of the file.
        if self.accept(";"):
            return
        if self.at("}") or self.tok.kind == "eof":
            return
        raise self.error(f"expected ';' but found {self.describe(self.tok)}")

    # --- program and statements -----------------------------------------------------------
    def parse_program(self):
        body = []
        while self.tok.kind != "eof":
            body.extend(self.statement_or_include())
        return body

    def statement_or_include(self):
        t = self.tok
        if t.kind == "directive":
            return self.directive(t)
        return [self.statement()]

    def directive(self, t):
        self.pos += 1
        text = t.value
        if text.startswith("#include"):
            rest = text[len("#include"):].strip()
            if len(rest) < 2 or rest[0] != '"' or rest[-1] != '"':
                raise self.error('#include needs a file name in double quotes', t)
            name = rest[1:-1]
            path = os.path.join(os.path.dirname(t.file), name)
            if os.path.abspath(path) in self.include_stack:
                raise self.error(f"#include of '{name}' includes itself", t)
            try:
                with open(path, encoding="utf-8") as f:
                    source = f.read()
            except OSError as e:
                raise self.error(f"cannot read included file '{name}': {e.strerror}", t)
            return Parser(source, path, self.include_stack).parse_program()
        raise self.error(f"unknown directive '{text.split()[0]}'", t)

    def block_body(self):
        self.expect("{")
        body = []
        while not self.at("}"):
            if self.tok.kind == "eof":
                raise self.error("expected '}' but found end of file")
            if self.tok.kind == "directive":
                raise self.error("directives are allowed only at the top level")
            body.append(self.statement())
        self.pos += 1
        return body

    def statement(self):
        t = self.tok
        if t.kind == "directive":
            raise self.error("directives are allowed only at the top level")
        if t.kind == "punct":
            if t.value == "{":
                return Node("Block", t, body=self.block_body())
            if t.value == ";":
                self.pos += 1
                return Node("Empty", t)
        if t.kind == "keyword":
            method = getattr(self, "stmt_" + t.value, None)
            if method:
                return method()
        expr = self.expression()
        self.end_statement()
        return Node("ExprStmt", t, expr=expr)

    def stmt_var(self):
        t = self.tok
        node = self.var_declarations(allow_in=True)
        self.end_statement()
        return node

    def var_declarations(self, allow_in):
        t = self.expect("var")
        decls = []
        while True:
            name_tok = self.tok
            name = self.expect_name("a variable name")
            if self.accept(":"):
                self.type_annotation()
            init = None
            if self.accept("="):
                init = self.assignment(allow_in)
            decls.append((name, init, name_tok))
            if not self.accept(","):
                break
        return Node("Var", t, decls=decls)

    def type_annotation(self):
        # Type annotations ("var x:Number") are read and ignored: the bytecode is untyped.
        self.expect_name("a type name")
        while self.accept("."):
            self.expect_name("a type name")

    def stmt_function(self):
        t = self.tok
        if self.peek().kind != "name":
            expr = self.expression()
            self.end_statement()
            return Node("ExprStmt", t, expr=expr)
        fn = self.function_literal(require_name=True)
        return Node("FunctionDecl", t, func=fn)

    def function_literal(self, require_name=False):
        t = self.expect("function")
        name = None
        if self.tok.kind == "name":
            name = self.expect_name("a function name")
        elif require_name:
            raise self.error("expected a function name")
        self.expect("(")
        params = []
        if not self.at(")"):
            while True:
                ptok = self.tok
                pname = self.expect_name("a parameter name")
                if pname in params:
                    raise self.error(f"parameter '{pname}' given twice", ptok)
                if self.accept(":"):
                    self.type_annotation()
                params.append(pname)
                if not self.accept(","):
                    break
        self.expect(")")
        if self.accept(":"):
            if not self.accept("void"):
                self.type_annotation()
        body = self.block_body()
        return Node("Function", t, name=name, params=params, body=body)

    def stmt_if(self):
        t = self.expect("if")
        self.expect("(")
        test = self.expression()
        self.expect(")")
        then = self.statement()
        other = self.statement() if self.accept("else") else None
        return Node("If", t, test=test, then=then, other=other)

    def stmt_while(self):
        t = self.expect("while")
        self.expect("(")
        test = self.expression()
        self.expect(")")
        return Node("While", t, test=test, body=self.statement())

    def stmt_do(self):
        t = self.expect("do")
        body = self.statement()
        self.expect("while", "after the body of 'do'")
        self.expect("(")
        test = self.expression()
        self.expect(")")
        self.end_statement()
        return Node("DoWhile", t, test=test, body=body)

    def stmt_for(self):
        t = self.expect("for")
        self.expect("(")
        init = None
        if self.at("var"):
            init = self.var_declarations(allow_in=False)
        elif not self.at(";"):
            init = self.expression(allow_in=False)
        if self.accept("in"):
            if init.kind == "Var":
                if len(init.decls) != 1 or init.decls[0][1] is not None:
                    raise self.error("'for ... in' takes one variable without initial value", t)
                target = Node("Name", t, name=init.decls[0][0])
                declare = True
            else:
                if init.kind not in ("Name", "Member"):
                    raise self.error("'for ... in' needs a variable or member before 'in'", t)
                target = init
                declare = False
            obj = self.expression()
            self.expect(")")
            return Node("ForIn", t, target=target, declare=declare, obj=obj, body=self.statement())
        self.expect(";", "in 'for'")
        test = None if self.at(";") else self.expression()
        self.expect(";", "in 'for'")
        update = None if self.at(")") else self.expression()
        self.expect(")")
        return Node("For", t, init=init, test=test, update=update, body=self.statement())

    def stmt_return(self):
        t = self.expect("return")
        value = None
        if not (self.at(";") or self.at("}") or self.tok.kind == "eof" or self.tok.newline_before):
            value = self.expression()
        self.end_statement()
        return Node("Return", t, value=value)

    def stmt_break(self):
        t = self.expect("break")
        self.end_statement()
        return Node("Break", t)

    def stmt_continue(self):
        t = self.expect("continue")
        self.end_statement()
        return Node("Continue", t)

    def stmt_throw(self):
        t = self.expect("throw")
        if self.tok.newline_before:
            raise self.error("'throw' needs a value on the same line")
        value = self.expression()
        self.end_statement()
        return Node("Throw", t, value=value)

    def stmt_try(self):
        t = self.expect("try")
        block = self.block_body()
        catch_name = catch_block = finally_block = None
        if self.accept("catch"):
            self.expect("(")
            catch_name = self.expect_name("a name for the caught value")
            if self.accept(":"):
                self.type_annotation()
            self.expect(")")
            catch_block = self.block_body()
        if self.accept("finally"):
            finally_block = self.block_body()
        if catch_block is None and finally_block is None:
            raise self.error("'try' needs 'catch' or 'finally'", t)
        return Node("Try", t, block=block, catch_name=catch_name, catch_block=catch_block,
                    finally_block=finally_block)

    def stmt_switch(self):
        t = self.expect("switch")
        self.expect("(")
        disc = self.expression()
        self.expect(")")
        self.expect("{")
        cases = []
        seen_default = False
        while not self.accept("}"):
            ct = self.tok
            if self.accept("case"):
                test = self.expression()
            elif self.accept("default"):
                if seen_default:
                    raise self.error("'switch' has two 'default' labels", ct)
                seen_default = True
                test = None
            else:
                raise self.error(f"expected 'case', 'default' or '}}' but found {self.describe(ct)}")
            self.expect(":")
            body = []
            while not (self.at("case") or self.at("default") or self.at("}")):
                if self.tok.kind == "eof":
                    raise self.error("expected '}' but found end of file")
                body.append(self.statement())
            cases.append((test, body))
        return Node("Switch", t, disc=disc, cases=cases)

    # --- expressions ----------------------------------------------------------------------
    def expression(self, allow_in=True):
        t = self.tok
        expr = self.assignment(allow_in)
        if self.at(","):
            items = [expr]
            while self.accept(","):
                items.append(self.assignment(allow_in))
            return Node("Sequence", t, items=items)
        return expr

    def assignment(self, allow_in=True):
        t = self.tok
        left = self.conditional(allow_in)
        if self.tok.kind == "punct" and self.tok.value in ASSIGN_OPS:
            op = self.tok.value
            if left.kind not in ("Name", "Member"):
                raise self.error("cannot assign to this expression", t)
            self.pos += 1
            value = self.assignment(allow_in)
            return Node("Assign", t, op=op, target=left, value=value)
        return left

    def conditional(self, allow_in):
        t = self.tok
        test = self.logical_or(allow_in)
        if self.accept("?"):
            a = self.assignment(allow_in)
            self.expect(":", "in conditional expression")
            b = self.assignment(allow_in)
            return Node("Cond", t, test=test, a=a, b=b)
        return test

    def logical_or(self, allow_in):
        t = self.tok
        left = self.logical_and(allow_in)
        while self.accept("||"):
            left = Node("Logical", t, op="||", left=left, right=self.logical_and(allow_in))
        return left

    def logical_and(self, allow_in):
        t = self.tok
        left = self.binary(0, allow_in)
        while self.accept("&&"):
            left = Node("Logical", t, op="&&", left=left, right=self.binary(0, allow_in))
        return left

    def binary(self, level, allow_in):
        if level == len(BINARY_LEVELS):
            return self.unary()
        t = self.tok
        left = self.binary(level + 1, allow_in)
        ops = BINARY_LEVELS[level]
        while self.tok.kind in ("punct", "keyword") and self.tok.value in ops:
            op = self.tok.value
            if op == "in":
                if not allow_in:
                    break
                raise self.error("the 'in' operator is not supported (use it in 'for ... in')")
            self.pos += 1
            left = Node("Binary", t, op=op, left=left, right=self.binary(level + 1, allow_in))
        return left

    def unary(self):
        t = self.tok
        if t.kind in ("punct", "keyword") and t.value in ("!", "-", "+", "~", "typeof", "void", "delete"):
            self.pos += 1
            operand = self.unary()
            if t.value == "delete" and operand.kind not in ("Name", "Member"):
                raise self.error("'delete' needs a variable or a member", t)
            return Node("Unary", t, op=t.value, expr=operand)
        if t.kind == "punct" and t.value in ("++", "--"):
            self.pos += 1
            target = self.unary()
            if target.kind not in ("Name", "Member"):
                raise self.error(f"'{t.value}' needs a variable or a member", t)
            return Node("Update", t, op=t.value, prefix=True, target=target)
        return self.postfix()

    def postfix(self):
        t = self.tok
        expr = self.call_member()
        if self.tok.kind == "punct" and self.tok.value in ("++", "--") and not self.tok.newline_before:
            if expr.kind not in ("Name", "Member"):
                raise self.error(f"'{self.tok.value}' needs a variable or a member")
            op = self.tok.value
            self.pos += 1
            return Node("Update", t, op=op, prefix=False, target=expr)
        return expr

    def call_member(self):
        t = self.tok
        if self.accept("new"):
            callee = self.member_only(self.primary())
            args = self.arguments() if self.at("(") else []
            expr = Node("New", t, callee=callee, args=args)
        else:
            expr = self.primary()
        while True:
            t = self.tok
            if self.accept("."):
                name = self.property_name()
                expr = Node("Member", t, obj=expr, key=Node("Str", t, value=name))
            elif self.accept("["):
                key = self.expression()
                self.expect("]")
                expr = Node("Member", t, obj=expr, key=key)
            elif self.at("("):
                expr = Node("Call", t, callee=expr, args=self.arguments())
            else:
                return expr

    def member_only(self, expr):
        # The callee of "new": member accesses only, so that "new a.B(x)" passes x to B.
        while True:
            t = self.tok
            if self.accept("."):
                expr = Node("Member", t, obj=expr, key=Node("Str", t, value=self.property_name()))
            elif self.accept("["):
                key = self.expression()
                self.expect("]")
                expr = Node("Member", t, obj=expr, key=key)
            else:
                return expr

    def property_name(self):
        t = self.tok
        if t.kind in ("name", "keyword"):
            self.pos += 1
            return t.value
        raise self.error(f"expected a property name but found {self.describe(t)}")

    def arguments(self):
        self.expect("(")
        args = []
        if not self.at(")"):
            while True:
                args.append(self.assignment())
                if not self.accept(","):
                    break
        self.expect(")", "after the arguments")
        return args

    def primary(self):
        t = self.tok
        k = t.kind
        if k == "number":
            self.pos += 1
            return Node("Num", t, value=t.value)
        if k == "string":
            self.pos += 1
            return Node("Str", t, value=t.value)
        if k == "name":
            self.pos += 1
            return Node("Name", t, name=t.value)
        if k == "keyword":
            v = t.value
            if v in ("true", "false"):
                self.pos += 1
                return Node("Bool", t, value=(v == "true"))
            if v == "null":
                self.pos += 1
                return Node("Null", t)
            if v == "undefined":
                self.pos += 1
                return Node("Undefined", t)
            if v == "this":
                self.pos += 1
                return Node("This", t)
            if v == "function":
                return Node("FuncExpr", t, func=self.function_literal())
        if k == "punct":
            if t.value == "(":
                self.pos += 1
                expr = self.expression()
                self.expect(")")
                return expr
            if t.value == "[":
                self.pos += 1
                items = []
                if not self.at("]"):
                    while True:
                        items.append(self.assignment())
                        if not self.accept(","):
                            break
                self.expect("]", "to end the list")
                return Node("Array", t, items=items)
            if t.value == "{":
                self.pos += 1
                pairs = []
                if not self.at("}"):
                    while True:
                        kt = self.tok
                        if kt.kind in ("name", "keyword", "string"):
                            key = kt.value
                        elif kt.kind == "number":
                            key = number_text(kt.value)
                        else:
                            raise self.error(f"expected a property name but found {self.describe(kt)}")
                        self.pos += 1
                        self.expect(":", "after the property name")
                        pairs.append((key, self.assignment()))
                        if not self.accept(","):
                            break
                self.expect("}", "to end the object")
                return Node("Object", t, pairs=pairs)
        raise self.error(f"unexpected {self.describe(t)}")


def number_text(value):
    return str(int(value)) if value == int(value) else repr(value)


def parse_file(path):
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        raise CompileError(path, 0, f"cannot read file: {e.strerror}")
    except UnicodeDecodeError:
        raise CompileError(path, 0, "file is not UTF-8 text")
    return Parser(text, path).parse_program()


def parse_text(text, file="<text>"):
    return Parser(text, file).parse_program()
