#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home and shared folder, openbox) on an X server of its
own, its sound going into a capture file: first a sox-made WAVE sweep clicked in the media
explorer's list (twice: a WAVE file's first click readies its preview) plays through the audio
engine (the capture holds it, correlation >= 0.999 with the file, aligned by cross-correlation);
then the "Montage" tab, and from the media explorer an MP3 dragged onto the first track and a
JPEG photo of another folder dragged onto the first track behind it. The photo shows in the first
track's row (after the MP3), and no other row holds an object: the drop stays on the track it was
released on (the road test's helpers find the explorer, the arranger and the objects on the screen).
Last the MP3 clicked twice in the list plays its tone, decoded by the program's loader.

Usage: movanto_explorer_drop_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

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
import road_test as rt  # noqa: E402
from road_screen import centre, click  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "tesseract", "sox")
SWEEP_SECONDS = 2.0


def sound_preview(road, failures):
    """The sweep's line of the explorer's list clicked: the capture holds the file's sound."""
    sweep = os.path.join(os.path.dirname(road.music), "sweep.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sweep, "synth", str(SWEEP_SECONDS),
                    "sine", "200-4000", "vol", "0.5"], check=True, timeout=60)
    wanted, rate = rs.read_wave(sweep)
    listing = rs.explorer_folder(road.env, road.root, road.frame, os.path.dirname(sweep), failures, "the sweep")
    if not listing:
        return
    entry, read = rs.find_word(road.env, road.root, listing, "sweep", "explorer-list", light=False)
    if not entry:
        failures.append(f"the explorer's list shows no sweep.wav ({rs.shown(read)})")
        return
    had = len(rs.read_wave(road.capture)[0]) if rs.wave_written(road.capture) else 0
    # A WAVE file starts pending (its kind's preview parameter): the first click readies it, the
    # second plays it.
    click(road.env, *centre(entry))
    time.sleep(0.5)
    click(road.env, *centre(entry))
    played, got = np.zeros(0), 0
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if rs.wave_written(road.capture):
            played, got = rs.read_wave(road.capture)
            played = played[had:]
            loud = np.nonzero(np.abs(played) > 200)[0]
            if len(loud) and len(played) - loud[0] >= len(wanted):
                break
        time.sleep(0.3)
    if got != rate:
        failures.append(f"the click played nothing at {rate} Hz into the capture (rate {got}, "
                        f"{len(played)} samples)")
        return
    # The sweep's place in what played, then the correlation over its whole length.
    spectrum = np.fft.rfft(played, len(played) + len(wanted)) * np.conj(np.fft.rfft(wanted, len(played) + len(wanted)))
    lag = int(np.argmax(np.fft.irfft(spectrum)[:len(played)]))
    part = played[lag:lag + len(wanted)]
    if len(part) < len(wanted):
        failures.append(f"the capture holds {len(part)} of the sweep's {len(wanted)} samples")
        return
    r = float(np.corrcoef(part, wanted)[0, 1])
    print(f"the clicked sweep plays from sample {lag} of the capture: correlation {r:.5f}")
    if r < 0.999:
        failures.append(f"what played after the click is not the file (correlation {r:.5f} < 0.999)")


def mp3_preview(road, failures):
    """The MP3's line of the explorer's list clicked twice (it starts pending as the WAVE file does):
    the capture then holds its tone at its own pitch, decoded by the program's loader."""
    listing = rs.explorer_folder(road.env, road.root, road.frame, os.path.dirname(road.music), failures, "the MP3")
    if not listing:
        return
    tone, read = rs.find_word(road.env, road.root, listing, "tone", "explorer-list", light=None)
    if not tone:
        failures.append(f"the explorer's list shows no tone.mp3 ({rs.shown(read)})")
        return
    had = len(rs.read_wave(road.capture)[0]) if rs.wave_written(road.capture) else 0
    click(road.env, *centre(tone))
    time.sleep(0.5)
    click(road.env, *centre(tone))
    levels = {}
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and not levels:
        if rs.wave_written(road.capture):
            played, got = rs.read_wave(road.capture)
            played = played[had:]
            loud = np.nonzero(np.abs(played) > 200)[0]
            if len(loud) and len(played) - loud[0] > got:
                levels = rs.tone_levels(played[loud[0]:loud[0] + got], got, (rt.MUSIC_TONE,))
        time.sleep(0.3)
    print(f"the clicked MP3's share of its {rt.MUSIC_TONE} Hz tone: {levels}")
    if levels.get(rt.MUSIC_TONE, 0.0) < 0.9:
        failures.append(f"the clicked MP3 did not play its {rt.MUSIC_TONE} Hz tone ({levels})")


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
                   XDG_RUNTIME_DIR=os.path.join(root, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = rt.Road(program, root, env)
        env["MOVANTO_AUDIO"] = "capture:" + road.capture
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            rt.make_media(road)
            if not rt.start_program(road, failures, "the start"):
                return report(failures)
            sound_preview(road, failures)
            tab, read = rs.find_word(env, root, road.frame_box(), "Montage", "tabs")
            if not tab:
                return report([f"no \"Montage\" tab on the screen ({rs.shown(read)})"])
            click(env, *centre(tab))
            time.sleep(2.0)
            if not rt.find_arranger(road, failures, "the editing tab"):
                return report(failures)
            if not rt.drag_from_explorer(road, "tone.mp3", 0, 0.0, failures, "the MP3"):
                return report(failures)
            end = max(right for _, right in rs.track_objects(road.shot("mp3"), road.arranger, 0))
            seconds = min(road.arranger.seconds_of(end) + 0.5, road.arranger.seconds_of(road.arranger.right - 20))
            rt.drag_from_explorer(road, "photo.jpg", 0, seconds, failures, "the photo")
            rgb = road.shot("dropped")
            first = rs.track_objects(rgb, road.arranger, 0)
            others = {t + 1: rs.track_objects(rgb, road.arranger, t) for t in range(1, len(road.arranger.rows))}
            others = {t: objects for t, objects in others.items() if objects}
            print(f"first track: {first}; other tracks: {others}")
            if len(first) != 2:
                failures.append(f"the first track does not hold the MP3 and the photo: {first}")
            if others:
                failures.append(f"a drop onto the first track made objects on other tracks: {others}")
            mp3_preview(road, failures)
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
