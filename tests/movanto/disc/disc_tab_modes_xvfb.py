#!/usr/bin/python3
"""Runs movanto on an X server of its own (openbox) with a 4 s movie of a testsrc clip and a sine
(no picture on it) and uses the burn tab's controls as the person does:
  - the tool bar's tab "Graver" shows the disc-maker component's tab with the line "Titre 1";
  - File › "Mode avancé" (found by tesseract): the component is asked to show its tab in the
    advanced mode and the line of the title grows by what the title holds (its movie's name, its
    length "0:04" and its chapters, read by tesseract); the same command again brings the plain
    line back;
  - "Diaporama" on a movie without pictures or sounds for a slide show: a message says so (a new
    window whose text tesseract reads) and Return closes it, and no slide-show file is written;
  - "Encodeur...": the MPEG encoder dialog draws its bitrate and quality faders (the skin's track
    colour, PIL) and its "Qualité" group shows the encoder's effort 3 (tesseract);
  - Alt+F4 ends the program.
Usage: disc_tab_modes_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "road"))

import road_screen as rs  # noqa: E402
from graver_xvfb import open_burn_tab, wait_log  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, start_on_edit_screen, xdo  # noqa: E402
from movie_files import make_arrangement  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "import", "ffmpeg", "sox", "tesseract")
FADER_TRACK = (84, 170, 176)  # the skin's fader track (woxgui.4.0's fader_track.bmp)


def title_line(env, root, rect, name):
    """What tesseract reads on the tab's first title line (34 to 54 px below its top)."""
    left, top, right, _ = rect
    return " ".join(t for t, _ in rs.find_words(env, root, (left + 10, top + 30, right - 10, top + 56), name, False))


def visible_windows(env):
    return set(xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split())


def digits(rgb, field, root):
    """The number tesseract reads in a white edit field (its dark ink, one line, digits only)."""
    from PIL import Image
    import numpy as np
    left, top, right, bottom = field
    ink = rgb[top + 2:bottom - 2, left + 2:right - 2].mean(axis=2) < 110
    picture = Image.fromarray(np.where(ink, 0, 255).astype(np.uint8))
    picture = picture.resize((picture.width * 4, picture.height * 4), Image.LANCZOS)
    path = os.path.join(root, "digits.png")
    picture.save(path)
    done = subprocess.run(["tesseract", path, "-", "--psm", "7", "-c", "tessedit_char_whitelist=0123456789"],
                          capture_output=True, text=True, timeout=60)
    return done.stdout.strip()


def check_encoder_dialog(env, root, rect, failures):
    """"Encodeur..." left of "Graver": the MPEG encoder dialog's two faders drawn (rows of the
    skin's fader track colour in its "Débit binaire" and "Qualité" groups, PIL) and the quality's
    value 3 in its edit (tesseract); Escape closes it."""
    from PIL import Image
    import numpy as np
    _, _, right, bottom = rect
    xdo(env, "mousemove", str(right - 170), str(bottom - 25))
    xdo(env, "click", "1")
    dialog = rs.new_window(env, "encodeur MPEG", 20)
    if not dialog:
        failures.append("Encodeur... opened no MPEG encoder dialog")
        return
    time.sleep(1.0)
    box = rs.window_rect(env, dialog)
    shot = os.path.join(root, "encoder.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, timeout=30)
    rgb = np.asarray(Image.open(shot).convert("RGB")).astype(int)[box[1]:box[3], box[0]:box[2]]
    track = (np.abs(rgb - np.array(FADER_TRACK)).max(axis=2) <= 12)
    rows = np.nonzero(track.sum(axis=1) >= 60)[0]
    bands = [r for i, r in enumerate(rows) if i == 0 or r - rows[i - 1] > 8]
    print(f"the encoder dialog at {box}: fader tracks in the rows {bands}")
    if len(bands) < 2:
        failures.append(f"the encoder dialog draws {len(bands)} fader tracks, not those of its bitrate and quality")
    found = rs.find_words(env, root, box, "encoder-words", False)
    label = [r for t, r in found if t.startswith("Qualit")]
    if not label:
        failures.append(f"the encoder dialog shows no \"Qualité\": {rs.shown(found)}")
    else:
        left, _, _, below = label[0]
        full = np.asarray(Image.open(shot).convert("RGB")).astype(int)
        fields = rs.edit_fields(full, (left - 10, below, left + 200, below + 40), width=50)
        value = digits(full, fields[0], root) if fields else None
        print(f"the Qualité group's edit {fields[:1]} reads {value!r}")
        if value != "3":
            failures.append(f"the encoder dialog's Qualité group shows no value 3: {value!r} in {fields}")
    xdo(env, "key", "--window", dialog, "Escape")
    time.sleep(1.0)


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film = make_arrangement(edit, root, "Film", 4)
        log = os.path.join(root, "discwright.log")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_DISCWRIGHT_LOG=log)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            shown = open_burn_tab(program, env, control, frame)
            if not shown or not shown[0]:
                return report([f"the tab Graver did not show the component's tab: {shown}"])
            rect = shown[0]
            time.sleep(1.0)
            plain = title_line(env, root, rect, "plain")
            print(f"the title's line reads {plain!r}")
            if not re.search(r"Titre\s*1", plain) or "Film" in plain:
                failures.append(f"the plain tab's title line reads {plain!r}")

            # File › Mode avancé: the component shows the title's content.
            if rs.choose(env, root, frame, "Fichier", "avancé", failures, "File › Mode avancé"):
                if not wait_log(log, r"^ShowEditTab \d+ flags=0x4000000$", 10):
                    failures.append("the component was not asked for its advanced tab")
                time.sleep(1.0)
                advanced = title_line(env, root, rect, "advanced")
                print(f"in the advanced mode the title's line reads {advanced!r}")
                if not re.search(r"Titre\s*1\s*:\s*Film", advanced) or "0:04" not in advanced or \
                        not re.search(r"\bchapitres?\b", advanced):
                    failures.append(f"the advanced tab's title line reads {advanced!r}")
                if rs.choose(env, root, frame, "Fichier", "avancé", failures, "File › Mode avancé again"):
                    time.sleep(1.5)
                    again = title_line(env, root, rect, "plain-again")
                    if "Film" in again or not re.search(r"Titre\s*1", again):
                        failures.append(f"after the second Mode avancé the title line reads {again!r}")

            # Diaporama without pictures: said in a message, nothing written.
            before = visible_windows(env)
            left, _, _, bottom = rect
            xdo(env, "mousemove", str(left + 60), str(bottom - 25))
            xdo(env, "click", "1")
            deadline = time.monotonic() + 15
            new = set()
            while time.monotonic() < deadline and not new:
                time.sleep(0.3)
                new = visible_windows(env) - before
            if not new:
                failures.append("Diaporama on a movie without pictures showed nothing")
            else:
                window = sorted(new)[0]
                box = rs.window_rect(env, window)
                read = " ".join(t for t, _ in rs.find_words(env, root, box, "slides-message", True)) if box else ""
                print(f"Diaporama's message reads {read!r}")
                if "aucune image" not in read.lower():
                    failures.append(f"Diaporama's message reads {read!r}")
                xdo(env, "key", "Return")
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and window in visible_windows(env):
                    time.sleep(0.3)
                if window in visible_windows(env):
                    failures.append("Return did not close Diaporama's message")
            if os.path.exists(os.path.splitext(film)[0] + ".m3x"):
                failures.append("a slide-show file was written for a movie without pictures")
            check_encoder_dialog(env, root, rect, failures)
            close_with_alt_f4(env, demo, frame, failures, "after the disc tab's controls")
        finally:
            end_demos([demo] if demo else [], xvfb)
            wm.terminate()
            wm.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
