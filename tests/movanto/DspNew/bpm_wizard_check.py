#!/usr/bin/python3
"""The BPM and bar wizard's analysis beside aubio, on files made by sox: click tracks at 90, 120
and 140 BPM and a drum loop. The tempo lies within 0.5 BPM of the truth and of `aubio tempo`
(same run); the tempo sets hold the double and the half; the bars and beats written as DSP
markers lie on the clicks (within 10 ms), one in four a bar on the beat chosen to start it.
Usage: bpm_wizard_check.py <tempotool>"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tempo_check as tc  # noqa: E402

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def wizard(tool, path, bar_start):
    out = subprocess.run([tool, "wizard", path, str(bar_start)], check=True, capture_output=True,
                         text=True).stdout
    fields = dict(line.partition(" ")[::2] for line in out.splitlines())
    markers = [tuple(int(v) for v in m.split(":")) for m in fields.get("markers", "").split()]
    return float(fields["tempo"]), [float(v) for v in fields["sets"].split()], markers


def main():
    tool = sys.argv[1]
    for t in ("sox", "aubio"):
        if not shutil.which(t):
            print("skipped: %s is missing" % t)
            return 77
    work = tempfile.mkdtemp(prefix="bpm_wizard_check_")
    try:
        cases = []
        for bpm in (90, 120, 140):
            path = os.path.join(work, "click%d.wav" % bpm)
            tc.click_track(path, bpm, seconds=30)
            cases.append((path, bpm, True))
        loop = os.path.join(work, "loop.wav")
        tc.drum_loop(loop, 120, seconds=30)
        cases.append((loop, 120, False))
        for path, bpm, clicks in cases:
            name = os.path.basename(path)
            ours, sets, markers = wizard(tool, path, 1)
            theirs = tc.aubio_tempo(path)
            check(abs(ours - bpm) <= 0.5, "%s: %.3f BPM, truth %d" % (name, ours, bpm))
            check(abs(ours - theirs) <= 0.5 or abs(theirs - bpm) > 0.5,
                  "%s: %.3f BPM within 0.5 of aubio's %.3f (or aubio off the truth)" % (name, ours, theirs))
            check(any(abs(s - 2 * ours) < 1 for s in sets) and any(abs(s - ours / 2) < 1 for s in sets),
                  "%s: the sets %s hold the double and the half" % (name, sets))
            if not clicks:
                continue
            truth = tc.click_times(path)
            at = np.array([m[0] for m in markers]) / tc.RATE
            kinds = [m[1] for m in markers]
            # The grid runs on before the first click and after the last; between them every
            # marker lies on a click and every click has its marker.
            inside = [t for t in at if truth[0] - 0.010 <= t <= truth[-1] + 0.010]
            near = [np.min(np.abs(truth - t)) <= 0.010 for t in inside]
            covered = [np.min(np.abs(at - t)) <= 0.010 for t in truth]
            check(all(near) and all(covered),
                  "%s: %d markers among %d clicks, %d on a click within 10 ms, %d clicks without one"
                  % (name, len(inside), len(truth), sum(near), len(truth) - sum(covered)))
            # The bar starts on beat 1 (counted from 0) of the first full bar: every fourth marker
            # from the second on is a bar (3), the others beats (2).
            index = [int(np.argmin(np.abs(truth - t))) for t in at]
            wrong = [(i, k) for i, k in zip(index, kinds) if k != (3 if (i - 1) % 4 == 0 else 2)]
            check(not wrong, "%s: bars on every fourth click from the second (%d wrong)" % (name, len(wrong)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
