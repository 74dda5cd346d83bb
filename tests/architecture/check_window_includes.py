#!/usr/bin/env python3
"""Walks the includes the compiler recorded for every object of the build (ninja's dependency
log, `ninja -t deps`) and refuses an engine target whose sources reach a window or dialog header,
directly or through other headers.

The engines and the window headers are the layer table's (cmake/MovantoLayers.cmake, written into
layers.tsv): the framework's window headers it names, and every header of a target standing on
the GUI library (the library itself, its dialogs, the _ui libraries beside the engines).

Sources still waiting for their window side to move out are listed, each with its reason, in
window_includes/waiting.txt beside this script: a listed source is let through, a listed source
that reaches no window header any more is refused (its line goes), an unlisted one is refused.

Usage: check_window_includes.py <layers.tsv> <source dir> <build dir> [<saved deps listing>]
Without a saved listing the build's own log is read; every engine target must have objects in it.
A saved listing is checked without the waiting list."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from check_layers import Owners, read_table  # noqa: E402

OBJECT = re.compile(r"^(\S.*?): #deps \d+")
TARGET_OF_OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
WAITING = os.path.join(os.path.dirname(os.path.abspath(__file__)), "window_includes", "waiting.txt")


def read_waiting():
    """The waiting sources: (target, source) -> reason."""
    waiting = {}
    with open(WAITING, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            target, source, reason = (line.rstrip("\n").split(None, 2) + ["", ""])[:3]
            waiting[(target, source.rstrip(":"))] = reason
    return waiting


def source_of(obj):
    """movanto/audio/CMakeFiles/movanto_audio.dir/X.cpp.o -> movanto/audio/X.cpp"""
    return re.sub(r"\.o$", "", re.sub(r"CMakeFiles/[^/]+\.dir/", "", obj))


def read_lists(path):
    """The '#engines' and '#window headers' lines of layers.tsv."""
    lists = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") and "\t" in line:
                name, _, cells = line[1:].rstrip("\n").partition("\t")
                lists[name] = [c for c in cells.split(";") if c]
    for name in ("engines", "window headers"):
        if name not in lists:
            raise SystemExit(f"{path}: no '#{name}' line (reconfigure the build)")
    return lists["engines"], lists["window headers"]


def gui_targets(rows, named_gui):
    """Targets that are the GUI library or stand on it."""
    return {t for t, row in rows.items() if t in named_gui or row["allowed"] & set(named_gui)}


def deps_listing(build, saved):
    if saved:
        with open(saved, encoding="utf-8") as f:
            return f.read()
    return subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout


def objects(listing):
    """Each object with the files its compilation read."""
    found = []
    for line in listing.split("\n"):
        m = OBJECT.match(line)
        if m:
            found.append((m.group(1), []))
        elif line.startswith("    ") and found:
            found[-1][1].append(line.strip())
    return found


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    rows = read_table(sys.argv[1])
    src, build = os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    saved = sys.argv[4] if len(sys.argv) == 5 else None
    engines, window = read_lists(sys.argv[1])
    gui = gui_targets(rows, [w for w in window if "/" not in w])
    headers = [w for w in window if "/" in w]
    owners = Owners(rows)

    def window_header(path):
        rel = os.path.relpath(os.path.normpath(os.path.join(build, path)), src)
        if rel.startswith(".."):
            return None  # a system header
        if any(rel == h or (h.endswith("/") and rel.startswith(h)) for h in headers):
            return rel
        return rel if gui.intersection(owners.of(rel)[1]) else None

    waiting = {} if saved else read_waiting()
    errors, seen, still = [], set(), set()
    for obj, deps in objects(deps_listing(build, saved)):
        m = TARGET_OF_OBJECT.search(obj)
        if not m or m.group(1) not in engines:
            continue
        seen.add(m.group(1))
        reached = list(dict.fromkeys(h for h in map(window_header, deps) if h))  # in include order
        key = (m.group(1), source_of(obj))
        if key in waiting:
            if reached:
                still.add(key)
            continue
        if reached:
            errors.append(f"{m.group(1)}: {obj} includes the window header{'s' if len(reached) > 1 else ''} "
                          f"{', '.join(reached[:4])}{' ...' if len(reached) > 4 else ''}")
    for target, source in sorted(set(waiting) - still):
        errors.append(f"{target}: {source} is listed as waiting in {os.path.relpath(WAITING, src)} but "
                      f"reaches no window header (or is no object of it): remove its line")
    if not saved:
        for engine in engines:
            if engine not in seen:
                errors.append(f"{engine}: no object in the build's dependency log (build it first)")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
