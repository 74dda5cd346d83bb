#!/usr/bin/python3
"""Runs movanto as a new user does, on an X server of its own with openbox (when installed) and on
an account that never ran it (its own HOME and XDG folders, no machine-wide folder named):
- on the editing screen the key A opens the program settings dialog; Return (its OK) closes it at
  once, with no question shown, and the settings file in the account's XDG configuration folder
  then holds every working folder of "Répertoires" as an existing folder, PAL ("Flags3" 8192) and
  full-resolution preview ("Realtime Precision" 1), read by crudini;
- the movie selector's entry of the new empty movie reads 00:00:08:00 (tesseract); a two-second
  ffmpeg testsrc DV clip imported into it by File › "Importer..." (its path typed into the file
  dialog), the entry reads 00:00:02:00 without any other step; with the clip clicked, the entry's
  right-click menu shows "Paramètres d'effets du film..." and "Reconnaissance des scènes..."
  enabled (their text's brightness), and the first opens the movie's effect dialog.

Usage: movanto_settings_selector_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import (click_edit_tab, click_into_tracks, close_with_alt_f4, crudini, own_folders,
                                    start, start_on_edit_screen, xdo)
from movanto_screen_tabs_xvfb import new_window, open_menu, read_lines, shot, top_windows, window_gone
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "import", "tesseract", "ffmpeg")
SELECTOR = 0x100
FILE_NAME_EDIT = (330, 257)  # the file dialog's name field from its top-left corner
CLIP_IN_MOVIE = (130, 55)  # a point of the clip imported at the start of track 1, in the movie window
FOLDERS = [("Paths", "VipDirectory"), ("Paths", "ExportDirectory"), ("VideoCapture", "CaptureDirectory"),
           ("VideoCapture", "MyTVPath"), ("Paths", "HDDirectory"), ("Paths", "TempDirectory")]


def fresh_account(env, root):
    """own_folders without the machine-wide folder: everything of the account in its XDG folders."""
    own_folders(env, root)
    env.pop("MOVANTO_SHARED_DIR", None)
    return env


def window_manager(env):
    if not shutil.which("openbox"):
        return None
    wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    return wm


def check_settings_ok(program, env, root, failures):
    demo, frame = start(program, env)
    if not frame:
        failures.append("settings: no main frame")
        return demo, None
    if not click_edit_tab(program, env, frame):
        failures.append("settings: the tab Montage did not lead to the editing screen")
        return demo, frame
    if not click_into_tracks(env, frame):
        failures.append("settings: the program did not say where the movie's tracks are")
        return demo, frame
    before = top_windows(env)
    xdo(env, "key", "a")
    dialog = new_window(env, before, timeout=10, small=200)
    if not dialog:
        failures.append("settings: the key A opened no dialog")
        return demo, frame
    print("the key A opened the settings dialog at", dialog)
    shown = top_windows(env)
    started = time.monotonic()
    xdo(env, "key", "Return")
    gone = window_gone(env, dialog, timeout=5)
    asked = new_window(env, shown, timeout=1, small=60)
    if asked:
        failures.append(f"settings: OK showed a window {asked}: {read_box(env, root, asked)!r}")
        for _ in range(8):  # the questions of an unset folder, one after the other
            xdo(env, "key", "Escape")
            time.sleep(0.3)
    if not gone:
        failures.append("settings: Return (OK) left the dialog open")
        return demo, frame
    print(f"Return closed the settings dialog in {time.monotonic() - started:.1f} s, asking nothing")
    found = glob.glob(os.path.join(env["XDG_CONFIG_HOME"], "**", "movanto.ini"), recursive=True)
    if not found:
        failures.append(f"settings: no settings file in the account's configuration folder "
                        f"({glob.glob(os.path.join(root, '**', 'movanto.ini'), recursive=True)})")
        return demo, frame
    ini = found[0]
    for section, key in FOLDERS:
        value = crudini(ini, section, key)
        if not value or not os.path.isdir(value):
            failures.append(f"settings: {section}/{key} is {value!r}, no existing folder")
        else:
            print(f"{section}/{key} = {value}")
    for section, key, want in (("Factors", "Flags3", "8192"), ("Video Settings", "Realtime Precision", "1")):
        got = crudini(ini, section, key)
        if got != want:
            failures.append(f"settings: {section}/{key} is {got!r}, not {want}")
    return demo, frame


def read_box(env, root, place):
    left, top, width, height = place
    return " ".join(t for _, t in read_lines(shot(env, root, "asked"), (left, top, left + width, top + height),
                                             root, "asked"))


def selector_length(env, root, frame, name):
    """The length the selector's entry reads (hh:mm:ss:ff), or None."""
    answer = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
    entry = answer[0].get(SELECTOR) if answer else None
    if not entry or not entry[0]:
        return None
    picture = shot(env, root, name)
    lines = read_lines(picture, entry[1], root, name, scale=4,
                       extra=("-c", "tessedit_char_whitelist=0123456789:"))
    for _, text in lines:
        digits = re.sub(r"\D", "", text)
        if len(digits) == 8:
            return ":".join(digits[i:i + 2] for i in range(0, 8, 2))
    print(f"{name}: the selector reads {lines}")
    return None


def wait_length(env, root, frame, name, want, timeout=10):
    deadline, got = time.monotonic() + timeout, None
    while time.monotonic() < deadline:
        got = selector_length(env, root, frame, name)
        if got == want:
            return got
        time.sleep(0.5)
    return got


def check_selector_length(program, env, root, failures):
    clip = os.path.join(root, "clip.avi")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "2",
                    "-c:v", "dvvideo", "-pix_fmt", "yuv420p", clip], check=True, timeout=60)
    demo, frame = start_on_edit_screen(program, env)
    if not frame:
        failures.append("selector: no editing screen")
        return demo, None
    got = wait_length(env, root, frame, "selector-before", "00:00:08:00")
    if got != "00:00:08:00":
        failures.append(f"selector: the entry of the new empty movie reads {got!r}")
        return demo, frame
    print("the new movie's entry reads", got)
    # File › Importer..., the sixth entry; the file's path typed into the file dialog.
    popup = open_menu(env, frame, 0)
    if not popup:
        failures.append("selector: the file button opened no menu")
        return demo, frame
    before = top_windows(env)
    for key in ["Down"] * 6 + ["Return"]:
        xdo(env, "key", key)
        time.sleep(0.2)
    dialog = new_window(env, before, timeout=10, small=200)
    if not dialog:
        failures.append("selector: File › Importer... opened no dialog")
        return demo, frame
    # "Nom du fichier", below the folder's list.
    xdo(env, "mousemove", str(dialog[0] + FILE_NAME_EDIT[0]), str(dialog[1] + FILE_NAME_EDIT[1]), "click", "1")
    time.sleep(0.3)
    xdo(env, "type", "--delay", "20", clip)
    xdo(env, "key", "Return")
    if not window_gone(env, dialog, timeout=10):
        shot(env, root, "import-dialog")
        failures.append("selector: the import dialog stayed open")
        return demo, frame
    got = wait_length(env, root, frame, "selector-after", "00:00:02:00", timeout=20)
    if got != "00:00:02:00":
        failures.append(f"selector: with the 2 s clip imported into the new movie its entry reads {got!r}, "
                        f"not 00:00:02:00")
    else:
        print("with the 2 s clip imported the entry reads", got)
    check_movie_menu(env, root, frame, failures)
    return demo, frame


def check_movie_menu(env, root, frame, failures):
    """The entry's right-click menu on a movie with a video whose clip was clicked: both entries
    drawn enabled (light text on the menu's dark face), the first opens the movie's effect dialog."""
    answer = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
    # The clip clicked first: on the editing screen the scene detection is the current object's.
    movie = answer[0][0x8][1]
    xdo(env, "mousemove", str(movie[0] + CLIP_IN_MOVIE[0]), str(movie[1] + CLIP_IN_MOVIE[1]), "click", "1")
    time.sleep(0.5)
    left, top, right, _ = answer[0][SELECTOR][1]
    before = top_windows(env)
    xdo(env, "mousemove", str((left + right) // 2), str(top + 60), "click", "3")
    menu = new_window(env, before, timeout=5, small=20)
    if not menu:
        failures.append("selector: a right click on the entry showed no menu")
        return
    picture = shot(env, root, "movie-menu")
    ml, mt, mw, mh = menu
    for row, name in enumerate(("Paramètres d'effets du film", "Reconnaissance des scènes")):
        # The middle lines of the entry's row, inside the menu's 3-pixel frame.
        middle = mt + 3 + (2 * row + 1) * (mh - 6) // 4
        band = picture.crop((ml + 4, middle - 4, ml + mw * 2 // 3, middle + 4))
        lightest = max(sum(p) // 3 for p in band.getdata())
        if lightest < 200:
            failures.append(f"selector: the movie menu's \"{name}\" is drawn greyed (lightest {lightest})")
    before = top_windows(env)
    xdo(env, "mousemove", str(ml + mw // 3), str(mt + mh // 4), "click", "1")
    dialog = new_window(env, before, timeout=10, small=200)
    if not dialog:
        failures.append("selector: \"Paramètres d'effets du film...\" opened no dialog")
        return
    print("the movie menu's entries are enabled; the first opened a dialog at", dialog)
    xdo(env, "key", "Escape")
    window_gone(env, dialog, timeout=5)


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        wm = window_manager(env)
        try:
            for part, account, run in (
                    ("settings", fresh_account, lambda e, r: check_settings_ok(program, e, r, failures)),
                    ("selector", own_folders, lambda e, r: check_selector_length(program, e, r, failures))):
                work = os.path.join(root, part)
                os.makedirs(work)
                demo, frame = run(account(dict(env), work), work)
                # The edited movie would ask whether to save it: only the settings' run is ended by
                # its key.
                if part == "settings" and demo and frame and demo.process.poll() is None:
                    close_with_alt_f4(env, demo, frame, failures, part)
                elif demo and demo.process.poll() is None:
                    demo.process.kill()
                    demo.process.wait()
        finally:
            if wm:
                wm.terminate()
                wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
