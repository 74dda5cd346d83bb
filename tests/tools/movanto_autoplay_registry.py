#!/usr/bin/python3
"""Runs movanto itself, headless, as a person and an installer start it, and reads the machine-wide
registry store after each run with the outside AutoPlay checker: a start and exit with the default
"Autoplay" settings (the at-start handlers written, then removed, the class keys kept), the
register switch (the camera handler alone; the program ends with a failure, the COM server not
being there), a run with "UnregisterHandler" 2 (everything removed at exit), a run with 0 (the
entries stay) and the unregister switch (everything removed).

Usage: movanto_autoplay_registry.py MOVANTO
"""

import configparser
import glob
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "movanto", "objects", "autoplay_registry_check.py")
VERSION = os.path.join(HERE, "..", "..", "resources", "version.ini")


def product_name():
    version = configparser.ConfigParser()
    version.optionxform = str
    version.read(VERSION, encoding="utf-8")
    for section in version.sections():
        if "ProductName" in version[section]:
            return version[section]["ProductName"]
    return ""


def settings_file(shared):
    found = glob.glob(os.path.join(shared, "**", "UserData", "movanto.ini"), recursive=True)
    return found[0] if found else None


def set_unregister_handler(shared, value):
    """The "Autoplay" section of the program's settings, written as its own writer leaves it."""
    path = settings_file(shared)
    lines = open(path, encoding="utf-8").read().split("\n")
    out, inside, done = [], False, False
    for line in lines:
        if line.startswith("["):
            if inside and not done:
                out.append(f"UnregisterHandler={value}")
                done = True
            inside = line.strip().lower() == "[autoplay]"
        if inside and line.split("=", 1)[0].strip() == "UnregisterHandler":
            line, done = f"UnregisterHandler={value}", True
        out.append(line)
    if not done:
        out += ["[Autoplay]", f"UnregisterHandler={value}"]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


def main():
    program = os.path.realpath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        shared = os.path.join(root, "shared")
        env = dict(os.environ, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   XDG_DATA_HOME=os.path.join(root, "data"), MOVANTO_SHARED_DIR=shared, XDG_RUNTIME_DIR=run,
                   MOVANTO_HEADLESS="1")
        store = os.path.join(shared, "registry", "machine.reg")
        ops = []

        def step(what, args, new_ops, want_success=True, before=None):
            if before:
                before()
            done = subprocess.run([program, *args], env=env, capture_output=True, text=True, timeout=60)
            if (done.returncode == 0) != want_success:
                failures.append(f"{what}: the program ended with {done.returncode}: {done.stderr[-600:]}")
            ops.extend(new_ops)
            checked = subprocess.run(["/usr/bin/python3", CHECK, store, program, product_name(), *ops],
                                     capture_output=True, text=True, timeout=60)
            if checked.returncode != 0:
                failures.append(f"{what} ({' '.join(ops)}): {checked.stdout[-1500:]}{checked.stderr[-600:]}")
            else:
                print(f"{what}: {checked.stdout.strip().splitlines()[-1]}")

        step("start and exit", ["-nocheck"], ["register:0", "unregister:0"])
        step("register switch", ["-register"], ["register:1"], want_success=False)
        step("exit removing everything", ["-nocheck"], ["register:0", "unregister:1"],
             before=lambda: set_unregister_handler(shared, 2))
        step("exit keeping the entries", ["-nocheck"], ["register:0"],
             before=lambda: set_unregister_handler(shared, 0))
        step("unregister switch", ["/unregister"], ["unregister:1"], want_success=False)
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
