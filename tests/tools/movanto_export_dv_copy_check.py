#!/usr/bin/python3
"""A movie of two ffmpeg-made PAL DV clips (the first cut at both ends, the second with a picture
over part of it) exported through movanto-export as a DV AVI, checked from outside:
  - ffprobe reads dvvideo 720x576 at 25 frames/s with its sound, as many frames as the movie;
  - a walker of the AVI's chunks takes the stored 144000-byte frames of the export and of both
    sources: every frame outside the picture is byte-equal to its source frame (copied, not
    encoded again); the frames under the picture differ from the source and their PSNR against
    ffmpeg's render of the picture laid over the clip is at least 35 dB;
  - the walker with a chunk header length changed by hand finds no frames, so the comparison
    cannot pass by accident;
  - by references (--dv-references) the file holds only the frames under the picture, without
    sound, and the listed stretches are the clips' unchanged ones, each to the millisecond (none
    loses its last frame at a cut), and the rendered one in the target; the movie's sound (a chirp
    on a third track) stays beside the target as a WAVE file, listed with the written files, as
    long as the movie and in time with it (numpy finds each stretch of the chirp where the movie
    has it); an existing sound file of that name stops the export untouched;
  - a movie of unchanged stretches only, by references: no target file is left (no stretch is
    rendered into it), the references name the sources alone and the sound stays;
  - a clip as `ffmpeg -target pal-dv` writes it under an ".avi" name (a raw DV stream, no RIFF),
    cut once: its stored frames are copied byte for byte, and by references it is listed, not
    rendered.
Usage: movanto_export_dv_copy_check.py MOVANTO_EXPORT MOVANTO_EDIT"""
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dv_frames import dv_chunks  # noqa: E402
from export_checks import check, finish, run  # noqa: E402

EXPORT, EDIT = sys.argv[1], sys.argv[2]
FRAME = 144000
# The movie, in frames of 25 per second: clip A from its frame 10 to 80, then clip B whole, a
# picture on the second track over B from movie frame 100 for one second (a picture over a clip:
# those frames are rendered).
A_FIRST, A_LAST, B_FRAMES = 10, 80, 100
PICTURE_AT, PICTURE_FRAMES = 100, 25


def dv_frames(path, header=8):
    """The whole DV frames among the file's video chunks."""
    return [f for f in dv_chunks(path, header) if len(f) == FRAME]


def chirp(seconds):
    """The chirp of the movie's sound: 200 Hz rising by 100 Hz a second, at 48 kHz."""
    t = numpy.arange(int(seconds * 48000)) / 48000.0
    return 0.5 * numpy.sin(2 * numpy.pi * (200 * t + 50 * t * t))


def sound_times(path, seconds):
    """(length in seconds, [(movie time, time of the chirp found there)]) of a WAVE file's left channel."""
    with wave.open(path) as w:
        data = numpy.frombuffer(w.readframes(w.getnframes()), numpy.int16).reshape(-1, w.getnchannels())
        rate = w.getframerate()
    left = data[:, 0].astype(numpy.float64) / 32768.0
    ref = chirp(seconds)
    found = []
    for at in numpy.arange(0.2, len(left) / rate - 0.2, 0.4):
        piece = left[int(at * rate):int(at * rate) + 9600]
        c = numpy.correlate(ref, piece, "valid")
        found.append((at, numpy.argmax(c) / rate))
    return len(left) / rate, found


def psnr(a, b, work):
    """PSNR of the frames of two files, through ffmpeg's psnr filter."""
    r = run("ffmpeg", "-nostdin", "-i", a, "-i", b, "-lavfi",
            "[0:v]format=yuv420p[x];[1:v]format=yuv420p[y];[x][y]psnr", "-f", "null", "-")
    m = re.search(r"average:([0-9.]+|inf)", r.stderr)
    return float(m.group(1)) if m and m.group(1) != "inf" else (99.0 if m else 0.0)


def main():
    with tempfile.TemporaryDirectory() as work:
        a = os.path.join(work, "a.avi")
        b = os.path.join(work, "b.avi")
        # The clips' own sound (placed with them) is a tone far above the chirp found later.
        for path, source, seconds in ((a, "testsrc", 4), (b, "testsrc2", 4)):
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            f"{source}=d={seconds}:r=25:s=720x576", "-f", "lavfi", "-i",
                            f"sine=f=5000:d={seconds}:r=48000", "-ac", "2", "-target", "pal-dv",
                            "-aspect", "4:3", "-c:v", "dvvideo", "-c:a", "pcm_s16le", "-f", "avi", path],
                           check=True)
        picture = os.path.join(work, "title.bmp")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "gradients=s=720x576:n=2:seed=7", "-frames:v", "1", "-pix_fmt", "bgr24", picture],
                       check=True)
        script = os.path.join(work, "s.txt")
        with open(script, "w") as f:
            f.write(f"place {a} 0 0\nsource {A_FIRST / 25}s {A_LAST / 25}s\n"
                    f"place {b} 0 {(A_LAST - A_FIRST) / 25}s\n"
                    f"place-picture {picture} 1 {PICTURE_AT / 25}s\n"
                    f"source 0 {PICTURE_FRAMES / 25}s\n")
        film = os.path.join(work, "film.ovq")
        r = run(EDIT, "--save", film, "new:2:48000", script)
        if r.returncode != 0:
            print("movanto-edit failed:", r.stdout, r.stderr)
            sys.exit(1)
        out = os.path.join(work, "out.avi")
        r = run(EXPORT, film, out)
        check(r.returncode == 0, f"export: {r.stderr}")
        if os.environ.get("DV_COPY_CHECK_VERBOSE"):
            print(r.stderr)
        if r.returncode != 0:
            finish()
        frames = (A_LAST - A_FIRST) + B_FRAMES
        probe = run("ffprobe", "-v", "error", "-count_frames", "-show_entries",
                    "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of", "compact=p=0", out).stdout
        check(f"codec_name=dvvideo|width=720|height=576|r_frame_rate=25/1|nb_read_frames={frames}" in probe,
              f"ffprobe {probe!r}")
        check("codec_name=pcm_s16le" in probe, f"audio {probe!r}")

        got, fa, fb = dv_frames(out), dv_frames(a), dv_frames(b)
        check(len(got) == frames and len(fa) == 100 and len(fb) == 100,
              f"{len(got)} exported frames, sources {len(fa)} and {len(fb)}")
        if len(got) != frames:
            finish()
        wrong, under = [], []
        for i, frame in enumerate(got):
            source = fa[A_FIRST + i] if i < A_LAST - A_FIRST else fb[i - (A_LAST - A_FIRST)]
            covered = PICTURE_AT <= i < PICTURE_AT + PICTURE_FRAMES
            if covered:
                under.append(frame)
                if frame == source:
                    wrong.append(f"{i} (under the picture, yet the source frame)")
            elif frame != source:
                wrong.append(str(i))
        check(not wrong, f"frames not equal to their source: {wrong[:12]}")

        # The frames under the picture beside ffmpeg's render of the same composition: the second
        # track's picture laid over the clip's frames.
        under_dv = os.path.join(work, "under.dv")
        with open(under_dv, "wb") as f:
            f.write(b"".join(under))
        first_b = PICTURE_AT - (A_LAST - A_FIRST)
        reference = os.path.join(work, "reference.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", b, "-loop", "1", "-i", picture,
                        "-lavfi",
                        f"[0:v]trim=start_frame={first_b}:end_frame={first_b + PICTURE_FRAMES},setpts=PTS-STARTPTS,"
                        f"format=gbrp[v];[1:v]format=gbrp,trim=end_frame={PICTURE_FRAMES}[t];"
                        "[v][t]overlay=format=gbrp", "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-an", reference],
                       check=True)
        value = psnr(under_dv, reference, work)
        check(value >= 35, f"PSNR {value:.1f} dB of the frames under the picture")

        # The walker with a wrong chunk header length finds nothing to compare.
        check(len(dv_frames(out, header=9)) == 0, "a walker with a wrong offset still finds frames")

        # By references: the rendered stretch alone in the file, the rest listed; the movie's sound
        # (a chirp on a third track) beside it.
        seconds = frames / 25
        tone = os.path.join(work, "chirp.wav")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        f"aevalsrc=exprs=0.5*sin(2*PI*(200*t+50*t*t)):s=48000:d={seconds}", "-ac", "2",
                        "-c:a", "pcm_s16le", tone], check=True)
        voiced = os.path.join(work, "voiced.ovq")
        with open(script, "a") as f:
            f.write(f"place {tone} 2 0\n")
        r = run(EDIT, "--save", voiced, "new:3:48000", script)
        check(r.returncode == 0, f"movanto-edit of the movie with sound: {r.stderr}")
        ref = os.path.join(work, "ref.avi")
        r = run(EXPORT, voiced, ref, "--dv-references")
        check(r.returncode == 0, f"export by references: {r.stderr}")
        probe = run("ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames",
                    "-of", "compact=p=0", ref).stdout
        check(f"codec_name=dvvideo|nb_read_frames={PICTURE_FRAMES}" in probe and "pcm_s16le" not in probe,
              f"ffprobe of the references' file {probe!r}")
        rendered = dv_frames(ref)
        check(rendered == under, f"the references' file: {len(rendered)} frames, not the ones under the picture")
        listed = [line.split() for line in r.stdout.splitlines() if line.startswith("reference ")]
        ms = 1000 / 25
        want = [(a, A_FIRST * ms, A_LAST * ms), (b, 0, first_b * ms), (ref, 0, PICTURE_FRAMES * ms),
                (b, (first_b + PICTURE_FRAMES) * ms, B_FRAMES * ms)]
        got = [(f[1], float(f[2]), float(f[3])) for f in listed]
        close = len(got) == len(want) and all(
            g[0] == w[0] and abs(g[1] - w[1]) <= 1 and abs(g[2] - w[2]) <= 1 for g, w in zip(got, want))
        check(close, f"references {got} instead of {want}")
        sound = os.path.join(work, "ref.WAV")
        check(os.path.exists(sound) and sound in r.stdout.splitlines(),
              f"the references' sound file is not kept and listed: {r.stdout!r}")
        if os.path.exists(sound):
            length, found = sound_times(sound, seconds)
            check(abs(length - seconds) <= 1 / 25, f"the references' sound lasts {length:.3f} s, not {seconds:.3f}")
            off = [abs(f - at) for at, f in found]
            check(len(off) > 5 and max(off) <= 0.001, f"the references' sound is off by up to {max(off or [9]):.4f} s")
        sound2 = os.path.join(work, "ref2.WAV")
        with open(sound2, "wb") as f:
            f.write(b"keep")
        r = run(EXPORT, film, os.path.join(work, "ref2.avi"), "--dv-references")
        check(r.returncode != 0 and open(sound2, "rb").read() == b"keep",
              f"an existing sound file beside the target: exit {r.returncode}")

        # Unchanged stretches only: the references name the sources, no empty target is left.
        script3 = os.path.join(work, "s3.txt")
        with open(script3, "w") as f:
            f.write(f"place {a} 0 0\nsource {A_FIRST / 25}s {A_LAST / 25}s\nplace {b} 0 {(A_LAST - A_FIRST) / 25}s\n"
                    f"place {tone} 1 0\n")
        plain_film = os.path.join(work, "plain.ovq")
        r = run(EDIT, "--save", plain_film, "new:2:48000", script3)
        check(r.returncode == 0, f"movanto-edit of the unchanged movie: {r.stderr}")
        ref3 = os.path.join(work, "ref3.avi")
        r = run(EXPORT, plain_film, ref3, "--dv-references")
        listed = [(f[1], float(f[2]), float(f[3])) for f in
                  (line.split() for line in r.stdout.splitlines() if line.startswith("reference "))]
        want = [(a, A_FIRST * ms, A_LAST * ms), (b, 0, B_FRAMES * ms)]
        check(r.returncode == 0 and len(listed) == 2 and all(
            g[0] == w[0] and abs(g[1] - w[1]) <= 1 and abs(g[2] - w[2]) <= 1 for g, w in zip(listed, want)),
              f"references of the unchanged movie {listed} instead of {want}: {r.stderr}")
        check(not os.path.exists(ref3), "an empty target is left beside the references")
        check(os.path.exists(os.path.join(work, "ref3.WAV")), "the unchanged movie's sound is not kept")

        # A raw DV stream under an ".avi" name, cut from 1 s to 2 s.
        raw = os.path.join(work, "raw.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=4:r=25:s=720x576", "-f", "lavfi", "-i", "sine=f=440:d=4:r=48000", "-ac", "2",
                        "-target", "pal-dv", "-aspect", "4:3", raw], check=True)
        with open(raw, "rb") as f:
            stored = f.read()
        check(stored[:4] != b"RIFF" and len(stored) == 100 * FRAME, "the raw DV fixture is no raw DV stream")
        raw_frames = [stored[i * FRAME:(i + 1) * FRAME] for i in range(len(stored) // FRAME)]
        script4 = os.path.join(work, "s4.txt")
        with open(script4, "w") as f:
            f.write(f"place {raw} 0 0\nrange 1s 2s\ndelete-range\n")
        raw_film = os.path.join(work, "raw.ovq")
        r = run(EDIT, "--save", raw_film, "new:2:48000", script4)
        check(r.returncode == 0, f"movanto-edit of the raw DV movie: {r.stderr}")
        out4 = os.path.join(work, "out4.avi")
        r = run(EXPORT, raw_film, out4)
        keep = list(range(25)) + list(range(50, 100))
        got = dv_frames(out4) if r.returncode == 0 else []
        check(len(got) == len(keep) and all(g == raw_frames[k] for g, k in zip(got, keep)),
              f"the raw DV movie: {sum(g == raw_frames[k] for g, k in zip(got, keep))} of {len(keep)} frames as "
              f"stored ({len(got)} exported): {r.stderr}")
        ref4 = os.path.join(work, "ref4.avi")
        r = run(EXPORT, raw_film, ref4, "--dv-references")
        listed = [(f[1], float(f[2]), float(f[3])) for f in
                  (line.split() for line in r.stdout.splitlines() if line.startswith("reference "))]
        want = [(raw, 0, 1000), (raw, 2000, 4000)]
        check(r.returncode == 0 and len(listed) == 2 and all(
            g[0] == w[0] and abs(g[1] - w[1]) <= 1 and abs(g[2] - w[2]) <= 1 for g, w in zip(listed, want)),
              f"references of the raw DV movie {listed} instead of {want}: {r.stderr}")
        check(not os.path.exists(ref4), "the raw DV movie's frames were rendered into the target")

    finish()


main()
