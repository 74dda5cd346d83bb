#!/usr/bin/python3
"""Scene detection through movanto-scenes on files made by ffmpeg, judged by ffmpeg and numpy.

- testsrc (2 s), smptebars (3 s) and color=blue (1 s) at 25 fps, concatenated: the SCENE markers
  stand at the frames ffmpeg's select='gt(scene,0.3)' picks (50 and 125); their words 0, 2, 4 are
  numpy's histogram differences of the rgb24 frames (bins 0..254, x 50 / pixel count, integer);
  saving as takes writes three ".tak" files whose object ranges are 50, 75 and 25 frames of 1920
  samples at 48 kHz.
- Two 2 s -target pal-dv files with creation_time one hour apart, joined by cat: one marker at the
  first file's frame count (ffprobe -count_frames) and message 8177; one file alone: 8178.
- Both again through the document's scene detection command (its DV question, its dialog).
- Files that are no video or no take are refused by name.
Usage: movanto_scenes_check.py MOVANTO_SCENES   (exits 0 with "SKIP" when ffmpeg is missing)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np

W, H, FPS, RATE = 320, 240, 25, 48000
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def scenes_tool(tool, *args):
    env = dict(os.environ, MOVANTO_HEADLESS="1")
    r = subprocess.run([tool, *args], capture_output=True, text=True, env=env, timeout=120)
    return r.returncode, r.stdout, r.stderr


def lines_of(out, word):
    return [l.split()[1:] for l in out.splitlines() if l.startswith(word + " ")]


def ffmpeg_scene_frames(path):
    r = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", path, "-vf", "select='gt(scene,0.3)',showinfo",
                        "-f", "null", "-"], capture_output=True, text=True, check=True)
    return [round(float(t) * FPS) for t in re.findall(r"pts_time:([0-9.]+)", r.stderr)]


def histogram_words(frames, n):
    pixels = W * H
    words = []
    for c in range(3):
        before = np.bincount(frames[n - 1][..., c].ravel(), minlength=256)[:255]
        now = np.bincount(frames[n][..., c].ravel(), minlength=256)[:255]
        words.append(int(np.abs(before - now).sum()) * 50 // pixels)
    return words


def image_detection(tool, work):
    clip = os.path.join(work, "cuts.avi")
    size = f"s={W}x{H}"
    ffmpeg("-f", "lavfi", "-i", f"testsrc=d=2:r={FPS}:{size}", "-f", "lavfi", "-i", f"smptebars=d=3:r={FPS}:{size}",
           "-f", "lavfi", "-i", f"color=c=blue:d=1:r={FPS}:{size}", "-filter_complex",
           "[0][1][2]concat=n=3:v=1:a=0", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip)
    want = ffmpeg_scene_frames(clip)
    check(want == [50, 125], f"ffmpeg's scene frames {want}")
    takes = os.path.join(work, "takes")
    os.makedirs(takes)
    status, out, err = scenes_tool(tool, "--takes", takes, clip)
    check(status == 0, f"image detection: status {status}: {err}")
    found = lines_of(out, "scene")
    check([int(s[0]) for s in found] == want, f"scene frames {found}, ffmpeg {want}")
    # The same through the document's command and its dialog.
    status, out, err = scenes_tool(tool, "--command", clip)
    check(status == 0 and lines_of(out, "scene") == found, f"the command's scenes {out} {err}")
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", clip, "-f", "rawvideo", "-pix_fmt",
                          "rgb24", "-"], capture_output=True, check=True).stdout
    frames = np.frombuffer(raw, np.uint8).reshape(-1, H, W, 3)
    for s in found:
        n = int(s[0])
        words = [int(v) for v in s[1:4]]
        check(words == histogram_words(frames, n), f"frame {n}: words {words}, numpy {histogram_words(frames, n)}")
    files = sorted(glob.glob(os.path.join(takes, "*.tak")))
    check(len(files) == 3, f"take files {files}")
    lengths = []
    for f in files:
        status, out, err = scenes_tool(tool, "--read-take", f)
        ranges = lines_of(out, "object")
        check(status == 0 and len(ranges) == 1, f"{f}: {out} {err}")
        if ranges:
            start, end = int(ranges[0][0]), int(ranges[0][1])
            check((end - start) % 1920 == 0, f"{f}: {end - start} samples is no whole number of frames")
            lengths.append((start, (end - start) // 1920))
    check([n for _, n in sorted(lengths)] == [50, 75, 25], f"take lengths in frames {sorted(lengths)}")


def dv_detection(tool, work):
    parts = []
    for name, when in (("first.dv", "2024-05-01T10:00:00Z"), ("second.dv", "2024-05-01T11:00:00Z")):
        path = os.path.join(work, name)
        ffmpeg("-f", "lavfi", "-i", f"testsrc=d=2:r={FPS}", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t",
               "2", "-target", "pal-dv", "-metadata", f"creation_time={when}", path)
        parts.append(path)
    joined = os.path.join(work, "joined.dv")
    with open(joined, "wb") as out:
        for p in parts:
            with open(p, "rb") as f:
                shutil.copyfileobj(f, out)
    first_frames = int(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                       "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", parts[0]],
                                      capture_output=True, text=True, check=True).stdout.strip())
    status, out, err = scenes_tool(tool, "--dv", joined)
    check(status == 0, f"DV detection: status {status}: {err}")
    check(lines_of(out, "message") == [["8177"]], f"joined files: {out}")
    check([int(s[0]) for s in lines_of(out, "scene")] == [first_frames],
          f"joined files: scenes {lines_of(out, 'scene')}, the first file has {first_frames} frames")
    check(len(lines_of(out, "piece")) == 2, f"joined files: pieces {lines_of(out, 'piece')}")
    status, out, err = scenes_tool(tool, "--dv", parts[0])
    check(status == 0 and lines_of(out, "message") == [["8178"]] and not lines_of(out, "scene"),
          f"one file: {out} {err}")
    # Through the document's command, its DV question answered with the DV detection.
    for path, text, scenes in ((joined, "DV réalisée avec succès", [first_frames]),
                               (parts[0], "DV n'a trouvé aucune scène", [])):
        status, out, err = scenes_tool(tool, "--command", "--dv", path)
        check(status == 0 and any(text in l for l in out.splitlines() if l.startswith("message-text "))
              and [int(s[0]) for s in lines_of(out, "scene")] == scenes, f"command on {path}: {out} {err}")
    # A file cut inside its first frame gives no scene either, and no crash.
    short = os.path.join(work, "short.dv")
    with open(parts[0], "rb") as f, open(short, "wb") as out_file:
        out_file.write(f.read(144000 + 5000))
    status, out, err = scenes_tool(tool, "--dv", short)
    check(status == 0 and lines_of(out, "message") == [["8178"]], f"cut short: {status} {out} {err}")


def refusals(tool, work):
    # Files the readers cannot take are refused by name, with status 1 and nothing printed.
    text = os.path.join(work, "text.avi")
    with open(text, "w") as f:
        f.write("no video\n")
    for args in (["--dv", text], [text], [os.path.join(work, "missing.avi")],
                 ["--read-take", text]):
        status, out, err = scenes_tool(tool, *args)
        check(status == 1 and not out and "movanto-scenes:" in err, f"{args}: status {status}, {out!r} {err!r}")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    if not shutil.which("ffmpeg") or not shutil.which("ffprobe"):
        print("SKIP: ffmpeg is missing")
        return 0
    with tempfile.TemporaryDirectory() as work:
        image_detection(sys.argv[1], work)
        dv_detection(sys.argv[1], work)
        refusals(sys.argv[1], work)
    print("FAILED" if failures else "OK")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
