"""Checks decoded AVM1 code for a balanced stack: every path through a block reaches each
jump target with the same depth, never pops below the bottom, and leaves nothing behind at
the end of a frame script or a function body. The names that for..in pushes are tracked as
one token, which a comparison with null followed by a branch consumes on the branch that
finds the terminating null."""

class Token:
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return self.name


ENUM = Token("names")
ENUM_TEST = Token("names-test")          # true when the enumeration has ended
ENUM_TEST_NOT = Token("not-names-test")  # false when it has ended
UNKNOWN = Token("?")

SIMPLE = {
    # name: (pops, pushes)
    "Pop": (1, 0), "Not": (1, 1), "TypeOf": (1, 1), "ToNumber": (1, 1), "ToString": (1, 1),
    "Increment": (1, 1), "Decrement": (1, 1), "GetVariable": (1, 1), "SetVariable": (2, 0),
    "DefineLocal": (2, 0), "DefineLocal2": (1, 0), "SetMember": (3, 0), "GetMember": (2, 1),
    "Delete": (2, 1), "Delete2": (1, 1), "Trace": (1, 0), "GetTime": (0, 1), "GetURL2": (2, 0),
    "Add2": (2, 1), "Subtract": (2, 1), "Multiply": (2, 1), "Divide": (2, 1), "Modulo": (2, 1),
    "Less2": (2, 1), "Greater": (2, 1), "InstanceOf": (2, 1), "BitAnd": (2, 1), "BitOr": (2, 1),
    "BitXor": (2, 1), "BitLShift": (2, 1), "BitRShift": (2, 1), "BitURShift": (2, 1),
    "ConstantPool": (0, 0),
}


class StackError(Exception):
    pass


def check_block(actions, where="frame script", start=(), must_end_empty=True):
    """Returns the stack at the end of the block (for try blocks)."""
    index_of = {a.offset: i for i, a in enumerate(actions)}
    end_offset = actions[-1].offset + actions[-1].length if actions else 0
    states = {}          # action index -> stack (tuple of tokens)
    ends = []
    work = [(0, tuple(start))]

    def arrive(index, stack, src):
        if index == len(actions):
            ends.append(stack)
            return
        known = states.get(index)
        if known is None:
            states[index] = stack
            work.append((index, stack))
        elif len(known) != len(stack) or [t is ENUM for t in known] != [t is ENUM for t in stack]:
            raise StackError(f"{where}: action {actions[index].offset} reached with stack {describe(known)} and {describe(stack)} (from {src})")

    while work:
        index, stack = work.pop()
        while index < len(actions):
            a = actions[index]
            stack = list(stack)

            def pop(n=1):
                if len(stack) < n:
                    raise StackError(f"{where}: {a.name} at {a.offset} pops below the bottom of the stack")
                taken = stack[len(stack) - n:]
                del stack[len(stack) - n:]
                return taken

            def count():
                c = pop()[0]
                if not isinstance(c, int) or isinstance(c, bool):
                    raise StackError(f"{where}: {a.name} at {a.offset} with a count that is not a literal")
                return c

            name = a.name
            if name == "End":
                break
            if name == "Push":
                stack.extend(a.args)
            elif name == "Not" and stack and (stack[-1] is ENUM_TEST or stack[-1] is ENUM_TEST_NOT):
                stack[-1] = ENUM_TEST_NOT if stack[-1] is ENUM_TEST else ENUM_TEST
            elif name in SIMPLE:
                pops, pushes = SIMPLE[name]
                pop(pops)
                stack.extend([UNKNOWN] * pushes)
            elif name in ("Equals2", "StrictEquals"):
                left, right = pop(2)
                if left is ENUM:
                    if right is not None:
                        raise StackError(f"{where}: enumerated names compared with something else than null at {a.offset}")
                    stack.extend([ENUM, ENUM_TEST])
                else:
                    stack.append(UNKNOWN)
            elif name == "PushDuplicate":
                top = pop()[0]
                stack.extend([top, top])
            elif name == "StoreRegister":
                if not stack:
                    raise StackError(f"{where}: StoreRegister at {a.offset} on an empty stack")
            elif name in ("CallFunction", "NewObject"):
                pop()
                pop(count())
                stack.append(UNKNOWN)
            elif name in ("CallMethod", "NewMethod"):
                pop(2)
                pop(count())
                stack.append(UNKNOWN)
            elif name == "InitArray":
                pop(count())
                stack.append(UNKNOWN)
            elif name == "InitObject":
                pop(2 * count())
                stack.append(UNKNOWN)
            elif name == "Enumerate2":
                pop()
                stack.append(ENUM)
            elif name == "DefineFunction2":
                fname = a.args[0]
                check_block(a.body, f"function {fname or '(anonymous)'} in {where}")
                if not fname:
                    stack.append(UNKNOWN)
            elif name == "Try":
                for part, block in zip(("try", "catch", "finally"), a.blocks):
                    if block:
                        end = check_block(block, f"{part} block in {where}", tuple(stack), must_end_empty=False)
                        if len(end) != len(stack):
                            raise StackError(f"{where}: {part} block at {a.offset} changes the stack depth")
            elif name == "Return":
                pop()
                if stack:
                    raise StackError(f"{where}: Return at {a.offset} leaves {describe(stack)} behind")
                break
            elif name == "Throw":
                pop()
                break
            elif name == "Jump":
                arrive(index_of_target(a, index_of, end_offset, actions, where), tuple(stack), a.offset)
                break
            elif name == "If":
                test = pop()[0]
                target = index_of_target(a, index_of, end_offset, actions, where)
                taken, fall = list(stack), list(stack)
                if test is ENUM_TEST or test is ENUM_TEST_NOT:
                    if not stack or stack[-1] is not ENUM:
                        raise StackError(f"{where}: enumeration test at {a.offset} without its names")
                    if test is ENUM_TEST:
                        taken.pop()
                    else:
                        fall.pop()
                arrive(target, tuple(taken), a.offset)
                stack = fall
            else:
                raise StackError(f"{where}: no stack rule for {name}")
            index += 1
            stack = tuple(stack)
        else:
            ends.append(tuple(stack))
            continue
        if actions and index < len(actions) and actions[index].name == "End":
            ends.append(tuple(stack))
    for end in ends:
        if must_end_empty and len(end):
            raise StackError(f"{where}: {len(end)} value(s) left on the stack at its end: {describe(end)}")
    return ends[0] if ends else tuple(start)


def index_of_target(a, index_of, end_offset, actions, where):
    if a.target == end_offset:
        return len(actions)
    if a.target not in index_of:
        raise StackError(f"{where}: {a.name} at {a.offset} jumps outside its block")
    return index_of[a.target]


def describe(stack):
    return "[" + ", ".join(repr(t) for t in stack) + "]"


def check_do_action(actions):
    check_block(actions)
