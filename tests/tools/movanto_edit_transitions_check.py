#!/usr/bin/python3
"""Transitions through movanto-edit on sox-made sound objects: a transition menu's items put on a
cut through the document's commands and copied over every cut by "apply to all" (the overlaps
read back by the tool's dump), and the cuts of the first track moved onto the beats aubiotrack finds in a sox-made
120 BPM click track (every fourth beat a bar), each cut on the marker a model of the choice picks,
within 1 sample; bad lines refused.
Usage: movanto_edit_transitions_check.py PATH_TO_MOVANTO_EDIT"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import edit_script
from edit_script import check, failures
from sound_files import sox

TOOL = sys.argv[1]
RATE = 48000


def edit(work, script, *args):
    return edit_script.edit(TOOL, work, script, *args)


def objects(dump, track):
    """(start, end) of the track's objects in the dump's order."""
    out = []
    for m in re.finditer(r"^track (\d+): (\d+)-(\d+) ", dump, re.M):
        if int(m.group(1)) == track:
            out.append((int(m.group(2)), int(m.group(3))))
    return out


def choose(markers, lower, upper, mid):
    """The marker of the window the cut goes to: a bar before a beat, then the nearer one, then
    the earlier one."""
    best = None
    for position, bar in markers:
        if position < lower or position > upper:
            continue
        if best is None or (bar and not best[1]) or (bar == best[1] and abs(position - mid) < abs(best[0] - mid)):
            best = (position, bar)
    return best


def main():
    with tempfile.TemporaryDirectory() as work:
        silence = os.path.join(work, "silence.wav")
        sox("-n", "-r", str(RATE), "-b", "16", "-c", "1", silence, "trim", "0", "10")

        # A cross-fade (menu index 1), then through black (2) with a length, on two sound objects.
        place = "place %s 0 0\nsource 0 3s\nplace %s 0 3s\nsource 0 3s\n" % (silence, silence)
        rc, out, err = edit(work, place + "transition 0:0 1\ndump\n", "--save", os.path.join(work, "x.ovq"), "new:1")
        check(rc == 0, "transition 1 ran: " + err)
        check(objects(out, 0) == [(0, 3 * RATE), (2 * RATE, 5 * RATE)],
              "the cross-fade overlaps the objects by one second: %s" % objects(out, 0))
        rc, out, err = edit(work, place + "transition 0:0 2 24000\ndump\n", "--save", os.path.join(work, "y.ovq"),
                            "new:1")
        check(rc == 0 and objects(out, 0) == [(0, 3 * RATE), (3 * RATE, 6 * RATE)],
              "through black leaves the objects touching: %s %s" % (objects(out, 0), err))
        # The cross-fade of the first cut copied over every cut by the document's "apply to all"
        # (Alt+A).
        three = place + "place %s 0 6s\nsource 0 3s\n" % silence
        rc, out, err = edit(work, three + "transition 0:0 1\ncommand 33507\ndump\n", "--save",
                            os.path.join(work, "all.ovq"), "new:1")
        spans = objects(out, 0)
        check(rc == 0 and len(spans) == 3 and all(spans[i][1] - spans[i + 1][0] == RATE for i in range(2)),
              "every cut got the cross-fade: %s %s" % (spans, err))
        for bad, why in (("transition 0:0 1999\n", "offers no item"), ("transition 0:9 1\n", "OBJECT"),
                         ("transition 0:0 x\n", "OBJECT"), ("series 0:0 0:1 Nothing\n", "series"),
                         ("beats 0:0 %s\n" % os.path.join(work, "none.txt"), "beats")):
            rc, _, err = edit(work, place + bad, "--save", os.path.join(work, "bad.ovq"), "new:1")
            check(rc == 1 and why in err and not os.path.exists(os.path.join(work, "bad.ovq")),
                  "refused: %r: %s" % (bad, err))

        # Cuts to beats: an 8 s click track at 120 BPM, its beats by aubiotrack.
        if not shutil.which("aubiotrack"):
            print("SKIP: aubiotrack missing")
            return 1 if failures else 0
        click = os.path.join(work, "c.wav")
        sox("-n", "-r", "44100", "-c", "1", "-b", "16", click, "synth", "0.03", "pinknoise", "fade", "0", "0.03",
            "0.02", "pad", "0", "0.47", "vol", "0.8")
        track = os.path.join(work, "click.wav")
        sox(*([click] * 16), track)
        sox(track, "-r", str(RATE), os.path.join(work, "click48.wav"))
        beats = subprocess.run(["aubiotrack", "-B", "1024", "-H", "256", track], capture_output=True, text=True,
                               check=True).stdout.split()
        check(len(beats) >= 10, "aubiotrack found the beats: %s" % beats)
        beat_file = os.path.join(work, "beats.txt")
        with open(beat_file, "w") as f:
            f.write("\n".join(beats) + "\n")
        markers = [(round(float(b) * RATE), i % 4 == 0) for i, b in enumerate(beats)]

        clips = []
        at = 0
        script = ""
        for i in range(4):
            script += "place %s 0 %d\nsource 0 %d\n" % (silence, at, int(2.3 * RATE))
            clips.append([at, at + int(2.3 * RATE)])
            at += int(2.3 * RATE)
        script += "place %s 1 0\nbeats 1:0 %s\ndump\n" % (os.path.join(work, "click48.wav"), beat_file)
        rc, out, err = edit(work, script, "--save", os.path.join(work, "beats.ovq"), "new:2")
        check(rc == 0, "beats ran: " + err)
        got = objects(out, 0)

        # The model: each cut from the first on, its window from a frame after the clip's start to
        # five seconds on, the chosen marker; the clip's end goes there and the clips after it
        # with it. The clip under the last marker holds its end: once it lies after (before) that
        # end, no cut moves forward (back).
        frame = RATE // 25
        last = markers[-1][0]
        ref = next((k for k, c in enumerate(clips) if c[0] <= last < c[1]), None)
        e0 = clips[ref][1] if ref is not None else 0
        for i in range(3):
            l, m = clips[i], clips[i + 1]
            mid = (l[1] + m[0]) // 2
            boundary = -(-(l[0] + (3 if l[0] % frame == 0 else 0)) // frame) * frame
            back = max(min(boundary - l[1], 0), -5 * RATE)
            on = 5 * RATE
            if ref is not None and clips[ref][1] > e0:
                on = 0
            if ref is not None and clips[ref][1] < e0:
                back = 0
            chosen = choose(markers, mid + back, mid + on, mid)
            check(chosen is not None, "a marker for cut %d" % i)
            if chosen is None:
                continue
            d = chosen[0] - l[1]
            l[1] += d
            for c in clips[i + 1:]:
                c[0] += d
                c[1] += d
            check(len(got) == 4 and abs(got[i][1] - chosen[0]) <= 1 and abs(got[i + 1][0] - chosen[0]) <= 1,
                  "cut %d on its marker %d: %s" % (i, chosen[0], got[i:i + 2] if len(got) > i + 1 else got))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
