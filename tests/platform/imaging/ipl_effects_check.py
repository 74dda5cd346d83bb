#!/usr/bin/python3
"""Judges the image library's morphology and remap and the colour-effect library's operations by
outside tools: ffmpeg's dilation, erosion, pixelize and convolution, OpenCV's dilate, erode and
remap, ImageMagick's -solarize and -posterize, and python's colorsys.

    ipl_effects_check.py OP DIR WIDTH HEIGHT [ARG]

DIR holds in.bgr (the picture, top row first, blue green red, no padding) and ours.bgr (our
result, the same layout); remap also reads xmap.f32, ymap.f32 (float32, top row first) and
before.bgr (the destination before the remap). Prints "max_difference N" and "differing N"
(bytes that differ), the peer's name, and for remap "outside_changed N".
"""
import colorsys
import os
import subprocess
import sys

import numpy as np


def read(path, w, h, channels=3, dtype=np.uint8):
    return np.fromfile(path, dtype=dtype).reshape(h, w, channels) if channels else \
        np.fromfile(path, dtype=dtype).reshape(h, w)


def ffmpeg(dir_, w, h, chain, name="peer.bgr"):
    src, out = os.path.join(dir_, "in.bgr"), os.path.join(dir_, name)
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgr24",
                    "-s", f"{w}x{h}", "-i", src, "-vf", f"format=gbrp,{chain},format=bgr24",
                    "-f", "rawvideo", "-pix_fmt", "bgr24", out], check=True)
    return read(out, w, h)


def magick(dir_, w, h, option, value):
    src, out = os.path.join(dir_, "in.bgr"), os.path.join(dir_, "peer.bgr")
    subprocess.run(["convert", "-size", f"{w}x{h}", "-depth", "8", f"bgr:{src}", option, value,
                    "-depth", "8", f"bgr:{out}"], check=True)
    return read(out, w, h)


def colorsys_peer(picture, change):
    flat = picture.reshape(-1, 3)
    out = np.empty_like(flat)
    cache = {}
    for i, (b, g, r) in enumerate(flat.tolist()):
        key = (b, g, r)
        if key not in cache:
            h, l, s = colorsys.rgb_to_hls(r / 255.0, g / 255.0, b / 255.0)
            h, s = change(h, s)
            rr, gg, bb = colorsys.hls_to_rgb(h, l, s)
            cache[key] = [round(bb * 255), round(gg * 255), round(rr * 255)]
        out[i] = cache[key]
    return out.reshape(picture.shape)


def report(ours, peer, name, mask=None):
    d = np.abs(ours.astype(int) - peer.astype(int))
    if mask is not None:
        d = d[mask]
    print("peer", name)
    print("max_difference", int(d.max()) if d.size else 0)
    print("differing", int(np.count_nonzero(d)))


def main():
    op, dir_, w, h = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    arg = sys.argv[5] if len(sys.argv) > 5 else ""
    picture = read(os.path.join(dir_, "in.bgr"), w, h)
    ours = read(os.path.join(dir_, "ours.bgr"), w, h)
    if op in ("dilate-ffmpeg", "erode-ffmpeg"):
        n = int(arg)
        name = "dilation" if op.startswith("dilate") else "erosion"
        report(ours, ffmpeg(dir_, w, h, ",".join([name] * n)) if n else picture, "ffmpeg " + name)
    elif op in ("dilate-opencv", "erode-opencv"):
        import cv2
        n, kernel = int(arg), np.ones((3, 3), np.uint8)
        f = cv2.dilate if op.startswith("dilate") else cv2.erode
        report(ours, f(picture, kernel, iterations=n) if n else picture, "opencv " + f.__name__)
    elif op == "remap":
        import cv2
        xmap = read(os.path.join(dir_, "xmap.f32"), w, h, 0, np.float32)
        ymap = read(os.path.join(dir_, "ymap.f32"), w, h, 0, np.float32)
        before = read(os.path.join(dir_, "before.bgr"), w, h)
        peer = before.copy()
        cv2.remap(picture, xmap, ymap, cv2.INTER_LINEAR, dst=peer, borderMode=cv2.BORDER_TRANSPARENT)
        # OpenCV reads the maps in 1/32 pixel and leaves out a point whose left or upper
        # neighbour is the last column or row: the points inside by both counts are compared.
        qx, qy = np.round(xmap * 32) / 32, np.round(ymap * 32) / 32
        both = (qx >= 0) & (np.floor(qx) < w - 1) & (qy >= 0) & (np.floor(qy) < h - 1) & \
            (xmap >= 0) & (xmap <= w - 1) & (ymap >= 0) & (ymap <= h - 1)
        report(ours, peer, "opencv remap", both)
        outside = ~((xmap >= 0) & (xmap <= w - 1) & (ymap >= 0) & (ymap <= h - 1))
        print("outside_changed", int(np.count_nonzero(np.any(ours != before, axis=2) & outside)))
    elif op == "mosaic":
        report(ours, ffmpeg(dir_, w, h, f"pixelize=w={arg}:h={arg}:m=avg"), "ffmpeg pixelize")
    elif op == "emboss":
        depth = int(arg)
        if depth % 100 == 0:
            # ffmpeg 5.1's convolution leaves rdiv at 1: the gain goes into the integer matrix.
            g = depth // 100
            m = f"0 {-g} 0 0 0 0 0 {g} 0"
            planes = ":".join(f"{p}m='{m}':{p}rdiv=1:{p}bias=128" for p in range(3))
            peer = ffmpeg(dir_, w, h, f"convolution={planes}")
            # ffmpeg mirrors the rows beyond the picture, we replicate them: the inner rows.
            report(ours[1:-1], peer[1:-1], "ffmpeg convolution")
        else:
            from scipy import ndimage
            kernel = np.array([[0, -1, 0], [0, 0, 0], [0, 1, 0]], float)
            peer = np.empty_like(picture)
            for c in range(3):
                s = ndimage.correlate(picture[:, :, c].astype(float), kernel, mode="nearest")
                peer[:, :, c] = np.clip(np.floor(128 + depth / 100 * s + 0.5), 0, 255)
            report(ours, peer, "scipy correlate")
    elif op == "solarize":
        report(ours, magick(dir_, w, h, "-solarize", str(int(arg) * 257)), "imagemagick solarize")
    elif op == "posterize":
        report(ours, magick(dir_, w, h, "-posterize", arg), "imagemagick posterize")
    elif op == "saturation":
        e = int(arg)
        report(ours, colorsys_peer(picture, lambda hh, s: (hh, min(1.0, s * (1 + e / 1000)))), "colorsys")
    elif op == "hue":
        e = int(arg)
        report(ours, colorsys_peer(picture, lambda hh, s: ((hh + e / 360) % 1.0, s)), "colorsys")
    else:
        sys.exit("unknown operation " + op)


if __name__ == "__main__":
    main()
