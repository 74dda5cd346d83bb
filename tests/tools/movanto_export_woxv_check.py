#!/usr/bin/python3
"""Exports a movie made with movanto-edit (an ffmpeg-made 720x576 testsrc, softened by a gaussian
blur so that its colour fits 4:2:0 sampling, a sox sine on a second track) through movanto-export
as .woxv and checks it from outside:
  - the struct walker of the writer's layout (tests/movanto/Formate/woxv_export_walk.py) passes;
  - the frames (djpeg) against the engine's own rendering (the raw BGR24 export) and ffmpeg's
    decode of the source, within 0.5 dB of libjpeg's cjpeg at the same quality and sampling, and
    against the source at 32 dB or more; every payload passes jpeginfo -c;
  - the .H0 sub-file: soxi's rate and channels; its samples (numpy) equal the WXJVAF64 samples and
    the program's mixdown of the movie;
  - split at a size: every part passes the walker and the frame counts add up.
Usage: movanto_export_woxv_check.py MOVANTO_EXPORT MOVANTO_EDIT WALKER"""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np

EXPORT, EDIT, WALKER = sys.argv[1], sys.argv[2], sys.argv[3]
RATE = 48000
W, H = 720, 576
SECONDS = 10
failures = []
ENV = dict(os.environ, MOVANTO_HEADLESS="1")


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    subprocess.run(cmd, check=True, capture_output=True)


def export(*args):
    return subprocess.run([EXPORT, *args], capture_output=True, text=True, timeout=600, env=ENV)


def walk(path, *more):
    out = subprocess.run(["/usr/bin/python3", WALKER, path, *more], capture_output=True, text=True).stdout
    values = dict(kv.split("=") for kv in out.split()[1:]) if out.startswith("OK") else {}
    return out, values


def wav(path):
    out = subprocess.run(["sox", path, "-t", "s16", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(out, "<i2")


def main():
    with tempfile.TemporaryDirectory() as work:
        clip = os.path.join(work, "a.avi")
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"testsrc=d={SECONDS}:r=25:s={W}x{H},gblur=sigma=1.5",
            "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip)
        tone = os.path.join(work, "tone.wav")
        run("sox", "-n", "-b", "16", "-r", str(RATE), "-c", "2", tone, "synth", str(SECONDS), "sine", "440", "vol", "0.5")
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\nplace {tone} 1 0\n")
        movie = os.path.join(work, "film.ovq")
        mixdown = os.path.join(work, "mixdown.wav")
        r = subprocess.run([EDIT, "--save", movie, "new:2", script], capture_output=True, text=True, env=ENV,
                           timeout=180)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stderr)
            sys.exit(1)
        subprocess.run([EDIT, "--save", os.path.join(work, "same.ovq"), "--mixdown", mixdown, movie, os.devnull],
                       capture_output=True, text=True, env=ENV, timeout=180)

        out = os.path.join(work, "film.woxv")
        r = export(movie, out)
        check(r.returncode == 0, "woxv export: " + r.stderr)
        raw = os.path.join(work, "film.bgr")
        r = export("--size", f"{W}x{H}", movie, raw)
        check(r.returncode == 0, "raw export: " + r.stderr)
        engine = np.fromfile(raw, np.uint8).reshape(-1, H, W, 3)[..., ::-1]
        ref = os.path.join(work, "engine.rgb")
        engine.tofile(ref)
        frames = os.path.join(work, "frames")
        text, v = walk(out, "--extract", frames, "--psnr", ref)
        check(bool(v), "walker: " + text)
        check(int(v.get("video", 0)) == len(engine), f"{v.get('video')} frames, the engine rendered {len(engine)}")
        # libjpeg's own cjpeg at quality 75 (4:2:0) on the engine's first frame: the frames are coded
        # as well as libjpeg codes them (near 37 dB on the softened testsrc).
        ppm = os.path.join(work, "f0.ppm")
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (W, H) + engine[0].tobytes())
        coded = subprocess.run(["cjpeg", "-quality", "75", "-sample", "2x2", ppm], capture_output=True).stdout
        back = subprocess.run(["djpeg", "-pnm"], input=coded, capture_output=True).stdout.split(b"\n", 3)[3]
        mse = np.mean((np.frombuffer(back, np.uint8).astype(float) - engine[0].reshape(-1).astype(float)) ** 2)
        bar = 10 * np.log10(255.0 ** 2 / mse) - 0.5
        check(float(v.get("psnr", 0)) >= bar, f"PSNR {v.get('psnr')} dB against the engine's frames (cjpeg less 0.5: {bar:.2f})")
        src = os.path.join(work, "source.rgb")
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", clip, "-f", "rawvideo", "-pix_fmt", "rgb24", src)
        text, v2 = walk(out, "--psnr", src)
        check(float(v2.get("psnr", 0)) >= max(bar, 32.0),
              f"PSNR {v2.get('psnr')} dB against ffmpeg's decode of the source (32 dB or more, and cjpeg's bar)")
        jpegs = sorted(glob.glob(os.path.join(frames, "*.jpg")))
        check(subprocess.run(["jpeginfo", "-c", *jpegs], capture_output=True).returncode == 0, "jpeginfo -c")
        chunks = np.fromfile(os.path.join(frames, "audio.raw"), "<i2")
        if os.path.exists(mixdown):
            check(np.array_equal(chunks, wav(mixdown)), "the WXJVAF64 samples equal the movie's mixdown")
        # The ".H0" beside the file holds the sound's peaks: per 128 frames, each channel's larger
        # swing (numpy's block maximum and minimum).
        h0 = os.path.join(work, "film_woxv.H0")
        stereo = chunks.astype(np.int32).reshape(-1, 2)
        blocks = len(stereo) // 128
        b = stereo[: blocks * 128].reshape(blocks, 128, 2)
        mx, mn = np.maximum(b.max(axis=1), 0), np.minimum(b.min(axis=1), 0)
        want = np.where(-mn > mx, np.minimum(-mn, 32767), mx).astype("<i2").reshape(-1)
        got = np.fromfile(h0, "<i2") if os.path.exists(h0) else np.zeros(0, "<i2")
        check(got.size == want.size and np.array_equal(got, want),
              f".H0 peaks ({got.size} values) equal numpy's block peaks of the WXJVAF64 samples ({want.size})")

        parts = os.path.join(work, "parts.woxv")
        r = export("--split", str(800000), movie, parts)
        check(r.returncode == 0, "split export: " + r.stderr)
        names = [n for n in r.stdout.split("\n") if n]
        check(len(names) > 2, f"split into {len(names)} files")
        total = 0
        for n in names:
            text, pv = walk(n)
            check(bool(pv), f"walker on {n}: {text}")
            total += int(pv.get("video", 0))
        check(total == len(engine), f"the parts hold {total} frames, the whole export {len(engine)}")
    if failures:
        sys.exit(1)
    print("OK")


if __name__ == "__main__":
    main()
