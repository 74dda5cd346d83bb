#!/usr/bin/python3
"""Exports a movie made with movanto-edit (two ffmpeg-made clips with a one-second cross-fade, a
sox tone on a second track) through movanto-export and checks it from outside:
  - raw BGR24: as many frames as ffmpeg's xfade of the clips, each at PSNR >= 30 dB against it;
    a frame equal byte for byte to the engine's own picture at its position (movanto-edit --frame);
  - split: the numbered parts, concatenated, equal the unsplit output (cmp);
  - WAV: soxi's rate, channels, bits and length; numpy finds the tone's samples (at the movie's
    master gain) and the program's own mixdown of the movie; the mono sides;
    a resampled export's length;
  - bad input refused with a reason and nothing written.
Usage: movanto_export_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import glob
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

EXPORT, EDIT = sys.argv[1], sys.argv[2]
RATE = 48000
W, H = 320, 240
failures = []
ENV = dict(os.environ, MOVANTO_HEADLESS="1")


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    subprocess.run(cmd, check=True, capture_output=True)


def export(*args):
    return subprocess.run([EXPORT, *args], capture_output=True, text=True, timeout=300, env=ENV)


def soxi(flag, path):
    return subprocess.run(["soxi", flag, path], capture_output=True, text=True, check=True).stdout.strip()


def wav(path):
    out = subprocess.run(["sox", path, "-t", "s16", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(out, "<i2").reshape(-1, int(soxi("-c", path)))


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    with tempfile.TemporaryDirectory() as work:
        a, b = os.path.join(work, "a.avi"), os.path.join(work, "b.avi")
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"testsrc=d=3:r=25:s={W}x{H}",
            "-c:v", "rawvideo", "-pix_fmt", "bgr24", a)
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", f"smptebars=d=3:r=25:s={W}x{H}",
            "-c:v", "rawvideo", "-pix_fmt", "bgr24", b)
        tone = os.path.join(work, "tone.wav")
        run("sox", "-n", "-b", "16", "-r", str(RATE), "-c", "2", tone, "synth", "3", "sine", "440", "sine", "660",
            "vol", "0.6")
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {a} 0 0\nplace {b} 0 3s\ntransition 0:0 1 {RATE}\nplace {tone} 1 0\n")
        movie = os.path.join(work, "film.ovq")
        r = subprocess.run([EDIT, "--save", movie, "new:2", script], capture_output=True, text=True, env=ENV,
                           timeout=180)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stderr)
            sys.exit(1)

        # Raw frames against ffmpeg's cross-fade.
        raw = os.path.join(work, "film.bgr")
        r = export("--size", f"{W}x{H}", movie, raw)
        check(r.returncode == 0, "raw export: " + r.stderr)
        ref = os.path.join(work, "xfade.bgr")
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", a, "-i", b, "-filter_complex",
            "xfade=transition=fade:duration=1:offset=2", "-f", "rawvideo", "-pix_fmt", "bgr24", ref)
        got = np.fromfile(raw, np.uint8).reshape(-1, H, W, 3)
        want = np.fromfile(ref, np.uint8).reshape(-1, H, W, 3)
        check(len(got) == len(want), f"frame count {len(got)} against ffmpeg's {len(want)}")
        worst = min(psnr(got[i], want[i]) for i in range(min(len(got), len(want))))
        check(worst >= 30, f"worst frame PSNR {worst:.1f} dB against xfade")

        # A frame of a full-size export is the engine's picture at its position.
        full = os.path.join(work, "full.bgr")
        r = export("--start", "2.48s", "--length", "0.2s", movie, full)
        check(r.returncode == 0, "full-size export: " + r.stderr)
        png = os.path.join(work, "frame.png")
        mixdown = os.path.join(work, "mixdown.wav")
        r = subprocess.run([EDIT, "--save", os.path.join(work, "same.ovq"), "--frame", "2.48s", png, "--mixdown",
                            mixdown, movie, os.devnull], capture_output=True, text=True, env=ENV, timeout=180)
        check(r.returncode == 0, "movanto-edit --frame: " + r.stderr)
        if r.returncode == 0:
            engine = np.asarray(Image.open(png).convert("RGB"))[:, :, ::-1]
            frames = np.fromfile(full, np.uint8).reshape(-1, engine.shape[0], engine.shape[1], 3)
            check(np.array_equal(frames[0], engine), "the first exported frame is the engine's picture at 2.48 s (in the cross-fade)")

        # Split: the numbered parts concatenated are the unsplit output.
        parts = os.path.join(work, "part.bgr")
        frame = W * H * 3
        r = export("--size", f"{W}x{H}", "--split", str(10485760 + 20 * frame), movie, parts)
        check(r.returncode == 0, "split export: " + r.stderr)
        names = [parts] + sorted(glob.glob(os.path.join(work, "part_[0-9][0-9][0-9].bgr")))
        check(len(names) > 2, f"split into {len(names)} files")
        joined = os.path.join(work, "joined.bgr")
        with open(joined, "wb") as out:
            for n in names:
                with open(n, "rb") as f:
                    out.write(f.read())
        check(subprocess.run(["cmp", joined, raw]).returncode == 0, "the parts joined equal the unsplit export")

        # WAV: format, length and the tone's samples.
        out = os.path.join(work, "film.wav")
        r = export(movie, out)
        check(r.returncode == 0, "wav export: " + r.stderr)
        check(soxi("-r", out) == str(RATE) and soxi("-c", out) == "2" and soxi("-b", out) == "16",
              "wav format: " + soxi("-r", out) + " " + soxi("-c", out))
        check(soxi("-s", out) == str(5 * RATE), "wav length " + soxi("-s", out))
        # The movie's master gain halves the tone; the program's own mixdown says the same.
        s, t = wav(out), wav(tone)
        check(np.array_equal(s, wav(mixdown)), "the export equals the program's mixdown of the movie")
        check(np.abs(s[:len(t)].astype(np.int32) - t // 2).max() <= 1 and not s[len(t):].any(),
              "the export holds the tone at half, then silence")
        h = s[:len(t)].astype(np.int32)
        for side, pick in (("left", h[:, 0]), ("right", h[:, 1]), ("mean", (h[:, 0] + h[:, 1]) >> 1)):
            m = os.path.join(work, f"mono_{side}.wav")
            r = export("--channels", "1", "--mono", side, "--length", "3s", movie, m)
            check(r.returncode == 0 and soxi("-c", m) == "1", f"mono {side}: {r.stderr}")
            if r.returncode == 0:
                check(np.array_equal(wav(m)[:, 0], pick), f"mono {side} equals the source's side")
        res = os.path.join(work, "res.wav")
        r = export("--rate", "44100", movie, res)
        check(r.returncode == 0, "resampled export: " + r.stderr)
        if r.returncode == 0:
            n = int(soxi("-s", res))
            check(abs(n - round(5 * RATE * 44100 / RATE)) <= 44100 // 25, f"resampled length {n}")

        # Bad input.
        for args, code, why in (([os.path.join(work, "none.ovq"), out], 1, "none.ovq"),
                                ([tone, os.path.join(work, "x.wav")], 1, "not a movie"),
                                (["--channels", "4", movie, os.path.join(work, "y.wav")], 2, "--channels")):
            r = export(*args)
            check(r.returncode == code and why in r.stderr, f"{args} refused: {r.returncode} {r.stderr}")
        check(not os.path.exists(os.path.join(work, "x.wav")) and not os.path.exists(os.path.join(work, "y.wav")),
              "nothing written for bad input")

    if failures:
        print(len(failures), "failures")
        sys.exit(1)
    print("ok")


main()
