#!/usr/bin/python3
"""movanto started as ./run.sh starts it (fresh home and shared folder, openbox, no settings
written first) imports long sound files through File › "Importer...", as a person does:

1. A 20-minute 44.1 kHz MP3 (ffmpeg, a 440 Hz tone) goes into the 48 kHz movie: while its sound is
   converted, a recording of the status line (ffmpeg x11grab) shows the bar growing through at
   least two lengths before full; at the end the status line reads "Son converti :" with the
   written file's name; that file is a 48 kHz WAVE of the MP3's length (ffprobe) holding the tone
   (numpy), no partial file is left, and the movie's tracks show one object more.
2. A second MP3, an hour long: once its bar shows, Escape is held: the bar goes, the status line reads
   "Importation annulée", no file of its sound is left (nor a partial one), and the tracks show
   no new object.
3. An hour-long video (H.264 and AAC) dragged from the explorer onto an empty track: once the bar of
   its sound shows, Escape is held: the same, and neither the video nor its sound enters the movie.

Usage: movanto_long_import_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

import road_screen as rs  # noqa: E402
import road_test  # noqa: E402
from export_end_message import BAR_FILL, bar_lengths, folded, start_recording, stop_recording  # noqa: E402
from xvfb_support import start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "ffprobe", "tesseract")
SECONDS = 20 * 60
CANCELLED_SECONDS = 60 * 60  # long enough to be stopped on a fast machine
TONE = 440


def make_mp3(path, seconds, frequency):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"sine=frequency={frequency}:sample_rate=44100:duration={seconds}", "-ac", "2", "-c:a",
                    "libmp3lame", "-b:a", "96k", path], check=True, timeout=300)


def status_line(road):
    """The frame's status line: its bottom 26 rows."""
    left, top, right, bottom = road.frame_box()
    return left, bottom - 26, right, bottom


def status_text(road, name):
    """What tesseract reads in the status line (dark text on its light face)."""
    found = rs.find_words(road.env, road.root, status_line(road), name, False)
    return " ".join(t for t, _ in found)


def bar_shown(road):
    rgb = road.shot("status")
    left, top, right, bottom = status_line(road)
    return bool(np.all(rgb[top:bottom, left:right] == np.array(BAR_FILL), axis=2).sum() > 20)


def objects_in_tracks(road):
    rgb = road.shot("tracks")
    return sum(len(rs.track_objects(rgb, road.arranger, t)) for t in range(len(road.arranger.rows)))


def made_files(root, stem):
    return [p for p in glob.glob(os.path.join(root, "**", "*"), recursive=True)
            if os.path.basename(p).startswith(stem) and not p.endswith(".mp3")]


def import_file(road, path, failures, what):
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "Importer...", failures, f"{what}: File › Importer..."):
        return False
    return road_test.type_into_file_dialog(road, "^Charger fichier", path, failures, f"{what}: the import dialog")


def wait_status(road, wanted, seconds, name):
    """The status line's reading once it holds the wanted words (folded), or the last reading."""
    deadline = time.monotonic() + seconds
    text = ""
    while time.monotonic() < deadline:
        text = status_text(road, name)
        if all(folded(w) in folded(text) for w in wanted):
            break
        time.sleep(1.0)
    return text


def converted_import(road, failures):
    music = os.path.join(road.env["HOME"], "Music", "long.mp3")
    before = objects_in_tracks(road)
    recording = os.path.join(road.root, "status.mkv")
    # The bar's pane: the status line's right part (a small box keeps the recording light).
    left, top, right, bottom = status_line(road)
    recorder = start_recording(road.env, recording, (left + (right - left) * 3 // 5, top, right, bottom))
    time.sleep(1.0)
    started = time.monotonic()
    if not import_file(road, music, failures, "the long MP3"):
        stop_recording(recorder)
        return
    text = wait_status(road, ("converti", "long"), 120, "converted")
    stop_recording(recorder)
    print(f"the long MP3: the status line reads {text!r} after {time.monotonic() - started:.0f} s")
    # tesseract reads the name's "#" as a letter at times: the name's parts are looked for.
    if not all(folded(w) in folded(text) for w in ("son converti", "long_mp3", "48kHz")):
        failures.append(f"the long MP3: the status line does not name the converted sound: {text!r}")
    lengths = bar_lengths(recording)
    full = max(lengths) if lengths else 0
    between = sorted({n for n in lengths if 0 < n < full})
    if full < 50 or len(between) < 2:
        failures.append(f"the long MP3: the bar did not grow through two lengths before full ({full} px): {between}")
    else:
        print(f"the long MP3: the bar grew through {len(between)} lengths to {full} px")
    made = made_files(road.root, "long_mp3")
    waves = [p for p in made if os.path.basename(p) == "long_mp3#48kHz.WAV"]
    if len(made) != 1 or not waves:
        failures.append(f"the long MP3: not one long_mp3#48kHz.WAV made, but {made}")
    else:
        probe = dict(line.split("=", 1) for line in rs.ffprobe(waves[0], "stream=sample_rate,channels,duration")
                     .split())
        print("the converted sound:", waves[0], probe)
        rate, channels, duration = int(probe["sample_rate"]), int(probe["channels"]), float(probe["duration"])
        if rate != 48000 or channels != 2 or abs(duration - SECONDS) > 0.1:
            failures.append(f"the long MP3's converted sound is {rate} Hz, {channels} channels, {duration} s")
        # Ten minutes in: the tone at its own pitch, not at the pitch of 44.1 kHz samples played at 48.
        samples, rate_read = rs.read_wave(waves[0], 4 * 48000 * 600)
        wrong = TONE * 48000 / 44100
        levels = rs.tone_levels(samples[:48000 * 2], rate_read, (TONE, wrong))
        if not levels[TONE] > 0.5 or not levels[TONE] > 10 * levels[wrong]:
            failures.append(f"the long MP3's converted sound does not hold its tone at {TONE} Hz: {levels}")
    after = objects_in_tracks(road)
    if after != before + 1:
        failures.append(f"the long MP3: the tracks show {after} objects, before the import {before}")


def cancelled_import(road, failures):
    music = os.path.join(road.env["HOME"], "Music", "other.mp3")
    before = objects_in_tracks(road)
    if not import_file(road, music, failures, "the cancelled MP3"):
        return
    if not hold_escape_once_the_bar_shows(road, failures, "the cancelled MP3"):
        return
    text = wait_status(road, ("annul",), 30, "cancelled")
    print(f"the cancelled MP3: the status line reads {text!r}")
    if folded("Importation annulée") not in folded(text):
        failures.append(f"the cancelled MP3: the status line does not tell the cancel: {text!r}")
    if bar_shown(road):
        failures.append("the cancelled MP3: the bar still shows after Escape")
    made = made_files(road.root, "other")
    if made:
        failures.append(f"the cancelled MP3 left files: {made}")
    after = objects_in_tracks(road)
    if after != before:
        failures.append(f"the cancelled MP3: the tracks show {after} objects, before the import {before}")


def hold_escape_once_the_bar_shows(road, failures, what):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not bar_shown(road):
        time.sleep(0.3)
    if not bar_shown(road):
        failures.append(f"{what}: no bar showed in the status line")
        return False
    rs.xdo(road.env, "keydown", "Escape")
    time.sleep(0.6)
    rs.xdo(road.env, "keyup", "Escape")
    return True


def cancelled_drop(road, failures):
    """The explorer's road: the hour-long video dragged onto an empty track, Escape held while its
    sound is written."""
    what = "the cancelled video"
    music = os.path.join(road.env["HOME"], "Music")
    listing = rs.explorer_folder(road.env, road.root, road.frame, music, failures, what)
    if not listing:
        return
    # The list fills after the folder is chosen; a slow (sanitized) program takes its time.
    deadline = time.monotonic() + 30
    while True:
        entry, read = rs.find_word(road.env, road.root, listing, "longclip", "explorer-list", light=False)
        if entry or time.monotonic() > deadline:
            break
        time.sleep(1.0)
    if not entry:
        failures.append(f"{what}: the explorer's list of {music} shows no longclip.mp4 ({rs.shown(read)})")
        return
    rgb = road.shot("tracks")
    empty = [t for t in range(len(road.arranger.rows)) if not rs.track_objects(rgb, road.arranger, t)]
    if not empty:
        failures.append(f"{what}: no empty track to drop the video on")
        return
    before = objects_in_tracks(road)
    top, bottom = road.arranger.row(empty[0])
    road_test.drag(road, rs.centre(entry), (road.arranger.x_of(1.0), (top + bottom) // 2))
    if not hold_escape_once_the_bar_shows(road, failures, what):
        return
    text = wait_status(road, ("annul",), 30, "cancelled-video")
    print(f"{what}: the status line reads {text!r}")
    if folded("Importation annulée") not in folded(text):
        failures.append(f"{what}: the status line does not tell the cancel: {text!r}")
    time.sleep(1.0)
    if bar_shown(road):
        failures.append(f"{what}: the bar still shows after Escape")
    made = [p for p in made_files(road.root, "longclip") if p.upper().endswith((".WAV", ".PART"))]
    if made:
        failures.append(f"{what} left sound files: {made}")
    after = objects_in_tracks(road)
    if after != before:
        failures.append(f"{what}: the tracks show {after} objects, before the drop {before}")


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_AUDIO="null")
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        os.makedirs(os.path.join(env["HOME"], "Music"))
        road = road_test.Road(program, root, env)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            make_mp3(os.path.join(env["HOME"], "Music", "long.mp3"), SECONDS, TONE)
            make_mp3(os.path.join(env["HOME"], "Music", "other.mp3"), CANCELLED_SECONDS, 660)
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"testsrc2=size=320x180:rate=25:duration={CANCELLED_SECONDS}", "-f", "lavfi", "-i",
                            f"sine=frequency={TONE}:sample_rate=44100:duration={CANCELLED_SECONDS}", "-c:v", "libx264",
                            "-preset", "ultrafast", "-g", "250", "-c:a", "aac", "-b:a", "64k", "-shortest",
                            os.path.join(env["HOME"], "Music", "longclip.mp4")], check=True, timeout=300)
            if road_test.start_program(road, failures, "the start"):
                tab, read = rs.find_word(env, root, road.frame_box(), "Montage", "tabs")
                if not tab:
                    failures.append(f"no \"Montage\" tab on the screen ({rs.shown(read)})")
                else:
                    rs.click(env, *rs.centre(tab))
                    time.sleep(2.0)
                    if road_test.find_arranger(road, failures, "the editing tab"):
                        converted_import(road, failures)
                        cancelled_import(road, failures)
                        cancelled_drop(road, failures)
                if road.demo.poll() is not None:
                    failures.append(f"the program ended with {road.demo.returncode}: {road.demo.err()[-600:]}")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
