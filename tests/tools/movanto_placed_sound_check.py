#!/usr/bin/python3
"""Media placed with movanto-edit's "place" (the program's one placing road: the explorer's drop,
File › Importer and drag and drop take it too), the movie exported by movanto-export as a WAVE
file, judged from outside:

- a video made by ffmpeg with a 1000 Hz tone (H.264 with AAC in MP4, DV with PCM in AVI, MPEG-2
  with MP2 in a program stream, MPEG-4 with MP2 in AVI) brings its sound: the export holds the
  tone;
- a sound of another rate than the movie's (a 44.1 kHz MP3, WAVE and MP4 clip's sound in a 48 kHz
  movie, a 48 kHz WAVE and DV clip's sound in a 44.1 kHz movie) plays at its pitch and its length;

each time the tone within 0.1 % of 1000 Hz (numpy, interpolated spectrum peak), the export and
the placed objects (movanto-edit's dump) as long as the source (ffprobe) within one frame, and the
movie as long as its objects.

Usage: movanto_placed_sound_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np

EXPORT, EDIT = sys.argv[1], sys.argv[2]
SECONDS = 3
TONE = 1000.0
FRAME = 1.0 / 25
FFMPEG = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
PICTURE = ["-f", "lavfi", "-i", f"testsrc=size=720x576:rate=25:duration={SECONDS}"]

# name, the movie's rate, the source's rate, ffmpeg's arguments after the tone's input, a video?
CASES = [
    ("h264_aac.mp4", 48000, 48000, ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                    "-c:a", "aac", "-shortest"], True),
    ("dv_pcm.avi", 48000, 48000, ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2",
                                  "-shortest", "-f", "avi"], True),
    ("mpeg2_mp2.mpg", 48000, 48000, ["-c:v", "mpeg2video", "-c:a", "mp2", "-shortest", "-f", "vob"], True),
    # An AVI header counts compressed sound in frames, not samples.
    ("mpeg4_mp2.avi", 48000, 48000, ["-c:v", "mpeg4", "-c:a", "mp2", "-shortest"], True),
    # A video's sound of another rate than the movie's.
    ("h264_aac44.mp4", 48000, 44100, ["-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                      "-c:a", "aac", "-shortest"], True),
    ("dv_pcm48.avi", 44100, 48000, ["-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2",
                                    "-shortest", "-f", "avi"], True),
    ("tone44.mp3", 48000, 44100, ["-c:a", "libmp3lame", "-b:a", "192k"], False),
    ("tone44.wav", 48000, 44100, ["-c:a", "pcm_s16le"], False),
    ("tone48.wav", 44100, 48000, ["-c:a", "pcm_s16le"], False),
]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def duration(path):
    return float(subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                                 path], check=True, capture_output=True, text=True).stdout)


def tone_of(path):
    """The WAVE file's rate, length in seconds and the peak frequency of its first channel over
    one second in its middle (interpolated between the spectrum's bins)."""
    with wave.open(path) as w:
        rate, channels, frames = w.getframerate(), w.getnchannels(), w.getnframes()
        data = np.frombuffer(w.readframes(frames), np.int16).reshape(-1, channels)[:, 0].astype(float)
    middle = len(data) // 2
    part = data[middle - rate // 2: middle + rate // 2]
    if len(part) < rate // 2 or not np.any(part):
        return rate, frames / rate, 0.0
    spectrum = np.log(np.abs(np.fft.rfft(part * np.hanning(len(part)))) + 1e-9)
    k = int(np.argmax(spectrum[1:-1])) + 1
    a, b, c = spectrum[k - 1: k + 2]
    return rate, frames / rate, (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / len(part)


def objects(dump, rate):
    """(track, start s, end s) of every object movanto-edit's dump lists."""
    found = []
    for line in dump.splitlines():
        if line.startswith("track "):
            track, rest = line[6:].split(":", 1)
            start, end = rest.split()[0].split("-")
            found.append((int(track), int(start) / rate, int(end) / rate))
    return found


def main():
    with tempfile.TemporaryDirectory() as work:
        for name, movie_rate, source_rate, codec, video in CASES:
            source = os.path.join(work, name)
            tone = ["-f", "lavfi", "-i", f"sine=frequency={TONE:.0f}:sample_rate={source_rate}:duration={SECONDS}"]
            subprocess.run(FFMPEG + (PICTURE if video else []) + tone + codec + [source], check=True, timeout=120)
            length = duration(source)
            out = os.path.join(work, name + ".out")
            os.mkdir(out)
            movie = os.path.join(out, "film.ovq")
            script = os.path.join(out, "script.txt")
            with open(script, "w") as f:
                f.write(f"place {source} 0 0\ndump\n")
            r = subprocess.run([EDIT, "--save", movie, f"new:4:{movie_rate}", script], capture_output=True,
                               text=True, timeout=300, env=dict(os.environ, MOVANTO_HEADLESS="1"))
            check(r.returncode == 0, f"{name}: movanto-edit placed it: {r.stderr.strip()}")
            if r.returncode != 0:
                continue
            placed = objects(r.stdout, movie_rate)
            # A video and its sound one track below it, side by side; a sound alone.
            want = [0, 1] if video else [0]
            check([t for t, _, _ in placed] == want and
                  all(abs(s) <= FRAME and abs(e - s - length) <= FRAME for _, s, e in placed),
                  f"{name}: objects on tracks {want} from 0 lasting the file's {length:.3f} s within a frame: "
                  f"{placed}")
            # The movie ends where its objects end: a sound padded past its pictures, cut to them,
            # leaves no tail of silence.
            size = [int(line.split()[1]) for line in r.stdout.splitlines() if line.startswith("size ")]
            ends = [int(line.split(":", 1)[1].split()[0].split("-")[1]) for line in r.stdout.splitlines()
                    if line.startswith("track ")]
            check(size and ends and size[0] == max(ends),
                  f"{name}: the movie ends where its objects end: size {size}, ends {ends}")
            exported = os.path.join(work, name + ".export.wav")
            r = subprocess.run([EXPORT, movie, exported], capture_output=True, text=True, timeout=300,
                               env=dict(os.environ, MOVANTO_HEADLESS="1"))
            check(r.returncode == 0 and os.path.exists(exported), f"{name}: movanto-export wrote the WAVE: "
                                                                   f"{r.stderr.strip()}")
            if r.returncode != 0 or not os.path.exists(exported):
                continue
            rate, seconds, frequency = tone_of(exported)
            check(rate == movie_rate, f"{name}: the export is at the movie's {movie_rate} Hz: {rate} Hz")
            check(abs(frequency - TONE) <= TONE * 0.001,
                  f"{name}: the export holds the {TONE:.0f} Hz tone within 0.1 %: {frequency:.2f} Hz")
            check(abs(seconds - length) <= FRAME,
                  f"{name}: the export lasts the file's {length:.3f} s within a frame: {seconds:.3f} s")
            print(f"{name}: {placed}, export {rate} Hz {seconds:.3f} s {frequency:.2f} Hz")
    print("ok" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main())
