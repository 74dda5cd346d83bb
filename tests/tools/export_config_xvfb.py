#!/usr/bin/python3
"""The export value dialogs of movanto-dialog on an X server of their own, typed into by xdotool:
721 x 576 and Enter leaves the resolution dialog open with the width corrected to 720 (a second
Enter accepts 720x576); "abc" in the frame-rate dialog closes at the third Enter with 0.00001.

Usage: export_config_xvfb.py MOVANTO_DIALOG
"""

import subprocess
import sys
import time

from xvfb_support import start_display


def xdotool(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True, timeout=20)


def window_of(env, name, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        r = xdotool(env, "search", "--name", name)
        if r.returncode == 0 and r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.2)
    return None


def run(dialog, env, kind, start, caption, steps):
    """Starts the dialog, then for each step (keys to type, whether the dialog stays) types and
    presses Enter; answers the tool's output and the list of faults."""
    faults = []
    proc = subprocess.Popen([dialog, kind, start], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)
    try:
        window = window_of(env, caption)
        if not window:
            proc.kill()
            out, err = proc.communicate()
            return out, [f"{kind}: no window {caption!r}: {err}"]
        for keys, stays in steps:
            xdotool(env, "windowactivate", "--sync", window)
            if keys is not None:
                xdotool(env, "key", "--window", window, "ctrl+a")
                xdotool(env, "type", "--window", window, "--delay", "30", keys)
            xdotool(env, "key", "--window", window, "Return")
            if stays:
                time.sleep(0.6)
            else:
                # A closing dialog gets what a busy machine needs to end its tool.
                try:
                    proc.wait(timeout=15)
                except subprocess.TimeoutExpired:
                    pass
            open_now = proc.poll() is None
            if open_now != stays:
                faults.append(f"{kind}: after {keys!r} the dialog {'stayed' if open_now else 'closed'}")
                break
        out, err = proc.communicate(timeout=20)
        return out, faults + ([err] if proc.returncode not in (0, None) and err else [])
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


CASES = [
    # Width 721: corrected to 720 at once, the dialog stays; Tab moves to the height edit.
    ("resolution", "640x480", "solution$", [("721\t576", True), (None, False)], "accepted 720x576"),
    ("framerate", "25", "quence d'image", [("abc", True), (None, True), (None, False)], "accepted 0.00001"),
]


def main():
    dialog = sys.argv[1]
    failures = []
    for kind, start, caption, steps, wanted in CASES:
        # Each dialog on a server of its own: no key of one reaches the next.
        xvfb, env = start_display()
        if not env:
            return 0
        try:
            out, faults = run(dialog, env, kind, start, caption, steps)
            failures += faults
            if wanted not in out:
                failures.append(f"{kind}: {out!r}")
        finally:
            xvfb.terminate()
            xvfb.wait()
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
