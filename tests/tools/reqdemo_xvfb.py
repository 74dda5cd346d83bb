#!/usr/bin/python3
"""Runs reqdemo on an X server of its own (Xvfb, SDL's X11 driver) and answers its requesters with
xdotool: Return and Escape give the codes of the message-box and requester tables, the Yes/No and
Abort/Retry/Ignore boxes ignore Escape, a worker thread's question is a window that xdotool finds
by its title and answers the same, and the settings file keeps a ticked answer (crudini reads it
when installed, python's configparser always).

Usage: reqdemo_xvfb.py REQDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time
from xvfb_support import Demo, run_tool, start_display

TITLE = "Movanto"


def visible_windows(env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env, capture_output=True,
                           text=True, timeout=20)
    return found.stdout.split()


def wait_until_gone(env, seconds=10):
    """The X server drops a finished demo's windows when it sees the client go, which may come a
    little after the process has ended; the next case must not find them."""
    deadline = time.monotonic() + seconds
    while visible_windows(env) and time.monotonic() < deadline:
        time.sleep(0.1)


NO_DISPLAY = "the display could not be opened"


def run_case(program, env, args, keys, worker=False, settings=None):
    """Runs one case; a demo that could not reach the X server (a busy machine can refuse a
    client) said so and is run again, anything else that ended without a window is a failure."""
    for attempt in range(3):
        out, error = run_once(program, env, args, keys, worker, settings)
        if not (error and NO_DISPLAY in error):
            break
    return out, error


def run_once(program, env, args, keys, worker, settings):
    wait_until_gone(env)
    command = [program] + (["--worker"] if worker else []) + (["--settings", settings] if settings else []) + args
    demo = Demo(command, env)
    try:
        # xdotool's search can fail outright on a window that goes while it looks (the X server
        # answers BadWindow), so it is asked again until the requester shows or time is up.
        window, deadline = None, time.monotonic() + 30
        while not window and time.monotonic() < deadline and demo.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", TITLE], env=env,
                                   capture_output=True, text=True, timeout=20)
            window = found.stdout.split()[0] if found.stdout.split() else None
            if not window:
                time.sleep(0.2)
        if not window:
            ran_on = demo.poll() is None
            demo.stop()
            out, err = demo.out(), demo.err()
            if not ran_on and demo.problem() and NO_DISPLAY not in err:
                return None, demo.problem()
            return None, f"no window named {TITLE} (exit {demo.returncode}, out {out!r}, err {err.strip()!r})"
        time.sleep(0.4)
        for key in keys:
            if key.startswith("click:"):
                _, x, y = key.split(":")
                action = ["mousemove", "--window", "{}", x, y, "click", "1"]
            else:
                action = ["key", "--window", "{}", key]
            # A key that closes the requester can make xdotool fail on the window it has just
            # destroyed: with no window left the key has done its work, and the answer printed is
            # what counts. A window replaced while it is first shown gets the key again.
            for attempt in range(10):
                sent = subprocess.run(["xdotool"] + [window if a == "{}" else a for a in action], env=env,
                                      capture_output=True)
                if sent.returncode == 0:
                    break
                time.sleep(0.3)
                standing = visible_windows(env)
                if not standing:
                    break
                if standing[0] == window:
                    break  # the key reached the window that still stands
                window = standing[0]
            else:
                demo.stop()
                return None, "key " + key + " could not be sent"
            time.sleep(0.3)
        out, _ = demo.communicate(timeout=15)
        return out, demo.problem()
    except subprocess.TimeoutExpired:
        demo.stop()
        return None, "the requester did not close"


def main(program):
    xvfb, env = start_display(("Xvfb", "xdotool"))
    if not xvfb:
        return 0
    failures = []
    try:
        with tempfile.TemporaryDirectory() as work:
            settings = os.path.join(work, "settings.ini")
            cases = [
                ("OK/Cancel, Return", ["box", "1", "Continuer ?"], ["Return"], False, "answer 1"),
                ("OK/Cancel, Escape", ["box", "1", "Continuer ?"], ["Escape"], False, "answer 2"),
                ("Yes/No ignores Escape", ["box", "4", "Oui ou non ?"], ["Escape", "Return"], False, "answer 6"),
                ("Abort/Retry/Ignore ignores Escape", ["box", "2", "Erreur"], ["Escape", "Tab", "Return"], False,
                 "answer 4"),
                ("requester 0x2400, Escape", ["req", "0x2400", "Question", "Oui", "Non"], ["Escape"], False,
                 "answer 2"),
                ("requester 0x2800, Escape", ["req", "0x2800", "Question", "Oui", "Peut-être", "Non"], ["Escape"],
                 False, "answer 3"),
                ("worker's box", ["box", "3", "Enregistrer ?"], ["Tab", "Return"], True, "answer 7"),
                ("worker's requester, ticked", ["flex", "0x402500", "DONT_SHOW_AGAIN_XVFB", "Question", "Oui", "Non"],
                 ["shift+Tab", "space", "Escape"], True, "answer 1"),
            ]
            for name, args, keys, worker, want in cases:
                out, error = run_case(program, env, args, keys, worker, settings)
                if error or not out or want not in out.split("\n"):
                    failures.append(f"{name}: {error or repr(out)}")
            # The ticked Escape of the worker's requester: button 2 + 8 under the key.
            parser = configparser.RawConfigParser(strict=False, interpolation=None)
            parser.optionxform = str
            parser.read(settings, encoding="utf-8")
            stored = parser.get("Hidden Dialogs", "DONT_SHOW_AGAIN_XVFB", fallback=None)
            if stored != "10":
                failures.append(f"stored answer {stored!r}, expected '10'")
            if shutil.which("crudini"):
                got = subprocess.run(["crudini", "--get", settings, "Hidden Dialogs", "DONT_SHOW_AGAIN_XVFB"],
                                     capture_output=True, text=True).stdout.strip()
                if got != "10":
                    failures.append(f"crudini read {got!r}")
            # Remembered: answered at once, no window.
            done, problem = run_tool([program, "--settings", settings, "flex", "0x402500", "DONT_SHOW_AGAIN_XVFB",
                                      "Question", "Oui", "Non"], env, timeout=20)
            out = done.stdout if done else ""
            if problem or "answer 1" not in out or "remembered 1" not in out:
                failures.append(f"remembered run: {problem or repr(out)}")
    finally:
        xvfb.terminate()
        xvfb.wait()
    if failures:
        print("FAIL:\n" + "\n".join(failures))
        return 1
    print("all requester answers as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
