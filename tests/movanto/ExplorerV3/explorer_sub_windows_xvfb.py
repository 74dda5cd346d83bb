#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen with the "Media Pool" tabs kept on
sub-window places: the title tab ("Titre") on the titles host of a folder of three files, the
effects tab on a place that names no sub-window. A click on the title tab shows the host with the
borrowed file list and the folder's three lines where the list stands (PIL on ImageMagick's
capture: the text rows) and no browse row above it, unlike the media tab's; a click on the effects tab shows nothing there at all, no list either.
After Alt+F4 the settings file keeps both places (crudini).

Usage: explorer_sub_windows_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_mainframe_xvfb import crudini, settings_file, start  # noqa: E402

from explorer_window_xvfb import run_with_media_pool, text_rows  # noqa: E402


def start_with_kept_places(program, env, places):
    """The editing screen at start with the tabs' kept places set in the settings a headless run
    wrote."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
        for tab, place in places.items():
            subprocess.run(["crudini", "--set", ini, f"ExplorerV3_Tab{tab}", "lastActiveDirectory", place],
                           check=True, timeout=20)
    return start(program, env)


def white_share(path, box):
    """The share of near-white pixels inside box (left, top, right, bottom) of the capture."""
    from PIL import Image
    img = Image.open(path).convert("L")
    pixels = [img.getpixel((x, y)) for y in range(box[1], min(box[3], img.height))
              for x in range(box[0], min(box[2], img.width))]
    return sum(1 for p in pixels if p > 230) / max(1, len(pixels))


def click_tab_and_capture(env, window, tab, shot, shown=lambda lines, path: True):
    """Clicks the tab and reads the capture until it shows what `shown` expects (a busy machine
    switches later), at most 15 s: the list's lines and whether the path box stands above."""
    left, top, right, bottom = window
    subprocess.run(["xdotool", "mousemove", str(left + 5 + 105 * tab + 52), str(top + 15), "click", "1"],
                   env=env, timeout=20)
    deadline = time.monotonic() + 15
    while True:
        if os.path.exists(shot):
            os.remove(shot)
        subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                        "+repage", shot], env=env, timeout=30)
        if not os.path.exists(shot):
            return None, None
        # The list (or what stands in its place) right of the tool bar, 30 + 32 pixels down the
        # window: its lines while its white face shows (an empty list shows none either); whether
        # the white path box of the browse row stands above it, 30 + 4 down.
        area = (150, 64, right - left - 30, min(bottom - top - 8, 64 + 120))
        lines = text_rows(shot, area) if white_share(shot, area) > 0.5 else []
        path = white_share(shot, (100, 38, right - left - 30, 52)) > 0.5
        if shown(lines, path) or time.monotonic() > deadline:
            return lines, path
        time.sleep(0.5)


def main(program):
    places = {}

    def start_program(program, env, media):
        places[2] = "cl::IDC_DIALOG_TITLES(fs::" + media + "/)"
        places[3] = "cl::IDC_DIALOG_NOBODY"
        return start_with_kept_places(program, env, places)

    def check(env, root, media, window, failures):
        lines, path = click_tab_and_capture(env, window, 0, os.path.join(root, "media.png"),
                                            lambda lines, path: path)
        print("media tab path box:", path)
        if not path:
            failures.append("the media tab shows no path box to compare with")
        lines, path = click_tab_and_capture(env, window, 2, os.path.join(root, "titles.png"),
                                            lambda lines, path: len(lines) == 3 and not path)
        print("title host lines:", lines, "path box:", path)
        if lines is None or len(lines) != 3:
            failures.append(f"the title host shows {lines}, not the three lines of its folder")
        if path:
            failures.append("the browse row stays beside the title host")
        lines, path = click_tab_and_capture(env, window, 3, os.path.join(root, "nobody.png"),
                                            lambda lines, path: lines == [])
        face = white_share(os.path.join(root, "nobody.png"), (150, 64, 400, 180)) \
            if os.path.exists(os.path.join(root, "nobody.png")) else 1
        print("lines for a place without sub-window:", lines, "white share where the list was:", face)
        if lines != [] or face > 0.2:
            failures.append(f"a place naming no sub-window shows {lines} (white share {face}), not nothing")

        def after(ini):
            kept = tuple(crudini(ini, f"ExplorerV3_Tab{tab}", "lastActiveDirectory") for tab in (2, 3)) \
                if ini else None
            print("kept places:", kept)
            if kept != (places[2], places[3]):
                failures.append(f"the tabs kept {kept}, not {(places[2], places[3])}")
        return after

    return run_with_media_pool(program, start_program, check)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
