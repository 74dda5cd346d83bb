#!/usr/bin/python3
"""Starts movanto where no display answers: without DISPLAY and WAYLAND_DISPLAY, and with DISPLAY
naming an X server that is not there. Without MOVANTO_HEADLESS it ends at once with a status other
than 0 and says why in one line on standard error; with MOVANTO_HEADLESS=1 it runs without
windows and ends with 0, and the switch that clears the remembered answers needs no display.

Usage: movanto_no_display_check.py MOVANTO
"""

import os
import subprocess
import sys
import tempfile

from xvfb_support import report


def free_display():
    """A display number no X server listens on here."""
    for n in range(4097, 4200):
        if not os.path.exists(f"/tmp/.X11-unix/X{n}") and not os.path.exists(f"/tmp/.X{n}-lock"):
            return f":{n}"
    return ":4199"


def main(program):
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "MOVANTO_HEADLESS")}
        base.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                    MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run)
        # Under LeakSanitizer its list of the suppressions it used would follow the program's line.
        if base.get("LSAN_OPTIONS"):
            base["LSAN_OPTIONS"] += ":print_suppressions=0"
        # (what, environment added, arguments, ends with 0, says one line)
        cases = [("no display set", {}, [], False, True),
                 ("a display without a server", {"DISPLAY": free_display()}, [], False, True),
                 ("headless asked for", {"MOVANTO_HEADLESS": "1"}, ["-nocheck"], True, False),
                 ("the remembered answers cleared", {}, ["/ZUDIR_NO_HIDDEN_DIALOGS"], True, False)]
        for what, extra, args, ok, one_line in cases:
            try:
                done = subprocess.run([program, *args], env=dict(base, **extra), capture_output=True, text=True,
                                      errors="replace", timeout=60)
            except subprocess.TimeoutExpired:
                failures.append(f"{what}: the program still ran after 60 s")
                continue
            lines = done.stderr.strip().splitlines()
            if (done.returncode == 0) != ok:
                failures.append(f"{what}: the program ended with {done.returncode}: {done.stderr[-400:]}")
            elif one_line and (len(lines) != 1 or "écran" not in lines[0] or "MOVANTO_HEADLESS" not in lines[0]):
                failures.append(f"{what}: standard error is not one line about the display: {lines}")
            else:
                print(f"{what}: ended with {done.returncode}" + (f": {lines[0]}" if one_line else ""))
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
