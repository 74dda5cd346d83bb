#!/usr/bin/python3
"""Exports a movie made with movanto-edit (an ffmpeg testsrc with a sine) through movanto-export
as MPEG program streams of the MPEG exporter module and checks them from outside:
  - DVD: ffprobe finds MPEG-2 video at 720x576, 25 frames/s, as many frames as the movie holds,
    and MP2 sound at 48 kHz; dvdauthor takes it as a title (-t) and writes the table (-T);
    every GOP header of the video says closed; PSNR against the source is at least 32 dB;
  - --ac3 --wide: AC-3 sound (stream 0x80) and a 16:9 picture;
  - VCD: MPEG-1 video at 352x288;
  - HD: MPEG-2 video at 1920x1080, 16:9, every frame of the movie, in a program stream;
  - an unknown sub-type is refused.
Usage: movanto_export_mpeg_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]


def probe(path):
    """The streams as ffprobe lists them, each a dict of its fields."""
    out = run("ffprobe", "-v", "error", "-count_frames", "-show_entries",
              "stream=id,codec_name,width,height,r_frame_rate,display_aspect_ratio,sample_rate,nb_read_frames",
              "-of", "compact=p=0", path).stdout
    return [dict(f.split("=", 1) for f in line.split("|") if "=" in f) for line in out.splitlines() if line]


def has(streams, **fields):
    return any(all(s.get(k) == v for k, v in fields.items()) for s in streams)


def main():
    with tempfile.TemporaryDirectory() as work:
        clip = os.path.join(work, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=10:r=25:s=720x576", "-f", "lavfi", "-i", "sine=f=440:d=10:r=48000", "-ac", "2",
                        "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", clip], check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\n")
        film = os.path.join(work, "film.ovq")
        r = run(EDIT, "--save", film, "new:2:48000", script)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stderr)
            sys.exit(1)

        dvd = os.path.join(work, "dvd.mpg")
        r = run(EXPORT, film, dvd)
        check(r.returncode == 0 and r.stdout.strip() == dvd, "dvd: " + r.stderr)
        p = probe(dvd)
        check(has(p, codec_name="mpeg2video", width="720", height="576", display_aspect_ratio="4:3",
                  r_frame_rate="25/1", nb_read_frames="250"), f"dvd video: {p!r}")
        check(has(p, codec_name="mp2", sample_rate="48000"), f"dvd audio: {p!r}")
        disc = os.path.join(work, "disc")
        check(run("dvdauthor", "-o", disc, "-t", dvd).returncode == 0, "dvdauthor -t")
        check(run("dvdauthor", "-o", disc, "-T").returncode == 0, "dvdauthor -T")
        es = os.path.join(work, "dvd.m2v")
        run("ffmpeg", "-nostdin", "-v", "error", "-y", "-i", dvd, "-map", "0:v", "-c", "copy", "-f", "mpeg2video", es)
        with open(es, "rb") as f:
            data = f.read()
        gops = [m.start() for m in re.finditer(b"\x00\x00\x01\xb8", data)]
        check(len(gops) >= 3 and all(data[g + 7] & 0x40 for g in gops), f"{len(gops)} GOP headers, all closed")
        r = run("ffmpeg", "-nostdin", "-i", dvd, "-i", clip, "-lavfi",
                "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr", "-f", "null", "-")
        m = re.search(r"average:([0-9.]+)", r.stderr)
        check(m is not None and float(m.group(1)) >= 32, f"PSNR {m.group(1) if m else '?'} dB against the source")

        ac3 = os.path.join(work, "ac3.mpg")
        r = run(EXPORT, "--ac3", "--wide", film, ac3)
        p = probe(ac3)
        check(r.returncode == 0 and has(p, id="0x80", codec_name="ac3") and has(p, display_aspect_ratio="16:9"),
              f"--ac3 --wide: {r.stderr} {p!r}")
        vcd = os.path.join(work, "vcd.mpg")
        r = run(EXPORT, "--mpeg", "vcd", film, vcd)
        p = probe(vcd)
        check(r.returncode == 0 and has(p, codec_name="mpeg1video", width="352", height="288"), f"vcd: {r.stderr} {p!r}")

        hd = os.path.join(work, "hd.mpg")
        r = run(EXPORT, "--mpeg", "hd", film, hd)
        p = probe(hd)
        check(r.returncode == 0 and has(p, codec_name="mpeg2video", width="1920", height="1080",
                                        display_aspect_ratio="16:9", r_frame_rate="25/1", nb_read_frames="250")
              and has(p, codec_name="mp2", sample_rate="48000"), f"hd: {r.stderr} {p!r}")
        fmt = run("ffprobe", "-v", "error", "-show_entries", "format=format_name", "-of", "csv=p=0", hd).stdout
        check(fmt.strip() == "mpeg", f"hd container: {fmt!r}")

        r = run(EXPORT, "--mpeg", "bluray", film, os.path.join(work, "x.mpg"))
        check(r.returncode == 2 and "--mpeg" in r.stderr, f"unknown sub-type refused: {r.returncode} {r.stderr}")

    finish()


main()
