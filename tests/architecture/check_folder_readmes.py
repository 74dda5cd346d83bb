#!/usr/bin/env python3
"""Checks that every folder of the layer table in docs/ARCHITECTURE.md has its README.md, and that
the page names, in backticks, each target the table gives for that folder.

A row's folder is the first path of its folder cell ("(as above)" is the row before's); a row that
names a file stands for the file's folder. Folders outside the trees that have pages, and folders
that do not exist yet (rows of subsystems still to come), are listed as skipped, with the reason.

Usage: check_folder_readmes.py <source dir>"""

import os
import re
import sys

from check_layers import page_table

# The trees whose every folder has a page.
PAGED_TREES = ("platform/", "movanto/", "components/", "hdauthor/")


def folder_targets(rows):
    """The targets of each folder, in the table's order, with the 'what' of each row."""
    folders = {}
    folder = None
    for cells in rows:
        if len(cells) != 5:
            continue
        path = re.match(r"`([^`]+)`", cells[2])
        if path:
            folder = path.group(1)
        elif cells[2] != "(as above)" or folder is None:
            raise SystemExit(f"docs/ARCHITECTURE.md: the layer row of {cells[3]} names no folder")
        target = re.fullmatch(r"`([A-Za-z_0-9]+)`", cells[3])
        if not target:
            raise SystemExit(f"docs/ARCHITECTURE.md: the layer row {cells[2]} names no target")
        folders.setdefault(folder, []).append((target.group(1), cells[1]))
    return folders


def check(src):
    errors, skipped = [], []
    pages = {}
    for path, targets in folder_targets(page_table(src)).items():
        names = ", ".join(t for t, _ in targets)
        folder = path if path.endswith("/") or os.path.isdir(os.path.join(src, path)) \
            else os.path.dirname(path) + "/"
        folder = folder.rstrip("/") + "/"
        if not folder.startswith(PAGED_TREES):
            skipped.append(f"{path} ({names}): outside {', '.join(PAGED_TREES)}")
            continue
        if not os.path.isdir(os.path.join(src, folder)):
            coming = [w for _, w in targets if "to come" in w or "not built yet" in w]
            skipped.append(f"{path} ({names}): no such folder yet" + (" (to come)" if coming else ""))
            continue
        pages.setdefault(folder, []).extend(t for t, _ in targets)
    for folder, targets in pages.items():
        readme = os.path.join(src, folder, "README.md")
        if not os.path.isfile(readme):
            errors.append(f"{folder}README.md: missing (the folder of {', '.join(targets)})")
            continue
        with open(readme, encoding="utf-8") as f:
            named = set(re.findall(r"`([A-Za-z_0-9]+)`", f.read()))
        for target in targets:
            if target not in named:
                errors.append(f"{folder}README.md: does not name `{target}`, a target of its folder")
    return errors, skipped


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    errors, skipped = check(os.path.abspath(sys.argv[1]))
    for s in skipped:
        print(f"skipped: {s}")
    for e in errors:
        print(e)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
