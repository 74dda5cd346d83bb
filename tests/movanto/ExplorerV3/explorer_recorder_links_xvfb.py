#!/usr/bin/python3
"""User buttons of the recorder screen's explorer by hand: explorerdemo --screen vcr on an X server
of its own, right clicks (xdotool) on the import bar's last button open the button menu; "Créer
lien" twice (the folder dialog answered by the demo's answer hook) puts two buttons below the page
buttons, "Déplacer le lien vers le haut" on the second swaps them, "Supprimer lien" on the first
takes it away. Each step's "links" line of the demo (its user buttons in chain order) shows it.

Usage: explorer_recorder_links_xvfb.py EXPLORERDEMO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from xvfb_support import start_display  # noqa: E402

# The button menu's items from its top: up, down, create, remove, rename.
MOVE_UP, CREATE, REMOVE = 1, 3, 4


def lines_of(path):
    return open(path, encoding="utf-8", errors="replace").read().splitlines()


def links_after(path, count, timeout=20):
    """The count-th (links, last) pair the demo printed, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        lines = lines_of(path)
        pairs = [(l, lines[i + 1]) for i, l in enumerate(lines[:-1]) if l.startswith("links")]
        if len(pairs) >= count:
            return pairs[count - 1]
        time.sleep(0.1)
    return None


def menu_command(env, last, item):
    """A right click in the middle of the bar's last button, then the item chosen by keys."""
    _, _, x, y, w, h = last.split()
    cx, cy = int(x) + int(w) // 2, int(y) + int(h) // 2
    subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "click", "3"], env=env, timeout=20)
    time.sleep(0.6)
    subprocess.run(["xdotool", "key", "--delay", "80"] + ["Down"] * item + ["Return"], env=env, timeout=20)


def main(demo):
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return 0
    env = dict(env, SDL_VIDEODRIVER="x11")
    env.pop("MOVANTO_HEADLESS", None)
    failures = []
    proc = None
    with tempfile.TemporaryDirectory() as root:
        media, beach, snow = (os.path.join(root, name) for name in ("media", "Plage", "Neige"))
        for folder in (media, beach, snow):
            os.makedirs(folder)
        out_path = os.path.join(root, "out.txt")
        try:
            with open(out_path, "w") as out:
                proc = subprocess.Popen([demo, "--screen", "vcr", "--list", media, "--seconds", "25",
                                         "--answer-folder", beach, "--answer-folder", snow], env=env, stdout=out,
                                        stderr=subprocess.STDOUT)
            steps = [(CREATE, "links Plage=fs::%s/" % beach),
                     (CREATE, "links Plage=fs::%s/ Neige=fs::%s/" % (beach, snow)),
                     (MOVE_UP, "links Neige=fs::%s/ Plage=fs::%s/" % (snow, beach)),
                     (REMOVE, "links Neige=fs::%s/" % snow)]
            seen = links_after(out_path, 1)
            if not seen or seen[0] != "links":
                failures.append("the demo printed no empty bar: %s" % lines_of(out_path)[-10:])
            for count, (item, expected) in enumerate(steps, start=2):
                if not seen:
                    break
                menu_command(env, seen[1], item)
                seen = links_after(out_path, count)
                print(seen[0] if seen else "nothing new")
                if not seen or seen[0] != expected:
                    failures.append("after menu item %d: %r, not %r" % (item, seen and seen[0], expected))
                    break
            proc.wait(timeout=60)
        finally:
            if proc and proc.poll() is None:
                proc.kill()
                proc.wait()
    xvfb.terminate()
    xvfb.wait()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
