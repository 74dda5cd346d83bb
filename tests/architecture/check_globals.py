#!/usr/bin/env python3
"""Every mutable variable at namespace scope in the program's folders (movanto/) says who may
touch it. Universal Ctags lists the variables; one is in order when

- it cannot change or keeps its own order: const, constexpr, thread_local, an atomic, or a lock,
  once flag or condition variable itself;
- or the comment on its line, or the comment lines right above it (above the run of definitions
  it stands in, with no blank line between), say one of:
    "<name> thread only"      one thread owns it (the GUI thread, the feeder thread, ...);
    "guarded by <lock>"       every use holds that lock, and <lock> is defined in the same file;
    "ordered by <atomic>"     published through that atomic (written before a release store of it,
                              read after an acquire load), defined in the same file;
    "set at start-up"         written before the program's other threads exist, only read later.

A variable that says none of these is named in unsorted_globals.txt until it is sorted; the
check fails on one missing there and on a listed one that is in order now (the list stays true),
and on a "guarded by" or "ordered by" naming what the file's code does not have.

usage: check_globals.py SOURCE_DIR [--list] [--prune] [--known FILE]
  --list prints the variables not in order; --prune takes the sorted ones off the list; --known
  reads another list in place of unsorted_globals.txt"""
import json
import os
import re
import subprocess
import sys

FOLDERS = ("movanto",)
LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "unsorted_globals.txt")
SELF_ORDERED = re.compile(r"\b(atomic\w*|mutex|recursive_mutex|shared_mutex|timed_mutex|once_flag|condition_variable\w*|"
                          r"CRITICAL_SECTION|CCriticalSection|CMutex|SRWLOCK|INIT_ONCE)\b")
QUALIFIED = re.compile(r"\b(const|constexpr|constinit const|thread_local|extern)\b")
OWNER = re.compile(r"\b[\w-]+ thread only\b|\b(?:guarded|ordered) by (?:the )?`?([A-Za-z_][\w:.]*(?:\(\))?)`?|"
                   r"\bset at start-up\b", re.I)
COMMENT = re.compile(r"^\s*(//|/\*|\*)")


def variables(root):
    out = subprocess.run(["ctags", "-R", "--languages=C++", "--langmap=C++:+.h", "--kinds-C++=v", "--extras=-F",
                          "--output-format=json", "--fields=+nKZs", "-f", "-", *FOLDERS], cwd=root,
                         capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        tag = json.loads(line)
        if tag.get("_type") != "tag" or "/tests/" in tag["path"]:
            continue
        if tag.get("scopeKind") not in (None, "namespace"):
            continue  # static members: their class says who may touch them
        yield tag


def statement_head(lines, number, name):
    """The statement's text before the name, from the statement's first line: a later declarator
    of `constexpr int A = 1,\n B = 2;` is as constant as the first."""
    first = number - 1
    # `const struct { ... } kTable[] = {`: the statement begins where its type's body opens.
    if lines[first].split("//")[0].lstrip().startswith("}"):
        depth = 0
        for i in range(first, -1, -1):
            code = lines[i].split("//")[0]
            if i == first:
                code = code[: code.find(name)]
            depth += code.count("}") - code.count("{")
            if depth <= 0 and "{" in code:
                return code[:code.index("{")]
    while first > 0:
        above = lines[first - 1].split("//")[0].strip()
        if not above or above.endswith((";", "{", "}")) or above.startswith("#") or COMMENT.match(lines[first - 1]):
            break
        first -= 1
    text = " ".join(l.split("//")[0] for l in lines[first:number])
    cut = text.rfind(name)
    return text[:cut] if cut >= 0 else text


def outside_template_arguments(head):
    """The head without its template arguments: `std::map<const K*, V>` is no constant."""
    while True:
        shorter = re.sub(r"<[^<>]*>", "", head)
        if shorter == head:
            return head
        head = shorter


def note_of(lines, number):
    """The comment that speaks for the definition on line `number` (1-based): its own trailing
    comment and the comment block above its run of definitions (an earlier definition's trailing
    comment speaks for that one alone)."""
    text = [lines[number - 1]]
    i = number - 2
    while i >= 0 and lines[i].strip() and not COMMENT.match(lines[i]) and not lines[i].rstrip().endswith(("{", "}")):
        i -= 1  # an earlier definition of the same run
    while i >= 0 and COMMENT.match(lines[i]):
        text.append(lines[i])
        i -= 1
    # Comment lines above run in the order they are read, without their markers.
    return " ".join(re.sub(r"^\s*(//+|/\*+|\*+/?)\s*", "", t).strip() for t in reversed(text))


CODE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"', re.S)


def code_of(path, lines, cache):
    """The file's code with its comments and texts taken out: a lock is named there or nowhere."""
    if path not in cache:
        cache[path] = CODE.sub(" ", "\n".join(lines))
    return cache[path]


def judge(root):
    """({key: reason} of the variables not in order, [faults]); key is 'name path'."""
    cache, cache_code, loose, faults = {}, {}, {}, []
    for tag in variables(root):
        path, number, name = tag["path"], tag["line"], tag["name"]
        if path not in cache:
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                cache[path] = f.read().split("\n")
        lines = cache[path]
        head = statement_head(lines, number, name)
        if head.lstrip().startswith("template "):
            continue  # an explicit instantiation, no variable
        if QUALIFIED.search(outside_template_arguments(head)) or SELF_ORDERED.search(tag.get("typeref", "") + " " + head):
            continue
        note = note_of(lines, number)
        found = OWNER.search(note)
        if not found:
            loose[f"{name} {path}"] = f"{path}:{number}"
            continue
        lock = found.group(1)
        if lock and not re.search(r"\b" + re.escape(lock.split("::")[-1].split(".")[0].rstrip("()")) + r"\b",
                                  code_of(path, lines, cache_code)):
            faults.append(f"{path}:{number}: {name} is guarded by {lock}, which {path} does not have")
    return loose, faults


def main(argv):
    root = argv[1]
    known_path = argv[argv.index("--known") + 1] if "--known" in argv else LIST
    loose, faults = judge(root)
    if "--list" in argv:
        for key in sorted(loose):
            print(key)
        return 0
    known = set()
    with open(known_path, encoding="utf-8") as f:
        text = f.readlines()
    for line in text:
        if line.strip() and not line.startswith("#"):
            known.add(" ".join(line.split()[:2]))
    if "--prune" in argv:
        with open(known_path, "w", encoding="utf-8") as f:
            f.writelines(l for l in text if l.startswith("#") or " ".join(l.split()[:2]) in loose)
        known &= set(loose)
    for key in sorted(set(loose) - known):
        faults.append(f"{loose[key]}: {key.split()[0]} says no owner: name the thread it belongs to "
                      "(\"GUI thread only\"), the lock that guards it (\"guarded by g_lock\"), or "
                      "\"set at start-up\"; or make it atomic or const")
    for key in sorted(known - set(loose)):
        faults.append(f"{key}: listed as unsorted, but it is in order now (or gone): take it off the list")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
