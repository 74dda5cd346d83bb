#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, the "Media Pool"'s first tab on a
kept folder of three files. Its media bar of thirteen page buttons is taller than the pool: the
bar shows its scroll bar, and the lowest buttons are out of sight. Clicks on the scroll bar's lower
arrow bring them in (the buttons' faces found by their borders in ImageMagick's captures, PIL),
every button stands left of the scroll bar, whole; a click on the last button shows the home
folder's files in the list (its lines), a click on the one above it ("Ordinateur") the root of the
file system; the program ends with 0 (Alt+F4) and its settings keep "fs::/" and that button
(crudini).

Usage: explorer_media_bar_scroll_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, HERE)

from explorer_browse_xvfb import lines_until  # noqa: E402
from explorer_folder_tree_xvfb import VIEW_TOP, capture  # noqa: E402
from explorer_window_xvfb import run_with_media_pool, start_with_kept_folder  # noqa: E402
from movanto_mainframe_xvfb import crudini  # noqa: E402

BAR = (4, 32, 134)        # the tab's bar in the view: left, top, right (the skin's rectangle)
SCROLL_BAR = (118, 134)   # its scroll bar's columns, from the view's left
BUTTON_HEIGHT = 22
BUTTONS = 13              # the media tab's page buttons that have a place to show
# The top border of a button's face: standard and pressed.
BORDERS = ((128, 144, 166), (83, 167, 173))
HOME_FILES = ("anniversaire.mp4", "plage.jpg", "chanson.wav")


def picture(env, window, root, name):
    shot = os.path.join(root, name + ".png")
    if not capture(env, window, shot):
        return None
    if os.environ.get("MOVANTO_KEEP_CAPTURES"):
        import shutil
        shutil.copy(shot, os.path.join(os.environ["MOVANTO_KEEP_CAPTURES"], "media-bar-" + name + ".png"))
    return np.asarray(Image.open(shot).convert("RGB")).astype(int)


def bar_buttons(shot):
    """The whole buttons shown in the bar, top to bottom: (top, left, right) in the window's
    capture, found by the top and bottom borders of their faces."""
    top, bottom = VIEW_TOP + BAR[1], shot.shape[0]
    border = np.zeros(shot.shape[:2], bool)
    for colour in BORDERS:
        border |= np.abs(shot - colour).sum(axis=2) <= 12
    x = BAR[0] + 8
    found = []
    y = top
    while y + BUTTON_HEIGHT <= bottom:
        if border[y, x] and border[y + BUTTON_HEIGHT - 1, x]:
            row = np.nonzero(border[y, BAR[0]:BAR[2]])[0]
            found.append((y, BAR[0] + int(row.min()), BAR[0] + int(row.max()) + 1))
            y += BUTTON_HEIGHT
        else:
            y += 1
    return found


def lower_arrow(shot):
    """The scroll bar's lower arrow: the lowest row of its dark arrow glyph in the bar's column."""
    middle = (SCROLL_BAR[0] + SCROLL_BAR[1]) // 2
    dark = [y for y in range(VIEW_TOP + BAR[1], shot.shape[0]) if shot[y, middle].sum() < 60]
    return (middle, dark[-1]) if dark else None


def click(env, window, x, y):
    subprocess.run(["xdotool", "mousemove", str(window[0] + x), str(window[1] + y), "click", "1"], env=env,
                   timeout=20)


def check_scrolling(env, root, media, window, failures):
    home = env["HOME"]
    shot = picture(env, window, root, "before")
    if shot is None:
        failures.append("ImageMagick captured no media pool")
        return None
    before = bar_buttons(shot)
    print("the bar's whole buttons before scrolling:", before)
    if not before or len(before) >= BUTTONS:
        failures.append(f"the media bar shows {len(before)} whole buttons: it needs no scrolling at this size")
        return None
    arrow = lower_arrow(shot)
    if not arrow:
        failures.append("the media bar shows no scroll bar beside its buttons")
        return None
    for _ in range(BUTTONS):
        click(env, window, arrow[0], arrow[1] - 2)
        time.sleep(0.1)
    time.sleep(0.5)
    scrolled = picture(env, window, root, "scrolled")
    after = bar_buttons(scrolled)
    print("the bar's whole buttons after its lower arrow:", after)
    # The buttons move by whole steps, so their faces stand where others stood: their captions differ.
    column = (slice(VIEW_TOP + BAR[1], scrolled.shape[0]), slice(BAR[0], SCROLL_BAR[0]))
    if not after or np.array_equal(shot[column], scrolled[column]):
        failures.append("the scroll bar's lower arrow did not move the bar's buttons")
        return None
    # Scrolled to its end, the bar shows its last buttons whole, the last near its bottom.
    if len(after) < 2 or after[-1][0] + BUTTON_HEIGHT < arrow[1] - 2 * BUTTON_HEIGHT:
        failures.append(f"after the lower arrow the bar does not end with its last button: {after}")
        return None
    covered = [b for b in before + after if b[2] > SCROLL_BAR[0] or b[1] < BAR[0]]
    if covered:
        failures.append(f"buttons run under the scroll bar at {SCROLL_BAR}: {covered}")
    # The last button (the home folder), then the one above it ("Ordinateur", the root).
    last, computer = after[-1], after[-2]
    click(env, window, (last[1] + last[2]) // 2, last[0] + BUTTON_HEIGHT // 2)
    # What the program made there shows too, but for the explorer's own cache file.
    shown = sorted(n for n in os.listdir(home) if not n.startswith(".") and not n.endswith(".woxc2"))
    lines = lines_until(env, window, root, "home", lambda lines: len(lines) == len(shown))
    picture(env, window, root, "home")
    print(f"after the last button the list's lines ({shown} in the home folder):", lines)
    if len(lines) != len(shown):
        failures.append(f"the last button shows {len(lines)} lines, not the home folder's {len(shown)}")
    click(env, window, (computer[1] + computer[2]) // 2, computer[0] + BUTTON_HEIGHT // 2)
    listed = sorted(n for n in os.listdir("/") if not n.startswith("."))
    # The root holds more than the list shows at once: its lines fill the list's height.
    lines = lines_until(env, window, root, "computer", lambda now: now and now != lines and len(now) > len(shown))
    picture(env, window, root, "computer")
    print(f"after the button above it the list's lines ({len(listed)} entries in /):", lines)
    if len(lines) <= len(shown):
        failures.append(f"the button above the last shows {len(lines)} lines, not the root's")

    def after_exit(ini):
        kept = (crudini(ini, "ExplorerV3_Tab0", "lastActiveDirectory"),
                crudini(ini, "ExplorerV3_Tab0", "lastActiveTab")) if ini else None
        print("the media tab kept:", kept)
        if kept != ("fs::/", "IDC_EXPLORER_BUTTON_COMPUTER"):
            failures.append(f"the media tab kept {kept}, not the root and its button")
    return after_exit


def start_with_home_files(program, env, media):
    home = env["HOME"]
    os.makedirs(home, exist_ok=True)
    for name in HOME_FILES:
        open(os.path.join(home, name), "wb").write(b"x")
    return start_with_kept_folder(program, env, media)


def main(program):
    return run_with_media_pool(program, start_with_home_files, check_scrolling)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
