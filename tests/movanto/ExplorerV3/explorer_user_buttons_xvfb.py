#!/usr/bin/python3
"""User buttons of the main screen's explorer by hand: explorerdemo --screen main on an X server of
its own, right clicks (xdotool) on the first tab's bar open the button menu; "Créer lien" twice
(the folder dialog answered by the demo's answer hook), "Déplacer le lien vers le haut" on the
second, "Supprimer lien" on the first. After the demo ends, crudini reads the settings file: the
kept button under "IDC_USER_BUTTON_00100" (text, path, tool bar), no key of the removed one,
"lastActiveTab" and "lastActiveDirectory"; the next start shows the same buttons.

Usage: explorer_user_buttons_xvfb.py EXPLORERDEMO   (exits 0 with "SKIP" when a tool is missing)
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


def wait_for(path, predicate, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = predicate(lines_of(path))
        if found is not None:
            return found
        time.sleep(0.1)
    return None


def links_after(path, count):
    """The (links, last) pair printed as the count-th, or None."""
    def find(lines):
        pairs = [(l, lines[i + 1]) for i, l in enumerate(lines[:-1]) if l.startswith("links")]
        return pairs[count - 1] if len(pairs) >= count else None
    return find


def menu_command(env, last, item):
    """A right click in the middle of the bar's last button, then the item chosen by keys."""
    _, _, x, y, w, h = last.split()
    cx, cy = int(x) + int(w) // 2, int(y) + int(h) // 2
    subprocess.run(["xdotool", "mousemove", str(cx), str(cy), "click", "3"], env=env, timeout=20)
    time.sleep(0.6)
    subprocess.run(["xdotool", "key", "--delay", "80"] + ["Down"] * item + ["Return"], env=env, timeout=20)


def crudini(settings, key):
    done = subprocess.run(["crudini", "--get", settings, "ExplorerV3_Tab0", key], capture_output=True, text=True,
                          timeout=20)
    return done.stdout.rstrip("\n") if done.returncode == 0 else None


def main(demo):
    for tool in ("Xvfb", "xdotool", "crudini"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = start_display(screen="1024x768x24")
    if not env:
        return 0
    env = dict(env, SDL_VIDEODRIVER="x11")
    env.pop("MOVANTO_HEADLESS", None)
    failures = []
    with tempfile.TemporaryDirectory() as root:
        beach, snow = os.path.join(root, "Plage"), os.path.join(root, "Neige")
        for folder in (beach, snow):
            os.makedirs(folder)
        settings = os.path.join(root, "settings.ini")
        open(settings, "w").write("[ExplorerV3_Tab0]\nlastActiveTab=IDC_BUTTON_DRIVES\n")
        out_path = os.path.join(root, "out.txt")
        try:
            with open(out_path, "w") as out:
                proc = subprocess.Popen([demo, "--screen", "main", "--seconds", "25", "--settings", settings,
                                         "--answer-folder", beach, "--answer-folder", snow], env=env, stdout=out,
                                        stderr=subprocess.STDOUT)
            steps = [(CREATE, "links Plage=fs::%s/" % beach),
                     (CREATE, "links Plage=fs::%s/ Neige=fs::%s/" % (beach, snow)),
                     (MOVE_UP, "links Neige=fs::%s/ Plage=fs::%s/" % (snow, beach)),
                     (REMOVE, "links Neige=fs::%s/" % snow)]
            seen = wait_for(out_path, links_after(out_path, 1))
            if not seen:
                failures.append("the demo printed no buttons: %s" % lines_of(out_path))
            for count, (item, expected) in enumerate(steps, start=2):
                if not seen:
                    break
                menu_command(env, seen[1], item)
                seen = wait_for(out_path, links_after(out_path, count))
                print(seen[0] if seen else "nothing new")
                if not seen or seen[0] != expected:
                    failures.append("after menu item %d: %r, not %r" % (item, seen and seen[0], expected))
                    break
            proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()

        kept = {key: crudini(settings, "IDC_USER_BUTTON_00100_" + key) for key in ("TEXT", "PATH", "TOOLBAR")}
        print("kept:", kept)
        if kept != {"TEXT": "Neige", "PATH": "fs::%s/" % snow, "TOOLBAR": "IDC_TOOLBAR_IMPORT"}:
            failures.append("the settings keep %r" % kept)
        text = open(settings, encoding="utf-8", errors="replace").read()
        if "Plage" in text or crudini(settings, "IDC_USER_BUTTON_00099_TEXT") is not None:
            failures.append("a key of the removed button is left:\n" + text)
        for key in ("lastActiveTab", "lastActiveDirectory"):
            if crudini(settings, key) is None:
                failures.append("no %s in the settings" % key)

        # The next start shows the same buttons.
        again = subprocess.run([demo, "--screen", "main", "--seconds", "1", "--settings", settings], env=env,
                               capture_output=True, text=True, timeout=60).stdout.splitlines()
        first = next((l for l in again if l.startswith("links")), None)
        print("next start:", first)
        if first != "links Neige=fs::%s/" % snow:
            failures.append("the next start shows %r" % first)
    xvfb.terminate()
    xvfb.wait()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
