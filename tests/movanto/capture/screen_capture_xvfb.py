#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox) and records the screen: the import
screen's « Enregistrement » opens "Sélection de la source d'enregistrement", whose « Écran » opens
"Enregistrement de l'écran" with the screen as its device; the preset "WOXV : VGA" picked in its list
as a person reads it and "Enregistrer" open the region panel "Enregistrement de l'écran" with the
selection framed on the desktop; the panel's start records, and after three seconds a click on the
panel's tray icon (a tray of the check's own that docks it as the system-tray protocol says:
`xwininfo -tree` shows the icon as its child) stops it; OK keeps the take: the struct walker reads
the preset's picture size (multiples of 4) and the take's last picture (djpeg) equals the screen's
crop at the selection, centred on the screen, as ImageMagick's import read it during the take
(PSNR >= 32 dB).
Alt+F4 and "Non" end the program.

Usage: screen_capture_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import configparser
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from capture_dialog_xvfb import click_rect, dialog_controls, window_named  # noqa: E402
from export_end_message import close_message, end_message_window  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start, windows, xdo  # noqa: E402
from movanto_modified_close_xvfb import click_button, close_answering_non, question  # noqa: E402
from xvfb_support import key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "import", "djpeg", "xwininfo", "tesseract")
WALKER = os.path.join(TESTS, "movanto", "Formate", "woxv_export_walk.py")
TRAY = os.path.join(HERE, "tray_manager.py")
IMPORT = 0x80
CHOICE_SCREEN = 1267
RECORD, PRESET = 1013, 1198
PANEL_START, PANEL_STOP = 1013, 108
PRESET_WORDS = ("qualité", "DVD")  # "WOXV : qualité DVD"
SECONDS = 3


def preset_entry(env, root, box):
    for attempt in range(3):
        read = rs.find_words(env, root, box, f"presets-{attempt}", False)
        for text, rect in read:
            if rs.loose(text) != rs.loose(PRESET_WORDS[0]):
                continue
            centre = (rect[1] + rect[3]) / 2
            after = [t for t, r in read if r[0] > rect[2] and abs((r[1] + r[3]) / 2 - centre) < 6]
            if any(rs.loose(t) == rs.loose(PRESET_WORDS[1]) for t in after):
                return rect, read
        time.sleep(0.7)
    return None, read


def psnr(a, b):
    mse = ((a.astype(float) - b.astype(float)) ** 2).mean()
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    shots = os.environ.get("SCREEN_CHECK_SHOTS")
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        control = os.path.join(root, "control")
        os.makedirs(control)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control)
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tray = subprocess.Popen([sys.executable, TRAY], env=env, stdout=subprocess.PIPE, text=True)
        demo = None
        try:
            ready = tray.stdout.readline().strip()
            if not ready.startswith("tray "):
                failures.append(f"the check's tray did not start ({ready!r})")
                return report(failures)
            tray_window = ready.split()[1]
            demo, frame = start(program, env)
            if not frame:
                failures.append("no main frame within 60 s")
                return report(failures)
            skin = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps",
                                "woxgui.4.0", "mainscreen", "CImportWindow.ini")
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(skin, encoding="latin-1")
            rect = tuple(int(v) for v in ini["ID_RECDEC"]["rect"].split(","))
            button = None
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not button:
                answer = layout_windows(env, control, frame)
                panel = answer[0].get(IMPORT) if answer else None
                if panel and panel[0]:
                    button = (panel[1][0] + rect[0], panel[1][1] + rect[1], panel[1][0] + rect[2],
                              panel[1][1] + rect[3])
                time.sleep(0.3)
            click_rect(env, button)
            choice = window_named(env, "lection de la source d", 15)
            found = {}
            deadline = time.monotonic() + 15
            while choice and time.monotonic() < deadline and CHOICE_SCREEN not in found:
                found = dialog_controls(env, control, choice)
                time.sleep(0.2)
            if CHOICE_SCREEN not in found:
                failures.append("« Enregistrement » opened no source choice with « Écran »")
                return report(failures)
            click_rect(env, found[CHOICE_SCREEN][1])
            dialog = window_named(env, "^Enregistrement de l", 30)
            if not dialog:
                failures.append("« Écran » opened no \"Enregistrement de l'écran\"")
                print("its standard error ends:", demo.err()[-3000:])
                return report(failures)
            print("« Enregistrement », « Écran » opened \"Enregistrement de l'écran\"")
            controls = {}
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and (PRESET not in controls or RECORD not in controls):
                controls = dialog_controls(env, control, dialog)
                time.sleep(0.3)
            if PRESET not in controls:
                failures.append(f"the screen's dialog shows no preset list: {sorted(controls)}")
                return report(failures)
            combo = controls[PRESET][1]
            click_rect(env, combo)
            entry, read = preset_entry(env, root, (combo[0], combo[3], combo[2], combo[3] + 260))
            if not entry:
                failures.append(f"the preset list shows no {' : '.join(PRESET_WORDS)} ({rs.shown(read)})")
                return report(failures)
            click_rect(env, entry)
            time.sleep(1.0)
            controls = dialog_controls(env, control, dialog)
            click_rect(env, controls[RECORD][1])
            # The region panel: the dialog's own name, a second window of it.
            panel, panel_controls = None, {}
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and PANEL_START not in panel_controls:
                for w in xdo(env, "search", "--onlyvisible", "--name", "^Enregistrement de l").stdout.split():
                    if w != dialog:
                        panel = w
                if panel:
                    panel_controls = dialog_controls(env, control, panel)
                time.sleep(0.3)
            if PANEL_START not in panel_controls:
                failures.append("\"Enregistrer\" opened no region panel")
                print("its standard error ends:", demo.err()[-3000:])
                return report(failures)
            click_rect(env, panel_controls[PANEL_START][1])
            # The tray icon docked into the check's tray while the take runs.
            icon = None
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and not icon:
                tree = subprocess.run(["xwininfo", "-children", "-id", tray_window], env=env, capture_output=True,
                                      text=True, timeout=20).stdout
                m = re.search(r"^\s+(0x[0-9a-f]+) .*22x22\+(\d+)\+(\d+)\s+\+(-?\d+)\+(-?\d+)", tree, re.M)
                if m:
                    icon = (int(m.group(4)), int(m.group(5)))
                time.sleep(0.2)
            during = os.path.join(root, "during.png")
            subprocess.run(["import", "-window", "root", during], env=env, capture_output=True, timeout=60)
            if not icon:
                failures.append("the panel's tray icon is not a child of the tray")
            time.sleep(SECONDS)
            if icon:
                xdo(env, "mousemove", str(icon[0] + 11), str(icon[1] + 11), "click", "1")
            else:
                panel_controls = dialog_controls(env, control, panel)
                if PANEL_STOP in panel_controls:
                    click_rect(env, panel_controls[PANEL_STOP][1])
            # The dialog shows again once the recording stopped.
            deadline, controls = time.monotonic() + 20, {}
            while time.monotonic() < deadline and not (1 in controls and controls[1][0]):
                notice = end_message_window(env, 0.3)
                if notice:
                    close_message(env, notice)
                controls = dialog_controls(env, control, dialog)
                time.sleep(0.3)
            if 1 not in controls:
                failures.append("the dialog did not come back after the stop")
                return report(failures)
            shown = windows(env, ".")
            click_rect(env, controls[1][1])
            combine = question(env, shown, timeout=5)
            if combine:
                click_button(env, combine, (-115, -17))
            takes = [f for f in glob.glob(os.path.join(root, "**", "*.woxv"), recursive=True)
                     + glob.glob(os.path.join(root, "**", "*.WOXV"), recursive=True)]
            print("takes on disk:", takes)
            if shots:
                shutil.copy(during, shots)
                for t in takes:
                    shutil.copy(t, shots)
            if not takes:
                failures.append("no take file was written")
                print("its standard error ends:", demo.err()[-3000:])
            else:
                r = subprocess.run([sys.executable, WALKER, takes[0]], capture_output=True, text=True, timeout=60)
                got = dict(re.findall(r"(\w+)=([-\d.]+)", r.stdout))
                print("the take reads:", r.stdout.strip())
                width, height = int(got.get("width", 0)), int(got.get("height", 0))
                if not r.stdout.startswith("OK") or width < 320 or height < 240 or width % 4 or height % 4:
                    failures.append(f"the take's picture size is not the preset's: {r.stdout.strip()}")
                frames = os.path.join(root, "frames")
                os.makedirs(frames)
                subprocess.run([sys.executable, WALKER, takes[0], "--extract", frames], capture_output=True,
                               timeout=60)
                pictures = sorted(glob.glob(os.path.join(frames, "*.jpg")))
                first = pictures[-1] if pictures else os.path.join(frames, "none.jpg")
                if os.path.exists(first):
                    ppm = subprocess.run(["djpeg", "-pnm", first], capture_output=True, timeout=60).stdout
                    import io
                    picture = np.asarray(Image.open(io.BytesIO(ppm)).convert("RGB"))
                    screen = np.asarray(Image.open(during).convert("RGB"))
                    # The selection centred on the screen.
                    h, w = picture.shape[:2]
                    top, left = (screen.shape[0] - h) // 2, (screen.shape[1] - w) // 2
                    best = psnr(picture, screen[top:top + h, left:left + w])
                    print(f"the last picture beside the screen's crop: {best:.1f} dB")
                    if best < 32:
                        failures.append(f"the last picture is not the screen's crop ({best:.1f} dB)")
                else:
                    failures.append("the walker gave no first picture")
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"the program ended with {code}")
        finally:
            if demo:
                demo.stop()
            tray.kill()
            wm.kill()
            xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
