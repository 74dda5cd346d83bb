#!/usr/bin/python3
"""The program's beat detection, tempo module stretches and attack finder beside aubio, on files
made by sox: click tracks and a drum loop (tempo, beats), their stretches (length, onsets), a
sawtooth voice (pitch), a burst in noise (attack).  Usage: tempo_check.py <tempotool>"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np

TOOL = sys.argv[1]
RATE = 44100
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True).stdout


def sox(*args):
    subprocess.run(["sox", "-R", *args], check=True, capture_output=True)


def values(path):
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, "<i2").astype(float)


def tool(*args):
    out = run(TOOL, *args)
    fields = {}
    for line in out.splitlines():
        key, _, rest = line.partition(" ")
        fields[key] = rest
    return fields


def click_times(path, level=328):
    """The truth: where each burst of the file starts (first sample above the level, 1 % of full
    scale unless given, after 2000 samples below it)."""
    x = np.abs(values(path))
    loud = np.flatnonzero(x > level)
    starts = loud[np.insert(np.diff(loud) > 2000, 0, True)]
    return starts / RATE


def aubio_onsets(path):
    return np.array([float(t) for t in run("aubioonset", "-i", path, "-B", "512", "-H", "128").split()])


def aubio_tempo(path):
    out = run("aubio", "tempo", "-i", path, "-B", "512", "-H", "128").split()
    return float(out[0])


def click_track(path, bpm, seconds=60):
    period = 60.0 / bpm
    one = path + ".one.wav"
    sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", one, "synth", "0.01", "sine", "1000", "vol", "0.8",
        "pad", "0", "%.6f" % (period - 0.01))
    reps = int((seconds - 0.5) / period)
    sox(one, path + ".rep.wav", "repeat", str(reps - 1))
    sox(path + ".rep.wav", path, "pad", "0.5", "0", "trim", "0", str(seconds))
    os.remove(one)
    os.remove(path + ".rep.wav")


def drum_loop(path, bpm, seconds=60):
    beat = 60.0 / bpm
    d = os.path.dirname(path)
    parts = {
        "kick": ["synth", "0.15", "sine", "100-50", "fade", "0", "0.15", "0.14", "vol", "0.9"],
        "snare": ["synth", "0.1", "whitenoise", "fade", "0", "0.1", "0.09", "vol", "0.5"],
        "hat": ["synth", "0.03", "whitenoise", "highpass", "7000", "fade", "0", "0.03", "0.029", "vol", "0.15"],
    }
    for name, fx in parts.items():
        sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(d, name + ".wav"), *fx)
    placed = []
    events = [("kick", 0), ("snare", 1), ("kick", 2), ("snare", 3)] + [("hat", k * 0.5) for k in range(8)]
    for i, (name, at) in enumerate(events):
        out = os.path.join(d, "ev%d.wav" % i)
        sox(os.path.join(d, name + ".wav"), out, "pad", "%.6f" % (at * beat), "%.6f" % (4 * beat), "trim", "0s",
            "%ds" % round(4 * beat * RATE))
        placed.append(out)
    bar = os.path.join(d, "bar.wav")
    sox("-m", *placed, bar, "norm", "-3")
    bars = int(seconds / (4 * beat)) + 1
    sox(bar, os.path.join(d, "bars.wav"), "repeat", str(bars - 1))
    sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", os.path.join(d, "pink.wav"), "synth", str(seconds + 1),
        "pinknoise", "vol", "-30dB")
    sox("-m", os.path.join(d, "bars.wav"), os.path.join(d, "pink.wav"), os.path.join(d, "loop0.wav"))
    sox(os.path.join(d, "loop0.wav"), path, "pad", "0.5", "0", "trim", "0", str(seconds))


def beats_of(fields):
    return np.array([int(v) for v in fields["beats"].split()]) / RATE


def main():
    for t in ("sox", "soxi", "aubio", "aubioonset", "aubiotrack", "aubiopitch"):
        if not shutil.which(t):
            print("skipped: %s is missing" % t)
            return 77
    work = tempfile.mkdtemp(prefix="tempo_check_")
    try:
        files = {}
        for bpm in (90, 120, 128, 140, 174):
            files[bpm] = os.path.join(work, "click%d.wav" % bpm)
            click_track(files[bpm], bpm)
        loop = os.path.join(work, "loop128.wav")
        drum_loop(loop, 128)

        # Tempo and beats of the click tracks, beside aubio.
        for bpm, path in sorted(files.items()):
            f = tool("beats", path)
            ours = float(f["tempo"])
            truth = np.diff(click_times(path)).mean()
            truth = 60.0 / truth
            theirs = aubio_tempo(path)
            check(abs(ours - truth) <= 0.3,
                  "clicks at %.2f BPM: ours %.2f (aubio %.2f, status %s)" % (truth, ours, theirs, f["status"]))
            check(abs(theirs - truth) > 1 or abs(ours - theirs) <= 1 + abs(theirs - truth),
                  "clicks at %d BPM: ours within 1 BPM of aubio's" % bpm)
            clicks = click_times(path)
            ours_b = beats_of(f)
            near = np.mean([np.min(np.abs(clicks - b)) <= 0.010 for b in ours_b]) if len(ours_b) else 0
            track = np.array([float(v) for v in run("aubiotrack", "-i", path).split()])
            near_a = np.mean([np.min(np.abs(clicks - b)) <= 0.015 for b in track]) if len(track) else 0
            check(near >= 0.95 and len(ours_b) >= 0.95 * len(clicks),
                  "clicks at %d BPM: %.1f %% of %d beats within 10 ms of a click (aubiotrack %.1f %% within 15 ms)"
                  % (bpm, 100 * near, len(ours_b), 100 * near_a))
        f = tool("beats", loop)
        ours = float(f["tempo"])
        theirs = aubio_tempo(loop)
        check(abs(ours - 128) <= 1, "drum loop at 128 BPM: ours %.2f (aubio %.2f)" % (ours, theirs))

        # Material without beats: no beat past the start, the default tempo.
        flat = {
            "silence": ["synth", "10", "sine", "440", "vol", "0"],
            "tone": ["synth", "10", "sine", "440", "vol", "0.5"],
            "square": ["synth", "10", "square", "100", "vol", "1.0"],
            "dc": ["synth", "10", "sine", "0", "vol", "0", "dcshift", "0.5"],
        }
        for name, fx in flat.items():
            p = os.path.join(work, name + ".wav")
            sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", p, *fx)
            f = tool("beats", p)
            late = [b for b in beats_of(f) if b > 0.05]
            check(not late and f["status"] == "2" and float(f["tempo"]) == 120.0,
                  "%s: no beats (%d), status %s, %s BPM" % (name, len(late), f["status"], f["tempo"]))

        # Stretches: length, and every beat at t x factor, once. On the click track every click is a
        # beat; in the loop the beats are the onsets the analysis marked (the kicks and snares),
        # whatever lies between two beats moves with the segment it belongs to.
        for path in (files[120], loop):
            n = int(run("soxi", "-s", path))
            for factor in (0.8, 1.25):
                for kind in ("3", "5"):
                    out = os.path.join(work, "out_%s_%s.wav" % (kind, factor))
                    printed = run(TOOL, "stretch", path, str(factor), kind, out)
                    m = int(run("soxi", "-s", out))
                    check(m == round(n * factor), "%s x %s type %s: %d frames, %d wanted"
                          % (os.path.basename(path), factor, kind, m, round(n * factor)))
                    if path == loop:
                        marked = np.array([int(r.split()[2]) for r in printed.splitlines()
                                           if r.startswith("marker Beat")]) / factor / RATE
                        # The kicks and snares rise far above the hats and the noise.
                        attacks = click_times(path, 4000)
                        before = np.array([t for t in attacks if np.min(np.abs(marked - t)) <= 0.010])
                    else:
                        before = click_times(path)
                    after = aubio_onsets(out)
                    want = before * factor
                    want = want[want < m / RATE - 0.05]
                    misses = [t for t in want if not len(after) or np.min(np.abs(after - t)) > 0.005]
                    doubled = [t for t in want if np.sum(np.abs(after - t) <= 0.025) > 1]
                    check(len(want) >= 20 and not misses and not doubled,
                          "%s x %s type %s: %d of %d beats at t x factor within 5 ms, %d doubled (first miss %s)"
                          % (os.path.basename(path), factor, kind, len(want) - len(misses), len(want), len(doubled),
                             "%.4f" % misses[0] if misses else "-"))

        # Type 4 on a sawtooth voice keeps its pitch.
        voice = os.path.join(work, "voice.wav")
        sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", voice, "synth", "4", "sawtooth", "200", "vol", "0.5",
            "tremolo", "0.1", "1")
        out = os.path.join(work, "voice_out.wav")
        run(TOOL, "stretch", voice, "1.5", "4", out)

        def median_pitch(p):
            rows = [r.split() for r in run("aubiopitch", "-i", p, "-u", "hertz").splitlines()]
            hz = np.array([float(r[1]) for r in rows if len(r) == 2 and float(r[1]) > 50])
            return np.median(hz)

        a, b = median_pitch(voice), median_pitch(out)
        cents = 1200 * np.log2(b / a)
        check(abs(cents) <= 10, "sawtooth voice x 1.5 type 4: pitch %.2f Hz -> %.2f Hz (%.1f cents)" % (a, b, cents))

        # The attack finder: a burst at 1.234 s in noise at -40 dB, found from 0.3 s.
        noise = os.path.join(work, "noise.wav")
        sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", noise, "synth", "3", "whitenoise", "vol", "-40dB")
        burst = os.path.join(work, "burst.wav")
        sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", burst, "synth", "0.05", "sine", "1000", "vol", "0.7",
            "pad", "1.234", "0")
        attack = os.path.join(work, "attack.wav")
        sox("-m", noise, burst, attack)
        at = int(tool("attack", attack, str(int(0.3 * RATE)), "next")["attack"])
        where = int(round(1.234 * RATE))
        check(where - 50 <= at <= where + 50, "attack at %d found at %d" % (where, at))
        silent = os.path.join(work, "silent.wav")
        sox("-n", "-r", str(RATE), "-c", "1", "-b", "16", silent, "synth", "3", "sine", "1000", "vol", "0")
        at = int(tool("attack", silent, str(int(0.3 * RATE)), "next")["attack"])
        check(at == -1, "attack in silence: %d" % at)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
