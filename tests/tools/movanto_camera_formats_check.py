#!/usr/bin/python3
"""Today's camera and phone files, made by ffmpeg, imported into a new movie with movanto-edit's
import operation (the function the program's "Importer..." and drop call): H.264/AAC in MP4 and
MOV at 1280x720 and 1920x1080, Matroska (H.264, VP9 with Opus or Vorbis), WebM (VP8, VP9), AVCHD
transport streams of 192-byte packets with AC-3, portrait phone video turned by its display
matrix, 50p and 60p, and a variable frame rate. Judged from outside: the clip's length against
ffprobe's (within one frame), the movie's frame at two times (the clip keeping its aspect in the
movie's 4:3 frame, letterboxed or pillarboxed with black bands) against the frame ffmpeg shows then
(the last one presented at or before the time, turned upright as ffmpeg turns it; PSNR >= 30 dB
and closer to it than to its neighbours: two frames one source frame apart show the file's own
rate), and the movie's sound (the 440 Hz tone at its pitch, silent where the file's sound starts
late, numpy).
Usage: movanto_camera_formats_check.py PATH_TO_MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile
import wave

import numpy as np
from PIL import Image

TOOL = sys.argv[1]
RATE = 48000
TONE = 440.0
failures = []

H264 = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
VP8 = ["-c:v", "libvpx", "-deadline", "realtime", "-b:v", "2M"]
VP9 = ["-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "2M"]
AAC = ["-c:a", "aac"]
AC3 = ["-c:a", "ac3"]
OPUS = ["-c:a", "libopus"]
VORBIS = ["-c:a", "libvorbis"]
M2TS = ["-f", "mpegts", "-mpegts_m2ts_mode", "1"]
# Every other frame dropped after the first second, the times kept: 30 fps, then 15.
VFR = ["-vf", "gblur=sigma=1.5,select='lt(n\\,30)+not(mod(n\\,2))'", "-vsync", "vfr"]

# name, size, frame rate, sound rate, codec arguments, times of the frames compared (s), rotate,
# the sound's start after the pictures' (s)
CASES = [
    ("hd720.mp4", "1280x720", 25, 48000, H264 + AAC, (1.0, 1.04), None, 0),
    ("hd1080.mov", "1920x1080", 25, 48000, H264 + AAC, (1.0, 1.04), None, 0),
    ("h264_opus.mkv", "640x360", 25, 48000, H264 + OPUS, (1.0, 1.04), None, 0),
    ("vp9_vorbis.mkv", "640x360", 25, 44100, VP9 + VORBIS, (1.0, 1.04), None, 0),
    ("vp8.webm", "640x360", 25, 44100, VP8 + VORBIS, (1.0, 1.04), None, 0),
    ("vp9.webm", "1280x720", 25, 48000, VP9 + OPUS, (1.0, 1.04), None, 0),
    ("avchd.MTS", "1280x720", 50, 48000, H264 + AC3 + M2TS, (1.0, 1.02), None, 0),
    ("avchd.M2TS", "1920x1080", 25, 48000, H264 + AC3 + M2TS, (1.0, 1.04), None, 0.5),
    ("portrait.mp4", "1280x720", 30, 48000, H264 + AAC, (1.0, 1.0334), "90", 0),
    ("portrait_small.mp4", "320x180", 30, 48000, H264 + AAC, (1.0, 1.0334), "270", 0),
    ("p50.mp4", "1280x720", 50, 48000, H264 + AAC, (1.0, 1.02), None, 0),
    ("p60.mov", "1280x720", 60, 48000, H264 + AAC, (1.0, 1.0167), None, 0),
    ("vfr.mp4", "320x240", 30, 48000, VFR + H264 + AAC, (0.5, 1.5), None, 0),
    ("vfr_hd.mp4", "1280x720", 30, 48000, VFR + H264 + AAC, (0.5, 1.5), None, 0),
]


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def run(*cmd):
    subprocess.run(cmd, check=True, capture_output=True)


def make(work, name, size, fps, sound_rate, codec, rotate, delay):
    path = os.path.join(work, name)
    made = path + ".plain" + os.path.splitext(name)[1] if rotate else path
    video = f"testsrc2=d=2:r={fps}:s={size}"
    blur = [] if any("gblur" in a for a in codec) else ["-vf", "gblur=sigma=1.5"]
    late = ["-itsoffset", str(delay)] if delay else []
    run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", video, *late, "-f", "lavfi", "-i",
        f"sine=f={TONE}:r={sound_rate}:d=2", *blur, *codec, "-shortest", made)
    if rotate:
        # The display matrix written as a phone writes it, the pictures left as stored.
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", made, "-c", "copy", "-metadata:s:v:0",
            f"rotate={rotate}", path)
    return path


def presentation_times(path):
    """The video packets' presentation times from the first one on, in order, and the last one's
    duration (the nominal frame's when the container gives none)."""
    out = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                          "packet=pts_time,duration_time", "-of", "csv=p=0", path],
                         capture_output=True, text=True, check=True).stdout
    rows = sorted((float(a), b) for a, b in (line.split(",")[:2] for line in out.split() if "," in line))
    first = rows[0][0]
    last = rows[-1][1]
    if last in ("", "N/A"):
        rate = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=r_frame_rate", "-of", "csv=p=0", path],
                              capture_output=True, text=True, check=True).stdout.strip().split("/")
        last = float(rate[1]) / float(rate[0])
    return [t - first for t, _ in rows], float(last)


def ffmpeg_frames(path, first, count, w, h):
    """ffmpeg's frames first .. first+count-1 in presentation order, turned upright as ffmpeg
    turns them, scaled to w x h."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
                          f"select=between(n\\,{first}\\,{first + count - 1}),scale={w}:{h}", "-vsync", "0",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, h, w, 3).astype(float)


def picture_rect(frame_w, frame_h, source_w, source_h):
    """Where the movie puts a clip of square pixels: its own aspect inside the movie's frame (a
    standard-definition frame is 4:3), letterboxed or pillarboxed and centred, the whole frame
    when the two aspects differ by less than 3 percent. (left, top, width, height)."""
    movie = 4 / 3 if (frame_w, frame_h) in ((720, 576), (720, 480)) else frame_w / frame_h
    a = source_w / source_h / (movie / (frame_w / frame_h))  # the clip's aspect in frame pixels
    if a > frame_w / frame_h:
        w, h = frame_w, max(1, int(frame_w / a + 0.5))
    else:
        w, h = max(1, int(frame_h * a + 0.5)), frame_h
    if (frame_w - w) * 100 < frame_w * 3 and (frame_h - h) * 100 < frame_h * 3:
        return 0, 0, frame_w, frame_h
    return int((frame_w - w) * 0.5 + 0.5), int((frame_h - h) * 0.5 + 0.5), w, h


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def tone_of(path, delay):
    """The peak frequency and RMS of a second of the movie's sound inside the clip's tone, and the
    RMS before the tone starts (0 when it starts with the pictures)."""
    with wave.open(path) as w:
        rate, channels = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), np.int16).reshape(-1, channels)[:, 0].astype(float)
    start = int((delay + 0.25) * rate)
    if rate != RATE or len(data) < start + rate:
        return 0.0, 0.0, 0.0
    part = data[start: start + rate]
    spectrum = np.abs(np.fft.rfft(part * np.hanning(len(part))))
    before = data[: int((delay - 0.05) * rate)] if delay else np.zeros(1)
    return np.argmax(spectrum) * rate / len(part), np.sqrt(np.mean(part ** 2)), np.sqrt(np.mean(before ** 2))


def objects(dump):
    found = {}
    for line in dump.splitlines():
        if line.startswith("track "):
            track, rest = line[6:].split(":", 1)
            start, end = rest.split()[0].split("-")
            found.setdefault(int(track), []).append((int(start), int(end)))
    return found


def main():
    with tempfile.TemporaryDirectory() as work:
        for name, size, fps, sound_rate, codec, times, rotate, delay in CASES:
            path = make(work, name, size, fps, sound_rate, codec, rotate, delay)
            script = os.path.join(work, "script.txt")
            with open(script, "w") as f:
                f.write(f"import {path} 0 0\ndump\n")
            pngs = [os.path.join(work, f"{name}_{t}.png") for t in times]
            mix = os.path.join(work, name + ".wav")
            frames = [a for t, png in zip(times, pngs) for a in ("--frame", f"{t}s", png)]
            r = subprocess.run([TOOL, "--save", os.path.join(work, name + ".ovq"), "--mixdown", mix, *frames,
                                "new:2", script], capture_output=True, text=True, timeout=300,
                               env=dict(os.environ, MOVANTO_HEADLESS="1"))
            check(r.returncode == 0, f"{name}: imported and rendered: {r.stderr.strip()}")
            if r.returncode != 0:
                continue
            placed = objects(r.stdout)
            pts, last = presentation_times(path)
            length = pts[-1] + last
            video = placed.get(0, [])
            check(len(video) == 1 and abs((video[0][1] - video[0][0]) / RATE - length) <= 1.0 / fps + 1e-3,
                  f"{name}: the clip lasts ffprobe's {length:.3f} s within a frame: {video}")
            check(len(placed.get(1, [])) == 1, f"{name}: its sound is placed on the track below: {placed}")
            source_w, source_h = (int(v) for v in size.split("x"))
            if rotate:
                source_w, source_h = source_h, source_w
            for t, png in zip(times, pngs):
                frame = np.asarray(Image.open(png).convert("RGB")).astype(float)
                left, top, w, h = picture_rect(frame.shape[1], frame.shape[0], source_w, source_h)
                im = frame[top:top + h, left:left + w]
                bands = np.concatenate([frame[:top].ravel(), frame[top + h:].ravel(),
                                        frame[:, :left].ravel(), frame[:, left + w:].ravel()])
                check(not len(bands) or bands.mean() < 8,
                      f"{name}: the bands beside the picture {(left, top, w, h)} are black: {bands.mean():.1f}")
                n = max(i for i, p in enumerate(pts) if p <= t + 1e-6)
                around = ffmpeg_frames(path, max(n - 1, 0), 3, w, h)
                values = [psnr(im, f) for f in around]
                own = values[1] if n > 0 else values[0]
                check(own >= 30 and own == max(values),
                      f"{name}: the frame at {t} s is ffmpeg's frame {n}: PSNR {[round(v, 1) for v in values]}")
            frequency, rms, before = tone_of(mix, delay)
            check(abs(frequency - TONE) <= 2 and rms > 300 and before < 30,
                  f"{name}: the movie's sound is the clip's {TONE:.0f} Hz tone from {delay} s on: {frequency:.1f} Hz, "
                  f"RMS {rms:.0f}, {before:.0f} before")
            print(name, "done")
    if failures:
        print(len(failures), "failures")
        sys.exit(1)
    print("ok")


main()
