#!/usr/bin/python3
"""Runs reqdemo on an X server of its own with a requester shown first and a guarded one (input
guard, 0x200000) right after it: xdotool holds Escape down on the first, which closes it; the
guarded one opens while the key is still held and must stay open through the held key and its
repeats; once the key is up, Escape closes it with its Escape code. Held long (the server's
repeats reach the second window) and short (let go before the first repeat, a release SDL never
reports).

Usage: reqdemo_held_key_xvfb.py REQDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import subprocess
import sys
import time
from xvfb_support import Demo, report, start_display

TITLE = "Movanto"


def xdotool(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True, timeout=20)


def visible(env):
    return xdotool(env, "search", "--onlyvisible", "--name", TITLE).stdout.split()


def wait_window(env, demo, other=None, seconds=30):
    """The first visible requester window that is not `other`, or None when time is up."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline and demo.poll() is None:
        found = [w for w in visible(env) if w != other]
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def ended(demo):
    """What failed when the demo has ended with another status than 0, else None."""
    if demo.poll() is None:
        return None
    demo.wait()
    return demo.problem()


def held_case(program, env, hold):
    """Answers None when the case went as it should, else what went wrong."""
    deadline = time.monotonic() + 10
    while visible(env) and time.monotonic() < deadline:
        time.sleep(0.1)  # the last case's windows go a little after their process
    demo = Demo([program, "--previous", "req", "0x202400", "Gardé", "Oui", "Non"], env)
    pressed = False
    try:
        first = wait_window(env, demo)
        if not first:
            return ended(demo) or "the first requester did not show"
        xdotool(env, "windowfocus", "--sync", first)
        time.sleep(0.3)  # the focus reaches SDL's window
        xdotool(env, "keydown", "Escape")
        pressed = True
        second = wait_window(env, demo, other=first)
        if not second:
            return ended(demo) or "the guarded requester did not show after the first"
        time.sleep(hold)
        if demo.poll() is not None:
            return ended(demo) or f"the guarded requester closed while Escape was held ({demo.out()!r})"
        xdotool(env, "keyup", "Escape")
        pressed = False
        # The guard looks every 20 ms; a loaded machine is given time to see the release before
        # the one Escape that must close the requester (an Escape taken while the key still
        # counts as held would be dropped, and a kept key never let go would swallow it).
        time.sleep(1.5)
        if demo.poll() is not None:
            return ended(demo) or f"the guarded requester closed on the release ({demo.out()!r})"
        xdotool(env, "key", "Escape")
        try:
            out, _ = demo.communicate(timeout=20)
        except subprocess.TimeoutExpired:
            return "one Escape after the release did not close the guarded requester"
        if demo.problem():
            return demo.problem()
        lines = out.split("\n")
        if "previous answer 2" not in lines or "answer 2" not in lines:
            return f"answers {out!r}"
        return None
    finally:
        if pressed:
            xdotool(env, "keyup", "Escape")
        demo.stop()


def main(program):
    xvfb, env = start_display(("Xvfb", "xdotool"))
    if not xvfb:
        return 0
    failures = []
    try:
        for name, hold in [("held through the repeats", 2.0), ("let go before the first repeat", 0.1)]:
            error = held_case(program, env, hold)
            if error:
                failures.append(f"{name}: {error}")
    finally:
        xvfb.terminate()
        xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
