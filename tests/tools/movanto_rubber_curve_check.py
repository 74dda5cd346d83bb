#!/usr/bin/python3
"""The curve creation dialogs through movanto-edit: a rectangle pattern from 0 % to 100 % on a sox
tone's object, saved in the movie file, whose rubber-curve chunks ("orul" 48 bytes, then "orup"
32 bytes per point: int64 time, int32 value, ...), read here with struct, reach -32768 and
+32767 (full scale) and change level once per period of an eighth of a bar; the audio-level kind
scaled to the peak reaches +32767 too; a phase of -51 is refused by the options' range check.
Usage: movanto_rubber_curve_check.py PATH_TO_MOVANTO_EDIT"""
import os
import struct
import subprocess
import sys
import tempfile

from sound_files import sox

TOOL = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def edit(work, script, *args):
    path = os.path.join(work, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    r = subprocess.run([TOOL, *args, path], capture_output=True, text=True, timeout=120, cwd=work,
                       env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return r.returncode, r.stdout, r.stderr


def curve_points(path, parameter):
    """(time, value) of the points after every "orul" of the parameter, anywhere in the file."""
    data = open(path, "rb").read()
    points, current = [], None

    def walk(start, end):
        nonlocal current
        at = start
        while at + 8 <= end:
            cid = data[at:at + 4]
            size = struct.unpack_from("<I", data, at + 4)[0]
            body = at + 8
            if cid in (b"RIFF", b"LIST"):
                walk(body + 4, body + size)
            elif cid == b"orul":
                current = struct.unpack_from("<i", data, body)[0]
            elif cid == b"orup" and current == parameter:
                points.append(struct.unpack_from("<qi", data, body))
            at = body + size + (size & 1)

    walk(0, len(data))
    return points


with tempfile.TemporaryDirectory() as work:
    tone = os.path.join(work, "tone.wav")
    sox("-n", "-r", "48000", "-b", "16", "-c", "1", tone, "synth", "2", "sine", "440", "vol", "0.5")
    place = "place %s 0 0\nsource 0 2s\n" % tone
    movie = os.path.join(work, "pattern.ovq")
    # Parameter 0 (volume), the pattern, a rectangle, an eighth of a bar, 0 % .. 100 %, halves.
    rc, _, err = edit(work, place + "rubber-curve 0 0 0 0 0 0 0 0 100 50 50 0\n", "--save", movie, "new:1")
    check(rc == 0, "the pattern ran: %s" % err)
    if rc == 0:
        points = curve_points(movie, 0)
        values = [v for _, v in points]
        check(values and max(values) == 32767 and min(values) == -32768,
              "100 %% reaches full scale and 0 %% the bottom: %s" % sorted(set(values)))
        # 120 bpm at 48 kHz: a bar is 96000 samples, an eighth 12000; two seconds hold eight.
        rises = [t for (t, v), (_, before) in zip(points[1:], points) if v == 32767 and before == -32768]
        check(len(rises) == 7 and all(b - a == 12000 for a, b in zip(rises, rises[1:])),
              "the level rises once every 12000 samples: %s" % rises)
    movie = os.path.join(work, "audio.ovq")
    rc, _, err = edit(work, place + "rubber-curve 0 0 0 1 1 0 3 0 100 0 0 0\n", "--save", movie, "new:1")
    check(rc == 0, "the audio level ran: %s" % err)
    if rc == 0:
        values = [v for _, v in curve_points(movie, 0)]
        check(len(values) >= 99 and max(values) == 32767, "50 points a second scaled to full scale: %d, %s"
              % (len(values), max(values) if values else None))
    rc, _, err = edit(work, place + "rubber-curve 0 0 0 0 0 0 0 0 100 50 50 -51\n", "--save",
                      os.path.join(work, "bad.ovq"), "new:1")
    check(rc != 0 and "range check" in err and "-50" in err, "a phase of -51 is refused: %d %s" % (rc, err))

if failures:
    sys.exit(1)
print("ok")
