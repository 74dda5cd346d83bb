#!/usr/bin/env python3
"""The window library's drawing libraries are its own: no compile line of the program, the disc
library, the components, the tools or the platform's other folders may have their include
folders on its path. The window library's own sources must (else the check sees nothing).

Usage: private_includes.py COMPILE_COMMANDS SOURCE_DIR DIR[:DIR...]"""
import json
import os
import shlex
import sys


def include_dirs(command):
    words = shlex.split(command)
    dirs = []
    for k, w in enumerate(words):
        for flag in ("-I", "-isystem", "-iquote", "-idirafter"):
            if w == flag and k + 1 < len(words):
                dirs.append(words[k + 1])
            elif w.startswith(flag) and len(w) > len(flag):
                dirs.append(w[len(flag):])
    return {os.path.normpath(d) for d in dirs}


def main():
    commands, source, private = sys.argv[1], os.path.normpath(sys.argv[2]), sys.argv[3]
    # /usr/include itself is everybody's; the libraries' own folders below it are not.
    private = {os.path.normpath(d) for d in private.split(":") if d} - {"/usr/include"}
    if not private:
        print("no private include folders given")
        return 1
    clients = ["movanto/", "hdauthor/", "components/", "tools/", "platform/com/", "platform/mfc/",
               "platform/imaging/"]
    checked, window, failures = 0, 0, []
    for entry in json.load(open(commands)):
        rel = os.path.relpath(os.path.normpath(entry["file"]), source)
        command = entry.get("command") or shlex.join(entry["arguments"])
        seen = include_dirs(command) & private
        if rel.startswith("platform/win32/src/") and os.path.basename(rel).startswith(("gdi_", "present_")):
            window += 1
            if not seen:
                failures.append(f"{rel} compiles without the drawing libraries: the check is blind")
        elif any(rel.startswith(c) for c in clients):
            checked += 1
            if seen:
                failures.append(f"{rel} compiles with {', '.join(sorted(seen))}")
    if not checked or not window:
        failures.append(f"only {checked} client and {window} window-library compile lines found")
    for f in failures:
        print(f)
    print(f"{checked} client compile lines checked against {len(private)} private folders")
    return 1 if failures else 0


sys.exit(main())
