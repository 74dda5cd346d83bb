#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made from a sox WAVE file, on an X server of its own: the free
layout (command 33320) and the preset 384 x 288 (34987) make the video monitor a window of its own
that xdotool finds; clicked, the monitor has the keyboard, and there the right arrow steps the film's play
cursor (its line in the movie window moves right, ImageMagick's screenshot read with PIL) and
the left arrow steps it back: the monitor hands the film's keys on to the film. Before that, the
wheel with Ctrl held over the film's tracks zooms out (the object fills about half its pixels)
and back in (as many as before). The display mode is Video for Windows.

Usage: movanto_monitor_keys_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_arranger_keys_xvfb import shown_cursor
from movanto_film_drawn_xvfb import OBJECT, count_colour, movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import close_with_alt_f4, geometry, start_on_edit_screen, WIDE_FRAME, xdo
from movanto_monitor_xvfb import FREE_LAYOUT, PRESET_384_288, monitor_geometry, send_commands
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import")
EMPTY_ROW = (200, 200, 208)  # an empty track row of the arranger


def press_in_monitor(env, monitor, key):
    """The X server's focus moved by xdotool activates no window of the program: a click in the
    monitor's picture gives it the keyboard, as a user would click."""
    xdo(env, "mousemove", "--window", monitor, "60", "60", "click", "1")
    time.sleep(0.3)
    xdo(env, "key", key)
    time.sleep(0.5)


def ctrl_wheel(env, point, button):
    """One wheel step with Ctrl held, the pointer over the point (button 4 away from the user,
    5 towards)."""
    xdo(env, "mousemove", str(point[0]), str(point[1]))
    xdo(env, "keydown", "ctrl")
    xdo(env, "click", str(button))
    xdo(env, "keyup", "ctrl")
    time.sleep(0.8)


def object_pixels(env, control, frame, root, name):
    _, picture = movie_pixels(env, control, frame, root, name)
    return count_colour(picture, OBJECT) if picture else 0


def empty_row_point(picture):
    """A point near the left end of the first empty track row (the row colour the cursor line
    inverts), in the picture; None without one."""
    width, height = picture.size
    data = picture.load()
    for y in range(height):
        xs = [x for x in range(0, width, 2) if data[x, y] == EMPTY_ROW]
        if len(xs) * 4 > width:
            return xs[0] + 4, y + 4
    return None


def check_ctrl_wheel(failures, env, control, frame, root):
    """The wheel goes to the window with the keyboard: a click on the ruler near the start of the
    rows (30 px in) gives the tracks the keyboard and puts the play cursor there, inside the view, so that
    zooming in again shows the film from its start as before (a cursor at the view's left edge
    would leave the zoom to centre on the END marker inside it)."""
    from movanto_arranger_range_xvfb import GRID_BAND, ruler_top
    rect, picture = movie_pixels(env, control, frame, root, "wheel-click")
    found = empty_row_point(picture) if picture else None
    top = ruler_top(picture) if picture else None
    if not found or top is None:
        failures.append(f"no empty track row ({found}) or ruler ({top}) in the movie window")
        return
    point = (rect[0] + found[0], rect[1] + found[1])
    # Clear of the START flag, which a click beside it snaps to.
    xdo(env, "mousemove", str(point[0] + 30), str(rect[1] + top + GRID_BAND), "click", "1")
    time.sleep(0.5)
    before = object_pixels(env, control, frame, root, "wheel-before")
    ctrl_wheel(env, point, 5)
    out = object_pixels(env, control, frame, root, "wheel-out")
    ctrl_wheel(env, point, 4)
    back = object_pixels(env, control, frame, root, "wheel-in")
    if not (0.35 * before <= out <= 0.65 * before):
        failures.append(f"Ctrl with the wheel towards the user left {out} object pixels of {before}, "
                        "about half expected")
    elif abs(back - before) > 0.05 * before:
        failures.append(f"Ctrl with the wheel away from the user gave {back} object pixels, {before} before")
    else:
        print(f"Ctrl+wheel zoomed out ({before} to {out} object pixels) and back in ({back})")


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "film.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "4", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        with open(script, "w") as f:
            f.write(f"place {wave} 2 0\n")
        _, problem = run_tool([edit_program, "--save", film, "new:4", script],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        from movanto_arranger_range_xvfb import use_vfw_display_mode
        use_vfw_display_mode(base)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film], frame=WIDE_FRAME)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            if wait_for_pixels(env, control, frame, root, "film", 2000) < 2000:
                return report(["the film is not drawn"])
            check_ctrl_wheel(failures, env, control, frame, root)
            start_x = shown_cursor(env, control, frame, root, "start")
            if start_x is None:
                return report(["no cursor line over the film's empty rows"])
            if not send_commands(env, control, frame, FREE_LAYOUT, PRESET_384_288):
                return report(["the program did not take the layout commands"])
            monitor, where = monitor_geometry(env, timeout=10)
            if not monitor:
                return report(["xdotool found no video monitor window"])
            print(f"the monitor at {where}, the cursor line at x {start_x}")
            press_in_monitor(env, monitor, "Right")
            right = shown_cursor(env, control, frame, root, "right")
            press_in_monitor(env, monitor, "Left")
            left = shown_cursor(env, control, frame, root, "left")
            if right is None or right <= start_x:
                failures.append(f"the right arrow in the monitor left the cursor line at {right} (from {start_x})")
            # With the film's grid on an arrow steps the cursor a grid step and the grid catches it:
            # from a cursor between grid points the way back ends on the grid point before it.
            elif left is None or left > start_x + 1:
                failures.append(f"the left arrow in the monitor put the cursor line at {left}, not back to {start_x} "
                                f"or the grid point before it")
            else:
                print(f"in the monitor the right arrow moved the cursor line to {right}, the left one back to {left}")
            # A click on the frame's status line gives the frame the keyboard back for Alt+F4.
            left, top, width, height = geometry(env, frame, size=True)
            xdo(env, "mousemove", str(left + width // 2), str(top + height - 8), "click", "1")
            close_with_alt_f4(env, demo, frame, failures, "the program")
            demo = None
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
