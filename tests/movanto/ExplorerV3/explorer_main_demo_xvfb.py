#!/usr/bin/python3
"""explorerdemo --screen main on an X server of its own: the object menus' commands 52611 and 52633
print the effects view 1394 and the transitions view 1392, the command 52600 no other view, each
view with the page buttons of its tab;
xdotool finds the floating "Media Pool" window and clicks on its five tabs from the second on
print the views 1393, 1394, 1395 and 1391 in turn (the second is shown already); the tabs in ImageMagick's capture of the window (PIL) are 104
pixels wide and one apart.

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

TOOLS = ("Xvfb", "xdotool", "import")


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
            proc = subprocess.Popen([demo, "--screen", "main", "--seconds", "25", "--command", "52611", "--command",
                                     "52633", "--command", "52600"], env=env, stdout=out, stderr=subprocess.STDOUT)
        try:
            window = find_window(env)
            if not window:
                failures.append('xdotool finds no window "Media Pool"')
            else:
                shot = os.path.join(root, "window.png")
                # The window can be found before it is drawn (a loaded machine, a sanitizer): the
                # capture is taken again until the tabs are on it, for 15 s at the most.
                deadline = time.monotonic() + 15
                while True:
                    subprocess.run(["import", "-window", window, shot], env=env, timeout=30)
                    # The row through the middle of the tabs: below the caption, where the first
                    # tab's face is widest.
                    best = []
                    for y in range(20, 60):
                        runs = tab_runs(shot, y, 7)  # the floating window's frame is 4 pixels wide
                        if len([r for r in runs if r[1] == 104]) > len([r for r in best if r[1] == 104]):
                            best, tab_y = runs, y
                    if len([r for r in best if r[1] == 104]) >= 5 or time.monotonic() > deadline:
                        break
                    time.sleep(0.5)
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
    lines = [l for l in lines if not l.startswith("pages")]
    want_start = ["view 1391", "command 52611: view 1394", "command 52633: view 1392", "command 52600: view 1392"]
    if lines[:4] != want_start:
        failures.append(f"the commands printed {lines[:4]}, not {want_start}")
    clicked = [l for l in lines[4:] if re.match(r"view \d+$", l)]
    if not failures and clicked != ["view 1393", "view 1394", "view 1395", "view 1391"]:
        # The first click falls on the tab already shown (1392 after the commands).
        failures.append(f"the tab clicks printed {clicked}")
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
