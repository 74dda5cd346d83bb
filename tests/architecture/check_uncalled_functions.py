#!/usr/bin/env python3
"""The functions declared in the program's headers (movanto/ and components/) that no program code
calls: a name declared there (Universal Ctags' prototypes and functions) whose every occurrence in
the program's sources (movanto/, components/, platform/, hdauthor/; not tests, tools or
benchmarks), comments and texts left out, is one of its own declarations or definitions. Each such
function is named in uncalled_functions.txt with what explains it (the capability it waits for,
or why only a test or a tool reaches it); a new one not named there fails, and so does a named
one that the program now calls (the list stays true).

usage: check_uncalled_functions.py SOURCE_DIR [--list] [--known FILE]
  --list prints the uncalled names; --known reads another list in place of uncalled_functions.txt"""
import os
import re
import subprocess
import sys

DECLARED_IN = ("movanto", "components")
PROGRAM = ("movanto", "components", "platform", "hdauthor")
SOURCES = (".h", ".hpp", ".cpp", ".cc", ".c", ".inl")
LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "uncalled_functions.txt")
# Comments, then texts and characters, each replaced by as many newlines as it held.
CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
WORD = re.compile(r"[A-Za-z_]\w*")
# Names that are the language's or the platform's entry points, called by no line of ours.
ENTRY = {"main", "operator", "WinMain", "DllMain"}


def sources(root, folders):
    for folder in folders:
        for base, dirs, files in os.walk(os.path.join(root, folder)):
            dirs[:] = sorted(d for d in dirs if d not in ("tests", "build"))
            for name in sorted(files):
                if name.endswith(SOURCES):
                    yield os.path.relpath(os.path.join(base, name), root)


def declared(root):
    """{name: {(file, line) of its declarations and definitions}} of the functions declared in a
    header of movanto/ or components/ (free functions and members)."""
    tags = subprocess.run(["ctags", "-R", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=pf", "--extras=-F",
                           "-x", "--_xformat=%N %K %F %n", *DECLARED_IN], cwd=root, capture_output=True, text=True,
                          check=True).stdout
    places, in_header = {}, set()
    for line in tags.splitlines():
        name, kind, path, number = line.rsplit(" ", 3)
        places.setdefault(name, set()).add((path, int(number)))
        if kind == "prototype" and path.endswith((".h", ".hpp")):
            in_header.add(name)
    return {n: p for n, p in places.items()
            if n in in_header and n not in ENTRY and not n.startswith(("~", "operator"))}


MACRO_DEFINITION = re.compile(r"^\s*#\s*define\s+([A-Za-z_]\w*)\(", re.M)


def uses(root, names):
    """({name: {(file, line)}} of every occurrence of the names in the program's code,
    {name: {(file, line)}} of the definitions a macro of the same file writes: a row such as
    `MAKE_SETTER(SetName, ...)` of a macro defined in that file defines SetName, it calls nothing)."""
    found, made = {}, {}
    for path in sources(root, PROGRAM):
        text = open(os.path.join(root, path), encoding="latin-1").read()
        text = CODE.sub(lambda m: "\n" * m.group(0).count("\n"), text)
        macros = set(MACRO_DEFINITION.findall(text))
        row = re.compile(r"^\s*(?:%s)\(\s*([A-Za-z_]\w*)\s*," % "|".join(map(re.escape, macros))) if macros else None
        for number, line in enumerate(text.split("\n"), 1):
            defined = row.match(line) if row else None
            if defined and defined.group(1) in names:
                made.setdefault(defined.group(1), set()).add((path, number))
            for word in WORD.findall(line):
                if word in names:
                    found.setdefault(word, set()).add((path, number))
    return found, made


def uncalled(root):
    names = declared(root)
    seen, made = uses(root, names)
    return sorted(n for n, places in names.items() if not (seen.get(n, set()) - places - made.get(n, set())))


def listed(path):
    known = {}
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            name, _, reason = line.partition(" ")
            known[name] = reason.strip()
    return known


def main():
    root = sys.argv[1]
    found = uncalled(root)
    if "--list" in sys.argv:
        print("\n".join(found))
        return 0
    path = sys.argv[sys.argv.index("--known") + 1] if "--known" in sys.argv else LIST
    known = listed(path)
    faults = [f"{n}: declared, and no program code calls it (name it in {os.path.basename(path)} with the "
              "capability it waits for, or call it)" for n in found if n not in known]
    faults += [f"{n}: listed as uncalled ({known[n]}), but the program calls it now: take it off the list"
               for n in sorted(set(known) - set(found))]
    faults += [f"{n}: listed without a reason" for n in sorted(known) if not known[n]]
    for f in faults:
        print(f)
    if not faults:
        print(f"{len(found)} uncalled functions, each listed with its reason")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
