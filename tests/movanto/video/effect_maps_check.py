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
STRIDE = (W * 3 + 3) & ~3


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y", *args], check=True)


def raw_to_rows(data):
    return np.frombuffer(data, dtype=np.uint8).reshape(H, STRIDE)[:, :3 * W].reshape(H, W, 3)


def rows_to_raw(a):
    out = np.zeros((H, STRIDE), dtype=np.uint8)
    out[:, :3 * W] = a.reshape(H, 3 * W)
    return out.tobytes()


def write_ppm(path, bgr):
    with open(path, "wb") as f:
        f.write(f"P6\n{W} {H}\n255\n".encode())
        f.write(bgr[..., ::-1].tobytes())


def write_pgm16(path, values):
    with open(path, "wb") as f:
        f.write(f"P5\n{W} {H}\n65535\n".encode())
        f.write(values.astype(">u2").tobytes())


def frame(tmp, graph, name):
    """One frame of a lavfi source as BGR rows, bottom row first."""
    path = os.path.join(tmp, name + ".raw")
    ffmpeg("-f", "lavfi", "-i", graph, "-frames:v", "1", "-vf", "vflip", "-pix_fmt", "bgr24", "-f", "rawvideo",
           path)
    return np.frombuffer(open(path, "rb").read(), dtype=np.uint8).reshape(H, W, 3)


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        picture = frame(tmp, f"testsrc=s={W}x{H}", "picture")
        driver = frame(tmp, f"mandelbrot=s={W}x{H}", "driver")  # the gradients of ghost and water
        pic_raw = os.path.join(tmp, "picture.bin")
        drv_raw = os.path.join(tmp, "driver.bin")
        open(pic_raw, "wb").write(rows_to_raw(picture))
        open(drv_raw, "wb").write(rows_to_raw(driver))
        ppm = os.path.join(tmp, "picture.ppm")
        write_ppm(ppm, picture)
        cases = [("ghost", drv_raw), ("water", drv_raw), ("whirlpool", "3000"), ("whirlpool", "-9000"),
                 ("fisheye", "4"), ("fisheye", "40"), ("bonus", "60"), ("plane", "160"), ("plane", "90")]
        for kind, param in cases:
            xf, yf = os.path.join(tmp, "x.f32"), os.path.join(tmp, "y.f32")
            subprocess.run([FRAMETOOL, "maps", kind, str(W), str(H), param, xf, yf], check=True)
            xs = np.fromfile(xf, dtype=np.float32).reshape(H, W)
            ys = np.fromfile(yf, dtype=np.float32).reshape(H, W)
            rx, ry = np.floor(xs.astype(np.float64) + 0.5), np.floor(ys.astype(np.float64) + 0.5)
            inside = (rx >= 0) & (rx < W) & (ry >= 0) & (ry < H)
            write_pgm16(os.path.join(tmp, "x.pgm"), np.where(inside, rx, 65535))
            write_pgm16(os.path.join(tmp, "y.pgm"), np.where(inside, ry, 65535))
            out = os.path.join(tmp, "ffmpeg.raw")
            ffmpeg("-i", ppm, "-i", os.path.join(tmp, "x.pgm"), "-i", os.path.join(tmp, "y.pgm"), "-lavfi",
                   "[0:v]format=rgb24[p];[p][1:v][2:v]remap", "-pix_fmt", "bgr24", "-f", "rawvideo", out)
            theirs = np.frombuffer(open(out, "rb").read(), dtype=np.uint8).reshape(H, W, 3)
            ours_path = os.path.join(tmp, "ours.raw")
            subprocess.run([FRAMETOOL, "remap", kind, str(W), str(H), param, pic_raw, ours_path], check=True)
            ours = raw_to_rows(open(ours_path, "rb").read())
            if inside.sum() < W * H // 50:  # the plane maps most of the frame past its horizon
                failures.append(f"{kind} {param}: only {inside.sum()} pixels map inside")
            bad = inside[..., None] & (ours != theirs)
            if bad.any():
                y, x, _ = np.argwhere(bad)[0]
                failures.append(f"{kind} {param}: {int(bad.any(axis=-1).sum())} pixels differ, first ({x}, {y})")
            # Pixels mapped outside keep the picture's own value in ours.
            if (ours[~inside] != picture[~inside]).any():
                failures.append(f"{kind} {param}: a pixel mapped outside changed")
            moved = (np.abs(xs - np.arange(W)[None, :]) > 0.5) | (np.abs(ys - np.arange(H)[:, None]) > 0.5)
            if not moved.any():
                failures.append(f"{kind} {param}: the map is the identity")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
