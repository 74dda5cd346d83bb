#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen: the screen layout shows its
"Media Pool" (layout window 4) docked inside the main frame, at least 350 x 230; its five tabs are
104 pixels wide, one apart and five from its left (PIL on ImageMagick's capture of the screen at
the window's place: the tab buttons' faces); its first tab's file list shows the lines of the
folder its settings keep (a folder of three files, the text rows of their lines in the capture);
a click on its third tab shows that tab; the program ends with 0 (Alt+F4) and its settings file
then holds the state of the tabs shown (first and third, crudini), the first tab's kept folder and
button again, and none of a tab never shown.

Usage: explorer_window_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows, program_folders, inside  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, crudini, settings_file, start  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

from explorer_main_demo_xvfb import tab_runs  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "import")
EXPLORER = 0x4


def check_tab_states(failures, path):
    """Only the records of the tabs the person saw are written at the end."""
    if not path:
        failures.append("the program wrote no settings file")
        return
    written = {tab: crudini(path, f"ExplorerV3_Tab{tab}", "Default View") is not None for tab in range(5)}
    print("tab states written:", written)
    if written != {0: True, 1: False, 2: True, 3: False, 4: False}:
        failures.append(f"the tab states written are {written}, want those of the first and third tab")


def text_rows(path, box):
    """The runs of rows inside box (left, top, right, bottom) of the capture that hold dark text
    pixels: one per line of a list."""
    from PIL import Image
    img = Image.open(path).convert("L")
    rows, run = [], None
    for y in range(box[1], min(box[3], img.height)):
        dark = any(img.getpixel((x, y)) < 90 for x in range(box[0], min(box[2], img.width)))
        if dark and run is None:
            run = y
        elif not dark and run is not None:
            rows.append((run, y - run))
            run = None
    return rows


def start_with_kept_folder(program, env, folder):
    """The editing screen at start (as start_on_edit_screen) with the first tab's kept folder and
    button set in the settings a headless run wrote."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        for section, key, value in (("SaveLayout", "initialTab", "1"),
                                    ("ExplorerV3_Tab0", "lastActiveDirectory", "fs::" + folder + "/"),
                                    ("ExplorerV3_Tab0", "lastActiveTab", "IDC_BUTTON_DRIVES")):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
    return start(program, env)


def run_with_media_pool(program, start_program, check, inside_frame=False):
    """The frame of the media pool checks: an X server, a folder "media" of three files, the
    program started by start_program(program, env, media) on the editing screen, its explorer
    window found (with inside_frame, inside the main frame's rectangle); check(env, root, media,
    rect, failures) looks at it, then Alt+F4 ends the program and after(ini) may read its settings
    (check returns after or None)."""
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
        media = os.path.join(root, "media")
        os.mkdir(media)
        for name in ("beach.jpg", "holiday.mp4", "song.wav"):
            open(os.path.join(media, name), "wb").write(b"x")
        demo = None
        try:
            demo, frame = start_program(program, env, media)
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            answer = None
            for _ in range(10):
                answer = layout_windows(env, control, frame)
                if answer and answer[0].get(EXPLORER, (False,))[0]:
                    break
            shown = answer[0].get(EXPLORER) if answer else None
            after = None
            if not shown or not shown[0]:
                failures.append(f"the editing screen shows no explorer window: {answer}")
            elif inside_frame and not inside(shown[1], answer[0][1][1]):
                failures.append(f"the explorer {shown[1]} is not inside the frame {answer[0][1][1]}")
            else:
                if inside_frame:
                    print(f"the explorer is shown at {shown[1]} inside the frame {answer[0][1][1]}")
                after = check(env, root, media, shown[1], failures)
            if close_with_alt_f4(env, demo, frame, failures, "editing screen") and after:
                after(settings_file(env["MOVANTO_SHARED_DIR"]))
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


def check_window(env, root, media, window, failures):
    """The window's size, its tabs and the first tab's list; a click on the third tab. Afterwards
    the settings hold the tabs shown and the first tab's kept folder and button."""
    left, top, right, bottom = window
    if right - left < 350 or bottom - top < 230:
        failures.append(f"the explorer window is smaller than 350 x 230: {window}")
    shot = os.path.join(root, "explorer.png")
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                    "+repage", shot], env=env, timeout=30)
    if os.environ.get("EXPLORER_SHOT"):
        shutil.copy(shot, os.environ["EXPLORER_SHOT"])
    # Row 15 crosses the tabs; the docked window's frame is one pixel wide.
    runs = tab_runs(shot, 15, 3)[:5] if os.path.exists(shot) else None
    print("tab row:", runs)
    want = [(5 + 105 * i, 104) for i in range(5)]
    if runs != want:
        failures.append(f"the tabs are {runs}, not {want}")
    # The file list stands right of the tool bar, 30 + 32 pixels down the window.
    lines = text_rows(shot, (150, 64, right - left - 30, min(bottom - top - 8, 64 + 120))) \
        if os.path.exists(shot) else []
    print("list lines:", lines)
    if len(lines) != 3:
        failures.append(f"the first tab's list shows {len(lines)} lines, not the kept folder's 3 files")
    # The third tab ("Titre"), in screen coordinates.
    subprocess.run(["xdotool", "mousemove", str(left + 5 + 105 * 2 + 52), str(top + 15), "click", "1"],
                   env=env, timeout=20)
    time.sleep(1)

    def after(ini):
        check_tab_states(failures, ini)
        kept = (crudini(ini, "ExplorerV3_Tab0", "lastActiveDirectory"),
                crudini(ini, "ExplorerV3_Tab0", "lastActiveTab")) if ini else None
        if kept != ("fs::" + media + "/", "IDC_BUTTON_DRIVES"):
            failures.append(f"the first tab kept {kept}")
    return after


def main(program):
    return run_with_media_pool(program, start_with_kept_folder, check_window, inside_frame=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
