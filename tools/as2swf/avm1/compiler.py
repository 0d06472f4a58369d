"""Turns the parsed program into AVM1 actions.

Functions become DefineFunction2 actions. Their parameters and local variables live in
registers unless a nested function refers to them (closures see only the activation object,
never registers) or the function looks variables up by name at run time (eval, set); such
variables are real locals, declared when the function starts. Function declarations are
hoisted to the start of their body. Frame-level code has no locals: its variables belong to
the timeline, and its four global registers serve as scratch space.
"""

from .assembler import (Block, AssemblyError, PRELOAD_THIS, SUPPRESS_THIS, PRELOAD_ARGUMENTS,
                        SUPPRESS_ARGUMENTS, SUPPRESS_SUPER, assemble_do_action)
from .errors import CompileError
from .parser import Node

BINARY_ACTIONS = {
    "+": ["Add2"], "-": ["Subtract"], "*": ["Multiply"], "/": ["Divide"], "%": ["Modulo"],
    "==": ["Equals2"], "!=": ["Equals2", "Not"], "===": ["StrictEquals"],
    "!==": ["StrictEquals", "Not"], "<": ["Less2"], ">": ["Greater"],
    "<=": ["Greater", "Not"], ">=": ["Less2", "Not"], "&": ["BitAnd"], "|": ["BitOr"],
    "^": ["BitXor"], "<<": ["BitLShift"], ">>": ["BitRShift"], ">>>": ["BitURShift"],
    "instanceof": ["InstanceOf"],
}

TOP_LEVEL_REGISTERS = 4
MAX_REGISTERS = 255


# --- scope analysis ---------------------------------------------------------------------------

def children(node):
    """The direct sub-nodes of a node, not descending into nested function bodies."""
    out = []
    for key, value in node.__dict__.items():
        if key in ("kind", "file", "line"):
            continue
        collect(value, out)
    return out


def collect(value, out):
    if isinstance(value, list) or isinstance(value, tuple):
        for v in value:
            collect(v, out)
    elif isinstance(value, Node):
        out.append(value)


class Scope:
    """What one function body declares and uses."""

    def __init__(self, params, body):
        self.params = list(params)
        self.declared = list(params)
        self.functions = []          # FunctionDecl nodes, in order
        self.nested = []             # Function nodes of nested declarations and expressions
        self.used = set()            # names read or written directly in this body
        self.uses_this = False
        self.uses_arguments = False
        self.dynamic = False         # eval/set: variables looked up by name at run time
        for stmt in body:
            self.visit(stmt)
        captured = set()
        for fn in self.nested:
            inner = Scope(fn.params, fn.body)
            captured |= inner.free_names()
        self.captured = captured

    def declare(self, name):
        if name not in self.declared:
            self.declared.append(name)

    def free_names(self):
        names = (self.used | self.captured) - set(self.declared)
        if self.dynamic:
            names.add("*")
        return names

    def visit(self, node):
        k = node.kind
        if k == "FunctionDecl":
            self.functions.append(node)
            self.declare(node.func.name)
            self.nested.append(node.func)
            return
        if k == "FuncExpr":
            self.nested.append(node.func)
            return
        if k == "Var":
            for name, _, _ in node.decls:
                self.declare(name)
        elif k == "Try" and node.catch_name:
            self.declare(node.catch_name)
        elif k == "ForIn" and node.declare:
            self.declare(node.target.name)
        elif k == "Name":
            if node.name == "arguments":
                self.uses_arguments = True
            self.used.add(node.name)
        elif k == "This":
            self.uses_this = True
        elif k == "Call" and node.callee.kind == "Name" and node.callee.name in ("eval", "set"):
            self.dynamic = True
        for child in children(node):
            self.visit(child)


# --- code generation ----------------------------------------------------------------------------

class LoopTarget:
    def __init__(self, break_label, continue_label, for_in):
        self.break_label = break_label
        self.continue_label = continue_label
        self.for_in = for_in


class TryBarrier:
    pass


class Context:
    """State of the function (or frame script) being compiled."""

    def __init__(self, top_level, scope=None):
        self.top_level = top_level
        self.scope = scope
        self.registers = {}
        self.next_register = 0 if top_level else 1
        self.free_temps = []
        self.max_register = self.next_register
        self.targets = []          # LoopTarget / TryBarrier stack
        self.for_in_depth = 0
        self.this_register = None
        self.arguments_register = None

    def limit(self):
        return TOP_LEVEL_REGISTERS if self.top_level else MAX_REGISTERS

    def allocate(self):
        if self.free_temps:
            return self.free_temps.pop()
        r = self.next_register
        if r >= self.limit():
            return None
        self.next_register += 1
        self.max_register = max(self.max_register, self.next_register)
        return r


class Compiler:
    def __init__(self):
        self.ctx = None
        self.block = None

    # -- helpers ----------------------------------------------------------------------------
    def fail(self, node, message):
        raise CompileError(node.file, node.line, message)

    def temp(self, node):
        r = self.ctx.allocate()
        if r is None:
            self.fail(node, "expression too complex for frame-level code: move it into a function")
        return r

    def release(self, r):
        self.ctx.free_temps.append(r)

    def register_of(self, name):
        return self.ctx.registers.get(name)

    def is_local(self, name):
        return not self.ctx.top_level and name in self.ctx.scope.declared

    # -- entry points -------------------------------------------------------------------------
    def compile_frame(self, statements):
        block = Block()
        self.ctx = Context(top_level=True)
        self.block = block
        self.body(statements)
        return block

    def body(self, statements):
        for stmt in statements:
            if stmt.kind == "FunctionDecl":
                self.function_declaration(stmt)
        for stmt in statements:
            if stmt.kind != "FunctionDecl":
                self.statement(stmt)

    # -- functions ----------------------------------------------------------------------------
    def function_declaration(self, stmt):
        fn = stmt.func
        reg = self.register_of(fn.name)
        if reg is not None:
            self.function(fn, name="")
            self.block.store_register(reg)
            self.block.op("Pop")
        else:
            self.function(fn, name=fn.name)

    def function(self, fn, name):
        scope = Scope(fn.params, fn.body)
        outer_ctx, outer_block = self.ctx, self.block
        ctx = Context(top_level=False, scope=scope)
        flags = SUPPRESS_SUPER
        if scope.uses_this:
            ctx.this_register = ctx.allocate()
            flags |= PRELOAD_THIS
        else:
            flags |= SUPPRESS_THIS
        if scope.uses_arguments and "arguments" not in scope.declared:
            ctx.arguments_register = ctx.allocate()
            flags |= PRELOAD_ARGUMENTS
        else:
            flags |= SUPPRESS_ARGUMENTS
        by_name = scope.dynamic or "*" in scope.captured
        in_registers = [] if by_name else [n for n in scope.declared if n not in scope.captured]
        for n in in_registers:
            r = ctx.allocate()
            if r is None:
                break
            ctx.registers[n] = r
        params = [(ctx.registers.get(p, 0), p) for p in fn.params]
        block = Block()
        self.ctx, self.block = ctx, block
        # Locals that are not registers are declared first, so that reading one before it is
        # assigned finds it undefined here instead of a variable of the same name further out.
        for n in scope.declared:
            if n not in ctx.registers and n not in fn.params:
                block.push_str(n)
                block.op("DefineLocal2")
        self.body(fn.body)
        self.ctx, self.block = outer_ctx, outer_block
        self.block.function(name, params, ctx.max_register, flags, block)

    # -- statements ---------------------------------------------------------------------------
    def statement(self, node):
        getattr(self, "stmt_" + node.kind)(node)

    def stmt_Block(self, node):
        for stmt in node.body:
            if stmt.kind == "FunctionDecl":
                self.fail(stmt, "declare functions at the top of a function or script, not inside a block")
            self.statement(stmt)

    def stmt_Empty(self, node):
        pass

    def stmt_FunctionDecl(self, node):
        self.fail(node, "declare functions at the top of a function or script, not inside a block")

    def stmt_ExprStmt(self, node):
        self.expr(node.expr, want=False)

    def stmt_Var(self, node):
        for name, init, tok in node.decls:
            reg = self.register_of(name)
            if init is None:
                if reg is None and self.ctx.top_level:
                    self.block.push_str(name)
                    self.block.op("DefineLocal2")
                continue
            if reg is not None:
                self.expr(init)
                self.block.store_register(reg)
                self.block.op("Pop")
            else:
                self.block.push_str(name)
                self.expr(init)
                self.block.op("DefineLocal")

    def stmt_If(self, node):
        b = self.block
        end = b.label()
        if node.other is None:
            self.branch_unless(node.test, end)
            self.statement(node.then)
        else:
            other = b.label()
            self.branch_unless(node.test, other)
            self.statement(node.then)
            b.jump(end)
            b.place(other)
            self.statement(node.other)
        b.place(end)

    def branch_unless(self, test, label):
        """Jumps to label when test is false."""
        if test.kind == "Unary" and test.op == "!":
            self.expr(test.expr)
        else:
            self.expr(test)
            self.block.op("Not")
        self.block.branch_if(label)

    def loop(self, node, break_label, continue_label, for_in=False):
        self.ctx.targets.append(LoopTarget(break_label, continue_label, for_in))
        if for_in:
            self.ctx.for_in_depth += 1
        self.statement(node.body)
        if for_in:
            self.ctx.for_in_depth -= 1
        self.ctx.targets.pop()

    def stmt_While(self, node):
        b = self.block
        top, end = b.label(), b.label()
        b.place(top)
        self.branch_unless(node.test, end)
        self.loop(node, end, top)
        b.jump(top)
        b.place(end)

    def stmt_DoWhile(self, node):
        b = self.block
        top, cont, end = b.label(), b.label(), b.label()
        b.place(top)
        self.loop(node, end, cont)
        b.place(cont)
        self.expr(node.test)
        b.branch_if(top)
        b.place(end)

    def stmt_For(self, node):
        b = self.block
        if node.init is not None:
            if node.init.kind == "Var":
                self.stmt_Var(node.init)
            else:
                self.expr(node.init, want=False)
        top, cont, end = b.label(), b.label(), b.label()
        b.place(top)
        if node.test is not None:
            self.branch_unless(node.test, end)
        self.loop(node, end, cont)
        b.place(cont)
        if node.update is not None:
            self.expr(node.update, want=False)
        b.jump(top)
        b.place(end)

    def stmt_ForIn(self, node):
        # Enumerate2 leaves a null followed by the names on the stack; each turn takes one.
        # Leaving the loop early (break, return) must take the rest, up to the null.
        b = self.block
        self.expr(node.obj)
        b.op("Enumerate2")
        top, leave, end = b.label(), b.label(), b.label()
        b.place(top)
        r = self.temp(node)
        b.store_register(r)
        b.push(("null",))
        b.op("StrictEquals")
        b.branch_if(end)
        self.assign_value(node.target, lambda: b.push(("reg", r)), declare=node.declare)
        self.release(r)
        self.loop(node, leave, top, for_in=True)
        b.jump(top)
        b.place(leave)
        self.drain_enumeration()
        b.place(end)

    def drain_enumeration(self):
        b = self.block
        again = b.label()
        b.place(again)
        b.push(("null",))
        b.op("StrictEquals")
        b.op("Not")
        b.branch_if(again)

    def jump_target(self, node, want_continue):
        word = "continue" if want_continue else "break"
        for target in reversed(self.ctx.targets):
            if isinstance(target, TryBarrier):
                self.fail(node, f"'{word}' cannot leave a try block")
            if target is None:
                continue
            if want_continue and target.continue_label is None:
                continue   # a switch: continue belongs to the loop around it
            return target
        self.fail(node, f"'{word}' outside a loop")

    def stmt_Break(self, node):
        target = self.jump_target(node, False)
        self.block.jump(target.break_label)

    def stmt_Continue(self, node):
        target = self.jump_target(node, True)
        # A continue leaves the for ... in loops inside the target loop: take their names.
        for t in reversed(self.ctx.targets):
            if t is target:
                break
            if isinstance(t, LoopTarget) and t.for_in:
                self.drain_enumeration()
        self.block.jump(target.continue_label)

    def stmt_Return(self, node):
        if self.ctx.top_level:
            self.fail(node, "'return' outside a function")
        b = self.block
        if node.value is None:
            b.push(("undef",))
        else:
            self.expr(node.value)
        if self.ctx.for_in_depth:
            r = self.temp(node)
            b.store_register(r)
            b.op("Pop")
            for _ in range(self.ctx.for_in_depth):
                self.drain_enumeration()
            b.push(("reg", r))
            self.release(r)
        b.op("Return")

    def stmt_Throw(self, node):
        self.expr(node.value)
        self.block.op("Throw")

    def stmt_Try(self, node):
        outer = self.block
        self.ctx.targets.append(TryBarrier())
        parts = []
        for stmts in (node.block, node.catch_block, node.finally_block):
            if stmts is None:
                parts.append(None)
                continue
            self.block = Block()
            for stmt in stmts:
                if stmt.kind == "FunctionDecl":
                    self.fail(stmt, "declare functions at the top of a function or script, not inside a block")
                self.statement(stmt)
            parts.append(self.block)
        self.block = outer
        self.ctx.targets.pop()
        catch_target = None
        if node.catch_name is not None:
            reg = self.register_of(node.catch_name)
            catch_target = reg if reg is not None else node.catch_name
        outer.try_block(parts[0], catch_target, parts[1], parts[2])

    def stmt_Switch(self, node):
        b = self.block
        self.expr(node.disc)
        r = self.temp(node)
        b.store_register(r)
        b.op("Pop")
        end = b.label()
        labels = [b.label() for _ in node.cases]
        default = None
        for (test, _), label in zip(node.cases, labels):
            if test is None:
                default = label
                continue
            b.push(("reg", r))
            self.expr(test)
            b.op("StrictEquals")
            b.branch_if(label)
        self.release(r)
        b.jump(default or end)
        self.ctx.targets.append(LoopTarget(end, None, False))
        for (_, stmts), label in zip(node.cases, labels):
            b.place(label)
            for stmt in stmts:
                if stmt.kind == "FunctionDecl":
                    self.fail(stmt, "declare functions at the top of a function or script, not inside a block")
                self.statement(stmt)
        self.ctx.targets.pop()
        b.place(end)

    # -- expressions -------------------------------------------------------------------------
    def expr(self, node, want=True):
        method = getattr(self, "expr_" + node.kind)
        method(node, want)

    def simple_value(self, node, want, value):
        if want:
            self.block.push(value)

    def expr_Num(self, node, want):
        if want:
            self.block.push_num(node.value)

    def expr_Str(self, node, want):
        if want:
            self.block.push_str(node.value)

    def expr_Bool(self, node, want):
        self.simple_value(node, want, ("bool", node.value))

    def expr_Null(self, node, want):
        self.simple_value(node, want, ("null",))

    def expr_Undefined(self, node, want):
        self.simple_value(node, want, ("undef",))

    def expr_This(self, node, want):
        if not want:
            return
        if self.ctx.this_register is not None:
            self.block.push(("reg", self.ctx.this_register))
        else:
            self.block.push_str("this")
            self.block.op("GetVariable")

    def expr_Name(self, node, want):
        if not want:
            return
        if node.name == "arguments" and self.ctx.arguments_register is not None:
            self.block.push(("reg", self.ctx.arguments_register))
            return
        reg = self.register_of(node.name)
        if reg is not None:
            self.block.push(("reg", reg))
        else:
            self.block.push_str(node.name)
            self.block.op("GetVariable")

    def expr_Sequence(self, node, want):
        for item in node.items[:-1]:
            self.expr(item, want=False)
        self.expr(node.items[-1], want)

    def expr_Array(self, node, want):
        for item in reversed(node.items):
            self.expr(item)
        self.block.push_num(len(node.items))
        self.block.op("InitArray")
        if not want:
            self.block.op("Pop")

    def expr_Object(self, node, want):
        seen = set()
        for key, value in node.pairs:
            if key in seen:
                self.fail(node, f"property '{key}' given twice")
            seen.add(key)
            self.block.push_str(key)
            self.expr(value)
        self.block.push_num(len(node.pairs))
        self.block.op("InitObject")
        if not want:
            self.block.op("Pop")

    def expr_FuncExpr(self, node, want):
        self.function(node.func, name="")
        if not want:
            self.block.op("Pop")

    def expr_Member(self, node, want):
        self.expr(node.obj)
        self.expr(node.key)
        self.block.op("GetMember")
        if not want:
            self.block.op("Pop")

    def expr_Unary(self, node, want):
        b = self.block
        op = node.op
        if op == "-" and node.expr.kind == "Num":
            if want:
                b.push_num(-node.expr.value)
            return
        if op == "delete":
            target = node.expr
            if target.kind == "Member":
                self.expr(target.obj)
                self.expr(target.key)
                b.op("Delete")
            else:
                if self.register_of(target.name) is not None:
                    self.fail(node, f"cannot delete the local variable '{target.name}'")
                b.push_str(target.name)
                b.op("Delete2")
            if not want:
                b.op("Pop")
            return
        if op == "void":
            self.expr(node.expr, want=False)
            if want:
                b.push(("undef",))
            return
        self.expr(node.expr)
        if op == "!":
            b.op("Not")
        elif op == "-":
            b.push_num(-1)
            b.op("Multiply")
        elif op == "+":
            b.op("ToNumber")
        elif op == "~":
            b.push_num(-1)
            b.op("BitXor")
        elif op == "typeof":
            b.op("TypeOf")
        if not want:
            b.op("Pop")

    def expr_Binary(self, node, want):
        if node.op == "+" and node.left.kind == "Str" and node.right.kind == "Str":
            if want:
                self.block.push_str(node.left.value + node.right.value)
            return
        self.expr(node.left)
        self.expr(node.right)
        for name in BINARY_ACTIONS[node.op]:
            self.block.op(name)
        if not want:
            self.block.op("Pop")

    def expr_Logical(self, node, want):
        b = self.block
        end = b.label()
        self.expr(node.left)
        if want:
            b.op("PushDuplicate")
        if node.op == "&&":
            b.op("Not")
        b.branch_if(end)
        if want:
            b.op("Pop")
        self.expr(node.right, want)
        b.place(end)

    def expr_Cond(self, node, want):
        b = self.block
        other, end = b.label(), b.label()
        self.branch_unless(node.test, other)
        self.expr(node.a, want)
        b.jump(end)
        b.place(other)
        self.expr(node.b, want)
        b.place(end)

    # Calls ----------------------------------------------------------------------------------
    def builtin(self, node, want):
        """Global functions that are actions of their own. Returns False when node is an
        ordinary call."""
        name = node.callee.name
        if self.register_of(name) is not None or self.is_local(name):
            return False
        args = node.args
        b = self.block

        def arity(*counts):
            if len(args) not in counts:
                expected = " or ".join(str(c) for c in counts)
                self.fail(node, f"'{name}' takes {expected} argument{'s' if counts != (1,) else ''}")

        if name == "trace":
            arity(1)
            self.expr(args[0])
            b.op("Trace")
        elif name == "getTimer":
            arity(0)
            b.op("GetTime")
            if not want:
                b.op("Pop")
            return True
        elif name == "eval":
            arity(1)
            self.expr(args[0])
            b.op("GetVariable")
            if not want:
                b.op("Pop")
            return True
        elif name == "set":
            arity(2)
            self.expr(args[0])
            self.expr(args[1])
            b.op("SetVariable")
        elif name == "fscommand":
            arity(1, 2)
            self.concat_prefix("FSCommand:", args[0])
            if len(args) == 2:
                self.expr(args[1])
            else:
                b.push_str("")
            b.get_url2(0)
        elif name == "getURL":
            arity(1, 2, 3)
            self.expr(args[0])
            if len(args) >= 2:
                self.expr(args[1])
            else:
                b.push_str("")
            method = 0
            if len(args) == 3:
                if args[2].kind != "Str" or args[2].value.upper() not in ("GET", "POST"):
                    self.fail(node, "the method of 'getURL' must be \"GET\" or \"POST\"")
                method = 1 if args[2].value.upper() == "GET" else 2
            b.get_url2(method << 6)
        elif name == "loadMovieNum":
            arity(2)
            self.expr(args[0])
            if args[1].kind == "Num":
                b.push_str("_level" + str(int(args[1].value)))
            else:
                self.concat_prefix("_level", args[1])
            b.get_url2(0)
        else:
            return False
        if want:
            b.push(("undef",))
        return True

    def concat_prefix(self, prefix, node):
        if node.kind == "Str":
            self.block.push_str(prefix + node.value)
        else:
            self.block.push_str(prefix)
            self.expr(node)
            self.block.op("Add2")

    def push_arguments(self, args):
        for arg in reversed(args):
            self.expr(arg)
        self.block.push_num(len(args))

    def expr_Call(self, node, want):
        b = self.block
        callee = node.callee
        if callee.kind == "Name" and self.builtin(node, want):
            return
        self.push_arguments(node.args)
        if callee.kind == "Member":
            self.expr(callee.obj)
            self.expr(callee.key)
            b.op("CallMethod")
        elif callee.kind == "Name" and self.register_of(callee.name) is None and not (
                callee.name == "arguments" and self.ctx.arguments_register is not None):
            b.push_str(callee.name)
            b.op("CallFunction")
        else:
            # A function value (a register, a call result): an unnamed method call runs it.
            self.expr(callee)
            b.push(("undef",))
            b.op("CallMethod")
        if not want:
            b.op("Pop")

    def expr_New(self, node, want):
        b = self.block
        callee = node.callee
        self.push_arguments(node.args)
        if callee.kind == "Member":
            self.expr(callee.obj)
            self.expr(callee.key)
            b.op("NewMethod")
        elif callee.kind == "Name" and self.register_of(callee.name) is None:
            b.push_str(callee.name)
            b.op("NewObject")
        else:
            self.expr(callee)
            b.push(("undef",))
            b.op("NewMethod")
        if not want:
            b.op("Pop")

    # Assignment -------------------------------------------------------------------------------
    def assign_value(self, target, push_value, declare=False):
        """Stores the value that push_value() leaves on the stack into target (a statement:
        nothing stays on the stack)."""
        b = self.block
        if target.kind == "Name":
            reg = self.register_of(target.name)
            if reg is not None:
                push_value()
                b.store_register(reg)
                b.op("Pop")
            else:
                b.push_str(target.name)
                push_value()
                b.op("DefineLocal" if declare and not self.ctx.top_level else "SetVariable")
        else:
            self.expr(target.obj)
            self.expr(target.key)
            push_value()
            b.op("SetMember")

    def expr_Assign(self, node, want):
        b = self.block
        target = node.target
        op = node.op[:-1]   # "" for plain assignment

        def value():
            if op:
                self.read_again(target)
                self.expr(node.value)
                for name in BINARY_ACTIONS[op]:
                    b.op(name)
            else:
                self.expr(node.value)

        self.store(node, target, value, want, reread=bool(op))

    def expr_Update(self, node, want):
        b = self.block
        target = node.target
        action = "Increment" if node.op == "++" else "Decrement"
        if target.kind == "Name" and self.register_of(target.name) is not None:
            reg = self.register_of(target.name)
            b.push(("reg", reg))
            if want and not node.prefix:
                b.op("ToNumber")
                b.op("PushDuplicate")
            b.op(action)
            b.store_register(reg)
            if not (want and node.prefix):
                b.op("Pop")
            return
        old = None

        def value():
            nonlocal old
            self.read_again(target)
            if want and not node.prefix:
                b.op("ToNumber")
                old = self.temp(node)
                b.store_register(old)
            b.op(action)

        self.store(node, target, value, want and node.prefix, reread=True)
        if old is not None:
            b.push(("reg", old))
            self.release(old)

    def read_again(self, target):
        """Pushes the current value of an assignment target whose object and key were saved
        by store()."""
        b = self.block
        if target.kind == "Name":
            self.expr(target)
        else:
            b.push(self._saved_obj)
            b.push(self._saved_key)
            b.op("GetMember")

    def store(self, node, target, value, want, reread):
        """Evaluates value() into target; leaves the stored value when want. With reread,
        value() reads the target again (compound assignment, ++ and --), so a member
        target's object and key are kept in registers to be evaluated only once."""
        b = self.block
        if target.kind == "Name":
            reg = self.register_of(target.name)
            if reg is not None:
                value()
                b.store_register(reg)
                if not want:
                    b.op("Pop")
                return
            b.push_str(target.name)
            value()
            self.finish_store(node, "SetVariable", want)
            return
        self.expr(target.obj)
        if not reread:
            self.expr(target.key)
            value()
            self.finish_store(node, "SetMember", want)
            return
        saved = [self.temp(node)]
        b.store_register(saved[0])
        self.expr(target.key)
        if target.key.kind == "Str":
            key_value = ("str", target.key.value)
        else:
            saved.append(self.temp(node))
            b.store_register(saved[1])
            key_value = ("reg", saved[1])
        outer = getattr(self, "_saved_obj", None), getattr(self, "_saved_key", None)
        self._saved_obj, self._saved_key = ("reg", saved[0]), key_value
        value()
        self._saved_obj, self._saved_key = outer
        for r in saved:
            self.release(r)
        self.finish_store(node, "SetMember", want)

    def finish_store(self, node, action, want):
        b = self.block
        if want:
            r = self.temp(node)
            b.store_register(r)
            b.op(action)
            b.push(("reg", r))
            self.release(r)
        else:
            b.op(action)


def compile_program(statements):
    """The DoAction body (bytes) of a parsed program."""
    block = Compiler().compile_frame(statements)
    return assemble_do_action(block)


def compile_file(path):
    from .parser import parse_file
    statements = parse_file(path)
    try:
        return compile_program(statements)
    except AssemblyError as e:
        raise CompileError(path, 0, str(e))
