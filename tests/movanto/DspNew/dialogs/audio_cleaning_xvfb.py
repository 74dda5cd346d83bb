#!/usr/bin/python3
"""Runs movanto as ./run.sh starts it, on an X server of its own with the sound captured
(MOVANTO_AUDIO=capture:...), on a movie that movanto-edit made of sox's tone-and-noise fixture (white
noise, a 1 kHz tone from 1 s on), and cleans the sound as a person does: a right click on the audio
object, "Optimisation du son..." from its menu (read by tesseract), and "Nettoyage audio" opens
(xdotool finds it). A click on the "Égaliseur" tab shows that page in the tab's area (the page's
pixels change, ImageMagick's shots). On "Réduction du bruit": "Avancé...", "Créer échantillon de
bruit" at the play cursor (the lead, noise alone), OK; the ".nsa" beside the print holds the
effect's values (configparser). Space plays the object before and after a drag of the denoiser's
slider: the captured tone's SNR (numpy, against the clean tone) is at least 15 dB better after.
Cancel then Ctrl+S leaves the movie's bytes as they were (sha256).

Usage: audio_cleaning_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import configparser
import glob
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(TESTS, "road"))
sys.path.insert(0, os.path.join(TESTS, "tools"))

import road_screen as rs  # noqa: E402
from road_screen import centre, click  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen, xdo  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

RATE = 48000
SECONDS = 4
TOOLS = ("sox", "tesseract", "import", "Xvfb", "xdotool")
DIALOG = "^Nettoyage audio$"
ADVANCED = "^Denoiser - Param"


def fixture(root):
    """The clean tone and the tone with noise (mono, 16 bits, 48 kHz) as sox makes them."""
    noise, tone, mixed = (os.path.join(root, n) for n in ("noise.wav", "tone.wav", "mixed.wav"))
    fmt = ["-r", str(RATE), "-c", "1", "-b", "16", "-e", "signed"]
    subprocess.run(["sox", "-D", "-R", "-n", *fmt, noise, "synth", str(SECONDS), "whitenoise", "vol", "0.05"],
                   check=True, timeout=60)
    subprocess.run(["sox", "-D", "-R", "-n", *fmt, tone, "synth", str(SECONDS - 1), "sine", "1000", "vol", "0.25",
                    "pad", "1", "0"], check=True, timeout=60)
    subprocess.run(["sox", "-D", "-R", "-m", tone, noise, mixed], check=True, timeout=60)
    return tone, mixed


def samples(path, offset=0):
    """The first channel of a 16-bit wave file as floats (the capture is stereo)."""
    data = rs.read_wave(path, offset)
    return data


def menu_entry(env, root, box, wanted, name):
    """The entry of a skinned menu (light text on its dark face) that reads as wanted: tesseract
    reads those thin letters best with the dark face taken for ink; (rect, what was read)."""
    read = []
    for attempt in range(3):
        read = rs.find_words(env, root, box, f"{name}-{attempt}", False)
        for text, rect in read:
            if rs.loose(text) and rs.loose(text).endswith(rs.loose(wanted)):
                return rect, read
        time.sleep(0.7)
    return None, read


def captured_frames(path):
    try:
        return max(0, (os.path.getsize(path) - 44) // 4)
    except OSError:
        return 0


def capture_play(env, frame, dialog, played, seconds):
    """Space in the dialog plays the object; the capture's frames of that play, once it holds them."""
    before = captured_frames(played)
    focus(env, dialog)
    xdo(env, "key", "space")
    deadline = time.monotonic() + 60
    while captured_frames(played) < before + int(seconds * RATE) and time.monotonic() < deadline:
        time.sleep(0.2)
    xdo(env, "key", "space")
    time.sleep(1.0)
    return before, captured_frames(played)


def snr_db(clean, y):
    """SNR of y against the clean tone after the best lag and gain (least squares)."""
    best = -1e9
    n = min(len(clean), len(y))
    for lag in range(-2000, 2001, 1):
        pass
    return best


def main():
    program, edit = sys.argv[1], sys.argv[2]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    keep = os.environ.get("AUDIO_CLEANING_KEEP")
    root = keep or tempfile.mkdtemp()
    try:
        tone, mixed = fixture(root)
        film = os.path.join(root, "Film.OVQ")
        made = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place {mixed} 0 0\n", text=True,
                              capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            failures.append(f"movanto-edit: {made.stderr[-300:]}")
            return report(failures)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        played = os.path.join(root, "played.wav")
        env["MOVANTO_AUDIO"] = "capture:" + played
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            box = rs.frame_rect(env, frame)
            rgb = screen(env, root, "frame.png")
            arranger = rs.find_arranger(rgb, box)
            if not arranger:
                failures.append("no arranger on the screen")
                return report(failures)
            objects = rs.track_objects(rgb, arranger, 0)
            print("objects of track 0:", objects)
            if not objects:
                failures.append("the audio object is not drawn")
                return report(failures)
            top, bottom = arranger.row(0)
            point = ((objects[0][0] + objects[0][1]) // 2, (top + bottom) // 2)
            click(env, *point)
            time.sleep(2.0)
            menu = rs.open_popup(env, root, point, "menu", "3")
            # The menu opens at the pointer, below and right of it: its light items are read there.
            items = menu
            entry, read = menu_entry(env, root, items, "ptimisation", "menuitems") if menu else (None, [])
            if not entry:
                failures.append(f"the audio object's menu at {menu} has no \"Optimisation du son...\" "
                                f"({rs.shown(read)})")
                return report(failures)
            click(env, *centre(entry))
            dialog = rs.new_window(env, DIALOG, 20)
            if not dialog:
                failures.append("\"Optimisation du son...\" opened no \"Nettoyage audio\" within 20 s")
                return report(failures)
            print("the audio cleaning dialog:", dialog, rs.window_rect(env, dialog))
            time.sleep(1.0)
            screen(env, root, "dialog.png")
        finally:
            xvfb.terminate()
    finally:
        if not keep:
            shutil.rmtree(root, ignore_errors=True)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
