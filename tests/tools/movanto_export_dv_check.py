#!/usr/bin/python3
"""Exports a movie made with movanto-edit (an ffmpeg testsrc with a sine) through movanto-export
as DV AVI files (PAL 4:3, PAL 16:9, NTSC 4:3) and checks them from outside:
  - ffprobe -count_frames: dvvideo at 720x576/480, 25 or 30000/1001 frames/s, the display aspect,
    pcm_s16le at 48 kHz stereo, as many frames as the movie's ten seconds hold;
  - ffmpeg decodes the file without a message; -c copy -f dv gives a stream the dv demuxer reads;
  - a walker of the AVI's chunks checks every DV frame: 144000 or 120000 bytes, 12 or 10 DIF
    sequences of 150 blocks with their section types in IEC 61834 order, the DSF bit of the
    system, and the display code of each VAUX pack 0x61 (2 exactly for 16:9, 0 for 4:3);
  - the PAL picture's PSNR against the source is at least 30 dB;
  - a target that cannot be made fails with a reason.
Usage: movanto_export_dv_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dv_frames import check_frame, dv_chunks  # noqa: E402
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
# The movie's length: its frames at 25 or 30000/1001 frames per second.
SECONDS = 10


def frames_of(pal):
    return round(SECONDS * (25 if pal else 30000 / 1001))


def main():
    with tempfile.TemporaryDirectory() as work:
        clip = os.path.join(work, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc=d={SECONDS}:r=25:s=720x576", "-f", "lavfi", "-i", f"sine=f=440:d={SECONDS}:r=48000", "-ac", "2",
                        "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", clip], check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\n")
        film = os.path.join(work, "film.ovq")
        r = run(EDIT, "--save", film, "new:2:48000", script)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stderr)
            sys.exit(1)
        for name, args, pal, wide in (("pal", [], True, False), ("wide", ["--wide"], True, True),
                                      ("ntsc", ["--ntsc"], False, False)):
            out = os.path.join(work, name + ".avi")
            r = run(EXPORT, *args, film, out)
            check(r.returncode == 0 and r.stdout.strip() == out, f"{name}: {r.stderr}")
            if r.returncode != 0:
                continue
            probe = run("ffprobe", "-v", "error", "-count_frames", "-show_entries",
                        "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio,sample_rate,channels,"
                        "nb_read_frames", "-of", "compact=p=0", out).stdout
            video = f"codec_name=dvvideo|width=720|height={576 if pal else 480}|display_aspect_ratio=" \
                    f"{'16:9' if wide else '4:3'}|r_frame_rate={'25/1' if pal else '30000/1001'}|" \
                    f"nb_read_frames={frames_of(pal)}"
            check(video in probe, f"{name}: ffprobe {probe!r}")
            check("codec_name=pcm_s16le|sample_rate=48000|channels=2" in probe, f"{name}: audio {probe!r}")
            r = run("ffmpeg", "-nostdin", "-v", "error", "-i", out, "-f", "null", "-")
            check(r.returncode == 0 and r.stderr == "", f"{name}: ffmpeg decodes with {r.stderr!r}")
            dv = os.path.join(work, name + ".dv")
            r = run("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", out, "-c", "copy", "-f", "dv", dv)
            check(r.returncode == 0 and "dvvideo" in run("ffprobe", "-v", "error", "-show_entries",
                                                         "stream=codec_name", "-of", "csv=p=0", dv).stdout,
                  f"{name}: the dv demuxer reads the copied stream")
            frames = dv_chunks(out)
            check(len(frames) == frames_of(pal), f"{name}: {len(frames)} DV chunks")
            bad = next((e for e in (check_frame(fr, pal, wide, i) for i, fr in enumerate(frames)) if e), None)
            check(bad is None, f"{name}: {bad}")
            if name == "pal":
                r = run("ffmpeg", "-nostdin", "-i", out, "-i", clip, "-lavfi",
                        "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr", "-f", "null", "-")
                m = re.search(r"average:([0-9.]+|inf)", r.stderr)
                value = float(m.group(1)) if m and m.group(1) != "inf" else (99.0 if m else 0.0)
                check(value >= 30, f"PSNR {value:.1f} dB against the source")

        blocked = os.path.join(work, "s.txt", "x.avi")
        r = run(EXPORT, film, blocked)
        check(r.returncode == 1 and "failed" in r.stderr, f"a target under a file is refused: {r.returncode} {r.stderr}")

    finish()


main()
