#!/usr/bin/python3
"""One cut movie of an ffmpeg-made MPEG-2 program stream whose first picture is shown at about
0.5 s (the multiplexer's preload; the sound, a chirp, starts a little before it), imported with its
sound and cut in the middle of a GOP, exported plain, with --smart, with --gop-copy (program
streams) and as DV, checked from outside:
  - the source's time zero is its first picture: the first picture of every export is the
    source's first (no black pictures before it);
  - every export holds the movie's pictures, the same source pictures in the same order (each
    exported picture matched to its nearest source picture), the cut's pictures left out alike;
    ffprobe counts the same pictures in all four;
  - the smart and GOP copies hold the source's pictures as stored: their frame hashes equal those
    of `ffmpeg -vf select` of the same source pictures for at least the GOPs inside the cuts;
  - every export has sound, and the sound goes with its pictures: the chirp heard at a time of the
    export is the source's chirp at the source time of the picture shown then (within 5 ms); the
    sound ends with the pictures (within one audio frame) and never runs past them;
  - other containers whose first picture is not at 0 (an MPEG transport stream at 1.48 s, a
    Matroska file shifted by 0.7 s, an MP4 with B pictures), imported whole and exported as DV:
    the export starts at the first picture, shows each picture once in order (within one frame of
    the source's length) and its sound is the source's at that picture (within 5 ms).
Usage: movanto_export_cut_timing_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
SECONDS, RATE = 12, 25
# The cut: source pictures 94 to 138 (3.76 s to 5.56 s) go; it lies inside GOPs of 12.
CUT = (94, 139)
SMALL = (180, 144)


def probe(path, stream, entries):
    out = run("ffprobe", "-v", "error", "-select_streams", stream, "-count_frames", "-show_entries",
              f"stream={entries}", "-of", "default=nw=1", path).stdout
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)


def pictures(path):
    """The pictures as stored (none repeated), small and grey."""
    w, h = SMALL
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-an", "-fps_mode", "passthrough", "-vf",
                          f"scale={w}:{h}", "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         capture_output=True, check=True).stdout
    return numpy.frombuffer(raw, numpy.uint8).reshape(-1, h, w).astype(numpy.float32)


def md5s(path, select=None):
    args = ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-an"]
    if select:
        args += ["-vf", f"select='{select}'", "-vsync", "0"]
    out = run(*args, "-f", "framemd5", "-").stdout
    return [line.split(",")[-1].strip() for line in out.splitlines() if line and not line.startswith("#")]


def sound(path):
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vn", "-ac", "1", "-ar", "48000",
                          "-f", "f32le", "-"], capture_output=True, check=True).stdout
    return numpy.frombuffer(raw, numpy.float32).astype(numpy.float64)


def start(path, stream):
    value = probe(path, stream, "start_time").get("start_time", "N/A")
    return float(value) if value not in ("N/A", "") else 0.0


def heard_at(heard, out_offset, src_sound, src_offset, at):
    """Where in the source (seconds from its first picture) the sound heard at time at of an
    export is; out_offset and src_offset: the sound's start less the first picture's."""
    first = int(round((at - out_offset) * 48000))
    piece = heard[first:first + 9600]
    if first < 0 or piece.size < 9600:
        return None
    return src_offset + numpy.argmax(numpy.correlate(src_sound, piece, "valid")) / 48000


def other_containers(work):
    """Time zero of sources in other containers, through a plain DV export (4:3 PAL pictures, as
    the movie's, so that they fill its frame)."""
    made = {"ts": ["-c:v", "libx264", "-bf", "2", "-c:a", "aac", "-f", "mpegts"],
            "mkv": ["-c:v", "libx264", "-c:a", "aac", "-output_ts_offset", "0.7"],
            "mp4": ["-c:v", "libx264", "-bf", "2", "-c:a", "aac"]}
    for kind, args in made.items():
        src = os.path.join(work, "other." + kind)
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=4:r=25:s=720x576", "-f", "lavfi", "-i",
                        "aevalsrc=exprs=0.5*sin(2*PI*(200*t+50*t*t)):s=48000:d=4", "-ac", "2", "-pix_fmt",
                        "yuv420p", "-aspect", "4:3", *args, src], check=True)
        v0, a0 = start(src, "v:0"), start(src, "a:0")
        src_pics, src_sound = pictures(src), sound(src)
        script = os.path.join(work, "other.txt")
        with open(script, "w") as f:
            f.write(f"import {src} 0 0\n")
        film, out = os.path.join(work, "other.ovq"), os.path.join(work, "other.avi")
        r = run(EDIT, "--save", film, "new:2:48000", script)
        r = r if r.returncode != 0 else run(EXPORT, film, out)
        check(r.returncode == 0, f"{kind}: {r.stderr}")
        if r.returncode != 0:
            continue
        got = pictures(out)
        shown = [int(numpy.argmin(((src_pics - p) ** 2).mean(axis=(1, 2)))) for p in got[:len(src_pics)]]
        check(0 <= len(got) - len(src_pics) <= 1 and shown == list(range(len(src_pics))),
              f"{kind} (first picture at {v0} s): {len(got)} pictures of {len(src_pics)}, shown {shown[:5]}...")
        heard = sound(out)
        off = [abs(f - at) for at in (0.3, 1.3, 2.3, 3.3)
               if (f := heard_at(heard, start(out, "a:0") - start(out, "v:0"), src_sound, a0 - v0, at)) is not None]
        check(len(off) == 4 and max(off) <= 0.005, f"{kind}: the sound is off its pictures by {off}")


def main():
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src.mpg")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "quiet", "-y", "-f", "lavfi", "-i",
                        f"testsrc=d={SECONDS}:r={RATE}:s=720x576", "-f", "lavfi", "-i",
                        f"aevalsrc=exprs=0.5*sin(2*PI*(200*t+20*t*t)):s=48000:d={SECONDS}", "-ac", "2",
                        "-target", "pal-dvd", "-aspect", "4:3", "-g", "12", "-bf", "2", "-flags", "+cgop",
                        "-sc_threshold", "1000000000", "-c:a", "mp2", "-b:a", "192k", src], check=True)
        v0, a0 = start(src, "v:0"), start(src, "a:0")
        check(v0 >= 0.45 and a0 < v0, f"the source's first picture at {v0} s, its sound at {a0} s")
        src_pics, src_sound = pictures(src), sound(src)
        total = len(src_pics)
        check(total == SECONDS * RATE, f"the source has {total} pictures")
        keep = list(range(0, CUT[0])) + list(range(CUT[1], total))

        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"import {src} 0 0\nrange {CUT[0] / RATE}s {CUT[1] / RATE}s\ndelete-range\n")
        film = os.path.join(work, "film.ovq")
        r = run(EDIT, "--save", film, "new:2:48000", script)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stdout, r.stderr)
            sys.exit(1)

        src_md5 = md5s(src)
        kinds = {"plain": [], "smart": ["--smart"], "gop-copy": ["--gop-copy"], "dv": []}
        counts = {}
        for kind, flags in kinds.items():
            out = os.path.join(work, kind + (".avi" if kind == "dv" else ".mpg"))
            r = run(EXPORT, film, out, *flags)
            check(r.returncode == 0, f"{kind}: export failed: {r.stderr}")
            if r.returncode != 0:
                continue
            counts[kind] = int(probe(out, "v:0", "nb_read_frames").get("nb_read_frames", "0"))
            got = pictures(out)
            shown = [int(numpy.argmin(((src_pics - p) ** 2).mean(axis=(1, 2)))) for p in got]
            wrong = [(i, s, keep[i] if i < len(keep) else None) for i, s in enumerate(shown)
                     if i >= len(keep) or s != keep[i]]
            check(len(shown) == len(keep) and not wrong,
                  f"{kind}: {len(shown)} pictures of {len(keep)}; (picture, source shown, wanted): {wrong[:6]}")
            if kind in ("smart", "gop-copy"):
                out_md5 = md5s(out)
                stored = [i for i, s in enumerate(shown) if i < len(out_md5) and out_md5[i] == src_md5[s]]
                # The GOPs wholly inside the kept stretches: 0-83 and 144-299 at least.
                inside = [i for i, s in enumerate(keep) if s < 84 or s >= 144]
                check(set(inside) <= set(stored),
                      f"{kind}: {len(set(inside) - set(stored))} pictures of whole GOPs not as stored")
                # Against ffmpeg's own choice of the source pictures.
                chosen = md5s(src, f"lt(n\\,{CUT[0]})+gte(n\\,{CUT[1]})")
                check(len(chosen) == len(keep) and sum(a == b for a, b in zip(chosen, out_md5)) >= len(inside),
                      f"{kind}: frame hashes against ffmpeg's select: {sum(a == b for a, b in zip(chosen, out_md5))}")

            # The sound: present, with its pictures, ending with them.
            heard = sound(out)
            ov, oa = start(out, "v:0"), start(out, "a:0")
            check(heard.size > 0 and numpy.abs(heard).max() > 0.1, f"{kind}: no sound")
            if heard.size == 0:
                continue
            pictures_end = len(got) / RATE
            sound_end = oa - ov + heard.size / 48000
            check(-1 / RATE <= sound_end - pictures_end <= 0.024,
                  f"{kind}: the sound ends at {sound_end:.3f} s, the pictures at {pictures_end:.3f} s")
            worst = 0.0
            for at in numpy.arange(0.3, pictures_end - 0.4, 0.7):
                found = heard_at(heard, oa - ov, src_sound, a0 - v0, at)
                if found is None:
                    continue
                frame = int(at * RATE)
                want = keep[frame] / RATE + (at - frame / RATE)
                worst = max(worst, abs(found - want))
            check(worst <= 0.005, f"{kind}: the sound is off its pictures by up to {worst * 1000:.1f} ms")
        check(len(set(counts.values())) == 1, f"picture counts differ: {counts}")
        other_containers(work)
    finish()


main()
