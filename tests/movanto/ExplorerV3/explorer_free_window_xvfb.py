#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen and makes its layout free (command
33320): the "Media Pool" is then a window of its own that `xdotool search --name` finds and
xwininfo places; a drag of its lower right corner towards its upper left stops at 350 x 230; the
click on its close box hides it and the free layout applied again brings it back with the tab the
person chose (the program's list of its windows; PIL on ImageMagick's captures of its tabs); the disc screen (command 34292) hides it; Alt+F4 ends
the program with 0.

Usage: explorer_free_window_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import click_screen_tab, close_with_alt_f4, geometry, start_on_edit_screen, xdo  # noqa: E402
from movanto_monitor_xvfb import send_commands  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import")
EXPLORER = 0x4
FREE_LAYOUT = 33320
DISC = 0x10  # the disc screen's window of the layout
NAME = "^Media Pool$"
# The platform's thick frame (4) and caption (19): the close box is a square of 15 pixels at the
# caption's right end, 2 in from the frame at the right and 2 below it at the top.
FRAME, CAPTION, CLOSE_BOX = 4, 19, 15


def shown_pool(env):
    """The X window named "Media Pool" that is shown, or None."""
    found = xdo(env, "search", "--onlyvisible", "--name", NAME).stdout.split()
    return found[0] if found else None


def wait_pool(env, shown, timeout=10):
    """Waits until a shown "Media Pool" is (shown=True) or is not there; the window or None."""
    deadline = time.monotonic() + timeout
    while True:
        window = shown_pool(env)
        if bool(window) == shown or time.monotonic() > deadline:
            return window
        time.sleep(0.2)


def pool_entry(env, control, frame):
    """The program's own entry of its explorer window: (visible, rect, name) or None."""
    answer = layout_windows(env, control, frame)
    return answer[0].get(EXPLORER) if answer else None


def drag(env, start, end):
    xdo(env, "mousemove", str(start[0]), str(start[1]))
    xdo(env, "mousedown", "1")
    for step in range(1, 11):
        x = start[0] + (end[0] - start[0]) * step // 10
        y = start[1] + (end[1] - start[1]) * step // 10
        xdo(env, "mousemove", str(x), str(y))
        time.sleep(0.05)
    xdo(env, "mouseup", "1")
    time.sleep(0.5)


def check_free_window(failures, env, control, frame):
    """The free layout's "Media Pool": found by name, its minimum size, its close box. The window
    left or None."""
    if not send_commands(env, control, frame, FREE_LAYOUT):
        failures.append("the program took no free-layout command")
        return None
    window = wait_pool(env, True)
    if not window:
        failures.append('xdotool found no shown window "Media Pool" in the free layout')
        return None
    place = geometry(env, window, size=True)
    print(f'the free layout shows "Media Pool" (window {window}) at {place}')
    if not place:
        failures.append("xwininfo gave no place of the media pool")
        return None
    left, top, width, height = place
    if width < 350 or height < 230:
        failures.append(f"the free media pool is {width} x {height}, below 350 x 230")
    # Its lower right corner dragged far up and left: the window stops at its minimum.
    drag(env, (left + width - 2, top + height - 2), (left + 60, top + 40))
    after = geometry(env, window, size=True)
    print("after the corner drag:", after)
    if not after or (after[2], after[3]) != (350, 230):
        failures.append(f"the corner drag left the media pool at {after}, not 350 x 230")
    elif (after[0], after[1]) != (left, top):
        failures.append(f"the corner drag moved the media pool from {(left, top)} to {after[:2]}")
    return window


def tab_strip(env, window, path):
    """The window's row of tabs (the top 30 pixels of its client area) as a PIL image, or None."""
    from PIL import Image
    place = geometry(env, window, size=True)
    if not place:
        return None
    left, top, width, _ = place
    subprocess.run(["import", "-window", "root", "-crop", f"{width - 2 * FRAME}x30+{left + FRAME}+{top + FRAME + CAPTION}",
                    "+repage", path], env=env, timeout=30)
    return Image.open(path).convert("RGB") if os.path.exists(path) else None


def check_close_box(failures, env, control, frame, window, root):
    """The close box hides the window; the free layout toggled twice shows it again with the tab
    the person chose (the third, "Titre") still marked (PIL on ImageMagick's captures)."""
    left, top, width, _ = geometry(env, window, size=True)
    first = tab_strip(env, window, os.path.join(root, "tabs-first.png"))
    xdo(env, "mousemove", str(left + FRAME + 5 + 105 * 2 + 52), str(top + FRAME + CAPTION + 15))
    xdo(env, "click", "1")
    time.sleep(1)
    third = tab_strip(env, window, os.path.join(root, "tabs-third.png"))
    if not first or not third or first.tobytes() == third.tobytes():
        failures.append("a click on the third tab did not change the row of tabs")
    xdo(env, "mousemove", str(left + width - FRAME - 2 - CLOSE_BOX // 2), str(top + FRAME + 2 + CLOSE_BOX // 2))
    xdo(env, "click", "1")
    if wait_pool(env, False):
        failures.append("the media pool's close box left it shown")
        return
    entry = pool_entry(env, control, frame)
    print("after the close box:", entry)
    if not entry or entry[0]:
        failures.append(f"the program still lists its media pool as shown after the close box: {entry}")
    # Docked and free again: the layout shows it anew, as the person left it.
    send_commands(env, control, frame, FREE_LAYOUT)
    send_commands(env, control, frame, FREE_LAYOUT)
    again = wait_pool(env, True)
    if not again:
        failures.append("the free layout applied again did not show the closed media pool")
        return
    print(f'"Media Pool" is back (window {again}) at {geometry(env, again, size=True)}')
    time.sleep(1)
    kept = tab_strip(env, again, os.path.join(root, "tabs-again.png"))
    if not kept or not third or kept.tobytes() != third.tobytes():
        failures.append("the media pool came back without the third tab shown")
    else:
        print("the third tab is still the one shown")


def check_disc_screen(failures, program, env, control, frame):
    if not click_screen_tab(program, env, frame, "TopToolbar.ini", "IDC_VELNET_TAB3", DISC):
        failures.append("the tab Graver did not lead to the disc screen")
        return
    if wait_pool(env, False):
        failures.append("the disc screen left the media pool shown")
    entry = pool_entry(env, control, frame)
    print("on the disc screen:", entry)
    if entry and entry[0]:
        failures.append(f"the program lists its media pool as shown on the disc screen: {entry}")


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            docked = pool_entry(env, control, frame)
            if not docked or not docked[0]:
                failures.append(f"the editing screen shows no media pool: {docked}")
            elif shown_pool(env):
                failures.append('the docked media pool is a window "Media Pool" of its own')
            window = check_free_window(failures, env, control, frame)
            if window:
                check_close_box(failures, env, control, frame, window, root)
            check_disc_screen(failures, program, env, control, frame)
            close_with_alt_f4(env, demo, frame, failures, "media pool")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
