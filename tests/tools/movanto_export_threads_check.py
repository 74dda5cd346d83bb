#!/usr/bin/python3
"""The export's helper threads change no byte: a movie made with movanto-edit of a 1280x720 H.264
clip with AAC sound (scaled down to the DV and DVD frame) cross-faded into a 640x480 MJPEG clip is
exported by movanto-export on one thread (MOVANTO_EXPORT_THREADS=1: the pictures scaled and the
DV frames encoded on the export's thread) and with four (the pictures scaled in bands, the next
picture or field rendered ahead on a helper thread, the DV graph fed from a thread of its own),
and every file must be the same byte for byte:
  - PAL DV 4:3, NTSC DV 16:9 (the other frame size and sampling), a DVD MPEG-2 stream;
  - PAL DV split into files of at most 13 MB (10 MiB of it the reserve: about 2.5 MB a file): the
    same files, cut at the same frames (the split follows the bytes the writer reports while the
    frames are still on their way);
and the DV files hold every frame of the movie (ffprobe), so the equality is not that of two
empty files.
Usage: movanto_export_threads_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import glob
import hashlib
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import ENV, check, finish  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
HD_SECONDS, SD_SECONDS = 4, 3  # the clips; one second of cross-fade between them
MOVIE_SECONDS = HD_SECONDS + SD_SECONDS - 1


def export(threads, *args):
    env = dict(ENV, MOVANTO_EXPORT_THREADS=str(threads))
    return subprocess.run([EXPORT, *args], capture_output=True, text=True, timeout=300, env=env)


def digests(pattern):
    """The files the pattern names, each with its SHA-256, in name order."""
    out = []
    for path in sorted(glob.glob(pattern)):
        with open(path, "rb") as f:
            out.append((os.path.basename(path).replace("one", "X").replace("four", "X"),
                        hashlib.sha256(f.read()).hexdigest()))
    return out


def video_frames(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=nb_read_frames", "-of", "default=nw=1:nk=1", path], capture_output=True, text=True)
    return int(r.stdout.strip() or 0)


def main():
    with tempfile.TemporaryDirectory() as work:
        hd, sd = os.path.join(work, "hd.mp4"), os.path.join(work, "sd.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc2=d={HD_SECONDS}:r=25:s=1280x720", "-f", "lavfi", "-i",
                        f"sine=f=1000:d={HD_SECONDS}:r=48000", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
                        "yuv420p", "-c:a", "aac", "-shortest", hd], check=True)
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"smptehdbars=d={SD_SECONDS}:r=25:s=640x480", "-c:v", "mjpeg", "-q:v", "3", sd], check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {hd} 0 0\nplace {sd} 0 {HD_SECONDS - 1}s\ntransition 0:0 1 48000\n")
        film = os.path.join(work, "film.ovq")
        r = subprocess.run([EDIT, "--save", film, "new:1", script], capture_output=True, text=True, env=ENV)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stderr)
            sys.exit(1)
        kinds = (("pal", [], ".avi", 25), ("ntsc-wide", ["--ntsc", "--wide"], ".avi", 30000 / 1001),
                 ("dvd", ["--mpeg", "dvd"], ".mpg", None), ("split", ["--split", "13000000"], ".avi", None))
        for name, args, ext, rate in kinds:
            made = {}
            for threads, tag in ((1, "one"), (4, "four")):
                out = os.path.join(work, f"{name}-{tag}{ext}")
                r = export(threads, *args, film, out)
                check(r.returncode == 0, f"{name} on {threads} thread(s): {r.stderr.strip()}")
                made[tag] = digests(os.path.join(work, f"{name}-{tag}*{ext}"))
            check(made["one"] and made["one"] == made["four"],
                  f"{name}: the files on one thread and on four differ: {made['one']} / {made['four']}")
            if rate:
                frames = video_frames(os.path.join(work, f"{name}-four{ext}"))
                check(abs(frames - MOVIE_SECONDS * rate) <= 1, f"{name}: {frames} frames for {MOVIE_SECONDS} s")
            if name == "split":
                check(len(made["four"]) >= 3, f"split: {len(made['four'])} files")
    finish()


main()
