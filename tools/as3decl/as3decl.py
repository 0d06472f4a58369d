#!/usr/bin/env python3
"""Writes the ActionScript 3 library's typed declarations of the built-in modules.

Reads the machine-readable scripting interface (docs/api/vyn-api.json, written by vynapi from the
runtime's own tables) and writes one Haxe class per module into OUT/vyn/, so that a misspelt
method or a wrong argument fails when a movie is compiled:

    vyn.Application.settitle("x");            // the module vyn.Application
    vyn.Application.Timer.start(1, 1000, true);  // vyn.Application.Timer, a static field
    vyn.Events.FormResize                      // event type names, for addEventListener

Haxe packages are lower case, so a module inside another (vyn.Application.Timer) is a class of
its own (vyn.ApplicationTimer) reached through a static field of its parent's class. It also
writes vyn.Descriptor, the descriptor's fixed classes, which the library builds its namespace
from when no runtime answers.

With --externs it also writes the extern declarations of the same classes, which a Haxe movie
that links vyn.swc puts on its class path so that Haxe's messages name the arguments.

    python3 as3decl.py --api docs/api/vyn-api.json --out BUILD/src/as3/generated \
        [--externs BUILD/src/as3/externs]
"""
import argparse
import json
import os
import sys

ARGUMENT_TYPES = {"text": "String", "integer": "Int", "boolean": "Bool", "list": "Array<String>", "any": "Dynamic"}
RESULT_TYPES = {"none": "Void", "boolean": "Bool", "string": "String", "plainText": "String", "list": "Array<String>"}
HAXE_KEYWORDS = {
    "abstract", "break", "case", "cast", "catch", "class", "continue", "default", "do", "dynamic", "else", "enum",
    "extends", "extern", "false", "final", "for", "function", "if", "implements", "import", "in", "inline",
    "interface", "macro", "new", "null", "operator", "overload", "override", "package", "private", "public",
    "return", "static", "switch", "this", "throw", "true", "try", "typedef", "untyped", "using", "var", "while",
}


class Failure(Exception):
    pass


# Haxe drops the argument names of every class it reads from a SWC (--swf-lib) and calls them p1,
# p2, ...; these declarations of the same classes, put on the class path beside the SWC, give them
# their names again and leave the code to the SWC.
EXTERN_NOTE = ("\nThe extern declaration of the class in vyn.swc, for Haxe with --swf-lib vyn.swc: the class\n"
               "path that holds it gives the methods' arguments their names in Haxe's messages.")


def doc(text, indent):
    """A documentation comment; "*/" cannot occur in one."""
    lines = [line.rstrip() for line in str(text).replace("*/", "* /").splitlines()] or [""]
    if len(lines) == 1:
        return f"{indent}/** {lines[0]} **/\n"
    return f"{indent}/**\n" + "".join(f"{indent}\t{line}\n" for line in lines) + f"{indent}**/\n"


def identifier(name, what):
    if not name or not (name[0].isalpha() or name[0] == "_") or not all(c.isalnum() or c == "_" for c in name):
        raise Failure(f"{what} {name!r} is no identifier")
    return name + "_" if name in HAXE_KEYWORDS else name


def class_name(path):
    """vyn.Application.Timer -> ApplicationTimer; the first module keeps its own name."""
    return "".join(part[0].upper() + part[1:] for part in path.split("."))


def method_text(method, module_name, static, extern=False):
    name = identifier(method["name"], f"method of {module_name}")
    args = method["arguments"]
    params = []
    for a in args:
        kind = a["kind"]
        if kind not in ARGUMENT_TYPES:
            raise Failure(f"{module_name}.{method['name']}: unknown argument kind {kind!r}")
        optional = "?" if a["optional"] else ""
        params.append(f"{optional}{identifier(a['name'], 'argument')}:{ARGUMENT_TYPES[kind]}")
    result = method["result"]["kind"]
    if result not in RESULT_TYPES:
        raise Failure(f"{module_name}.{method['name']}: unknown result kind {result!r}")
    rtype = RESULT_TYPES[result]
    lines = [method["text"]]
    for a in args:
        line = f"@param {identifier(a['name'], 'argument')} {a['text']}"
        if a["optional"] and a.get("whenOmitted"):
            line += f" (left out: {a['whenOmitted']})"
        lines.append(line)
    if result != "none" and method["result"].get("text"):
        lines.append(f"@return {method['result']['text']}")
    names = [identifier(a["name"], "argument") for a in args]
    # Arguments left out at the end are not sent, so that the method applies its own default.
    if any(a["optional"] for a in args):
        arg_list = "Vyn.given([" + ", ".join(names) + "])"
    else:
        arg_list = "[" + ", ".join(names) + "]"
    command = f"{module_name}.{method['name']}"
    call = "Vyn.commandText" if result == "plainText" else "Vyn.command"
    body = f'{call}("{command}", {arg_list})'
    out = doc("\n".join(lines), "\t")
    prefix = "public static" if static else "public"
    if extern:
        return out + f"\t{prefix} function {name}({', '.join(params)}):{rtype};\n"
    ret = f"{body};" if rtype == "Void" else f"return {body};"
    out += f"\t{prefix} function {name}({', '.join(params)}):{rtype} {{\n\t\t{ret}\n\t}}\n"
    return out


def listener_text(path, static, extern=False):
    prefix = "public static" if static else "public"
    if extern:
        return (
            doc(f"Listens for events whose records name the class {path} (vyn.Events has their types).", "\t")
            + f"\t{prefix} function addEventListener(type:String, listener:Dynamic):Void;\n\n"
            + f"\t{prefix} function removeEventListener(type:String, listener:Dynamic):Void;\n"
        )
    # The class object is made on first use, so that a listener added before Vyn.start is kept and
    # one added without a runtime does nothing.
    return (
        doc(f"Listens for events whose records name the class {path} (vyn.Events has their types).", "\t")
        + f"\t{prefix} function addEventListener(type:String, listener:Dynamic):Void {{\n"
        + f'\t\tVyn.eventTarget("{path}").addEventListener(type, listener);\n\t}}\n\n'
        + f"\t{prefix} function removeEventListener(type:String, listener:Dynamic):Void {{\n"
        + f'\t\tVyn.eventTarget("{path}").removeEventListener(type, listener);\n\t}}\n'
    )


def module_classes(api, extern=False):
    modules = api.get("modules")
    if not isinstance(modules, list) or not modules:
        raise Failure("no modules")
    by_name = {}
    for m in modules:
        if not m["name"].startswith("vyn."):
            raise Failure(f"module {m['name']!r} is not under vyn")
        by_name[m["name"]] = m
    files = {}
    for name, m in sorted(by_name.items()):
        path = m["class"]
        top = "." not in path
        cls = class_name(path) if not top else identifier(path, "class")
        children = sorted(n for n in by_name if n.startswith(name + ".") and "." not in n[len(name) + 1:])
        text = "package vyn;\n\n"
        text += doc(f"{name}: {m['text']} (registered: {m['registered']}).\n"
                    "Written from the runtime's list of methods; every call runs the runtime's command of the\n"
                    "same name and answers its value." + EXTERN_NOTE * extern, "")
        text += f"{'extern ' * extern}class {cls} {{\n"
        for child in children:
            field = identifier(child.rsplit(".", 1)[1], "module")
            child_cls = class_name(by_name[child]["class"])
            static = "public static" if top else "public"
            text += doc(f"{child}: {by_name[child]['text']}", "\t")
            value = "" if extern else f" = new {child_cls}()"
            text += f"\t{static} var {field}(default, null):{child_cls}{value};\n\n"
        if not top and not extern:
            text += "\t@:allow(vyn)\n\tfunction new() {}\n\n"
        for method in m["methods"]:
            text += method_text(method, name, top, extern) + "\n"
        text += listener_text(path, top, extern)
        text += "}\n"
        files[cls] = text
    return files


def events_class(api, extern=False):
    text = "package vyn;\n\n"
    text += doc("The types of the runtime's events, as event objects and addEventListener name them.\n"
                "A numbered event (a timer's) adds the movie's number to its type: Timer + \"3\".\n"
                "A keyed event (a menu item's) adds the item's key: MenuClick_ + \"Save_As___\"." +
                EXTERN_NOTE * extern, "")
    text += f"{'extern ' * extern}class Events {{\n"
    seen = set()
    for e in api.get("events", []):
        name = identifier(e["type"], "event type")
        if name in seen:
            continue
        seen.add(name)
        fields = ", ".join(f["name"] for f in e.get("recordFields", [])) or "none"
        handler = e["handler"] + "(" + ", ".join(a["name"] for a in e.get("handlerArguments", [])) + ")"
        text += doc(f"{e['text']}. Class {e['class']}; record fields: {fields}; handler {handler}.", "\t")
        text += f'\tpublic static inline var {name} = "{e["type"]}";\n\n'
    return text.rstrip("\n") + "\n}\n"


def haxe_string(text):
    """A Haxe string literal in double quotes (which never interpolate)."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\r", "\\r")
    return '"' + escaped + '"'


def descriptor_class(api):
    """The fixed classes of the runtime's descriptor as one text in its own grammar, with the
    values known only at run time left empty: what the library builds its namespace from when
    no runtime answers."""
    classes = api.get("classes")
    if not isinstance(classes, list) or not classes:
        raise Failure("no classes")
    text = ""
    for c in classes:
        text += c["entry"]
        if c["form"] == "long":
            text += "<{!!z!!}>"
            for p in c["properties"]:
                text += "<{z}>".join([p["name"], p["type"], p["access"]])
                if p["value"] is not None or p["computed"] is not None:
                    text += "<{z}>" + (p["value"] or "")
                text += "<{!z!}>"
        text += "<{!z!!}>"
    out = "package vyn;\n\n"
    out += doc("The fixed classes of the runtime's descriptor, written from the runtime's own table: the\n"
               "namespace of a movie that no runtime answers, whose commands then do nothing. Values the\n"
               "runtime computes (its path, the screen's size, the system's folders) are empty here.", "")
    out += "class Descriptor {\n"
    out += f"\tpublic static inline var FIXED = {haxe_string(text)};\n"
    return out + "}\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--api", required=True, help="the interface in JSON (docs/api/vyn-api.json)")
    parser.add_argument("--out", required=True, help="class path to write vyn/*.hx into")
    parser.add_argument("--externs", help="class path to write the extern declarations of the same classes "
                        "into, for Haxe movies that link vyn.swc with --swf-lib")
    args = parser.parse_args()
    try:
        with open(args.api, encoding="utf-8") as f:
            api = json.load(f)
        if api.get("format") != 1:
            raise Failure(f"format {api.get('format')!r}; this writer reads format 1")
        files = module_classes(api)
        files["Events"] = events_class(api)
        files["Descriptor"] = descriptor_class(api)
        externs = module_classes(api, extern=True)
        externs["Events"] = events_class(api, extern=True)
    except (OSError, ValueError, KeyError, TypeError, Failure) as e:
        print(f"as3decl: {args.api}: {e}", file=sys.stderr)
        return 1
    write_classes(args.out, files)
    if args.externs:
        write_classes(args.externs, externs)
    return 0


def write_classes(path, files):
    folder = os.path.join(path, "vyn")
    os.makedirs(folder, exist_ok=True)
    for cls, text in files.items():
        target = os.path.join(folder, cls + ".hx")
        old = None
        if os.path.exists(target):
            with open(target, encoding="utf-8") as f:
                old = f.read()
        if old != text:  # unchanged files keep their time, so Haxe builds only when needed
            with open(target, "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    sys.exit(main())
