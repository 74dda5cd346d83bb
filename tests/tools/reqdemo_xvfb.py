#!/usr/bin/python3
"""Runs reqdemo on an X server of its own (Xvfb, SDL's X11 driver) and answers its requesters with
xdotool: Return and Escape give the codes of the message-box and requester tables, the Yes/No and
Abort/Retry/Ignore boxes ignore Escape, a worker thread's question is a window that xdotool finds
by its title and answers the same, and the settings file keeps a ticked answer (crudini reads it
when installed, python's configparser always). Buttons and the close box are also clicked with the
pointer, at the places the demo lists: the close box answers as Escape does, and the Yes/No and
Abort/Retry/Ignore boxes show it disabled and stay open when it is clicked.

Usage: reqdemo_xvfb.py REQDEMO   (exits 0 with "SKIP" when Xvfb or xdotool is missing)
"""

import configparser
import os
import shutil
import subprocess
import sys
import tempfile
import time
from xvfb_support import Demo, run_tool, start_display, wait_for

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


def release_key(env, key):
    """A requester that closes on a key's press leaves xdotool no window for the release, and the
    server keeps the key down: the next demo's window would take it as pressed the moment it gets
    the focus. The release is given to the server itself."""
    for name in key.split("+"):
        subprocess.run(["xdotool", "keyup", name], env=env, capture_output=True, timeout=20)


NO_DISPLAY = "the display could not be opened"
CLOSE_BOX = 4283
BUTTON1, BUTTON2, BUTTON3 = 197, 399, 834


def read_controls(path):
    """The demo's list of the shown requester's controls: id -> (left, top, right, bottom, enabled)."""
    if not wait_for(path, 10):
        return None
    controls = {}
    for line in open(path):
        fields = [int(v) for v in line.split()]
        if len(fields) == 6:
            controls[fields[0]] = tuple(fields[1:])
    return controls


def run_case(program, env, args, keys, worker=False, settings=None, controls=None):
    """Runs one case; a demo that could not reach the X server (a busy machine can refuse a
    client) said so and is run again, anything else that ended without a window is a failure."""
    for attempt in range(3):
        out, error = run_once(program, env, args, keys, worker, settings, controls)
        if not (error and NO_DISPLAY in error):
            break
    return out, error


def run_once(program, env, args, keys, worker, settings, controls):
    """keys: xdotool key names; "click:ID" clicks the middle of the control ID, "disabled:ID"
    requires it to be shown disabled, "standing" requires the requester to be still open."""
    wait_until_gone(env)
    if controls and os.path.exists(controls):
        os.remove(controls)
    command = [program] + (["--worker"] if worker else []) + (["--settings", settings] if settings else []) + \
        (["--controls", controls] if controls else []) + args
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
            demo.stop()
            out, err = demo.out(), demo.err()
            if demo.problem() and NO_DISPLAY not in err:
                return None, demo.problem()
            return None, f"no window named {TITLE} (exit {demo.returncode}, out {out!r}, err {err.strip()!r})"
        time.sleep(0.4)
        listed = read_controls(controls) if controls else None
        for key in keys:
            if key == "standing":
                if window not in visible_windows(env):
                    demo.stop()
                    return None, "the requester closed"
                continue
            if key.startswith(("click:", "disabled:")):
                name, control = key.split(":")
                place = (listed or {}).get(int(control))
                if not place:
                    demo.stop()
                    return None, f"control {control} is not shown (listed {listed!r})"
                if name == "disabled":
                    if place[4]:
                        demo.stop()
                        return None, f"control {control} is enabled"
                    continue
                x, y = (place[0] + place[2]) // 2, (place[1] + place[3]) // 2
                action = ["mousemove", "--window", "{}", str(x), str(y), "sleep", "0.1", "click", "1"]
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
            if not key.startswith(("click:", "disabled:")):
                release_key(env, key)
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
            # The pointer: buttons and the close box clicked where the demo lists them.
            controls = os.path.join(work, "controls")
            clicks = [
                ("OK/Cancel, button 1", ["box", "1", "Continuer ?"], [f"click:{BUTTON1}"], "answer 1"),
                ("OK/Cancel, button 2", ["box", "1", "Continuer ?"], [f"click:{BUTTON2}"], "answer 2"),
                ("OK/Cancel, close box", ["box", "1", "Continuer ?"], [f"click:{CLOSE_BOX}"], "answer 2"),
                ("Abort/Retry/Ignore, close box", ["box", "2", "Erreur"],
                 [f"disabled:{CLOSE_BOX}", f"click:{CLOSE_BOX}", "standing", "Return"], "answer 3"),
                ("Yes/No, close box", ["box", "4", "Oui ou non ?"],
                 [f"disabled:{CLOSE_BOX}", f"click:{CLOSE_BOX}", "standing", f"click:{BUTTON2}"], "answer 7"),
                ("requester 0x2800, button 3", ["req", "0x2800", "Question", "Oui", "Peut-être", "Non"],
                 [f"click:{BUTTON3}"], "answer 3"),
                ("requester 0x2400, close box", ["req", "0x2400", "Question", "Oui", "Non"], [f"click:{CLOSE_BOX}"],
                 "answer 2"),
            ]
            for name, args, keys, want in clicks:
                out, error = run_case(program, env, args, keys, controls=controls)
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
