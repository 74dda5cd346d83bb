#!/usr/bin/python3
"""A video's sound survives the save: an MP4 with a 440 Hz tone (ffmpeg) imported with movanto-edit
as the program imports it (the picture, and its sound extracted onto the track below), the movie
saved, then opened again from its file and mixed down. Both mixdowns hold the tone (numpy), at the
same level; a reopened movie whose sound object names no file mixes down silence.

Usage: movanto_reopened_sound_check.py MOVANTO_EDIT   (exits 0 with "SKIP" without ffmpeg)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

TONE = 440


def tone_and_level(path):
    """The strongest frequency of the mixdown and its RMS level."""
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        samples = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(float)
    mono = samples.reshape(-1, channels).mean(axis=1)
    rms = float(np.sqrt(np.mean(mono ** 2))) if len(mono) else 0.0
    if rms < 1.0:
        return 0.0, rms
    spectrum = np.abs(np.fft.rfft(mono))
    return float(np.fft.rfftfreq(len(mono), 1.0 / rate)[int(np.argmax(spectrum))]), rms


def main(edit):
    if not shutil.which("ffmpeg"):
        print("SKIP: ffmpeg is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, HOME=os.path.join(work, "home"), MOVANTO_SHARED_DIR=os.path.join(work, "shared"),
                   MOVANTO_HEADLESS="1")
        os.makedirs(env["HOME"])
        clip = os.path.join(work, "clip.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                        f"sine=frequency={TONE}:sample_rate=48000:duration=3", "-c:v", "libx264", "-pix_fmt",
                        "yuv420p", "-c:a", "aac", "-shortest", clip], check=True, timeout=120)
        movie = os.path.join(work, "film.OVQ")
        first, again = os.path.join(work, "first.wav"), os.path.join(work, "again.wav")
        made = subprocess.run([edit, "--save", movie, "--mixdown", first, "new:4", "-"], input=f"import {clip} 0 0\n",
                              capture_output=True, text=True, env=env, timeout=120)
        if made.returncode != 0 or not os.path.exists(movie):
            print(f"FAIL: the import and save did not work: {made.stderr[-400:]}")
            return 1
        reopened = subprocess.run([edit, "--save", os.path.join(work, "again.OVQ"), "--mixdown", again, movie, "-"],
                                  input="dump\n", capture_output=True, text=True, env=env, timeout=120)
        if reopened.returncode != 0 or not os.path.exists(again):
            print(f"FAIL: the saved movie did not open again: {reopened.stderr[-400:]}")
            return 1
        (f1, l1), (f2, l2) = tone_and_level(first), tone_and_level(again)
        print(f"imported: {f1:.1f} Hz at RMS {l1:.1f}; opened again: {f2:.1f} Hz at RMS {l2:.1f}")
        for what, f, level in (("the imported movie", f1, l1), ("the movie opened again", f2, l2)):
            if abs(f - TONE) > 2:
                failures.append(f"{what} mixes down no {TONE} Hz tone ({f:.1f} Hz, RMS {level:.1f})")
        if l1 > 0 and l2 > 0 and abs(20 * np.log10(l2 / l1)) > 1.0:
            failures.append(f"the movie opened again plays its sound at another level ({l1:.1f} -> {l2:.1f})")
    for f in failures:
        print("FAIL:", f)
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
