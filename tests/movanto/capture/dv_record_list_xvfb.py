#!/usr/bin/python3
"""Runs movanto as a person starts it with a DV camcorder whose tape is 20 s of PAL DV from ffmpeg
(two recordings of 10 s), and sets up timed takes through the record dialog's lists and dialogs:
in "Enregistrement DV", with "Aperçu vidéo" off and "Enregistrement audio" ticked,
"Indiquer un départ / une fin" opens "Indiquer départ / fin de l'enregistrement", where the start
is typed as a time code (the "Timecode" radio, 2 s) and the end as a track number (1200, 4 s);
OK shows "Liste d'enregistrements" with the take's line. Two more takes are marked by the start
and stop buttons (8 to 13 s, 15 to 17 s); the last is clicked in the list and removed with
"annuler les sélections", answered "Oui" in the question that asks first; "Liste
d'enregistrements..." hides the list and shows it again. « Enregistrer »: the batch records the
two takes left.

On disk then exactly two takes, each a type-1 DV AVI holding exactly the tape's frames between its
marks (the RIFF walker, ffprobe, frame by frame; dv_type1_check.py); the removed take left no
file. On the screen (ImageMagick's import, PIL): the list's lines are white with no picture while
planned, and after the batch each recorded line's thumbnail cell is its take's frame 120 (the
last of a shorter take) as ffmpeg decodes and scales it to 48x36 (mean difference at most 12 of
255); the third line is gone.

Usage: dv_record_list_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from dv_batch_xvfb import make_tape, program_log, seek  # noqa: E402
from dv_record_xvfb import AUDIO, RECORD, TOOLS, dv_display, open_record_dialog  # noqa: E402
from capture_dialog_xvfb import click_rect, dialog_controls, window_named  # noqa: E402
from movanto_mainframe_xvfb import xdo  # noqa: E402
from xvfb_support import key_to_closing_window, report  # noqa: E402

MARK_START, MARK_END, PREVIEW_VIDEO, TYPE_TIMES, RECORD_LIST = 834, 835, 962, 8554, 837
START_TC_RADIO, START_SECONDS, END_ATN = 8557, 8539, 8535
REMOVE = 1253
LINE = 57
TAKES = ((2, 4), (8, 13))  # seconds on the tape, recorded
REMOVED = (15, 17)


def type_into(env, rect, text, erase=12):
    click_rect(env, rect)
    xdo(env, "key", "End", *(["BackSpace"] * erase))
    xdo(env, "type", text)
    time.sleep(0.3)


def activate(env, window):
    """A click into the window's top left, where its title text stands: it becomes the active one."""
    shape = dict(line.split("=", 1) for line in xdo(env, "getwindowgeometry", "--shell", window).stdout.split()
                 if "=" in line)
    if "X" in shape and "Y" in shape:
        xdo(env, "mousemove", str(int(shape["X"]) + 40), str(int(shape["Y"]) + 8), "click", "1")
    time.sleep(0.4)


def dialog_named(env, control, pattern, needed, seconds=15):
    """The dialog whose title matches (not a control showing the same text), made the active one,
    and its controls once those needed are there: (window, controls), or (None, {})."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for window in xdo(env, "search", "--onlyvisible", "--name", pattern).stdout.split():
            activate(env, window)
            found = dialog_controls(env, control, window)
            if all(c in found for c in needed):
                return window, found
        time.sleep(0.3)
    return None, {}


def show_windows(env, control):
    """What is on the screen when a step failed (and the screen kept where asked)."""
    for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split():
        print("window", w, repr(xdo(env, "getwindowname", w).stdout.strip()), sorted(dialog_controls(env, control, w))[:8])
    if os.environ.get("MOVANTO_KEEP_SCREEN"):
        subprocess.run(["import", "-window", "root", os.environ["MOVANTO_KEEP_SCREEN"]], env=env)


def list_lines(controls):
    """The tree-list's rectangle in the list window: the largest control there."""
    boxes = [rect for ident, (shown, rect) in controls.items() if shown and ident != REMOVE and ident != 4283
             and rect[3] - rect[1] > 100]
    return max(boxes, key=lambda r: (r[2] - r[0]) * (r[3] - r[1])) if boxes else None


def thumbnail_cells(env, root, tree, count, name):
    """The screen's thumbnail cells of the first count lines: (mean, spread) of each."""
    import numpy as np
    from PIL import Image
    shot = os.path.join(root, name)
    subprocess.run(["import", "-window", "root", shot], env=env, capture_output=True, timeout=60)
    picture = np.asarray(Image.open(shot).convert("RGB")).astype(float)
    cells = []
    for line in range(count):
        left, top = tree[0] + 3, tree[1] + line * LINE + 18
        cell = picture[top:top + 36, left:left + 48]
        cells.append((float(cell.mean()), float(cell.std())))
    return cells


def ffmpeg_cell(take, frame):
    """ffmpeg's picture of the take's frame at the cell's size (RGB, 36 rows of 48)."""
    import numpy as np
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", take, "-vf",
                          "select=eq(n\\,%d),scale=48:36" % frame, "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, timeout=120).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(36, 48, 3).astype(float) if len(raw) == 48 * 36 * 3 else None


def screen_cell(shot, tree, line, dx=0, dy=0):
    import numpy as np
    from PIL import Image
    picture = np.asarray(Image.open(shot).convert("RGB")).astype(float)
    left, top = tree[0] + 3 + dx, tree[1] + line * LINE + 18 + dy
    return picture[top:top + 36, left:left + 48]


def best_offset(shot, tree, line, want):
    """Where on the screen, near the line's cell, ffmpeg's picture fits best: (dx, dy, difference)."""
    return min(((dx, dy, float(abs(screen_cell(shot, tree, line, dx, dy) - want).mean()))
                for dx in range(-6, 7) for dy in range(-6, 7)), key=lambda t: t[2])


def row_spread(env, root, tree, line):
    """How much the screen varies over a line of the list (0: nothing drawn there)."""
    import numpy as np
    from PIL import Image
    shot = os.path.join(root, "row.png")
    subprocess.run(["import", "-window", "root", shot], env=env, capture_output=True, timeout=60)
    picture = np.asarray(Image.open(shot).convert("RGB")).astype(float)
    top = tree[1] + line * LINE
    return float(picture[top + 2:top + LINE - 2, tree[0] + 2:tree[2] - 20].std())


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tape = make_tape(root)
        xvfb, env, control = dv_display(root, tape)
        if not env:
            return 0
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, dialog, controls = open_record_dialog(program, env, control, failures)
            if not dialog:
                return report(failures)
            for needed in (TYPE_TIMES, RECORD_LIST, MARK_START, MARK_END):
                if needed not in controls or not controls[needed][0]:
                    failures.append("the dialog shows no control %d" % needed)
            if failures:
                return report(failures)
            click_rect(env, controls[PREVIEW_VIDEO][1])
            click_rect(env, controls[AUDIO][1])
            # The first take typed: its start as a time code, its end as a track number.
            click_rect(env, controls[TYPE_TIMES][1])
            times, typed = dialog_named(env, control, "^Indiquer d", (START_TC_RADIO, START_SECONDS, END_ATN, 1))
            if not times:
                failures.append("\"Indiquer un départ / une fin\" opened no dialog with its controls")
                show_windows(env, control)
                return report(failures)
            click_rect(env, typed[START_TC_RADIO][1])
            type_into(env, typed[START_SECONDS][1], "2", 3)
            type_into(env, typed[END_ATN][1], "1200")
            click_rect(env, typed[1][1])
            listed, shown = dialog_named(env, control, "^Liste d'enregistrements", (REMOVE,))
            if not listed:
                failures.append("no \"Liste d'enregistrements\" after the typed take")
                show_windows(env, control)
                print("its log ends:", "\n".join(program_log(env).splitlines()[-15:]))
                return report(failures)
            tree = list_lines(shown)
            remove = shown[REMOVE][1]
            activate(env, dialog)
            # Two takes by the marks; the second of them is to go again.
            for first, last in (TAKES[1], REMOVED):
                seek(env, control, dialog, first)
                click_rect(env, dialog_controls(env, control, dialog)[MARK_START][1])
                time.sleep(0.5)
                seek(env, control, dialog, last)
                click_rect(env, dialog_controls(env, control, dialog)[MARK_END][1])
                time.sleep(0.5)
            if not tree:
                failures.append("the record list shows no list")
                return report(failures)
            print("the list's lines at", tree)
            planned = thumbnail_cells(env, root, tree, 3, "planned.png")
            print("thumbnail cells while planned (mean, spread):", planned)
            if any(mean < 250 for mean, _ in planned):
                failures.append("a planned line shows something in its picture cell: %r" % (planned,))
            # The third line clicked, removed, the question answered "Oui".
            xdo(env, "mousemove", str(tree[0] + 100), str(tree[1] + 2 * LINE + LINE // 2), "click", "1")
            time.sleep(0.5)
            click_rect(env, remove)
            question = window_named(env, "^movanto$", 15)
            if not question:
                failures.append("removing a take asked nothing")
                return report(failures)
            key_to_closing_window(env, question, "Return")
            time.sleep(1.0)
            activate(env, dialog)
            # "Liste d'enregistrements..." hides the list and shows it again.
            for wanted in (False, True):
                click_rect(env, dialog_controls(env, control, dialog)[RECORD_LIST][1])
                deadline, there = time.monotonic() + 10, not wanted
                while time.monotonic() < deadline and there != wanted:
                    there = bool(xdo(env, "search", "--onlyvisible", "--name", "^Liste d'enregistrements").stdout.split())
                    time.sleep(0.2)
                if there != wanted:
                    failures.append("\"Liste d'enregistrements...\" did not %s the list" % ("show" if wanted else "hide"))
            time.sleep(0.5)
            click_rect(env, dialog_controls(env, control, dialog)[RECORD][1])
            deadline, log = time.monotonic() + 120, ""
            while time.monotonic() < deadline and log.count("DV timed take recorded") < 2:
                log = program_log(env)
                time.sleep(0.5)
            recorded = [line for line in log.splitlines() if "DV timed take recorded" in line]
            print("\n".join(recorded))
            if len(recorded) != 2:
                failures.append("the batch recorded %d takes, not 2" % len(recorded))
            time.sleep(2.0)
            after = thumbnail_cells(env, root, tree, 3, "recorded.png")
            print("thumbnail cells after the batch (mean, spread):", after)
            print("\n".join(line for line in program_log(env).splitlines() if "DV record list" in line))
            if os.environ.get("MOVANTO_KEEP_SCREEN"):
                shutil.copy(os.path.join(root, "recorded.png"), os.environ["MOVANTO_KEEP_SCREEN"])
            for line, (mean, spread) in enumerate(after[:2]):
                if mean > 245 or spread < 20:
                    failures.append("recorded line %d shows no picture: mean %.1f spread %.1f" % (line, mean, spread))
            if row_spread(env, root, tree, 2) > 0:
                failures.append("the removed take's line is still drawn")
            shot = os.path.join(root, "recorded.png")
            controls = dialog_controls(env, control, dialog)
            if 1 in controls:
                click_rect(env, controls[1][1])
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and window_named(env, "^Enregistrement DV", 0.5):
                time.sleep(0.2)
            takes = sorted(glob.glob(os.path.join(root, "**", "Capture DV*.AVI"), recursive=True))
            print("takes on disk:", takes)
            if takes and os.environ.get("MOVANTO_KEEP_TAKE"):
                shutil.copy(takes[0], os.environ["MOVANTO_KEEP_TAKE"])
            if len(takes) != 2:
                failures.append("%d take files, not 2" % len(takes))
                return report(failures)
            # Each line's picture is its take's frame 120 (the last of a shorter take), as ffmpeg
            # decodes and scales it.
            for line, (take, (first, last)) in enumerate(zip(takes, TAKES)):
                frame = min(120, (last - first) * 25 - 1)
                want = ffmpeg_cell(take, frame)
                got = screen_cell(shot, tree, line)
                if want is None:
                    failures.append("ffmpeg gave no frame %d of %s" % (frame, take))
                    continue
                difference = float(abs(got - want).mean())
                print("line %d's picture beside ffmpeg's frame %d: mean difference %.1f" % (line, frame, difference))
                if os.environ.get("MOVANTO_KEEP_SCREEN"):
                    from PIL import Image
                    import numpy as np
                    both = np.concatenate([got, want], axis=1).astype(np.uint8)
                    Image.fromarray(both).resize((384, 144)).save(os.environ["MOVANTO_KEEP_SCREEN"] + ".%d.png" % line)
                if difference > 12:
                    dx, dy, near = best_offset(shot, tree, line, want)
                    failures.append("line %d's picture is not the take's frame %d (%.1f; it fits best %d, %d px "
                                    "away: %.1f)" % (line, frame, difference, dx, dy, near))
            for take, (first, last) in zip(takes, TAKES):
                r = subprocess.run([sys.executable, os.path.join(HERE, "dv_type1_check.py"), take, tape,
                                    str(first * 25), "=%d" % ((last - first) * 25)],
                                   capture_output=True, text=True, timeout=300)
                print(os.path.basename(take), r.stdout.strip() or "holds exactly the tape's frames %d..%d" %
                      (first * 25, last * 25 - 1))
                if r.returncode != 0:
                    failures.append("%s against the tape: %s" % (take, r.stdout.strip()))
        finally:
            if demo and demo.process.poll() is None:
                demo.process.kill()
            wm.kill()
            xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
