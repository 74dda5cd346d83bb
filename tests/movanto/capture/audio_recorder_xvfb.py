#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home, openbox) with a sox-made 48 kHz stereo tone as
its wave-in input (MOVANTO_AUDIO_IN) and records a take through the audio recorder: the import
screen's « Enregistrement » and the source choice's « Audio » open "Enregistrement audio" with its
device and quality lists; « Écran » (monitoring) moves the level meters (ImageMagick's captures,
PIL); "Enregistrer", about five seconds, "Stop" and « Utiliser » keep the take: its WAV (ffprobe:
48000 Hz, two channels) holds the input's samples from where the recording began (numpy: the
offset found, then equal sample for sample) and its ".H0" the larger magnitude of each block of
128 frames per channel (numpy); the log names the take "Take1". « Avancé... » with « Enregistrement
mono » ticked and « Annuler » changes nothing: the second take, "Take2", is stereo.
Alt+F4 and "Non" end the program.

Usage: audio_recorder_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import configparser
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time
import wave

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, HERE)

from capture_dialog_xvfb import dialog_controls, window_named  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start, xdo  # noqa: E402
from movanto_modified_close_xvfb import click_button, close_answering_non  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "import", "ffprobe", "sox")
IMPORT = 0x80  # the import screen's layout window
CHOICE_AUDIO = 1017  # « Audio » of the source choice
DEVICE, QUALITY, RECORD, STOP, MONITOR, LEFT, RIGHT = 813, 1198, 1013, 32769, 403, 1200, 1201
ADVANCED = 1016  # « Avancé... »
UTILISER = (-115, -17)  # the question's first button, from its bottom-right corner


def wait_controls(env, control, window, wanted, seconds=20):
    deadline, found = time.monotonic() + seconds, {}
    while time.monotonic() < deadline and not all(w in found for w in wanted):
        found = dialog_controls(env, control, window)
        time.sleep(0.2)
    return found


def click_rect(env, rect):
    x, y = (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2
    xdo(env, "mousemove", str(x), str(y), "click", "1")


def shot(env, root, name):
    path = os.path.join(root, name)
    subprocess.run(["import", "-window", "root", path], env=env, capture_output=True, timeout=60)
    return np.asarray(Image.open(path).convert("RGB")).astype(int) if os.path.exists(path) else None


def read_wave(path):
    with wave.open(path) as w:
        return w.getframerate(), w.getnchannels(), np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(
            -1, w.getnchannels())


def takes(root):
    return sorted(p for p in glob.glob(os.path.join(root, "**", "*.WAV"), recursive=True)
                  if "input" not in os.path.basename(p))


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        source = os.path.join(root, "input.wav")
        # Two tones with a slow swell, so that every stretch of the input is found at one offset.
        subprocess.run(["sox", "-n", "-q", "-r", "48000", "-c", "2", "-b", "16", source, "synth", "40",
                        "sine", "440", "sine", "660", "tremolo", "0.37", "60", "vol", "0.5"], check=True, timeout=60)
        rate, channels, original = read_wave(source)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        control = os.path.join(root, "control")
        os.makedirs(control)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=control,
                   MOVANTO_AUDIO_IN=source)
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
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
            rect = tuple(int(v) for v in ini["ID_RECDEC"]["rect"].split(","))
            deadline, button = time.monotonic() + 30, None
            while time.monotonic() < deadline and not button:
                answer = layout_windows(env, control, frame)
                panel = answer[0].get(IMPORT) if answer else None
                if panel and panel[0]:
                    left, top = panel[1][0], panel[1][1]
                    button = (left + rect[0], top + rect[1], left + rect[2], top + rect[3])
                time.sleep(0.3)
            if not button:
                failures.append("the import screen shows no « Enregistrement »")
                return report(failures)
            click_rect(env, button)
            choice = window_named(env, "lection de la source d", 15)
            found = wait_controls(env, control, choice, [CHOICE_AUDIO]) if choice else {}
            if CHOICE_AUDIO not in found:
                failures.append("« Enregistrement » offered no « Audio »")
                return report(failures)
            click_rect(env, found[CHOICE_AUDIO][1])
            recorder = window_named(env, "^Enregistrement audio$", 30)
            if not recorder:
                failures.append("« Audio » opened no \"Enregistrement audio\"")
                return report(failures)
            found = wait_controls(env, control, recorder, [DEVICE, QUALITY, RECORD, STOP, MONITOR, LEFT, RIGHT])
            missing = [c for c in (DEVICE, QUALITY, RECORD, STOP, MONITOR, LEFT, RIGHT) if c not in found]
            if missing:
                failures.append(f"the recorder lacks the controls {missing}")
                return report(failures)
            print("« Enregistrement », « Audio » opened \"Enregistrement audio\" with its lists and meters")
            # The input's quality: « DAT » (48 kHz), the list's last entry.
            click_rect(env, found[QUALITY][1])
            time.sleep(0.3)
            xdo(env, "key", "End", "Return")

            # Monitoring moves the meters: their pixels change between two captures.
            def meters(name):
                image = shot(env, root, name)
                if image is None:
                    return None
                parts = []
                for c in (LEFT, RIGHT):
                    l, t, r, b = found[c][1]
                    parts.append(image[t:b, l:r])
                return parts
            quiet = meters("quiet.png")
            click_rect(env, found[MONITOR][1])
            deadline, moved = time.monotonic() + 20, False
            while time.monotonic() < deadline and not moved:
                time.sleep(0.3)
                loud = meters("loud.png")
                moved = quiet is not None and loud is not None and all(
                    np.abs(q - l_).sum() > 0 for q, l_ in zip(quiet, loud))
            if not moved:
                failures.append("the level meters did not move while monitoring")
            click_rect(env, found[MONITOR][1])

            def record(seconds):
                """Record for about seconds, stop and keep: the new take's WAV, or None."""
                before = set(takes(root))
                click_rect(env, found[RECORD][1])
                deadline, path = time.monotonic() + 30, None
                while time.monotonic() < deadline:
                    new = [p for p in takes(root) if p not in before]
                    if new and os.path.getsize(new[0]) > 44 + seconds * rate * 4:
                        path = new[0]
                        break
                    time.sleep(0.2)
                if not path:
                    logs = glob.glob(os.path.join(env["MOVANTO_SHARED_DIR"], "**", "movanto.log"), recursive=True)
                    log = "".join(open(p, encoding="utf-8", errors="replace").read() for p in logs)
                    failures.append("the recording wrote no take; the log ends: " + " | ".join(log.splitlines()[-8:]))
                    return None
                shown = set(xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split())
                click_rect(env, found[STOP][1])
                deadline, asked = time.monotonic() + 20, None
                while time.monotonic() < deadline and not asked:
                    new = [w for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split()
                           if w not in shown]
                    asked = new[0] if new else None
                    time.sleep(0.2)
                if not asked:
                    failures.append("\"Stop\" asked nothing")
                    return None
                click_button(env, asked, UTILISER)
                return path

            first = record(5)
            if first:
                got_rate, got_channels, taken = read_wave(first)
                probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=sample_rate,channels",
                                        "-of", "csv=p=0", first], capture_output=True, text=True, timeout=60)
                if probe.stdout.strip() != "48000,2":
                    failures.append(f"ffprobe reads the take as {probe.stdout.strip()!r}")
                if len(taken) < 4 * rate:
                    failures.append(f"the take holds {len(taken) / rate:.2f} s")
                else:
                    # The offset of the take's start in the input (the first frames equal), then
                    # every sample equal.
                    candidates = np.nonzero((original[:, 0] == taken[0, 0]) & (original[:, 1] == taken[0, 1]))[0]
                    offset = next((int(c) for c in candidates
                                   if np.array_equal(original[c: c + 256], taken[:256])), -1)
                    span = original[offset: offset + len(taken)]
                    if len(span) != len(taken) or not np.array_equal(span, taken):
                        failures.append(f"the take differs from the input at offset {offset}")
                    else:
                        print(f"the take equals the input from sample {offset} on ({len(taken)} frames)")
                    peaks = np.fromfile(first[:-4] + ".H0", "<i2")
                    blocks = len(taken) // 128
                    want = np.minimum(np.abs(taken[: blocks * 128].astype(int)).reshape(blocks, 128, 2).max(axis=1),
                                      32767).astype("<i2").reshape(-1)
                    if not np.array_equal(peaks, want):
                        failures.append(f"the .H0 holds {len(peaks)} values that are not the block peaks")
            # « Avancé... », « Enregistrement mono » ticked, « Annuler »: nothing changes, the next
            # take is stereo still.
            click_rect(env, found[ADVANCED][1])
            advanced = window_named(env, "enregistrement avanc", 20)
            if not advanced:
                failures.append("« Avancé... » opened no \"Paramètres d'enregistrement avancés\"")
            else:
                # From the first box (normalising) to « Enregistrement mono », ticked, then Escape.
                xdo(env, "windowactivate", "--sync", advanced)
                xdo(env, "key", "--delay", "150", "Tab", "space", "Escape")
                deadline = time.monotonic() + 15
                while time.monotonic() < deadline and window_named(env, "enregistrement avanc", 0.3):
                    time.sleep(0.2)
            second = record(1)
            if second:
                if read_wave(second)[1] != 2:
                    failures.append("« Annuler » of the advanced settings still switched to mono")
                else:
                    print("« Annuler » of the advanced settings left the recording stereo")
            log = ""
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and "Take2" not in log:
                logs = glob.glob(os.path.join(env["MOVANTO_SHARED_DIR"], "**", "movanto.log"), recursive=True)
                log = "".join(open(p, encoding="utf-8", errors="replace").read() for p in logs)
                time.sleep(0.3)
            for name in ("Take1", "Take2"):
                if f"recorded take {name}" not in log:
                    failures.append(f"the log names no {name}")
            if second and first and second == first:
                failures.append("the second take overwrote the first")
            code = close_answering_non(env, demo, frame)
            if code is None:
                failures.append("Alt+F4 and \"Non\" did not end the program")
            demo = None
        finally:
            if demo:
                demo.kill()
            wm.terminate()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
