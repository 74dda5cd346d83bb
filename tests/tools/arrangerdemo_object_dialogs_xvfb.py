#!/usr/bin/python3
"""Runs arrangerdemo on an X server of its own on a movie file that movanto-edit made from a
sox-made WAVE file and opens the object dialogs with the movie document's keys, as a person does:
after Ctrl+A, Ctrl+E shows the object properties window ("Propriétés de l'objet ") and Escape
closes it; Return (OK) closes it too; Alt+L shows the crossfade length window ("Définir longueur du
fondu enchaîné") and, once Tab has left its time-code edit (which keeps Escape for itself), Escape
closes it. The model dump the demo writes on SIGUSR1 keeps its objects
throughout; SIGTERM ends the demo with status 0.

Usage: arrangerdemo_object_dialogs_xvfb.py ARRANGERDEMO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

import xvfb_support
from xvfb_support import Demo

RATE = 48000
# xdotool matches the titles' bytes: the accented letters are left to ".*".
PROPERTIES = "^Propri.*de l'objet"
LENGTH = "^D.*finir longueur du fondu encha.*"


def objects_of(text):
    """The dump's objects: track, start, end and name."""
    found = []
    for line in text.splitlines():
        words = shlex.split(line)
        if words and words[0] == "object":
            found.append((int(words[1]), int(words[3]), int(words[4]), words[words.index("name") + 1]))
    return sorted(found)


def main():
    demo_program, edit_program = sys.argv[1], sys.argv[2]
    for tool in ("sox", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = xvfb_support.start_display(screen="1024x768x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        dump = os.path.join(work, "dump.txt")
        film = xvfb_support.make_movie(edit_program, work, env, 2, f"place {{wave}} 0 {RATE}\n", 2)
        if not film:
            return 1
        demo = Demo([demo_program, film, "--dump", dump, "--size", "1000x480"], env)
        demos.append(demo)

        def windows(name):
            return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                                  capture_output=True, text=True).stdout.split()

        def wait_window(name, present, seconds=20):
            deadline = time.monotonic() + seconds
            while time.monotonic() < deadline and demo.poll() is None:
                if bool(windows(name)) == present:
                    return True
                time.sleep(0.2)
            return False

        try:
            if not wait_window("Film.OVQ", True, 60):
                raise RuntimeError("no arrangement window on the X server")
            window = windows("Film.OVQ")[0]
            time.sleep(0.5)

            def key(keys, target=None):
                subprocess.run(["xdotool", "windowfocus", target or window], env=env, capture_output=True)
                for k in keys.split():
                    subprocess.run(["xdotool", "key", k], env=env, check=True)
                    time.sleep(0.3)

            def dumped():
                text = xvfb_support.request_dump(demo, dump)
                if text is None:
                    raise RuntimeError("no dump")
                return text

            before = objects_of(dumped())
            if len(before) != 1:
                raise RuntimeError(f"the movie holds {before}, not the one object the script placed")
            key("ctrl+a")
            for opener, title, closer in (("ctrl+e", PROPERTIES, "Escape"), ("ctrl+e", PROPERTIES, "Return"),
                                          ("alt+l", LENGTH, "Tab Escape")):
                key(opener)
                if not wait_window(title, True):
                    failures.append(f"{opener} showed no window \"{title}\"")
                    continue
                key(closer, windows(title)[0])
                if not wait_window(title, False):
                    failures.append(f"{closer} left the window \"{title}\" open")
                    continue
                after = objects_of(dumped())
                if after != before:
                    failures.append(f"{opener} then {closer} changed the objects: {after}, not {before}")
            print(f"Ctrl+E (Escape, Return) and Alt+L (Tab, Escape) judged on {before}")
        except RuntimeError as e:
            failures.append(str(e))
        finally:
            xvfb_support.end_demos(demos, xvfb)
    return xvfb_support.verdict(failures, demos)


if __name__ == "__main__":
    sys.exit(main())
