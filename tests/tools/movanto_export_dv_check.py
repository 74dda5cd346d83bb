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
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
# The movie's length: its frames at 25 or 30000/1001 frames per second.
SECONDS = 10


def frames_of(pal):
    return round(SECONDS * (25 if pal else 30000 / 1001))


# Section types of the 150 blocks of a DIF sequence: header, 2 subcode, 3 VAUX, then 9 times one
# audio block and 15 video blocks.
ORDER = [0, 1, 1, 2, 2, 2] + [t for _ in range(9) for t in [3] + [4] * 15]


def dv_chunks(path):
    """The payloads of the video chunks ('00dc') of every RIFF form of the file."""
    with open(path, "rb") as f:
        data = f.read()
    out = []

    def walk(start, end):
        at = start
        while at + 8 <= end:
            cid, size = struct.unpack_from("<4sI", data, at)
            body = at + 8
            if cid in (b"RIFF", b"LIST"):
                walk(body + 4, min(body + size, end))
            elif cid == b"00dc":
                out.append(data[body:body + size])
            at = body + size + (size & 1)

    walk(0, len(data))
    return out


def check_frame(frame, pal, wide, n):
    sequences = 12 if pal else 10
    if len(frame) != (144000 if pal else 120000):
        return f"frame {n}: {len(frame)} bytes"
    for s in range(sequences):
        for b in range(150):
            block = frame[(s * 150 + b) * 80:(s * 150 + b + 1) * 80]
            if block[0] >> 5 != ORDER[b]:
                return f"frame {n} sequence {s} block {b}: section type {block[0] >> 5}"
        header = frame[s * 12000:s * 12000 + 80]
        if (header[3] >> 7) != (1 if pal else 0):
            return f"frame {n} sequence {s}: DSF bit {header[3] >> 7}"
        codes = []
        for b in (3, 4, 5):
            block = frame[(s * 150 + b) * 80:(s * 150 + b + 1) * 80]
            for p in range(3, 78, 5):
                if block[p] == 0x61:
                    codes.append(block[p + 2] & 7)
        if not codes or any(c != (2 if wide else 0) for c in codes):
            return f"frame {n} sequence {s}: display codes {codes}"
    return None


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
