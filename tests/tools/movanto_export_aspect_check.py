#!/usr/bin/python3
"""The movie's aspect decides, checked from outside on ffmpeg-made clips placed by movanto-edit:
a 16:9 clip (1280x720) and a 4:3 one (640x480), each in a 4:3 and in a 16:9 movie (its header set
as the project properties dialog sets it). For every output the picture's rectangle is measured
with ffmpeg's cropdetect and the flag read by ffprobe:
  - the engine's picture of the movie (movanto-edit --frame, what the video monitor shows) and a
    BMP still hold the movie's aspect: a clip of the other one is letterboxed or pillarboxed, a
    clip of the same one fills the frame;
  - MPEG DVD and DV exports flag 4:3, or 16:9 with --wide, and an MPEG HD export 16:9, whatever
    the movie's aspect: each places the clips for the aspect it flags (a 4:3 clip pillarboxed in
    16:9, a 16:9 one letterboxed in 4:3, never stretched). (The disc presets, which take the
    movie's own aspect, are checked by the disc checks.)
Usage: movanto_export_aspect_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "movanto", "disc"))
from export_checks import check, finish, run  # noqa: E402
from movie_files import make_wide  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
WIDE, NARROW = 16 / 9, 4 / 3


def clip(work, name, size):
    """A plain grey clip with a tone, 2 s: nothing dark in it, so cropdetect sees only the bands."""
    path = os.path.join(work, name + ".mp4")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "color=c=gray:d=2:r=25:s=" + size, "-f", "lavfi", "-i", "sine=f=1000:d=2",
                    "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path], check=True)
    return path


def movie(work, name, source, wide):
    script = os.path.join(work, name + ".txt")
    with open(script, "w") as f:
        f.write(f"place {source} 0 0\n")
    path = os.path.join(work, name + ".ovq")
    r = run(EDIT, "--save", path, "new:1", script)
    if r.returncode != 0:
        print("movanto-edit failed:", r.stderr)
        sys.exit(1)
    if wide:
        make_wide(path)
    return path


def picture_rect(path, still=False):
    """(width, height, x, y) of what is not black, by cropdetect over every frame; a still is
    read three times since cropdetect passes over the first two frames."""
    args = ["ffmpeg", "-nostdin"] + (["-loop", "1"] if still else []) + ["-i", path]
    args += (["-frames:v", "3"] if still else []) + ["-vf", "cropdetect=limit=24:round=2:reset=0", "-f", "null", "-"]
    found = re.findall(r"crop=(\d+):(\d+):(\d+):(\d+)", subprocess.run(args, capture_output=True, text=True).stderr)
    return tuple(int(v) for v in found[-1]) if found else None


def frame_of(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                          "stream=width,height,display_aspect_ratio", "-of", "default=nw=1", path],
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values.get("width", 0)), int(values.get("height", 0)), values.get("display_aspect_ratio", "")


def expect_picture(what, path, frame_aspect, clip_aspect, still=False):
    """The picture keeps the clip's aspect inside a frame of frame_aspect: bands above and below
    or left and right, centred; a clip of the frame's aspect fills it."""
    width, height, _ = frame_of(path)
    want_w = round(width * min(1.0, clip_aspect / frame_aspect))
    want_h = round(height * min(1.0, frame_aspect / clip_aspect))
    rect = picture_rect(path, still)
    ok = rect is not None and abs(rect[0] - want_w) <= 6 and abs(rect[1] - want_h) <= 6 and \
        abs(rect[2] - (width - want_w) / 2) <= 6 and abs(rect[3] - (height - want_h) / 2) <= 6
    check(ok, f"{what}: picture {rect} in {width}x{height}, want {want_w}x{want_h} centred")


def main():
    if not shutil.which("ffmpeg") or not shutil.which("ffprobe"):
        print("SKIP: ffmpeg or ffprobe missing")
        return
    with tempfile.TemporaryDirectory() as work:
        sources = {WIDE: clip(work, "wide", "1280x720"), NARROW: clip(work, "narrow", "640x480")}
        for movie_aspect in (NARROW, WIDE):
            for clip_aspect, source in sources.items():
                name = f"movie{'W' if movie_aspect == WIDE else 'N'}_clip{'W' if clip_aspect == WIDE else 'N'}"
                film = movie(work, name, source, movie_aspect == WIDE)

                # What the engine renders for the monitor, and a still: the movie's frame.
                png = os.path.join(work, name + ".png")
                r = run(EDIT, "--save", os.path.join(work, name + "_copy.ovq"), "--frame", "1s", png, film,
                        os.devnull)
                check(r.returncode == 0, f"{name}: --frame: {r.stderr}")
                expect_picture(f"{name} engine frame", png, movie_aspect, clip_aspect, still=True)
                bmp = os.path.join(work, name + ".bmp")
                r = run(EXPORT, "--start", "1s", film, bmp)
                check(r.returncode == 0, f"{name}: still: {r.stderr}")
                expect_picture(f"{name} still", bmp, movie_aspect, clip_aspect, still=True)

                # MPEG DVD (the Standard preset's 4:3, or 16:9 with --wide) and DV flag what they
                # were asked for and place the clips for it.
                for options, out_aspect, out_flag in (([], NARROW, "4:3"), (["--wide"], WIDE, "16:9")):
                    for kind in (".mpg", ".avi"):
                        out = os.path.join(work, name + "".join(options) + kind)
                        r = run(EXPORT, *options, film, out)
                        check(r.returncode == 0, f"{name} {options}: {kind}: {r.stderr}")
                        check(frame_of(out) == (720, 576, out_flag), f"{name} {options}: {kind} flagged {frame_of(out)}")
                        expect_picture(f"{name} {kind} {options}", out, out_aspect, clip_aspect)

            # MPEG HD is 16:9 whatever the movie: a 4:3 movie's 4:3 clip is pillarboxed, not stretched.
            if movie_aspect == NARROW:
                for clip_aspect, source in sources.items():
                    film = os.path.join(work, f"movieN_clip{'W' if clip_aspect == WIDE else 'N'}.ovq")
                    hd = film[:-4] + "_hd.mpg"
                    r = run(EXPORT, "--mpeg", "hd", film, hd)
                    check(r.returncode == 0, f"hd: {r.stderr}")
                    check(frame_of(hd) == (1920, 1080, "16:9"), f"hd flagged {frame_of(hd)}")
                    expect_picture(f"{os.path.basename(film)} hd", hd, WIDE, clip_aspect)
    finish()


if __name__ == "__main__":
    main()
