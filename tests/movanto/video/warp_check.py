#!/usr/bin/env python3
"""Outside checks of the engine's drawing: pictures are raw top-down B, G, R rows.
  perspective <src> <w> <h> <ours> <bg> <W> <H> x0 y0 x1 y1 x2 y2 x3 y3
      the quad (top-left, top-right, bottom-right, bottom-left, pixel edges on whole numbers)
      against opencv warpPerspective (INTER_LINEAR) over the background, and, for a destination
      of the source's size, ffmpeg's perspective filter (linear, sense=destination): within 2
      levels inside the quad (a 2-pixel band along its edges left out).
  shift <src> <w> <h> <ours> <bg> <W> <H> dx dy
      against opencv warpAffine of the translation: within 1 level where the moved picture lies
      (its outer pixel ring left out).
  rotate <src> <w> <h> <ours> <degrees> [x0 y0 x1 y1]
      against ffmpeg's rotate (bilinear, clockwise): psnr >= 35 dB inside the turned picture,
      a 2-pixel band along its edges left out; the picture is the whole frame, or the given
      rectangle of it.
Exit status 0 when the check holds; the measure is printed."""
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np


def load(path, w, h):
    return np.fromfile(path, dtype=np.uint8).reshape(h, w, 3)


def inner_mask(shape, corners, band):
    mask = np.zeros(shape[:2], np.uint8)
    cv2.fillConvexPoly(mask, np.round(np.array(corners) * 16).astype(np.int32), 255, cv2.LINE_8, 4)
    kernel = np.ones((2 * band + 1, 2 * band + 1), np.uint8)
    return cv2.erode(mask, kernel) > 0


def ffmpeg(src, w, h, vf):
    with tempfile.TemporaryDirectory() as tmp:
        inp, out = os.path.join(tmp, "in.raw"), os.path.join(tmp, "out.raw")
        src.tofile(inp)
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24", "-s",
                        f"{w}x{h}", "-i", inp, "-vf", vf, "-f", "rawvideo", "-pix_fmt", "bgr24", out], check=True)
        return load(out, w, h)


mode = sys.argv[1]
if mode == "perspective":
    w, h = int(sys.argv[3]), int(sys.argv[4])
    W, H = int(sys.argv[7]), int(sys.argv[8])
    src, ours, bg = load(sys.argv[2], w, h), load(sys.argv[5], W, H), load(sys.argv[6], W, H)
    q = np.array([float(v) for v in sys.argv[9:17]]).reshape(4, 2)
    # opencv puts pixel centres on whole numbers.
    s = np.float32([[-0.5, -0.5], [w - 0.5, -0.5], [w - 0.5, h - 0.5], [-0.5, h - 0.5]])
    m = cv2.getPerspectiveTransform(s, np.float32(q - 0.5))
    theirs = bg.copy()
    cv2.warpPerspective(src, m, (W, H), dst=theirs, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_TRANSPARENT)
    mask = inner_mask(ours.shape, q - 0.5, 2)
    worst = int(np.abs(ours.astype(int) - theirs.astype(int))[mask].max())
    print("opencv max difference", worst, "pixels", int(mask.sum()))
    ok = worst <= 2 and mask.sum() > 0
    if (W, H) == (w, h):
        # ffmpeg samples at whole-number pixel positions with the source corners at (0, 0), (w, 0),
        # (0, h), (w, h): the same map in its terms takes the corners' half-shifted images.
        me = cv2.getPerspectiveTransform(np.float32([[0, 0], [w, 0], [w, h], [0, h]]), np.float32(q))
        shifted = np.float32([[0.5, 0.5], [w + 0.5, 0.5], [w + 0.5, h + 0.5], [0.5, h + 0.5]]).reshape(-1, 1, 2)
        c = cv2.perspectiveTransform(shifted, me).reshape(4, 2) - 0.5
        vf = (f"perspective={c[0][0]}:{c[0][1]}:{c[1][0]}:{c[1][1]}:{c[3][0]}:{c[3][1]}:{c[2][0]}:{c[2][1]}"
              ":interpolation=linear:sense=destination")
        ff = ffmpeg(src, w, h, vf)
        diff = np.abs(ours.astype(int) - ff.astype(int)).max(axis=2)
        worst_ff = int(diff[mask].max())
        print("ffmpeg max difference", worst_ff, "pixels above 2:", int((diff[mask] > 2).sum()),
              "at", np.argwhere((diff > 2) & mask)[:5].tolist())
        ok = ok and worst_ff <= 2
    sys.exit(0 if ok else 1)
elif mode == "shift":
    w, h = int(sys.argv[3]), int(sys.argv[4])
    W, H = int(sys.argv[7]), int(sys.argv[8])
    dx, dy = float(sys.argv[9]), float(sys.argv[10])
    src, ours, bg = load(sys.argv[2], w, h), load(sys.argv[5], W, H), load(sys.argv[6], W, H)
    theirs = bg.copy()
    m = np.float32([[1, 0, dx], [0, 1, dy]])
    cv2.warpAffine(src, m, (W, H), dst=theirs, flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_TRANSPARENT)
    x0, y0 = int(np.ceil(dx)) + 1, int(np.ceil(dy)) + 1
    x1, y1 = int(np.floor(dx + w)) - 1, int(np.floor(dy + h)) - 1
    region = (slice(max(y0, 0), min(y1, H)), slice(max(x0, 0), min(x1, W)))
    worst = int(np.abs(ours[region].astype(int) - theirs[region].astype(int)).max())
    print("max difference", worst)
    sys.exit(0 if worst <= 1 else 1)
elif mode == "rotate":
    w, h = int(sys.argv[3]), int(sys.argv[4])
    deg = float(sys.argv[6])
    src, ours = load(sys.argv[2], w, h), load(sys.argv[5], w, h)
    ff = ffmpeg(src, w, h, f"rotate={deg}*PI/180:bilinear=1:fillcolor=black")
    a = np.radians(deg)
    c, s = np.cos(a), np.sin(a)
    corners = []
    x0, y0, x1, y1 = (float(v) for v in sys.argv[7:11]) if len(sys.argv) >= 11 else (0, 0, w, h)
    for x, y in [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]:
        u, v = x - w / 2, y - h / 2
        # Clockwise on the screen (y downward).
        corners.append((w / 2 + c * u - s * v - 0.5, h / 2 + s * u + c * v - 0.5))
    mask = inner_mask(ours.shape, corners, 2)
    d = ours.astype(float)[mask] - ff.astype(float)[mask]
    mse = float(np.mean(d * d))
    psnr = 99.0 if mse == 0 else 10 * np.log10(255 * 255 / mse)
    print("psnr", round(psnr, 2), "pixels", int(mask.sum()))
    sys.exit(0 if psnr >= 35 and mask.sum() > 0 else 1)
sys.exit(2)
