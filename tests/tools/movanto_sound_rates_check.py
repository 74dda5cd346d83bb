#!/usr/bin/python3
"""Sound files of other rates than the movie's, made by ffmpeg (WAVE 44.1 kHz 16-bit stereo,
WAVE 48 kHz, WAVE 22.05 kHz mono, MP3 44.1 kHz, Ogg Vorbis 44.1 kHz, WAVE 5.1 44.1 kHz), imported twice into a new
48 kHz movie with movanto-edit's import operation (the function the program's "Importer..." and
drop call), saved, and the saved movie opened again. Judged from outside: each object lasts the
file's length (ffmpeg's decoding and ffprobe's duration, within one frame), the mixdown holds the
file's 440 Hz tone within 1 Hz (numpy), before and after the movie is opened again; a file of
another rate is converted once into one WAVE file at 48 kHz in the folder the program keeps its
made files in (soxi), a file at 48 kHz is left as it is and nothing is made of it, and the user's
files stay unchanged.
Usage: movanto_sound_rates_check.py PATH_TO_MOVANTO_EDIT"""
import glob
import hashlib
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

TOOL = sys.argv[1]
RATE = 48000
FRAME = 1.0 / 25
TONE = 440.0
failures = []

# name, rate, channels, ffmpeg's arguments
CASES = [
    ("wav44_stereo.wav", 44100, 2, ["-c:a", "pcm_s16le"]),
    ("wav48.wav", 48000, 2, ["-c:a", "pcm_s16le"]),
    ("wav22_mono.wav", 22050, 1, ["-c:a", "pcm_s16le"]),
    ("mp3_44.mp3", 44100, 2, ["-c:a", "libmp3lame", "-b:a", "192k"]),
    ("ogg_44.ogg", 44100, 2, ["-c:a", "libvorbis"]),
    # 5.1 with the tone in every channel: its channel pairs enter the movie as stereo projects.
    ("wav44_surround.wav", 44100, 6, ["-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:a", "pcm_s16le"]),
]


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def output(*cmd):
    return subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.strip()


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def decoded_length(path):
    """The file's length in seconds as ffmpeg decodes it (the encoder's delay left out)."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-ac", "1", "-f", "s16le", "-"],
                         check=True, capture_output=True).stdout
    rate = int(output("ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate",
                      "-of", "csv=p=0", path))
    return len(raw) / 2 / rate


def tone_of(path):
    """The sound's rate and the peak frequency of its first channel over one second inside the
    tone (interpolated between the spectrum's bins)."""
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), np.int16).reshape(-1, channels)[:, 0].astype(float)
    part = data[int(0.5 * rate): int(1.5 * rate)]
    if len(part) < rate:
        return rate, 0.0
    spectrum = np.log(np.abs(np.fft.rfft(part * np.hanning(len(part)))) + 1e-9)
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = spectrum[k - 1: k + 2]
    return rate, (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / len(part)


def objects(dump):
    found = []
    for line in dump.splitlines():
        if line.startswith("track "):
            start, end = line.split(":", 1)[1].split()[0].split("-")
            found.append((int(start), int(end)))
    return found


def run_tool(work, movie, mix, source, script_text):
    script = os.path.join(work, "script.txt")
    with open(script, "w") as f:
        f.write(script_text)
    return subprocess.run([TOOL, "--save", movie, "--mixdown", mix, source, script], capture_output=True, text=True,
                          timeout=300, env=dict(os.environ, MOVANTO_HEADLESS="1"))


def judge(name, what, r, mix, length):
    check(r.returncode == 0, f"{name}: {what}: {r.stderr.strip()}")
    if r.returncode != 0:
        return
    placed = objects(r.stdout)
    check(len(placed) == 2 and all(abs((e - s) / RATE - length) <= FRAME for s, e in placed),
          f"{name}: {what}: both objects last the file's {length:.3f} s within a frame: {placed}")
    rate, frequency = tone_of(mix)
    check(rate == RATE and abs(frequency - TONE) <= 1.0,
          f"{name}: {what}: the mixdown at {RATE} Hz holds the {TONE:.0f} Hz tone: {rate} Hz, {frequency:.2f} Hz")


def main():
    with tempfile.TemporaryDirectory() as work:
        media = os.path.join(work, "media")
        os.mkdir(media)
        sources = []
        for name, rate, channels, codec in CASES:
            source = os.path.join(media, name)
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"sine=f={TONE}:r={rate}:d=2", "-ac", str(channels), *codec, source],
                           check=True, capture_output=True)
            before = digest(source)
            length = decoded_length(source)
            probed = float(output("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                  source))
            check(abs(length - probed) <= FRAME, f"{name}: ffmpeg's decoding and ffprobe agree: {length} {probed}")
            # The movie and the files the program makes of its media go into a folder of their own.
            out = os.path.join(work, name + ".out")
            os.mkdir(out)
            movie = os.path.join(out, "film.ovq")
            r = run_tool(work, movie, os.path.join(work, name + ".wav"), "new:2",
                         f"import {source} 0 0\nimport {source} 1 0\ndump\n")
            judge(name, "imported twice", r, os.path.join(work, name + ".wav"), length)
            made = sorted(f for f in glob.glob(os.path.join(out, "*")) if not f.endswith(".ovq"))
            if rate == RATE:
                check(made == [], f"{name}: a file at the movie's rate is used as it is, nothing made of it: {made}")
            elif channels > 2:
                pairs = [f for f in made if f.upper().endswith(".WAV")]
                check(len(pairs) >= 1 and all(output("soxi", "-r", f) == str(RATE) for f in pairs) and
                      not any("#" in f for f in made),
                      f"{name}: the channel pairs are written at the movie's rate, the conversion gone: {made}")
            else:
                check(len(made) == 1 and "#48kHz" in os.path.basename(made[0]),
                      f"{name}: converted once into one file at the movie's rate beside the movie: {made}")
                if len(made) == 1:
                    made_rate = output("soxi", "-r", made[0])
                    check(made_rate == str(RATE), f"{name}: the converted file is at {RATE} Hz: {made_rate}")
            # The saved movie opened again: its sound as before, nothing converted anew.
            again = os.path.join(work, name + ".again.wav")
            r = run_tool(work, os.path.join(out, "film2.ovq"), again, movie, "dump\n")
            judge(name, "the saved movie opened again", r, again, length)
            made_again = sorted(f for f in glob.glob(os.path.join(out, "*")) if not f.endswith(".ovq"))
            check(made_again == made, f"{name}: opening the movie again converts nothing anew: {made_again}")
            sources.append(name)
            check(digest(source) == before and sorted(os.listdir(media)) == sorted(sources),
                  f"{name}: the user's file is unchanged and nothing is written beside it: {os.listdir(media)}")
            print(name, "done")
    if failures:
        print(len(failures), "failures")
        sys.exit(1)
    print("ok")


main()
