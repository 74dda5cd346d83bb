#!/usr/bin/python3
"""explorerdemo --screen main on an X server of its own: the object menus' commands 52611 and 52633
print the effects view 1394 and the transitions view 1392, the command 52600 no other view, each
view with the page buttons of its tab, those its tool bar offers and the place its list shows;
xdotool finds the floating "Media Pool" window and clicks on its five tabs from the second on
print the views 1393, 1394, 1395 and 1391 in turn (the second is shown already); the tabs in ImageMagick's capture of the window (PIL) are 104
pixels wide and one apart. That capture equals the demo's own (`compare -metric AE` 0). A second run shows a file as an export's result: xclip reads it back
from the clipboard as text/uri-list and the list shows its folder.

Usage: explorer_main_demo_xvfb.py EXPLORERDEMO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "compare")


def find_window(env, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Media Pool$"], env=env,
                               capture_output=True, text=True, timeout=20).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def tab_runs(path, y, background_x):
    """The runs of the tab buttons' faces along row y of the capture: (start, width), read against
    the client's background at background_x, left of the first tab."""
    from PIL import Image
    img = Image.open(path).convert("RGB")
    background = img.getpixel((background_x, y))
    runs, start = [], None
    for x in range(background_x, img.width - 2):
        face = img.getpixel((x, y)) != background
        if face and start is None:
            start = x
        elif not face and start is not None:
            runs.append((start, x - start))
            start = None
    return runs


def check_exported_file(demo, failures):
    """explorerdemo --show-exported: the file on the X clipboard (xclip) and its folder listed."""
    if not shutil.which("xclip"):
        print("SKIP the export check: xclip is not installed")
        return
    xvfb, env = start_display(screen="1024x768x24")
    if not env:
        return
    env = dict(env, SDL_VIDEODRIVER="x11")
    env.pop("MOVANTO_HEADLESS", None)
    with tempfile.TemporaryDirectory() as root:
        film = os.path.join(root, "film.mp4")
        open(film, "wb").write(b"x")
        out_path = os.path.join(root, "out.txt")
        with open(out_path, "w") as out:
            proc = subprocess.Popen([demo, "--screen", "main", "--seconds", "6", "--show-exported", film], env=env,
                                    stdout=out, stderr=subprocess.STDOUT)
        uris = ""
        try:
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and "exported" not in open(out_path, errors="replace").read():
                time.sleep(0.1)
            time.sleep(0.3)
            uris = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", "text/uri-list"], env=env,
                                  capture_output=True, text=True, timeout=10).stdout
            proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            xvfb.terminate()
            xvfb.wait()
        lines = open(out_path, encoding="utf-8", errors="replace").read().splitlines()
    print("clipboard:", uris.strip())
    if uris.strip().splitlines() != ["file://" + film]:
        failures.append(f"the clipboard holds {uris!r}, not the exported file")
    at = next((i for i, l in enumerate(lines) if l.startswith("exported")), None)
    if at is None or lines[at] != "exported 1: view 1391" or at + 3 >= len(lines) or \
            lines[at + 3] != "location fs::" + root + "/":
        failures.append(f"after the export the demo printed {lines[at:at + 4] if at is not None else lines}")


def main(demo):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    xvfb, env = start_display(screen="1024x768x24")
    if not env:
        return 0
    env = dict(env, SDL_VIDEODRIVER="x11")
    env.pop("MOVANTO_HEADLESS", None)
    with tempfile.TemporaryDirectory() as root:
        out_path = os.path.join(root, "out.txt")
        with open(out_path, "w") as out:
            own = os.path.join(root, "own.png")
            proc = subprocess.Popen([demo, "--screen", "main", "--seconds", "25", "--command", "52611", "--command",
                                     "52633", "--command", "52600", "--capture", own], env=env, stdout=out,
                                    stderr=subprocess.STDOUT)
        try:
            window = find_window(env)
            # The views are made while the commands run: the capture waits for the last one.
            deadline = time.monotonic() + 40
            while time.monotonic() < deadline and "captured" not in open(out_path, errors="replace").read():
                time.sleep(0.1)
            time.sleep(0.8)
            if not window:
                failures.append('xdotool finds no window "Media Pool"')
            else:
                shot = os.path.join(root, "window.png")
                subprocess.run(["import", "-window", window, shot], env=env, timeout=30)
                diff = subprocess.run(["compare", "-metric", "AE", own, shot, "null:"], env=env,
                                      capture_output=True, text=True, timeout=30)
                print("capture beside import -window:", diff.stderr.strip())
                if diff.stderr.strip() != "0":
                    failures.append(f"the capture and import -window differ in {diff.stderr.strip()!r} pixels")
                # The row through the middle of the tabs: below the caption, where the first tab's
                # face is widest.
                best = []
                for y in range(20, 60):
                    runs = tab_runs(shot, y, 7)  # the floating window's frame is 4 pixels wide
                    if len([r for r in runs if r[1] == 104]) > len([r for r in best if r[1] == 104]):
                        best, tab_y = runs, y
                widths = [w for _, w in best[:5]]
                gaps = [best[i + 1][0] - best[i][0] - best[i][1] for i in range(min(4, len(best) - 1))]
                print("tabs:", best[:5])
                if widths != [104] * 5 or gaps != [1] * 4:
                    failures.append(f"the tabs are {best[:5]}, not five of 104 pixels one apart")
                else:
                    first = best[0][0]
                    for i in (1, 2, 3, 4, 0):
                        subprocess.run(["xdotool", "mousemove", "--window", window, str(first + 52 + 105 * i),
                                        str(tab_y), "click", "1"], env=env, timeout=20)
                        time.sleep(0.4)
            proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            xvfb.terminate()
            xvfb.wait()
        text = open(out_path, encoding="utf-8", errors="replace").read()
    print(text.strip())
    if proc.returncode != 0:
        failures.append(f"explorerdemo ended with {proc.returncode}")
    lines = text.splitlines()
    # Each view line is followed by the page buttons of its tab: their counts are the tabs' tables.
    counts = {"1391": 25, "1392": 18, "1393": 14, "1394": 51, "1395": 0}
    for i, line in enumerate(lines):
        view = re.search(r"view (\d+)$", line)
        if view:
            following = lines[i + 1] if i + 1 < len(lines) else ""
            names = [n for n in following[len("pages "):].split(",") if n] if following.startswith("pages") else None
            if names is None or len(names) != counts.get(view.group(1), -1):
                failures.append(f"after {line!r} the page buttons are {following!r}")
    # Then the page buttons its tool bar offers (in its table's order) and the place of its list.
    tables = {}
    for i, line in enumerate(lines):
        view = re.search(r"view (\d+)$", line)
        if view and i + 3 < len(lines) and lines[i + 1].startswith("pages"):
            tables[view.group(1)] = [n for n in lines[i + 1][len("pages "):].split(",") if n]
            offered = [n for n in lines[i + 2][len("buttons "):].split(",") if n] \
                if lines[i + 2].startswith("buttons") else None
            if offered is None or [n for n in tables[view.group(1)] if n in offered] != offered:
                failures.append(f"after {line!r} the offered buttons are {lines[i + 2]!r}")
            if not lines[i + 3].startswith("location"):
                failures.append(f"after {line!r} no location but {lines[i + 3]!r}")
    lines = [l for l in lines if not l.startswith("folder watch:")]  # the system's watch limit, if reached
    if "location fs::" not in lines[:4] and not any(l.startswith("location fs::") for l in lines[:4]):
        failures.append("the first tab's list shows no folder")
    if not any(l.startswith("buttons ") and "IDC_BUTTON_DRIVES" in l for l in lines[:4]):
        failures.append("the first tab offers no drives button")
    effects = next((i for i, l in enumerate(lines) if l == "command 52611: view 1394"), None)
    if effects is None or not lines[effects + 3].startswith("location cl::IDC_DIALOG_SM_ROT_SUB_PAGE") or \
            lines[effects + 4] != "subpages IDC_DIALOG_PREV_NEXT IDC_DIALOG_SM_ROT_SUB_PAGE":
        failures.append("the rotation command did not open the rotation sub-page")
    lines = [l for l in lines if not l.startswith(("pages", "buttons", "location", "subpages", "links", "last",
                                                   "captured", "folder watch:"))]
    want_start = ["view 1391", "command 52611: view 1394", "command 52633: view 1392", "command 52600: view 1392"]
    if lines[:4] != want_start:
        failures.append(f"the commands printed {lines[:4]}, not {want_start}")
    clicked = [l for l in lines[4:] if re.match(r"view \d+$", l)]
    if not failures and clicked != ["view 1393", "view 1394", "view 1395", "view 1391"]:
        # The first click falls on the tab already shown (1392 after the commands).
        failures.append(f"the tab clicks printed {clicked}")
    check_exported_file(demo, failures)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
