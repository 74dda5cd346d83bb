#!/usr/bin/python3
"""The export modules through movanto-export --type N, read from outside: a movie of an ffmpeg-made
test picture with a sox tone (made with movanto-edit) is exported once as the engine's raw BGR24
frames and once through each module type. ffprobe reads the container, the codecs, the frame
count, the duration, the frame rate, the sample rate and the channels; ffmpeg decodes the pictures:
the lossy ones reach PSNR >= 30 dB against the engine's frames, the uncompressed AVI and the
BMP series equal them. A preset of the H.264 module's state block sets the size of its export.

Usage: export_module_check.py MOVANTO_EXPORT MOVANTO_EDIT
"""

import glob
import json
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np

W, H, SECONDS, FPS = 720, 576, 10, 25
FRAMES = SECONDS * FPS

# type, container (ffprobe's format name contains it), video codec, audio codec, sample rate, lossy
TYPES = [
    (38, "avi", "mpeg4", "pcm_s16le", 48000, True),
    (40, "avi", "rawvideo", "pcm_s16le", 48000, False),
    (42, "asf", "wmv2", "wmav2", 44100, True),
    (43, "rm", "rv20", "ac3", 48000, True),
    (41, "mov", "h264", "aac", 48000, True),
    (58, "mp4", "h264", "aac", 48000, True),
    (7, "mp3", None, "mp3", 44100, True),
]

failures = []


def check(ok, text):
    if not ok:
        failures.append(text)


def probe(path):
    r = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json",
                        path], capture_output=True, text=True)
    return json.loads(r.stdout) if r.returncode == 0 else None


def decode(path):
    out = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-fps_mode", "passthrough",
                          "-f", "rawvideo", "-pix_fmt", "bgr24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(out, np.uint8).reshape(-1, H, W, 3)


def psnr(a, b):
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def main():
    export, edit = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, MOVANTO_HEADLESS="1", HOME=work, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_DATA_HOME=os.path.join(work, "data"))
        clip = os.path.join(work, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"testsrc=d={SECONDS}:r={FPS}:s={W}x{H}", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip],
                       check=True)
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-b", "16", "-r", "48000", "-c", "2", tone, "synth", str(SECONDS), "sine", "440",
                        "vol", "0.5"],
                       check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\nplace {tone} 1 0\n")
        movie = os.path.join(work, "film.ovq")
        subprocess.run([edit, "--save", movie, "new:2:48000", script], check=True, capture_output=True, env=env,
                       timeout=180)

        def run(*args):
            return subprocess.run([export, *args], capture_output=True, text=True, env=env, timeout=600)

        raw = os.path.join(work, "engine.bgr")
        r = run("--size", f"{W}x{H}", "--length", f"{SECONDS}s", movie, raw)
        if r.returncode != 0:
            print("raw export failed:", r.stderr)
            return 1
        engine = np.fromfile(raw, np.uint8).reshape(-1, H, W, 3)
        check(len(engine) == FRAMES, f"the engine gave {len(engine)} frames, wanted {FRAMES}")
        out = os.path.join(work, "out")
        os.mkdir(out)
        for type_, container, vcodec, acodec, rate, lossy in TYPES:
            r = run("--type", str(type_), "--start", "0", "--length", f"{SECONDS}s", movie,
                    os.path.join(out, f"t{type_}.x"))
            if r.returncode != 0:
                failures.append(f"type {type_}: rc {r.returncode}\n{r.stderr}")
                continue
            path = r.stdout.strip().splitlines()[-1]
            info = probe(path)
            if not info:
                failures.append(f"type {type_}: ffprobe cannot read {path}")
                continue
            name = f"type {type_} ({os.path.basename(path)})"
            check(container in info["format"]["format_name"], f"{name}: container {info['format']['format_name']}")
            streams = {s["codec_type"]: s for s in info["streams"]}
            audio = streams.get("audio")
            check(audio is not None and audio["codec_name"] == acodec, f"{name}: audio {audio and audio['codec_name']}")
            if audio:
                check(int(audio["sample_rate"]) == rate and int(audio["channels"]) == 2,
                      f"{name}: {audio['sample_rate']} Hz, {audio['channels']} channels")
            duration = float(info["format"].get("duration", 0))
            # Within one frame, and the encoder's last audio frame (at most 0.1 s).
            check(abs(duration - SECONDS) <= 0.1, f"{name}: duration {duration}")
            if not vcodec:
                continue
            video = streams.get("video")
            check(video is not None and video["codec_name"] == vcodec, f"{name}: video {video and video['codec_name']}")
            if not video:
                continue
            check(int(video.get("nb_read_frames", 0)) == FRAMES, f"{name}: {video.get('nb_read_frames')} frames")
            check(video["r_frame_rate"] in ("25/1", "25000/1000"), f"{name}: rate {video['r_frame_rate']}")
            check((video["width"], video["height"]) == (W, H), f"{name}: {video['width']}x{video['height']}")
            got = decode(path)
            n = min(len(got), len(engine))
            if lossy:
                worst = min(psnr(got[i], engine[i]) for i in range(n)) if n else 0
                check(worst >= 30, f"{name}: worst frame PSNR {worst:.1f} dB")
            else:
                check(n == FRAMES and np.array_equal(got[:n], engine[:n]), f"{name}: the frames differ")
        # The H.264 module with a preset of its state block: 640x360 at 1 Mbit/s.
        preset = os.path.join(work, "small.prs")
        with open(preset, "wb") as f:
            f.write(struct.pack("<12I", 48, 0x7000000, 640, 360, 25, 1, 1, 1000000, 192000, 48000, 2, 0))
        r = run("--type", "58", "--preset", preset, "--start", "0", "--length", f"{SECONDS}s", movie,
                os.path.join(out, "small.mp4"))
        check(r.returncode == 0, f"type 58 with a preset: rc {r.returncode}\n{r.stderr}")
        info = probe(r.stdout.strip().splitlines()[-1]) if r.returncode == 0 else None
        video = next((s for s in info["streams"] if s["codec_type"] == "video"), None) if info else None
        check(video is not None and (video["width"], video["height"]) == (640, 360),
              f"type 58 with a preset: {video and (video['width'], video['height'])}")
        # The BMP series: one numbered picture per frame, each the engine's.
        r = run("--type", "36", "--start", "0", "--length", f"{SECONDS}s", movie, os.path.join(out, "series.bmp"))
        check(r.returncode == 0, f"type 36: rc {r.returncode}\n{r.stderr}")
        pictures = sorted(glob.glob(os.path.join(out, "series_[0-9][0-9][0-9].BMP")))
        check(len(pictures) == FRAMES, f"type 36: {len(pictures)} pictures")
        for i in (0, len(pictures) // 2, len(pictures) - 1):
            if i < len(pictures) and i < len(engine):
                check(np.array_equal(decode(pictures[i])[0], engine[i]), f"type 36: picture {i + 1} differs")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
