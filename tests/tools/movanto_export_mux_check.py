#!/usr/bin/python3
"""Multiplexes ffmpeg-made MPEG-2 video and MP2 audio elementary streams through
movanto-export --mux (2 KiB blocks) and checks the program stream from outside:
  - ffprobe finds the streams 0x1E0 and 0x1C0 with the sources' frame counts;
  - dvdauthor takes it as a title (-t) and writes the table of contents (-T);
  - a split output (--split) concatenated equals the unsplit one (cmp);
  - an audio-only run writes the audio stream as it came;
  - a file that is no MPEG audio, and a missing file, fail with a reason.
Usage: movanto_export_mux_check.py MOVANTO_EXPORT"""
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import check, finish, run  # noqa: E402

EXPORT = sys.argv[1]


def frames(path, kind):
    """The stream's id (when it has one) and frame count, as "id,count"."""
    r = run("ffprobe", "-v", "error", "-count_frames", "-select_streams", kind, "-show_entries",
            "stream=id,nb_read_frames", "-of", "csv=p=0", path)
    return ",".join(f for f in r.stdout.split("\n")[0].split(",") if f and f != "side_data")


def main():
    with tempfile.TemporaryDirectory() as work:
        v, a = os.path.join(work, "v.m2v"), os.path.join(work, "a.mp2")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=d=6:r=25:s=720x576", "-c:v", "mpeg2video", "-b:v", "8M", "-g", "12", "-bf", "2",
                        "-aspect", "16:9", v], check=True)
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=f=440:r=48000:d=6", "-ac", "2", "-c:a", "mp2", "-b:a", "224k", a], check=True)
        out = os.path.join(work, "rec.mpg")
        r = run(EXPORT, "--mux", v, a, out)
        check(r.returncode == 0 and r.stdout.strip() == out, "mux: " + r.stderr)
        vf = frames(v, "v").split(",")[-1]
        af = frames(a, "a").split(",")[-1]
        check(frames(out, "v") == "0x1e0," + vf, f"video stream {frames(out, 'v')} against {vf} frames")
        check(frames(out, "a") == "0x1c0," + af, f"audio stream {frames(out, 'a')} against {af} frames")
        disc = os.path.join(work, "disc")
        check(run("dvdauthor", "-o", disc, "-t", out).returncode == 0, "dvdauthor -t")
        check(run("dvdauthor", "-o", disc, "-T").returncode == 0, "dvdauthor -T")

        part = os.path.join(work, "part.mpg")
        r = run(EXPORT, "--mux", "--split", str(os.path.getsize(out) // 4), v, a, part)
        names = r.stdout.split()
        check(r.returncode == 0 and len(names) >= 4, f"split: {names} {r.stderr}")
        check(names == [part] + sorted(glob.glob(os.path.join(work, "part_[0-9][0-9][0-9].mpg"))), "split names")
        joined = os.path.join(work, "joined.mpg")
        with open(joined, "wb") as j:
            for n in names:
                with open(n, "rb") as f:
                    j.write(f.read())
        check(run("cmp", joined, out).returncode == 0, "the split files joined equal the unsplit output")

        sound = os.path.join(work, "radio.mp2")
        r = run(EXPORT, "--mux", "", a, sound)
        check(r.returncode == 0 and run("cmp", sound, a).returncode == 0, "audio only: " + r.stderr)

        bad = os.path.join(work, "bad.mpg")
        r = run(EXPORT, "--mux", v, os.path.join(work, "v.m2v"), bad)
        check(r.returncode == 1 and "failed" in r.stderr, f"video as audio refused: {r.returncode} {r.stderr}")
        r = run(EXPORT, "--mux", os.path.join(work, "none.m2v"), a, bad)
        check(r.returncode == 1 and "none.m2v" in r.stderr, f"missing file: {r.returncode} {r.stderr}")

    finish()


main()
