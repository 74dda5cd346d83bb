#!/usr/bin/env python3
"""Our geometric maps and nearest remap against ffmpeg's remap filter: each map pair (ghost,
water, whirlpool, fisheye, plane projection) is rounded to 16-bit PGM as our remap rounds it
(floor(v + 0.5)); ffmpeg remaps the same picture (a testsrc frame, rows in our memory order)
through them, and every pixel whose source lies inside the picture must equal ours.
Usage: effect_maps_check.py <frametool>"""
import os
import subprocess
import sys
import tempfile

import numpy as np

FRAMETOOL = sys.argv[1]
W, H = 158, 120  # rows padded to 32 bits


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def write_ppm(path, bgr):
    with open(path, "wb") as f:
        f.write(f"P6\n{W} {H}\n255\n".encode())
        f.write(bgr[..., ::-1].tobytes())


def read_ppm(path):
    data = open(path, "rb").read()
    return np.frombuffer(data[len(data) - W * H * 3:], dtype=np.uint8).reshape(H, W, 3)[..., ::-1]


def write_pgm16(path, values):
    with open(path, "wb") as f:
        f.write(f"P5\n{W} {H}\n65535\n".encode())
        f.write(values.astype(">u2").tobytes())


def frame(tmp, graph, name):
    """One frame of a lavfi source as top-down BGR rows."""
    path = os.path.join(tmp, name + ".bgr")
    ffmpeg("-f", "lavfi", "-i", graph, "-frames:v", "1", "-pix_fmt", "bgr24", "-f", "rawvideo", path)
    return np.frombuffer(open(path, "rb").read(), dtype=np.uint8).reshape(H, W, 3)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        # Our bitmaps store rows bottom first and our maps count stored rows: ffmpeg gets the
        # picture in stored row order, and ours comes back top-down (flipped again below).
        picture = frame(tmp, f"testsrc=s={W}x{H}", "picture")
        driver = frame(tmp, f"mandelbrot=s={W}x{H}", "driver")  # the gradients of ghost and water
        pic_ppm, drv_ppm, stored_ppm = (os.path.join(tmp, n) for n in ("picture.ppm", "driver.ppm", "stored.ppm"))
        write_ppm(pic_ppm, picture)
        write_ppm(drv_ppm, driver)
        stored = picture[::-1]
        write_ppm(stored_ppm, stored)
        cases = [("ghost", None), ("water", None), ("whirlpool", 3000), ("whirlpool", -9000), ("fisheye", 4),
                 ("fisheye", 40), ("bonus", 60), ("plane", 160), ("plane", 90)]
        for kind, param in cases:
            maps_raw = os.path.join(tmp, "maps.raw")
            if param is None:
                subprocess.run([FRAMETOOL, "invov-maps", f"kind={kind}", drv_ppm, maps_raw], check=True)
            else:
                subprocess.run([FRAMETOOL, "effect-maps", f"kind={kind}", f"param={param}", f"width={W}",
                                f"height={H}", maps_raw], check=True)
            both = np.fromfile(maps_raw, dtype=np.float32).reshape(2, H, W)
            xs, ys = both[0], both[1]
            rx, ry = np.floor(xs.astype(np.float64) + 0.5), np.floor(ys.astype(np.float64) + 0.5)
            inside = (rx >= 0) & (rx < W) & (ry >= 0) & (ry < H)
            write_pgm16(os.path.join(tmp, "x.pgm"), np.where(inside, rx, 65535))
            write_pgm16(os.path.join(tmp, "y.pgm"), np.where(inside, ry, 65535))
            out = os.path.join(tmp, "ffmpeg.bgr")
            ffmpeg("-i", stored_ppm, "-i", os.path.join(tmp, "x.pgm"), "-i", os.path.join(tmp, "y.pgm"), "-lavfi",
                   "[0:v]format=rgb24[p];[p][1:v][2:v]remap", "-pix_fmt", "bgr24", "-f", "rawvideo", out)
            theirs = np.frombuffer(open(out, "rb").read(), dtype=np.uint8).reshape(H, W, 3)
            ours_ppm = os.path.join(tmp, "ours.ppm")
            if param is None:
                subprocess.run([FRAMETOOL, "remap-mix", f"kind={kind}", pic_ppm, drv_ppm, ours_ppm], check=True)
            else:
                subprocess.run([FRAMETOOL, "effect-remap", f"kind={kind}", f"param={param}", pic_ppm, ours_ppm],
                               check=True)
            ours = read_ppm(ours_ppm)[::-1]  # stored row order
            tag = f"{kind} {param if param is not None else ''}"
            if inside.sum() < W * H // 50:  # the plane maps most of the frame past its horizon
                failures.append(f"{tag}: only {inside.sum()} pixels map inside")
            bad = inside[..., None] & (ours != theirs)
            if bad.any():
                y, x, _ = np.argwhere(bad)[0]
                failures.append(f"{tag}: {int(bad.any(axis=-1).sum())} pixels differ, first ({x}, {y})")
            # Pixels mapped outside keep the picture's own value in ours.
            if (ours[~inside] != stored[~inside]).any():
                failures.append(f"{tag}: a pixel mapped outside changed")
            moved = (np.abs(xs - np.arange(W)[None, :]) > 0.5) | (np.abs(ys - np.arange(H)[:, None]) > 0.5)
            if not moved.any():
                failures.append(f"{tag}: the map is the identity")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
