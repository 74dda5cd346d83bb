#!/usr/bin/env python3
"""The frame measures against ffmpeg's own detectors, on clips ffmpeg makes:
- every frame that blackframe reports 100 % black gets the black flag (0x2), no other frame, in
  RGB24 and in YUY2;
- a 16:9 picture letterboxed into 4:3 gets the bars flag (0x4) without 0x2 on every frame where
  cropdetect finds bars above and below; a 4:3 picture pillarboxed into 16:9 has side bars only
  (cropdetect keeps the height) and gets neither;
- two patterns joined by a hard cut: the cut flag (0x1) exactly on the frames scdet reports.
Usage: frame_statistics_check.py <frametool>"""
import os
import re
import subprocess
import sys
import tempfile

FRAMETOOL = sys.argv[1]
W, H, RATE = 320, 240, 10


def ffmpeg(*args):
    return subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-y", *args], capture_output=True, text=True,
                          check=True)


def make_clip(graph, path, size):
    """Raw BGR frames, bottom row first (vflip), as our bitmaps store them."""
    w, h = size
    ffmpeg("-f", "lavfi", "-i", graph, "-vf", "vflip", "-pix_fmt", "bgr24", "-f", "rawvideo", path)
    assert (w * 3) % 4 == 0  # rows without padding: the raw clip is the frames' stored rows
    return os.path.getsize(path) // (3 * w * h)


def detect(graph, detector):
    return ffmpeg("-f", "lavfi", "-i", graph + "," + detector, "-f", "null", "-").stderr


def our_flags(path, size, count, bits=24):
    w, h = size
    out = path + ".flags.raw"
    subprocess.run([FRAMETOOL, "image-info", f"width={w}", f"height={h * count}", f"bits={bits}", f"frames={count}",
                    "mode=7", path, out], check=True)
    return list(open(out, "rb").read()[:count])


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # Black frames, then a pattern.
        graph = f"color=black:s={W}x{H}:r={RATE}:d=0.5[a];testsrc=s={W}x{H}:r={RATE}:d=0.5[b];[a][b]concat"
        clip = os.path.join(tmp, "black.raw")
        n = make_clip(graph, clip, (W, H))
        report = detect(graph, "blackframe=amount=0:threshold=32")
        black = {int(m.group(1)) for m in re.finditer(r"frame:(\d+) pblack:100 ", report)}
        flags = our_flags(clip, (W, H), n)
        ours = {i for i, f in enumerate(flags) if f & 0x2}
        if not black or ours != black:
            failures.append(f"black frames: ffmpeg {sorted(black)}, ours {sorted(ours)}")
        # The same clip as YUY2 (rows top first, luma 16 for black).
        yuy2 = os.path.join(tmp, "black-yuy2.raw")
        ffmpeg("-f", "lavfi", "-i", graph, "-pix_fmt", "yuyv422", "-f", "rawvideo", yuy2)
        ours = {i for i, f in enumerate(our_flags(yuy2, (W, H), n, bits=16)) if f & 0x2}
        if ours != black:
            failures.append(f"YUY2 black frames: ffmpeg {sorted(black)}, ours {sorted(ours)}")

        # Letterbox (bars above and below) and pillarbox (bars left and right).
        for name, graph, size, bars in (
                ("letterbox", "testsrc=s=320x180:r=10:d=0.5,pad=320:240:0:30", (320, 240), True),
                ("pillarbox", "testsrc=s=240x180:r=10:d=0.5,pad=320:180:40:0", (320, 180), False)):
            clip = os.path.join(tmp, name + ".raw")
            n = make_clip(graph, clip, size)
            report = detect(graph, "cropdetect=limit=24:round=2:reset=0")
            # cropdetect skips the first frames; the others carry their frame number as pts.
            crops = {int(m.group(3)): (int(m.group(1)), int(m.group(2)))
                     for m in re.finditer(r" w:(\d+) h:(\d+) x:\d+ y:\d+ pts:(\d+)", report)}
            assert crops and max(crops) < n, report
            flags = our_flags(clip, size, n)
            for i, (cw, ch) in sorted(crops.items()):
                f = flags[i]
                found = ch < size[1] - 8  # bars above and below
                if found != bars:
                    failures.append(f"{name} frame {i}: cropdetect {cw}x{ch} not as made")
                if bool(f & 0x4) != found or f & 0x2:
                    failures.append(f"{name} frame {i}: cropdetect {cw}x{ch}, our flags {f:#x}")

        # A hard cut between two patterns.
        graph = (f"testsrc=s={W}x{H}:r={RATE}:d=1[a];smptebars=s={W}x{H}:r={RATE}:d=1[b];"
                 f"rgbtestsrc=s={W}x{H}:r={RATE}:d=1[c];[a][b][c]concat=n=3")
        clip = os.path.join(tmp, "cut.raw")
        n = make_clip(graph, clip, (W, H))
        report = detect(graph, "scdet=threshold=10,metadata=print")
        times = [float(m.group(1)) for m in re.finditer(r"lavfi\.scd\.time=([0-9.]+)", report)]
        cuts = {round(t * RATE) for t in times}
        flags = our_flags(clip, (W, H), n)
        ours = {i for i, f in enumerate(flags) if f & 0x1}
        if not cuts or ours != cuts:
            failures.append(f"scene cuts: scdet {sorted(cuts)}, ours {sorted(ours)}")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
