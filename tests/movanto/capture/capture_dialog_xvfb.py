#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox, the test-pattern camera
MOVANTO_TEST_CAPTURE=1) and records a take through the capture dialog: the import screen's
« Enregistrement » opens "Sélection de la source d'enregistrement", whose « Quitter » starts
nothing and keeps no "AudioVideo Record" "RecMode" (crudini); « Enregistrement » again and
« Vid. analogique » keep "RecMode" 1 and open "Enregistrement vidéo", whose preview area shows the camera's
picture (the flat grey of its composite input below the frame-number bars, PSNR >= 30 dB beside
that grey as the camera's description gives it); the preset "MPEG : DVD" picked in its list as a
person reads it, "Enregistrer", ten seconds, "Stop" and "OK" insert the take into the movie: ffprobe
reads an MPEG-2 stream of 720x576 at 25 frames per second whose pictures last as long as its
sound within a frame and as long as the take ran, and each of the camera's beeps starts within a
frame of the picture showing its white square (numpy over what ffmpeg decodes); "Instantané !"
three times before it writes three JPEG files that pass `jpeginfo -c` and whose frame-number bars
(read from djpeg's picture) rise from one to the next; the camera's tuner shows « + », « - » and
"Paramètres tuner", and "Avancé..." opens "Paramètres avancés" over the dialog; "Édition après
l'enregistrement..." opens its options, whose scene detection unlocks "Sauvegarder les scènes
comme prises...", and OK keeps the capture's scene bit: crudini reads "VideoCapture"
"CaptureOptionFlags" 39 (the default 5, 0x20 and the scene takes' 2) after the program ended; crudini reads the
dialog's settings "ANALOGRECORDVIDEO" "VideoDriver", "FLAGS", "X", "Y", "FRAMERATE". While the
preview runs the MIT-SCREEN-SAVER query shows the saver held off. The import screen's « Vidéo
analogique » opens the dialog straight, « Annuler » closes it; Alt+F4 and "Non" end the program.

Usage: capture_dialog_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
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
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from export_end_message import close_message, end_message_window  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import settings_file, start, windows, xdo  # noqa: E402
from movanto_modified_close_xvfb import click_button, close_answering_non, question  # noqa: E402
from xvfb_support import key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "import", "ffprobe", "crudini", "jpeginfo", "djpeg")
WALKER = os.path.join(TESTS, "movanto", "Formate", "woxv_export_walk.py")
IMPORT = 0x80          # the import screen's layout window
RECORD, STOP, PREVIEW, DURATION, PRESET, SNAPSHOT = 1013, 108, 32806, 963, 1198, 1018
ADVANCED, TUNER, CHANNEL_UP, CHANNEL_DOWN = 1016, 3474, 3472, 3473
EDIT_AFTER, SCENES, SCENE_TAKES = 4394, 980, 3475  # "Édition après l'enregistrement..." and two of its checks
CHOICE_ANALOG = 1014   # « Vid. analogique » of the source choice
PRESET_WORDS = ("MPEG", "DVD")  # the MPEG module's preset "MPEG : DVD", read on one line
TAKE_SECONDS = 10
BAR_ROWS, HEIGHT = 16, 576  # the camera's frame-number bars and its picture height
BAR_COUNT = 24              # bits of the frame number, the highest first
COMPOSITE_LUMA = 128        # the composite input's flat grey
AJOUTER = (-115, -17)       # the combining question's first button, from its bottom-right corner


def window_named(env, pattern, seconds=30):
    deadline, step = time.monotonic() + seconds, 0
    while time.monotonic() < deadline:
        found = xdo(env, "search", "--onlyvisible", "--name", pattern).stdout.split()
        if found:
            return found[0]
        step += 1
        xdo(env, "mousemove", str(300 + step % 20), "400")
        time.sleep(0.2)
    return None


def dialog_controls(env, control, frame):
    """The controls of the dialog that holds the activation: {id: (visible, rect)}."""
    from movanto_mainframe_xvfb import ask_program
    answer = ask_program(env, control, "windows-request", "windows.txt", window=frame)
    controls = {}
    if answer:
        for line in open(answer, encoding="utf-8", errors="replace").read().splitlines():
            f = line.split()
            if f and f[0] == "control" and len(f) >= 7:
                controls[int(f[1])] = (f[2] == "1", tuple(int(v) for v in f[3:7]))
    return controls


def click_rect(env, rect):
    x, y = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
    xdo(env, "mousemove", str(x), str(y), "click", "1")


def screen(env, root, name):
    path = os.path.join(root, name)
    subprocess.run(["import", "-window", "root", path], env=env, capture_output=True, timeout=60)
    return np.asarray(Image.open(path).convert("RGB")).astype(float) if os.path.exists(path) else None


def preview_psnr(shot, rect):
    """The preview area beside the camera's grey, below the scaled bar rows."""
    left, top, right, bottom = rect
    area = shot[top:bottom, left:right]
    if area.size == 0:
        return 0.0
    skip = int(np.ceil((bottom - top) * BAR_ROWS / HEIGHT)) + 2
    area = area[skip:-2, 2:-2]
    grey = (COMPOSITE_LUMA - 16) * 255.0 / 219.0
    # The white square of the first frame of each second may be in the picture: its pixels are left out.
    keep = np.abs(area - grey).max(axis=2) < 60
    if keep.mean() < 0.8:
        return 0.0
    mse = ((area[keep] - grey) ** 2).mean()
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def saver_held(env):
    code = ("from Xlib import display\nfrom Xlib.ext import screensaver\n"
            "d = display.Display()\nprint(d.screen().root.screensaver_query_info().state)\n")
    r = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=20)
    return r.stdout.strip()


def preset_entry(env, root, box):
    """The list's line that reads PRESET_WORDS from left to right: its first word's rectangle."""
    read = []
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


def beeps_on_squares(path, fps=25.0):
    """The worst distance in seconds from a white square's first picture to the nearest beep onset
    (the camera beeps over each second's first 40 ms), with the counts; None without both."""
    centre = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-an", "-vf",
                             "crop=64:64:(iw-64)/2:(ih-64)/2,scale=1:1", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                            capture_output=True, timeout=300).stdout
    bright = np.frombuffer(centre, np.uint8) > 128
    squares = np.nonzero(bright & ~np.concatenate(([False], bright[:-1])))[0] / fps
    pcm = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vn", "-ac", "1", "-ar",
                          "48000", "-f", "s16le", "-"], capture_output=True, timeout=300).stdout
    samples = np.frombuffer(pcm, "<i2")
    loud = np.nonzero(np.abs(samples.astype(np.int32)) > 3000)[0]
    onsets = [loud[0]] if loud.size else []
    for a, b in zip(loud[:-1], loud[1:]):
        if b - a > 24000:
            onsets.append(b)
    beeps = np.array(onsets) / 48000.0
    if not len(squares) or not len(beeps):
        return None, len(squares), len(beeps), len(samples) / 48000.0
    worst = max(float(np.min(np.abs(beeps - t))) for t in squares)
    return worst, len(squares), len(beeps), len(samples) / 48000.0


def snapshot_frame(path):
    """The frame number the camera's bars show in a JPEG file (djpeg's picture), or None."""
    r = subprocess.run(["djpeg", "-pnm", "-grayscale", path], capture_output=True, timeout=60)
    if r.returncode != 0:
        return None
    data = r.stdout
    # A binary PGM: "P5", width, height, maximum, then the rows.
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data[at + 1:at + 1 + width * height], np.uint8).reshape(height, width)
    row, bar = pixels[BAR_ROWS // 2].astype(int), width // BAR_COUNT
    bits = [row[i * bar + bar // 4:(i + 1) * bar - bar // 4].mean() > 128 for i in range(BAR_COUNT)]
    return sum(1 << (BAR_COUNT - 1 - i) for i, b in enumerate(bits) if b)


def probe(path):
    if path.upper().endswith(".WOXV"):
        r = subprocess.run([sys.executable, WALKER, path], capture_output=True, text=True, timeout=60)
        got = dict(re.findall(r"(\w+)=([-\d.]+)", r.stdout))
        return (r.stdout.startswith("OK"), int(got.get("video", 0)), float(got.get("rate", 0)), r.stdout.strip(),
                int(got.get("samples", 0)) / 48000.0)
    r = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "default=nw=1", path],
                       capture_output=True, text=True, timeout=120)
    got = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
    num, _, den = got.get("r_frame_rate", "0/1").partition("/")
    rate = float(num) / float(den or 1) if float(den or 1) else 0.0
    frames = int(got.get("nb_read_frames", "0") or 0)
    return r.returncode == 0 and frames > 0, frames, rate, r.stdout.strip(), None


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
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        control = os.path.join(root, "control")
        os.makedirs(control)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control,
                   MOVANTO_TEST_CAPTURE="1")
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        subprocess.run(["xset", "s", "2"], env=env, capture_output=True, timeout=20)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, frame = start(program, env)
            if not frame:
                failures.append("no main frame within 60 s")
                return report(failures)
            skin = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps",
                                "woxgui.4.0", "mainscreen", "CImportWindow.ini")
            ini = configparser.ConfigParser(interpolation=None)
            ini.read(skin, encoding="latin-1")
            def import_button(name):
                """The import screen's button on the screen, once the screen shows."""
                rect = tuple(int(v) for v in ini[name]["rect"].split(","))
                deadline = time.monotonic() + 30
                while time.monotonic() < deadline:
                    answer = layout_windows(env, control, frame)
                    panel = answer[0].get(IMPORT) if answer else None
                    if panel and panel[0]:
                        left, top = panel[1][0], panel[1][1]
                        return (left + rect[0], top + rect[1], left + rect[2], top + rect[3])
                    time.sleep(0.3)
                return None

            def source_choice():
                """« Enregistrement » and its dialog's controls, or None."""
                click_rect(env, import_button("ID_RECDEC"))
                window = window_named(env, "lection de la source d", 15)
                if not window:
                    return None, {}
                deadline, found = time.monotonic() + 15, {}
                while time.monotonic() < deadline and CHOICE_ANALOG not in found:
                    found = dialog_controls(env, control, window)
                    time.sleep(0.2)
                return window, found

            ini_path = settings_file(env["MOVANTO_SHARED_DIR"])

            def rec_mode():
                r = subprocess.run(["crudini", "--get", ini_path or "", "AudioVideo Record", "RecMode"],
                                   capture_output=True, text=True, timeout=20)
                return r.stdout.strip()

            # « Enregistrement », « Quitter »: nothing starts and no choice is kept.
            choice, found = source_choice()
            if not choice or 2 not in found:
                failures.append("« Enregistrement » opened no \"Sélection de la source d'enregistrement\"")
                return report(failures)
            click_rect(env, found[2][1])
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and window_named(env, "lection de la source d", 0.3):
                time.sleep(0.2)
            if rec_mode():
                failures.append(f"« Quitter » kept the choice {rec_mode()!r}")
            if window_named(env, "^Enregistrement vid", 2):
                failures.append("« Quitter » started a recording dialog")
            # « Enregistrement », « Vid. analogique »: the choice 1 kept, the capture dialog opens.
            choice, found = source_choice()
            if not choice:
                failures.append("« Enregistrement » did not open the source choice again")
                return report(failures)
            click_rect(env, found[CHOICE_ANALOG][1])
            dialog = window_named(env, "^Enregistrement vid", 30)
            if not dialog:
                failures.append("« Vid. analogique » opened no \"Enregistrement vidéo\"")
                print("its standard error ends:", demo.err()[-3000:])
                return report(failures)
            if rec_mode() != "1":
                failures.append(f"« Vid. analogique » kept the choice {rec_mode()!r}, not 1")
            print("« Enregistrement », « Vid. analogique » opened \"Enregistrement vidéo\"")
            # The preview inside the dialog shows the camera's picture.
            best, controls = 0.0, {}
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and best < 30:
                controls = dialog_controls(env, control, dialog)
                if PREVIEW in controls:
                    shot = screen(env, root, "preview.png")
                    if shot is not None:
                        best = max(best, preview_psnr(shot, controls[PREVIEW][1]))
                time.sleep(0.3)
            print(f"the preview area beside the camera's grey: {best:.1f} dB")
            if best < 30:
                failures.append(f"the preview area shows no camera picture ({best:.1f} dB beside its grey)")
            # "Instantané !" three times: three JPEG takes of rising frame numbers.
            if SNAPSHOT not in controls:
                failures.append(f"the dialog lists no \"Instantané !\" button: {sorted(controls)}")
            else:
                pictures = []
                for shot_number in range(3):
                    before = set(glob.glob(os.path.join(root, "**", "*.jpg"), recursive=True))
                    click_rect(env, controls[SNAPSHOT][1])
                    deadline, new = time.monotonic() + 20, set()
                    while time.monotonic() < deadline and not new:
                        new = set(glob.glob(os.path.join(root, "**", "*.jpg"), recursive=True)) - before
                        time.sleep(0.2)
                    if not new:
                        failures.append(f"snapshot {shot_number + 1} wrote no JPEG file")
                        break
                    pictures.append(sorted(new)[0])
                    time.sleep(0.5)  # the next snapshot a few frames later
                frames = []
                for picture in pictures:
                    check = subprocess.run(["jpeginfo", "-c", picture], capture_output=True, text=True, timeout=30)
                    if check.returncode != 0 or not check.stdout.strip().endswith("OK"):
                        failures.append(f"jpeginfo finds {picture} broken: {check.stdout.strip()}")
                    frames.append(snapshot_frame(picture))
                print("snapshots:", [os.path.basename(p) for p in pictures], "frames:", frames)
                if len(frames) == 3 and not (None not in frames and frames[0] < frames[1] < frames[2]):
                    failures.append(f"the snapshots' frame numbers do not rise: {frames}")
            # The camera's tuner brings its buttons; "Avancé..." opens the advanced settings.
            hidden = [i for i in (TUNER, CHANNEL_UP, CHANNEL_DOWN, ADVANCED) if not controls.get(i, (False,))[0]]
            if hidden:
                failures.append(f"the tuner and advanced buttons {hidden} are not shown for the camera")
            else:
                click_rect(env, controls[ADVANCED][1])
                advanced = window_named(env, "tres avanc", 20)
                if not advanced:
                    failures.append("« Avancé... » opened no \"Paramètres avancés\"")
                else:
                    # Closed as a person closes it: Escape.
                    xdo(env, "windowactivate", advanced)
                    xdo(env, "windowfocus", advanced)
                    key_to_closing_window(env, advanced, "Escape")
                    deadline = time.monotonic() + 10
                    while time.monotonic() < deadline and window_named(env, "tres avanc", 0.3):
                        time.sleep(0.3)
                    if window_named(env, "tres avanc", 0.3):
                        failures.append("\"Paramètres avancés\" did not close on Escape")
                        key_to_closing_window(env, advanced, "alt+F4")
                    print("« Avancé... » opened \"Paramètres avancés\"")
                deadline, controls = time.monotonic() + 20, {}
                while time.monotonic() < deadline and RECORD not in controls:
                    controls = dialog_controls(env, control, dialog)
                    time.sleep(0.3)
            # "Édition après l'enregistrement...": scene detection checked and kept on OK.
            if EDIT_AFTER not in controls:
                failures.append("the dialog lists no \"Édition après l'enregistrement...\" button")
            else:
                click_rect(env, controls[EDIT_AFTER][1])
                options = window_named(env, "dition apr", 20)
                found = {}
                deadline = time.monotonic() + 20
                while options and time.monotonic() < deadline and not (SCENES in found and 1 in found):
                    found = dialog_controls(env, control, options)
                    time.sleep(0.3)
                if not options or SCENES not in found or 1 not in found:
                    failures.append(f"the edit-after-recording options did not open with their checks: {sorted(found)}")
                else:
                    click_rect(env, found[SCENES][1])
                    # The scene takes' check comes free once scene detection is on: a click checks it.
                    click_rect(env, found[SCENE_TAKES][1])
                    click_rect(env, found[1][1])
                    deadline = time.monotonic() + 20
                    while time.monotonic() < deadline and window_named(env, "dition apr", 0.3):
                        time.sleep(0.3)
                    print("« Édition après l'enregistrement... »: scene detection and scene takes checked, OK")
                deadline, controls = time.monotonic() + 20, {}
                while time.monotonic() < deadline and RECORD not in controls:
                    controls = dialog_controls(env, control, dialog)
                    time.sleep(0.3)
            # The saver (2 s, "xset s 2") stays off while the preview runs and nothing moves.
            deadline, states = time.monotonic() + 5, set()
            while time.monotonic() < deadline:
                states.add(saver_held(env))
                time.sleep(0.2)
            print("screen saver states during the preview:", sorted(states))
            if "1" in states or not states:
                failures.append(f"the screen saver came on while the preview ran ({sorted(states)})")
            # The preset chosen in its list, as a person reads it there.
            if PRESET in controls:
                combo = controls[PRESET][1]
                click_rect(env, combo)
                box = (combo[0], combo[3], combo[2], combo[3] + 260)
                entry, read = preset_entry(env, root, box)
                if not entry:
                    failures.append(f"the preset list shows no {' : '.join(PRESET_WORDS)} entry ({rs.shown(read)})")
                    return report(failures)
                click_rect(env, (entry[0], entry[1], entry[2], entry[3]))
                time.sleep(1.0)
                controls = dialog_controls(env, control, dialog)
            if RECORD not in controls or STOP not in controls:
                failures.append(f"the dialog lists no record or stop button: {sorted(controls)}")
                return report(failures)
            started = time.monotonic()
            click_rect(env, controls[RECORD][1])
            # Recording: the stop button is enabled; it stops the take after TAKE_SECONDS.
            time.sleep(TAKE_SECONDS)
            controls = dialog_controls(env, control, dialog)
            if STOP not in controls:
                failures.append("the recording did not start (a message holds the activation)")
                return report(failures)
            click_rect(env, controls[STOP][1])
            ran = time.monotonic() - started
            # The first take of a sound device says that its rate is measured from now on.
            notice = end_message_window(env, 10)
            if notice:
                close_message(env, notice)
            deadline, controls = time.monotonic() + 20, {}
            while time.monotonic() < deadline and not (1 in controls and RECORD in controls):
                notice = end_message_window(env, 0.3)
                if notice:
                    close_message(env, notice)
                controls = dialog_controls(env, control, dialog)
                time.sleep(0.3)
            ok = controls.get(1) if RECORD in controls else None
            if not ok:
                failures.append("the dialog lists no OK button")
                return report(failures)
            shown = windows(env, ".")
            click_rect(env, ok[1])
            # The snapshots are takes too: several takes ask whether they go into this movie or each
            # into a new one; « Ajouter », the first of the two buttons, keeps them in this one.
            combine = question(env, shown, timeout=10)
            if combine:
                click_button(env, combine, AJOUTER)
            else:
                failures.append("OK with several takes asked nothing about combining them")
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and window_named(env, "^Enregistrement vid", 0.5):
                time.sleep(0.2)
            # With the dialog gone the saver is free again: it comes on once nothing moves.
            deadline, state = time.monotonic() + 15, ""
            while time.monotonic() < deadline and state != "1":
                state = saver_held(env)
                time.sleep(0.3)
            print("screen saver state after OK:", state)
            if state != "1":
                failures.append("the screen saver stayed held off after the dialog closed")
            xdo(env, "mousemove", "300", "401")
            if os.environ.get("CAPTURE_CHECK_SHOTS"):
                screen(env, os.environ["CAPTURE_CHECK_SHOTS"], "after-ok.png")
            takes = [f for f in glob.glob(os.path.join(root, "**", "Enregistrement*.*"), recursive=True)
                     if os.path.splitext(f)[1].upper() in (".WOXV", ".MPG", ".AVI")]
            print("takes on disk:", takes)
            if os.environ.get("CAPTURE_CHECK_SHOTS"):
                for t in takes:
                    shutil.copy(t, os.environ["CAPTURE_CHECK_SHOTS"])
            if not takes:
                failures.append("no take file was written")
            else:
                good, frames, rate, line, sound = probe(takes[0])
                print("the take reads:", line)
                if not good:
                    failures.append(f"the take does not read: {line}")
                elif abs(rate - 25.0) > 1e-6:
                    failures.append(f"the take runs at {rate} frames per second, not 25")
                elif not 25 <= frames <= (ran + 1.0) * 25:
                    failures.append(f"the take holds {frames} frames for about {ran:.1f} s")
                elif sound is not None and abs(frames - sound * 25) > 1.0:
                    failures.append(f"the take holds {frames} frames beside {sound:.3f} s of its sound")
                if good and takes[0].upper().endswith(".MPG"):
                    if "codec_name=mpeg2video" not in line or "width=720" not in line or "height=576" not in line:
                        failures.append(f"the take is not a 720x576 MPEG-2 stream: {line}")
                    worst, squares, beeps, sound = beeps_on_squares(takes[0])
                    print(f"squares={squares} beeps={beeps} worst={worst} sound={sound:.3f} s")
                    if abs(frames - sound * 25) > 1.0:
                        failures.append(f"the take holds {frames} pictures beside {sound:.3f} s of its sound")
                    if worst is None or abs(squares - beeps) > 1 or squares < TAKE_SECONDS - 2:
                        failures.append(f"the take shows {squares} squares beside {beeps} beeps")
                    elif worst > 1.0 / 25 + 0.012:  # a frame, and the encoder's own start of the sound
                        failures.append(f"a beep lies {worst:.3f} s from its white square")
            got = {}
            for key in ("VideoDriver", "FLAGS", "X", "Y", "FRAMERATE"):
                r = subprocess.run(["crudini", "--get", ini_path or "", "ANALOGRECORDVIDEO", key],
                                   capture_output=True, text=True, timeout=20)
                got[key] = r.stdout.strip()
            print("settings:", got)
            if not got["VideoDriver"] or got["X"] != "720" or got["Y"] != "576" or got["FLAGS"] != "5" or \
                    abs(float(got["FRAMERATE"] or 0) - 0.04) > 1e-9:
                failures.append(f"the dialog's settings read {got}")
            # The program writes its log behind; the line of the inserted take is waited for.
            deadline, log = time.monotonic() + 30, ""
            while time.monotonic() < deadline and "capture take inserted" not in log:
                logs = glob.glob(os.path.join(env["MOVANTO_SHARED_DIR"], "**", "movanto.log"), recursive=True)
                log = "".join(open(p, encoding="utf-8", errors="replace").read() for p in logs)
                xdo(env, "mousemove", "300", str(400 + int(time.monotonic() * 10) % 20))
                time.sleep(0.3)
            if "capture take inserted" not in log:
                failures.append("the take was not inserted into the movie; the log ends: " +
                                " | ".join(log.splitlines()[-12:]))
            # The import screen's « Vidéo analogique » opens the dialog straight; « Annuler » closes it.
            click_rect(env, import_button("ID_RECORD_AV"))
            again = window_named(env, "^Enregistrement vid", 30)
            if not again:
                failures.append("« Vidéo analogique » opened no \"Enregistrement vidéo\"")
            else:
                deadline, found = time.monotonic() + 20, {}
                while time.monotonic() < deadline and not (2 in found and RECORD in found):
                    found = dialog_controls(env, control, again)
                    time.sleep(0.3)
                if 2 in found:
                    click_rect(env, found[2][1])
                deadline = time.monotonic() + 20
                while time.monotonic() < deadline and window_named(env, "^Enregistrement vid", 0.3):
                    time.sleep(0.2)
                print("« Vidéo analogique » opened \"Enregistrement vidéo\" again, « Annuler » closed it")
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"Alt+F4 and \"Non\" did not end the program with 0 ({code})")
            r = subprocess.run(["crudini", "--get", ini_path or "", "VideoCapture", "CaptureOptionFlags"],
                               capture_output=True, text=True, timeout=20)
            print("VideoCapture CaptureOptionFlags after the end:", r.stdout.strip())
            if r.stdout.strip() != str(5 | 0x20 | 2):
                failures.append(f"the options kept \"CaptureOptionFlags\" {r.stdout.strip()!r}, not 39")
        finally:
            if demo and demo.process.poll() is None:
                demo.process.kill()
            wm.kill()
            xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
