#!/usr/bin/python3
"""Runs movanto as a person starts it with a DV camcorder whose tape is 20 s of PAL DV from ffmpeg,
made of two 10 s recordings with different creation times (the recording date and time packs
change at 10 s), and records two timed takes: in "Enregistrement DV", with "Aperçu vidéo" off and
"Enregistrement audio" ticked, 00:00:02:00 typed, "Rechercher position", "Point de départ d'enregistrement", 00:00:04:00,
"Rechercher position", "Point d'arrêt d'enregistrement", the same for 00:00:08:00 to 00:00:13:00,
then « Enregistrer »: the batch winds the tape and records each take. Then « OK ».

Each take on disk is then a type-1 DV AVI holding exactly the tape's frames between its marks
(the RIFF walker, ffprobe's duration, frame by frame; dv_type1_check.py), its separate wave file
the tape's sound over them and its ".H0" numpy's peaks; the program's log gives the second take a
scene at 2000 ms (the tape's 10 s) and the first none.

Usage: dv_batch_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from dv_record_xvfb import AUDIO, RECORD, SECONDS, SEEK, TOOLS, dv_display, open_record_dialog  # noqa: E402
from capture_dialog_xvfb import click_rect, dialog_controls, window_named  # noqa: E402
from movanto_mainframe_xvfb import xdo  # noqa: E402
from xvfb_support import report  # noqa: E402

MARK_START, MARK_END, PREVIEW_VIDEO = 834, 835, 962
TAKES = ((2, 4), (8, 13))  # seconds on the tape


def make_tape(root):
    halves = []
    for n, when in enumerate(("2020-05-01T10:00:00Z", "2021-07-14T18:30:00Z")):
        half = os.path.join(root, "half%d.dv" % n)
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=size=720x576:rate=25:duration=10", "-f", "lavfi", "-i",
                        "sine=frequency=%d:sample_rate=48000:duration=10" % (1000 + 500 * n), "-t", "10",
                        "-metadata", "creation_time=" + when, "-target", "pal-dv", "-f", "dv", half],
                       check=True, timeout=120)
        halves.append(half)
    tape = os.path.join(root, "tape.dv")
    with open(tape, "wb") as out:
        for half in halves:
            out.write(open(half, "rb").read())
    return tape


def seek(env, control, dialog, seconds):
    controls = dialog_controls(env, control, dialog)
    click_rect(env, controls[SECONDS][1])
    xdo(env, "key", "End", "BackSpace", "BackSpace", "BackSpace")
    xdo(env, "type", "%02d" % seconds)
    click_rect(env, controls[SEEK][1])
    time.sleep(1.0)


def program_log(env):
    logs = glob.glob(os.path.join(env["MOVANTO_SHARED_DIR"], "**", "movanto.log"), recursive=True)
    return "".join(open(p, encoding="utf-8", errors="replace").read() for p in logs)


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        tape = make_tape(root)
        xvfb, env, control = dv_display(root, tape)
        if not env:
            return 0
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        demo = None
        try:
            demo, dialog, controls = open_record_dialog(program, env, control, failures)
            if not dialog:
                return report(failures)
            if MARK_START not in controls or MARK_END not in controls:
                failures.append("the dialog has no start or stop point button")
                return report(failures)
            # The batch needs no picture: "Aperçu vidéo" off, its sound in a separate wave file.
            click_rect(env, controls[PREVIEW_VIDEO][1])
            click_rect(env, controls[AUDIO][1])
            for first, last in TAKES:
                seek(env, control, dialog, first)
                click_rect(env, dialog_controls(env, control, dialog)[MARK_START][1])
                time.sleep(0.5)
                seek(env, control, dialog, last)
                click_rect(env, dialog_controls(env, control, dialog)[MARK_END][1])
                time.sleep(0.5)
            print("two takes marked: %r s" % (TAKES,))
            click_rect(env, dialog_controls(env, control, dialog)[RECORD][1])
            # The batch: the first take from the tape's start, the second from its run-up at 0.8 s.
            deadline, log = time.monotonic() + 120, ""
            while time.monotonic() < deadline and log.count("DV timed take recorded") < 2:
                log = program_log(env)
                time.sleep(0.5)
            recorded = [line for line in log.splitlines() if "DV timed take recorded" in line]
            print("\n".join(recorded))
            if len(recorded) < 2:
                failures.append("the batch recorded %d of the two takes within 120 s" % len(recorded))
                print("its standard error ends:", demo.err()[-3000:])
                print("its log ends:", "\n".join(log.splitlines()[-40:]))
            time.sleep(1.0)
            controls = dialog_controls(env, control, dialog)
            if 1 in controls:
                click_rect(env, controls[1][1])
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and window_named(env, "^Enregistrement DV", 0.5):
                time.sleep(0.2)
            takes = sorted(glob.glob(os.path.join(root, "**", "Capture DV*.AVI"), recursive=True))
            print("takes on disk:", takes)
            if len(takes) != 2:
                failures.append("%d take files, not 2" % len(takes))
                return report(failures)
            for take, (first, last) in zip(takes, TAKES):
                wave = os.path.splitext(take)[0] + ".WAV"
                if not os.path.exists(wave):
                    failures.append("no wave file beside " + take)
                    continue
                r = subprocess.run([sys.executable, os.path.join(HERE, "dv_type1_check.py"), take, tape,
                                    str(first * 25), "=%d" % ((last - first) * 25), wave],
                                   capture_output=True, text=True, timeout=300)
                print(os.path.basename(take), r.stdout.strip() or "holds exactly the tape's frames %d..%d" %
                      (first * 25, last * 25 - 1))
                if r.returncode != 0:
                    failures.append("%s against the tape: %s" % (take, r.stdout.strip()))
            # The scene: the second take's at 2 s into it (the tape's 10 s), the first take none.
            scenes = {line.split("recorded: ")[1].split(",")[0]: line.split("scenes at:")[1].strip()
                      for line in recorded if "scenes at:" in line}
            want = {takes[0]: "none", takes[1]: "2000 ms"}
            for take, expected in want.items():
                if scenes.get(take) != expected:
                    failures.append("%s: scenes at %r, not %r" % (take, scenes.get(take), expected))
        finally:
            if demo and demo.process.poll() is None:
                demo.process.kill()
            wm.kill()
            xvfb.kill()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
