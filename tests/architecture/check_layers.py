#!/usr/bin/env python3
"""Checks the sources against the layer table (cmake/MovantoLayers.cmake, written by configuring
into layers.tsv):

- includes: a source may include headers of its own target and of the targets its row may use
  (directly or through them), never of a target above it;
- forward declarations: a header declares none of the names its library's Forward.h declares;
- the table in docs/ARCHITECTURE.md names every target of the layer table with the same uses.

Usage: check_layers.py <layers.tsv> <source dir> [includes|forward|docs]..."""

import os
import re
import sys

SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".c")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
DECLARATION = re.compile(r"^(struct|class) ([A-Za-z_0-9]+);\s*$")


def read_table(path):
    rows = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cells = line.rstrip("\n").split("\t")
            cells += [""] * (4 - len(cells))
            split = lambda c: [x for x in c.split(";") if x]
            rows[cells[0]] = {"folders": split(cells[1]), "uses": split(cells[2]),
                              "allowed": set(split(cells[3]))}
    return rows


class Owners:
    """Which targets a file belongs to: the rows naming its longest folder (or the file itself)."""

    def __init__(self, rows):
        self.by_folder = {}
        for target, row in rows.items():
            for folder in row["folders"]:
                self.by_folder.setdefault(folder.rstrip("/"), []).append(target)

    def of(self, rel):
        best = None
        for folder in self.by_folder:
            if rel == folder or rel.startswith(folder + "/"):
                if best is None or len(folder) > len(best):
                    best = folder
        return (best, self.by_folder[best]) if best is not None else (None, [])


def include_roots(src):
    roots = [os.path.join(src, "movanto"), os.path.join(src, "movanto/WOXGuiLibraries/woxgui/Source"),
             os.path.join(src, "hdauthor"), os.path.join(src, "hdauthor/include"),
             os.path.join(src, "resources/include"), os.path.join(src, "components/zipdll/include")]
    platform = os.path.join(src, "platform")
    for name in sorted(os.listdir(platform)):
        if os.path.isdir(os.path.join(platform, name, "include")):
            roots.append(os.path.join(platform, name, "include"))
    return roots


def sources_of(src, owners):
    for folder in owners.by_folder:
        path = os.path.join(src, folder)
        if os.path.isfile(path):
            yield folder
            continue
        for dirpath, _, files in os.walk(path):
            for name in files:
                if name.endswith(SOURCE_EXTENSIONS):
                    yield os.path.relpath(os.path.join(dirpath, name), src)


def resolve(src, rel, quote, name, roots):
    candidates = [os.path.join(src, os.path.dirname(rel), name)] if quote == '"' else []
    candidates += [os.path.join(root, name) for root in roots]
    for c in candidates:
        if os.path.isfile(c):
            return os.path.relpath(os.path.normpath(c), src)
    return None


def check_includes(rows, src):
    owners = Owners(rows)
    roots = include_roots(src)
    errors = []
    for rel in sorted(set(sources_of(src, owners))):
        folder, mine = owners.of(rel)
        allowed = set(mine)
        for t in mine:
            allowed |= rows[t]["allowed"]
        with open(os.path.join(src, rel), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = resolve(src, rel, m.group(1), m.group(2), roots)
                if not header:
                    continue  # a system header
                theirs = owners.of(header)[1]
                if theirs and not allowed.intersection(theirs):
                    errors.append(f"{rel}:{number}: includes {header} of {', '.join(theirs)}, which "
                                  f"{', '.join(mine)} may not use")
    return errors


def top_level_declarations(lines):
    depth = 0
    for number, line in enumerate(lines, 1):
        code = re.sub(r'//.*|"([^"\\]|\\.)*"|\'([^\'\\]|\\.)*\'', "", line)
        m = DECLARATION.match(line)
        if m and depth == 0:
            yield number, m.group(2)
        depth += code.count("{") - code.count("}")


def forward_names(path, seen=None):
    seen = seen or set()
    if path in seen or not os.path.isfile(path):
        return set()
    seen.add(path)
    names = set()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    names.update(name for _, name in top_level_declarations(lines))
    for line in lines:
        m = re.match(r'#include "(.*Forward\.h)"', line)
        if m:
            inc = m.group(1)
            local = os.path.join(os.path.dirname(path), inc)
            names |= forward_names(local if os.path.isfile(local) else
                                   os.path.join(path.split("/movanto/")[0], "movanto", inc), seen)
    return names


def check_forward(rows, src):
    errors = []
    root = os.path.join(src, "movanto")
    for dirpath, _, files in os.walk(root):
        # The library's Forward.h: the nearest one up the folders, within movanto/.
        folder, forward = dirpath, None
        while folder.startswith(root):
            if os.path.isfile(os.path.join(folder, "Forward.h")):
                forward = os.path.join(folder, "Forward.h")
                break
            folder = os.path.dirname(folder)
        if not forward:
            continue
        names = forward_names(forward)
        for name in files:
            if not name.endswith(".h") or name == "Forward.h":
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            for number, declared in top_level_declarations(text.split("\n")):
                defined = re.search(r"^(struct|class) " + declared + r"\b[^;]*$", text, re.M)
                if declared in names and not defined:
                    errors.append(f"{os.path.relpath(path, src)}:{number}: declares {declared}, which "
                                  f"{os.path.relpath(forward, src)} declares; include that instead")
    return errors


PAGE_TABLE_HEAD = "| subsystems | what | folder | target | may use |"


def page_table(src):
    """The rows of the layer table in docs/ARCHITECTURE.md, each as its five cells."""
    with open(os.path.join(src, "docs/ARCHITECTURE.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    if PAGE_TABLE_HEAD not in lines:
        raise SystemExit(f"docs/ARCHITECTURE.md: no layer table (a line {PAGE_TABLE_HEAD!r})")
    rows = []
    for line in lines[lines.index(PAGE_TABLE_HEAD) + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip().strip("|").split("|")])
    return rows


def check_docs(rows, src):
    errors = []
    documented = {}
    for cells in page_table(src):
        if len(cells) == 5 and re.fullmatch(r"`[A-Za-z_0-9]+`", cells[3]):
            documented[cells[3].strip("`")] = set(re.findall(r"`([A-Za-z_0-9]+)`", cells[4]))
    for target, row in rows.items():
        if target not in documented:
            errors.append(f"docs/ARCHITECTURE.md: the layer table has no row for {target}")
        elif documented[target] != set(row["uses"]):
            errors.append(f"docs/ARCHITECTURE.md: {target} may use {sorted(row['uses'])} by "
                          f"cmake/MovantoLayers.cmake, {sorted(documented[target])} by the page")
    for target in documented:
        if target not in rows:
            errors.append(f"docs/ARCHITECTURE.md: {target} is not in cmake/MovantoLayers.cmake")
    return errors


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    rows = read_table(sys.argv[1])
    src = os.path.abspath(sys.argv[2])
    checks = {"includes": check_includes, "forward": check_forward, "docs": check_docs}
    errors = []
    for name in sys.argv[3:] or checks:
        errors += checks[name](rows, src)
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
