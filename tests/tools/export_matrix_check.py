#!/usr/bin/python3
"""Every export kind of one small movie, checked from outside. The movie (movanto-edit): a 4 s
320x240 sync clip made by ffmpeg (grey, one white frame at 2 s, and in its own sound a 3 kHz
beep from 2 s on) on the first track, a sox tone (997 Hz at half scale, 1.5 s) on the second.
Each kind is one cell; each cell runs these checks where the kind holds what they look at:
  tone    numpy finds the tone: its frequency within 0.1 %, its level within 0.2 dB of what the
          volume rules give (objects, tracks and pan at unity, the new movie's master gain 0.5)
  video   the picture count (ffmpeg, every frame) lasts the movie's length within one frame
  sound   the decoded sound lasts the movie's length within one frame
  sync    the beep starts within 5 ms of the white frame (both on the streams' time stamps)
  aspect  ffprobe's display aspect ratio is the one the export asked for
  refused an export the disc cannot carry (AC-3 on a VCD or an SVCD) is refused with a French
          reason and writes nothing
Usage: export_matrix_check.py MOVANTO_EXPORT MOVANTO_EDIT WOXV_WALKER"""
import glob
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image


EXPORT, EDIT, WALKER = sys.argv[1], sys.argv[2], sys.argv[3]
MOVIE_RATE = 48000  # a movanto-edit "new:" movie's, which the JPEG-frame file keeps
ENV = dict(os.environ, MOVANTO_HEADLESS="1", VIDEO_FORMAT="PAL")
LENGTH = 4.0          # the movie's length in seconds
FLASH = 2.0           # the white frame and the beep's start
TONE_HZ, TONE_END = 997.0, 1.5
# The tone's peak in the output: half scale (the source) times the new movie's master gain 0.5.
TONE_PEAK = 0.5 * 0.5 * 32768

results = []          # (cell, check, ok, detail)


def note(cell, what, ok, detail=""):
    results.append((cell, what, bool(ok), detail))


def run(*cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, timeout=600, env=ENV, **kw)


def probe(path, entries, stream="v:0"):
    """ffprobe's values of the first stream of the kind, as a dict (empty when none)."""
    r = run("ffprobe", "-v", "error", "-select_streams", stream, "-show_entries", "stream=" + entries,
            "-of", "default=nw=1", path)
    return dict(line.split("=", 1) for line in r.stdout.split("\n") if "=" in line)


def decoded_sound(path):
    """The first sound stream decoded to 16-bit stereo at its own rate: (samples, rate, start)."""
    p = probe(path, "sample_rate,start_time", "a:0")
    if not p:
        return None, 0, 0.0
    rate = int(p["sample_rate"])
    start = float(p.get("start_time", "0") or 0) if p.get("start_time", "N/A") != "N/A" else 0.0
    out = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:a:0", "-f", "s16le",
                          "-ac", "2", "-"], capture_output=True).stdout
    return np.frombuffer(out, "<i2").reshape(-1, 2).astype(float), rate, start


def decoded_pictures(path):
    """Every picture of the first video stream, small and grey, with its time: (frames, times)."""
    r = run("ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp_time",
            "-of", "json", path)
    times = [float(f.get("best_effort_timestamp_time", "nan")) for f in json.loads(r.stdout or "{}").get("frames", [])]
    out = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-map", "0:v:0", "-fps_mode",
                          "passthrough", "-vf", "scale=32:24,format=gray", "-f", "rawvideo", "-"],
                         capture_output=True).stdout
    return np.frombuffer(out, np.uint8).reshape(-1, 24, 32), times


def tone_check(cell, sound, rate, start):
    """The tone from 0.3 s to 1.2 s of the movie: frequency by a zero-padded windowed FFT with a
    parabolic peak, level by a least-squares sine fit at that frequency, on both sides."""
    a, b = int((0.3 - start) * rate), int((1.2 - start) * rate)
    if sound is None or a < 0 or b > len(sound):
        note(cell, "tone", False, "no sound over the tone")
        return
    for side in (0, 1):
        x = sound[a:b, side]
        n = len(x)
        spectrum = np.abs(np.fft.rfft(x * np.hanning(n), 16 * n))
        k = int(np.argmax(spectrum))
        if 0 < k < len(spectrum) - 1:
            y0, y1, y2 = np.log(spectrum[k - 1:k + 2] + 1e-12)
            k = k + 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2)
        f = k * rate / (16 * n)
        t = np.arange(n) / rate
        basis = np.stack([np.sin(2 * np.pi * f * t), np.cos(2 * np.pi * f * t)], 1)
        coef = np.linalg.lstsq(basis, x, rcond=None)[0]
        level = 20 * np.log10(max(np.hypot(*coef), 1e-9) / TONE_PEAK)
        ok = abs(f - TONE_HZ) <= TONE_HZ * 0.001 and abs(level) <= 0.2
        note(cell, "tone", ok, f"{'left' if side == 0 else 'right'} {f:.2f} Hz at {level:+.2f} dB")


def length_check(cell, what, seconds, frame):
    note(cell, what, abs(seconds - LENGTH) <= frame + 1e-6, f"{seconds:.3f} s for {LENGTH} s")


def beep_start(sound, rate, start):
    """The first sample of the beep (a quarter of its peak) after the tone, in seconds."""
    a = max(0, int((TONE_END + 0.2 - start) * rate))
    x = np.abs(sound[a:, :]).max(axis=1) if sound is not None and len(sound) > a else np.zeros(0)
    if not len(x) or x.max() < 1000:
        return None
    return start + (a + int(np.argmax(x >= x.max() / 4))) / rate


def sync_check(cell, flash, beep):
    if flash is None or beep is None:
        note(cell, "sync", False, f"flash {flash}, beep {beep}")
    else:
        note(cell, "sync", abs(beep - flash) <= 0.005, f"beep {1000 * (beep - flash):+.1f} ms from the flash")


def stream_cell(cell, path, rate, aspect):
    """A file ffmpeg reads: its pictures, its sound and the aspect flag. The movie's time zero is
    the first picture's time stamp."""
    if not os.path.exists(path):
        note(cell, "written", False, "no file")
        return
    frames, times = decoded_pictures(path)
    zero = times[0] if times and np.isfinite(times[0]) else 0.0
    sound, srate, sstart = decoded_sound(path)
    frame = 1.0 / rate
    tone_check(cell, sound, srate, sstart - zero)
    if sound is not None:
        length_check(cell, "sound", len(sound) / srate, frame)
    else:
        note(cell, "sound", False, "no sound stream")
    length_check(cell, "video", len(frames) / rate, frame)
    flash = None
    if len(frames) and len(times) == len(frames):
        flash = times[int(np.argmax(frames.reshape(len(frames), -1).mean(1)))] - zero
    p = probe(path, "display_aspect_ratio")
    shown = p.get("display_aspect_ratio", "0:1").split(":")
    want = aspect.split(":")
    ratio = float(shown[0]) / max(float(shown[1]), 1.0)
    # A VCD's pixel aspect code gives 1958:1467 for its 4:3 picture: the ratio counts, within 1 %.
    note(cell, "aspect", abs(ratio / (float(want[0]) / float(want[1])) - 1) <= 0.01,
         f"{p.get('display_aspect_ratio')} for {aspect}")
    sync_check(cell, flash, beep_start(sound, srate, sstart - zero) if sound is not None else None)


def main():
    with tempfile.TemporaryDirectory() as work:
        sync = os.path.join(work, "sync.avi")
        r = run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                f"color=c=gray:s=320x240:r=25:d={LENGTH},geq=lum='if(eq(N\\,{int(FLASH * 25)})\\,235\\,60)':cb=128:cr=128",
                "-f", "lavfi", "-i",
                f"aevalsrc='if(between(t\\,{FLASH}\\,{FLASH + 0.1})\\,0.5*sin(2*PI*3000*t)\\,0)':s=48000:c=stereo:d={LENGTH}",
                "-c:v", "mjpeg", "-q:v", "3", "-c:a", "pcm_s16le", sync)
        tone = os.path.join(work, "tone.wav")
        run("sox", "-n", "-b", "16", "-r", "48000", "-c", "2", tone, "synth", str(TONE_END), "sine", str(TONE_HZ),
            "vol", "0.5")
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {sync} 0 0\nplace {tone} 1 0\n")
        movie = os.path.join(work, "film.ovq")
        r = run(EDIT, "--save", movie, "new:2", script)
        if r.returncode != 0 or not os.path.exists(movie):
            print("movanto-edit failed:", r.stderr)
            sys.exit(1)

        def export(cell, out, *args):
            r = run(EXPORT, *args, movie, os.path.join(work, out))
            note(cell, "exported", r.returncode == 0, r.stderr.strip()[-300:])
            return os.path.join(work, out) if r.returncode == 0 else None

        # WAVE: the sound alone.
        if (out := export("wav", "film.wav")):
            sound, rate, start = decoded_sound(out)
            tone_check("wav", sound, rate, start)
            length_check("wav", "sound", len(sound) / rate, 1 / 25)
            sync_check("wav", FLASH, beep_start(sound, rate, start))
        # WAVE at 44.1 kHz of a range that ends inside a frame (3.01 s): it ends with the range.
        if (out := export("wav-44100", "film44.wav", "--rate", "44100", "--length", "3.01s")):
            sound, rate, start = decoded_sound(out)
            note("wav-44100", "rate", rate == 44100, f"{rate} Hz")
            tone_check("wav-44100", sound, rate, start)
            note("wav-44100", "sound", abs(len(sound) - 3.01 * 44100) <= 1, f"{len(sound)} samples for 3.01 s")
        # DV, both norms and both aspects.
        for ntsc in (False, True):
            for wide in (False, True):
                cell = f"dv-{'ntsc' if ntsc else 'pal'}-{'16:9' if wide else '4:3'}"
                args = (["--ntsc"] if ntsc else []) + (["--wide"] if wide else [])
                if (out := export(cell, cell.replace(":", "x") + ".avi", *args)):
                    stream_cell(cell, out, 30000 / 1001 if ntsc else 25.0, "16:9" if wide else "4:3")
                    os.remove(out)
        # MPEG of every disc kind with either sound.
        for kind in ("dvd", "vcd", "svcd", "minidvd", "hd"):
            for ac3 in (False, True):
                cell = f"mpeg-{kind}-{'ac3' if ac3 else 'mp2'}"
                name = os.path.join(work, cell + ".mpg")
                args = ["--mpeg", kind] + (["--ac3"] if ac3 else [])
                if ac3 and kind in ("vcd", "svcd"):
                    r = run(EXPORT, *args, movie, name)
                    note(cell, "refused", r.returncode == 2 and "AC-3" in r.stderr and "ne porte que" in r.stderr
                         and not os.path.exists(name), f"exit {r.returncode}: {r.stderr.strip()}")
                    continue
                if (out := export(cell, cell + ".mpg", *args)):
                    stream_cell(cell, out, 25.0, "16:9" if kind == "hd" else "4:3")
                    os.remove(out)
        # JPEG-frame video: the struct walker, its pictures and the sound beside it.
        if (out := export("jpeg-frame", "film.woxv")):
            frames = os.path.join(work, "woxv")
            w = subprocess.run(["/usr/bin/python3", WALKER, out, "--extract", frames], capture_output=True, text=True)
            note("jpeg-frame", "walker", w.stdout.startswith("OK"), w.stdout.strip())
            jpegs = sorted(glob.glob(os.path.join(frames, "[0-9][0-9][0-9][0-9]*.jpg")))
            length_check("jpeg-frame", "video", len(jpegs) / 25.0, 1 / 25)
            light = [np.asarray(Image.open(j).convert("L"), float).mean() for j in jpegs]
            flash = int(np.argmax(light)) / 25.0 if light else None
            # The file's own sound, as the walker extracts it (16-bit stereo at the movie's rate).
            raw = os.path.join(frames, "audio.raw")
            if os.path.exists(raw) and os.path.getsize(raw) >= 4:
                sound = np.fromfile(raw, "<i2").reshape(-1, 2).astype(float)
                rate, start = MOVIE_RATE, 0.0
                tone_check("jpeg-frame", sound, rate, start)
                length_check("jpeg-frame", "sound", len(sound) / rate, 1 / 25)
                sync_check("jpeg-frame", flash, beep_start(sound, rate, start))
            else:
                note("jpeg-frame", "sound", False, "the walker found no sound in the file")
        # Stills at the flash: the white picture, in the movie's aspect.
        for ext in ("bmp", "jpg"):
            cell = f"still-{ext}"
            if (out := export(cell, f"still.{ext}", "--start", f"{FLASH}s")):
                with Image.open(out) as im:
                    grey = np.asarray(im.convert("L"), float)
                    note(cell, "picture", grey.mean() > 200, f"mean {grey.mean():.0f} at {FLASH} s (the flash is white)")
                    # Square pixels: the picture's own shape is the movie's 4:3.
                    note(cell, "aspect", abs(im.size[0] / im.size[1] - 4 / 3) < 0.01, f"{im.size[0]}x{im.size[1]}")
        # Raw BGR24 frames and the sound beside them.
        if (out := export("raw", "raw.bgr", "--size", "160x120")):
            pictures = np.fromfile(out, np.uint8).reshape(-1, 120, 160, 3)
            length_check("raw", "video", len(pictures) / 25.0, 1 / 25)
            flash = int(np.argmax(pictures.reshape(len(pictures), -1).mean(1))) / 25.0
            sound, rate, start = decoded_sound(os.path.join(work, "raw.wav"))
            tone_check("raw", sound, rate, start)
            length_check("raw", "sound", len(sound) / rate, 1 / 25)
            sync_check("raw", flash, beep_start(sound, rate, start))

        # The engine's picture (the raw frames, as the monitor and every writer get it) of a 4:3
        # HD clip in colour (the movie's aspect: no bands), scaled into the PAL frame: each colour
        # against ffmpeg's conversion with the colour interpolated at every pixel.
        hd = os.path.join(work, "hd.mp4")
        run("ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=d=1:r=25:s=960x720",
            "-c:v", "libx264", "-pix_fmt", "yuv420p", "-crf", "8", hd)
        with open(script, "w") as f:
            f.write(f"place {hd} 0 0\n")
        colour = os.path.join(work, "colour.ovq")
        r = run(EDIT, "--save", colour, "new:2", script)
        raw = os.path.join(work, "colour.bgr")
        r = run(EXPORT, "--no-audio", "--length", "0.2s", colour, raw) if r.returncode == 0 else r
        note("raw-colour", "exported", r.returncode == 0, r.stderr.strip()[-300:])
        if r.returncode == 0:
            got = np.fromfile(raw, np.uint8).reshape(-1, 576, 720, 3)[2, :, :, ::-1].astype(float)
            ref = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", hd, "-vf",
                                  "select=eq(n\\,2),format=yuv444p,scale=720:576", "-sws_flags",
                                  "bicubic+full_chroma_int+full_chroma_inp+accurate_rnd", "-frames:v", "1", "-f",
                                  "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True).stdout
            ref = np.frombuffer(ref, np.uint8).reshape(576, 720, 3).astype(float)
            worst = min(10 * np.log10(255.0 ** 2 / max(np.mean((got[..., c] - ref[..., c]) ** 2), 1e-9))
                        for c in range(3))
            note("raw-colour", "chroma", worst >= 38, f"worst colour {worst:.1f} dB against ffmpeg's")

    failed = 0
    for cell, what, ok, detail in results:
        failed += not ok
        print(f"{'ok' if ok else 'FAIL':5} {cell:16} {what:8} {detail}")
    print(f"{failed} failures" if failed else "ok")
    sys.exit(1 if failed else 0)


main()
