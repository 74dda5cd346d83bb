#!/usr/bin/python3
"""Drives movanto-edit on sox-made WAVE files and checks what it writes with soxi and numpy:
range edits of a wave project sample for sample, arrangement edits saved and reread through the
tool's own reader, the mixdown's click onsets, +6 dB, the rendered frame (PIL), and the refusals
of bad scripts.
Usage: movanto_edit_test.py PATH_TO_MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile

import numpy as np

from sound_files import frames, sox, soxi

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
    r = subprocess.run([TOOL, *args, path], capture_output=True, text=True, timeout=120,
                       env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return r.returncode, r.stdout, r.stderr


def onsets(path):
    x = np.abs(frames(path)[:, 0])
    loud = x > 0.5 * x.max()
    return list(np.nonzero(loud & ~np.concatenate(([False], loud[:-1])))[0])


def main():
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "source.wav")
        tone = os.path.join(work, "tone.wav")
        clicks = os.path.join(work, "clicks.wav")
        sox("-n", "-r", "48000", "-b", "16", "-c", "2", tone, "synth", "10", "sine", "440", "sine", "660", "gain", "-12")
        sox("-n", "-r", "48000", "-b", "16", "-c", "2", clicks, "synth", "0.002", "square", "2000", "gain", "-3",
            "pad", "0", "0.998", "repeat", "9")
        sox("-m", "-v", "1", tone, "-v", "1", clicks, src)
        original = frames(src)

        # Wave project: delete [2 s, 4 s), cut and paste at 0, extract.
        out = os.path.join(work, "deleted.wav")
        rc, _, err = edit(work, "range 2s 4s\ndelete-range\n", "--save", out, src)
        check(rc == 0, "delete-range ran: " + err)
        if rc == 0:
            check(soxi("-s", out) == "384000", "the deleted project's length (soxi)")
            check(np.array_equal(frames(out), np.concatenate((original[:96000], original[192000:]))),
                  "the project without frames 96000..191999, bit for bit")
        out = os.path.join(work, "moved.wav")
        rc, _, err = edit(work, "range 2s 4s\ncut-range\ncursor 0\npaste-range\n", "--save", out, src)
        check(rc == 0, "cut and paste ran: " + err)
        if rc == 0:
            check(np.array_equal(frames(out), np.concatenate((original[96000:192000], original[:96000],
                                                               original[192000:]))),
                  "the cut frames first, the rest in order")
        out = os.path.join(work, "kept.wav")
        rc, _, err = edit(work, "range 100000 300000\nextract-range\n", "--save", out, src)
        check(rc == 0 and np.array_equal(frames(out), original[100000:300000]), "extract keeps exactly [from, to)")

        # Saved as a hard-disk project: its data file (read by sox) holds the source; the edits go on
        # in that project.
        hdp = os.path.join(work, "copy.hdp")
        rc, _, err = edit(work, "save-as %s\n" % hdp, "--save", os.path.join(work, "same.wav"), src)
        check(rc == 0 and os.path.isfile(hdp), "save-as wrote the project: " + err)
        data = os.path.join(work, "copy.WAV")
        check(os.path.isfile(data) and np.array_equal(frames(data), original), "the project's data file equals the source")
        out = os.path.join(work, "hd_deleted.wav")
        rc, _, err = edit(work, "save-as %s\nrange 2s 4s\ndelete-range\n" % os.path.join(work, "copy2.hdp"),
                          "--save", out, src)
        check(rc == 0 and np.array_equal(frames(out), np.concatenate((original[:96000], original[192000:]))),
              "a delete on the hard-disk copy: " + err)
        rc, _, err = edit(work, "save-as %s\n" % os.path.join(work, "nowhere", "x.hdp"), "--save",
                          os.path.join(work, "n.wav"), src)
        check(rc != 0 and "could not be written" in err, "save-as into a missing folder is refused: " + err)

        # Arrangement: the clicks at 1 s; split at 2.5 s and the right part deleted; the first part
        # copied and pasted at 10 s; a track inserted and deleted again; saved and reread.
        film = os.path.join(work, "film.ovq")
        mix = os.path.join(work, "mix.wav")
        script = ("place %s 0 1s\nsource 0 4s\n"
                  "cursor 2.5s\nsplit\ndeselect-all\nselect 0 1\ndelete\n"
                  "select 0 0\ncopy\ndeselect-all\ncursor 10s\npaste\n"
                  "insert-tracks 1\ndelete-tracks 2 2\ndump\n" % clicks)
        rc, dump, err = edit(work, script, "--save", film, "--mixdown", mix, "new:2")
        check(rc == 0, "the arrangement script ran: " + err)
        if rc == 0:
            got = onsets(mix)
            # The copy starts where the copied object starts (1 s): its clicks at 10 s and 11 s.
            want = [48000, 96000, 480000, 528000]
            check(len(got) == len(want) and all(abs(int(g) - w) <= 1 for g, w in zip(got, want)),
                  "mixdown onsets %s, expected %s" % (got, want))
            rc, reread, err = edit(work, "dump\n", "--save", os.path.join(work, "again.ovq"), film)
            check(rc == 0, "the saved movie reads back: " + err)
            strip = lambda d: [l.replace(" selected", "") for l in d.splitlines() if l.startswith("track")]
            check(strip(reread) == strip(dump), "the reread arrangement equals the edited one:\n%s\n%s" % (dump, reread))

        # +6 dB on an object: 130760 stored, the mixdown 1.995 times as loud.
        quiet, loud = os.path.join(work, "quiet.wav"), os.path.join(work, "loud.wav")
        rc1, _, _ = edit(work, "place %s 0 0\nsource 0 2s\n" % tone, "--save", os.path.join(work, "q.ovq"),
                         "--mixdown", quiet, "new:1")
        rc2, dump, _ = edit(work, "place %s 0 0\nsource 0 2s\nselect 0 0\nvolume 6\ndump\n" % tone, "--save",
                            os.path.join(work, "l.ovq"), "--mixdown", loud, "new:1")
        check(rc1 == 0 and rc2 == 0 and "volume 130760" in dump, "+6 dB stores 130760: " + dump)
        if rc1 == 0 and rc2 == 0:
            ratio = np.sqrt(np.mean(frames(loud).astype(float) ** 2)) / np.sqrt(np.mean(frames(quiet).astype(float) ** 2))
            check(abs(ratio - 1.995) < 0.01, "the mixdown's rms ratio %.4f" % ratio)

        # A reversed copy: the object on the source's last 2 s plays the copy's first 2 s, which
        # is sox's reverse of the source.
        rc, dump, err = edit(work, "place %s 0 0\nsource 8s 10s\nselect 0 0\nreverse\ndump\n" % src, "--save",
                             os.path.join(work, "rev.ovq"), "--mixdown", os.path.join(work, "rev.wav"), "new:1")
        check(rc == 0 and "source 0-96000" in dump, "the reversed object plays the copy's start: " + dump + err)
        if rc == 0:
            by_sox = os.path.join(work, "sox-reversed.wav")
            sox(src, by_sox, "reverse")
            rc, _, err = edit(work, "place %s 0 0\nsource 0 2s\n" % by_sox, "--save", os.path.join(work, "r2.ovq"),
                              "--mixdown", os.path.join(work, "rev-sox.wav"), "new:1")
            check(rc == 0 and np.array_equal(frames(os.path.join(work, "rev.wav")),
                                             frames(os.path.join(work, "rev-sox.wav"))),
                  "the reversed object sounds as sox's reverse of the source played from its start " + err)

        # Tempo 120 -> 60: the object at 1 s starts at 2 s (the mixdown's first click there);
        # 120 -> 100 -> 120 gives every start back.
        rc, dump, err = edit(work, "place %s 0 1s\nsource 0 1s\nplace %s 1 12345\nsource 0 1s\ntempo 60\ndump\n"
                             % (clicks, clicks), "--save", os.path.join(work, "t.ovq"), "--mixdown",
                             os.path.join(work, "t.wav"), "new:2")
        check(rc == 0 and "track 0: 96000-" in dump and "track 1: 24690-" in dump, "tempo 60 doubles starts: " + dump + err)
        if rc == 0:
            got = onsets(os.path.join(work, "t.wav"))
            check(len(got) > 0 and abs(int(got[0]) - 24690) <= 1, "the first onset at 24690: %s" % got[:3])
        rc, dump, err = edit(work, "place %s 0 1s\nsource 0 1s\nplace %s 1 12345\nsource 0 1s\n"
                             "tempo 100\ntempo 120\ndump\n" % (clicks, clicks), "--save", os.path.join(work, "t2.ovq"),
                             "new:2")
        check(rc == 0 and "track 0: 48000-" in dump and "track 1: 12345-" in dump,
              "120 -> 100 -> 120 restores the starts: " + dump + err)

        # --frame: the engine's picture of the arrangement at a position, a PNG of the arrangement's
        # size (black: only sound on it); a position that is none is refused before anything is written.
        png = os.path.join(work, "frame.png")
        rc, _, err = edit(work, "place %s 0 0\n" % src, "--save", os.path.join(work, "f.ovq"),
                          "--frame", "1s", png, "new:1")
        check(rc == 0 and os.path.exists(png), "--frame wrote a picture: " + err)
        if rc == 0:
            from PIL import Image
            im = Image.open(png).convert("RGB")
            check(im.size[0] > 0 and im.size[1] > 0 and im.getextrema() == ((0, 0), (0, 0), (0, 0)),
                  "the frame of a sound-only arrangement is black: %s %s" % (im.size, im.getextrema()))
        never = os.path.join(work, "never-frame.ovq")
        rc, _, err = edit(work, "dump\n", "--save", never, "--frame", "soon", os.path.join(work, "n.png"), "new:1")
        check(rc == 1 and "no position" in err and not os.path.exists(never), "a bad --frame position: " + err)
        target = os.path.join(work, "never-wave.wav")
        rc, _, err = edit(work, "dump\n", "--save", target, "--frame", "1s", os.path.join(work, "w.png"), src)
        check(rc == 1 and "needs an arrangement" in err and not os.path.exists(target),
              "--frame of a wave project is refused: " + err)

        # Bad scripts: a clear reason, a failure status and nothing written.
        for n, (script, reason) in enumerate([("frobnicate\n", "unknown operation"),
                               ("range 5s 20s\n", "not a range inside"),
                               ("range 3s 3s\ndelete-range\n", "refused"),
                               ("range 1s 2s\ncopy-range\ncursor 0\npaste-range\npaste-range extra\n", "takes 0"),
                               ("volume loud\n", "works on arrangements only"),
                               ("tempo 0\n", "works on arrangements only")]):
            target = os.path.join(work, "never%d.wav" % n)
            rc, _, err = edit(work, script, "--save", target, src)
            check(rc == 1 and reason in err and not os.path.exists(target),
                  "script %r: status %d, %r" % (script, rc, err))
        rc, _, err = edit(work, "dump\n", os.path.join(work, "missing.wav"))
        check(rc == 1 and "no such file" in err, "a missing input is reported: " + err)
        rc, _, err = edit(work, "place %s 5 0\n" % src, "--save", os.path.join(work, "x.ovq"), "new:1")
        check(rc == 1 and "not a track" in err, "a track beyond the arrangement is reported: " + err)

        # A video's sound takes the video's span with it, also where the decoded sound ends a few
        # samples before the last picture (an MPEG-2 stream's MP2 sound): the second half of a
        # cut clip plays the clip's second half of sound, not its start.
        clip = os.path.join(work, "clip.mpg")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=4:r=25:s=720x576", "-f", "lavfi", "-i", "sine=d=4:r=48000", "-ac", "2",
                        "-target", "pal-dvd", clip], check=True)
        rc, dump, err = edit(work, "place %s 0 0\nsource 0 2s\nplace %s 0 2s\nsource 2s 4s\ndump\n" % (clip, clip),
                             "--save", os.path.join(work, "cut.ovq"), "new:2:48000")
        halves = [line for line in dump.splitlines() if line.startswith("track 1: 96000-")]
        check(rc == 0 and len(halves) == 1 and " source 96000-" in halves[0],
              "the second half's sound starts at the cut in the source: " + dump + err)

    if failures:
        print("%d checks failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


sys.exit(main())
