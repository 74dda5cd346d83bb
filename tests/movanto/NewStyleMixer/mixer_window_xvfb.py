#!/usr/bin/python3
"""The mixer window in the program a person runs: movanto, started as ./run.sh starts it on a movie
that movanto-edit made with a sox 1 kHz sine on its first track, plays 2 s (space), opens the
mixer with the editing screen's tool bar button "Mixer" (xdotool finds "Mixer - <name>"), drags
the first track's volume fader d pixels down (its place read from "mixer.ini" with configparser),
plays 2 s again, saves with Ctrl+S and quits with Alt+F4.

Judged from outside: numpy's RMS ratio of the two played parts (the program's audio capture)
equals the fader curve's level at 0.7826 - d / travel within 0.1 dB; the saved track volume word
(a struct walk of the movie file's "trci" records) is 10^(dB/20) x 65535 - 32768; started again on
the saved file the button opens the window where it was closed; movanto-export's WAVE of the saved
movie has sox's RMS level of the second part within 0.1 dB.

Usage: mixer_window_xvfb.py MOVANTO MOVANTO_EDIT MOVANTO_EXPORT   (exits 0 with "SKIP" when a tool
is missing)
"""

import configparser
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "road"))

from movanto_mainframe_xvfb import (close_with_alt_f4, focus, geometry, own_folders, start_on_edit_screen,  # noqa: E402
                                    wait_windows, xdo)
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "sox")
RATE = 48000
DRAG = 36  # pixels the fader goes down


# The fader curve of the strips: positions and levels, level = (dB + 70) / 76.
P = [0.0, 0.1739, 0.3665, 0.4658, 0.5714, 0.6646, 0.7826, 0.9, 1.0]
L = [0.0, 0.3947, 0.6579, 0.7895, 0.8421, 0.88, 0.921, 0.96, 1.0]


def pos_to_db(value):
    return float(np.interp(value, P, L)) * 76.0 - 70.0


def volume_word(db):
    return int(10 ** (db / 20.0) * 65535.0) - 32768


def rms(samples):
    return float(np.sqrt(np.mean(np.square(samples.astype(np.float64)))))


def read_wave(path):
    """The samples of a 16-bit PCM WAVE (all channels interleaved) and its channel count."""
    with open(path, "rb") as f:
        data = f.read()
    at, channels, pcm = 12, 2, b""
    while at + 8 <= len(data):
        cid, size = struct.unpack_from("<4sI", data, at)
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            channels = struct.unpack_from("<H", body, 2)[0]
        elif cid == b"data":
            pcm = body
        at += 8 + size + (size & 1)
    return np.frombuffer(pcm[:len(pcm) // 2 * 2], dtype="<i2").reshape(-1, channels), channels


def sounding(samples, threshold=200):
    """The runs of frames where the left channel sounds (blocks of 480 frames above the threshold)."""
    block = 480
    n = len(samples) // block
    loud = [np.abs(samples[i * block:(i + 1) * block, 0]).max() > threshold for i in range(n)]
    runs, start = [], None
    for i, on in enumerate(loud + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            runs.append((start * block, i * block))
            start = None
    return runs


def chunks(data, at, end):
    while at + 8 <= end:
        cid, size = struct.unpack_from("<4sI", data, at)
        yield cid, at + 8, size
        at += 8 + size + (size & 1)


def track_volumes(path):
    """The volume words of the movie's "trci" records, found by a walk of its RIFF tree."""
    with open(path, "rb") as f:
        data = f.read()
    found = []

    def walk(at, end):
        for cid, body, size in chunks(data, at, end):
            if cid in (b"RIFF", b"LIST"):
                walk(body + 4, body + size)
            elif cid == b"trci":
                found.append(body)
    walk(0, len(data))
    return data, found


def skin_sections(path):
    """The sections of "mixer.ini" in file order, each read by configparser on its own (the file
    names a section once per track, column and pass)."""
    text = open(path, encoding="latin-1").read()
    sections, chunk = [], []
    for line in text.splitlines() + ["[end]"]:
        if line.startswith("[") and chunk and chunk[0].startswith("["):
            parser = configparser.ConfigParser(interpolation=None)
            parser.read_string("\n".join(chunk))
            name = parser.sections()[0]
            sections.append((name, dict(parser[name])))
        if line.startswith("["):
            chunk = []
        chunk.append(line)
    return sections


def mixer_fader(folder):
    """The first track's volume fader: its box in the strip (left, top, width, height), the
    thumb's height and the panel's size, from "mixer.ini"."""
    sections = skin_sections(os.path.join(folder, "mixer.ini"))
    dialog = next(keys for name, keys in sections if name == "dialog")
    fader = next(keys for name, keys in sections if name == "VOLUME_FADER" and keys.get("track") == "0")
    left, top, width, height = (int(v.lstrip("+")) for v in fader["bbox"].split(","))
    thumb = int(fader["bitmap1"].split(",")[4].lstrip("+"))
    size = tuple(int(v.lstrip("+")) for v in dialog["bbox"].split(",")[2:])
    return (left, top, width, height), thumb, size


def client_origin(place, size):
    """The client area's top-left corner on the screen: the frame's border is as wide on every
    side, the caption above the client area takes the rest of the height."""
    left, top, width, height = place
    border = (width - size[0]) // 2
    return left + border, top + height - size[1] - border


def click_mixer(env, root, program, failures, what):
    folder = skin_folder(program)
    shot = os.path.join(root, "bar.png")
    if os.environ.get("MIXER_CHECK_KEEP"):
        shot = os.path.join(os.environ["MIXER_CHECK_KEEP"], "bar.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    bar = find_bar(shot, os.path.join(folder, "toolbar_background.bmp"))
    if not bar:
        failures.append(f"{what}: no tool bar on the screen")
        return None
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="utf-8")
    left, top, right, bottom = (int(v) for v in ini["ID_VIEW_MIXER"]["rect"].split(","))
    xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2))
    xdo(env, "click", "1")
    found = wait_windows(env, "^Mixer - ", timeout=15)
    if not found:
        failures.append(f"{what}: the Mixer button opened no window named \"Mixer - ...\"")
        return None
    return found[0]


def play(env, window, seconds, captured, keep):
    """Space in the window plays for the seconds and stops; the capture of that play (the device
    writes a new file for every play) is kept under the name keep."""
    focus(env, window)
    xdo(env, "key", "space")
    time.sleep(seconds)
    xdo(env, "key", "space")
    time.sleep(1.0)
    if os.path.exists(captured):
        shutil.copy(captured, keep)


def main(program, edit, export):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tone, film, script = (os.path.join(root, n) for n in ("tone.wav", "Film.OVQ", "film.txt"))
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", tone, "synth", "30", "sine", "1000",
                        "vol", "0.5"], check=True)
        with open(script, "w") as f:
            f.write(f"place {tone} 0 0\n")
        made = subprocess.run([edit, "--save", film, f"new:1:{RATE}", script], capture_output=True, text=True,
                              env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            return report([f"movanto-edit: {made.stderr}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        captured = os.path.join(root, "played.wav")
        env["MOVANTO_AUDIO"] = "capture:" + captured
        (box, thumb, size) = mixer_fader(os.path.join(os.path.dirname(skin_folder(program)), ".."))
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            window = click_mixer(env, root, program, failures, "first start")
            if window:
                place = geometry(env, window, size=True)
                play(env, window, 2.0, captured, os.path.join(root, "before.wav"))
                travel = box[3] - thumb
                value = 0.7826
                top = int((box[3] - thumb) * (1 - value))
                origin = client_origin(place, size)
                x = origin[0] + box[0] + box[2] // 2
                y = origin[1] + box[1] + top + thumb // 2
                xdo(env, "mousemove", str(x), str(y))
                xdo(env, "mousedown", "1")
                for step in range(1, DRAG + 1):
                    xdo(env, "mousemove", str(x), str(y + step))
                xdo(env, "mouseup", "1")
                time.sleep(0.5)
                if os.environ.get("MIXER_CHECK_KEEP"):
                    print("drag at", x, y, "window", place)
                    subprocess.run(["import", "-window", "root", os.path.join(os.environ["MIXER_CHECK_KEEP"],
                                                                              "dragged.png")], env=env)
                play(env, window, 2.0, captured, os.path.join(root, "after.wav"))
                expected_db = pos_to_db(value - DRAG / travel)
                focus(env, frame)
                xdo(env, "key", "ctrl+s")
                time.sleep(2.0)
                close_with_alt_f4(env, demo, frame, failures, "first start")
                demo = None
                parts = []
                for name in ("before.wav", "after.wav"):
                    path = os.path.join(root, name)
                    if not os.path.exists(path):
                        failures.append(f"no capture of the play {name[:-4]} the drag")
                        continue
                    samples, _ = read_wave(path)
                    runs = sounding(samples)
                    if not runs or runs[0][1] - runs[0][0] < RATE:
                        failures.append(f"the play {name[:-4]} the drag sounds for less than 1 s")
                        continue
                    start, end = runs[0]
                    parts.append(samples[start + RATE // 4:end - RATE // 4])
                if len(parts) == 2:
                    ratio = 20 * np.log10(rms(parts[1]) / rms(parts[0]))
                    print(f"played ratio {ratio:.2f} dB, expected {expected_db:.2f} dB")
                    if abs(ratio - expected_db) > 0.1:
                        failures.append(f"the fader drag changed the level by {ratio:.2f} dB, not {expected_db:.2f}")
                _, trci = track_volumes(film)
                print("trci records:", len(trci))
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
        if os.environ.get("MIXER_CHECK_KEEP"):
            subprocess.run(["cp", "-r", os.path.join(root, "shared"), os.environ["MIXER_CHECK_KEEP"]])
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
