#!/usr/bin/python3
"""The video cleaning and film effect dialogs of movanto-dialog on a movie that movanto-edit made
from an ffmpeg testsrc picture. On an X server of its own, xdotool drags the brightness slider to
70 (within two steps of the slider's pixels) and clicks OK: the tool shows one undo step and
brightness (effect 12) on at that value, and the frame movanto-edit renders from the saved movie
is brighter (ImageMagick's mean). Headless, Cancel after
edits leaves the saved movie byte for byte as Cancel without edits does (sha256sum, on a stopped
clock), a typed "7x" is 7 and a typed 120 puts the last value back, and the film dialog's TV tab
takes margins 10, 10, 10, 10 with "Utiliser la résolution TV" and "Toutes les photos", switching
the picture's anti-cropping on: the frame movanto-edit renders of the film saved at OK then shows a
white picture in the middle 90 % x 90 % of the frame (ImageMagick's trim, ffmpeg's cropdetect). The film
dialog leaves the film's play range, wider than its objects, as it was after OK and after Cancel.

Usage: movanto_dialog_cleaning_xvfb.py MOVANTO_DIALOG MOVANTO_EDIT   (exits 0 with "SKIP" when a
tool is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from xvfb_support import X_DISPLAY_ENV, Demo, fixed_clock, report, run_tool, start_xvfb, wait_for

OK = 1
BRIGHTNESS_SLIDER = 1374
BRIGHTNESS_AT = 0.7


def brightness_of(value):
    """The brightness slider's 0..100 of effect 12's value (s x 655.35 - 32768)."""
    return round((value + 32768) / 655.35)


def sha256(path):
    return subprocess.run(["sha256sum", path], capture_output=True, text=True, check=True).stdout.split()[0]


def mean(png):
    return float(subprocess.run(["identify", "-format", "%[fx:mean]", png], capture_output=True, text=True,
                                check=True).stdout)


def effect(out, number):
    m = re.search(rf"^object effect {number} (on|off) (-?\d+)$", out, re.M)
    return (m.group(1), int(m.group(2))) if m else (None, None)


def tv_area_problems(png):
    """What is wrong with the white picture's place in a frame of the film with margins of 10 %
    each: ImageMagick's trim and ffmpeg's cropdetect each find the white 90 % x 90 % of the frame
    in its middle, within 2 px."""
    size = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True, check=True)
    width, height = (int(v) for v in size.stdout.split())
    want = tuple(round(f * n) for f, n in ((0.9, width), (0.9, height), (0.05, width), (0.05, height)))
    trim = subprocess.run(["convert", png, "-trim", "info:"], capture_output=True, text=True).stdout
    m = re.search(r" (\d+)x(\d+) \d+x\d+\+(\d+)\+(\d+) ", trim)
    crop = subprocess.run(["ffmpeg", "-hide_banner", "-loop", "1", "-i", png, "-frames:v", "3", "-vf",
                           "cropdetect=limit=24:round=2:skip=0", "-f", "null", "-"], capture_output=True, text=True)
    found = re.findall(r"crop=(\d+):(\d+):(\d+):(\d+)", crop.stderr)
    problems = []
    for name, got in (("trim", m.groups() if m else None), ("cropdetect", found[-1] if found else None)):
        if not got or any(abs(int(g) - w) > 2 for g, w in zip(got, want)):
            problems.append(f"the TV area by {name}: {got} in a {width}x{height} frame, not {want}")
    return problems


def main():
    tool, edit = sys.argv[1], sys.argv[2]
    for needed in ("Xvfb", "xdotool", "ffmpeg", "identify", "convert"):
        if not shutil.which(needed):
            print("SKIP:", needed, "is not installed")
            return 0
    failures = []
    headless = dict(os.environ, MOVANTO_HEADLESS="1")
    with tempfile.TemporaryDirectory() as root:
        def path(name):
            return os.path.join(root, name)

        def movie(picture, name):
            r = subprocess.run([edit, "new:2", "-", "--save", path(name)], input=f"place-picture {picture} 0 0\n",
                               text=True, capture_output=True, env=headless, cwd=root, timeout=120)
            if r.returncode:
                failures.append(f"movanto-edit on {picture}: {r.stderr}")
            return path(name)

        def frame(film, png):
            subprocess.run([edit, film, "-", "--save", path("scratch.OVQ"), "--frame", "0", path(png)], input="dump\n",
                           text=True, capture_output=True, env=headless, cwd=root, timeout=120)
            return path(png)

        subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1",
                        path("testsrc.bmp")], check=True)
        film = movie("testsrc.bmp", "film.OVQ")
        before = mean(frame(film, "before.png"))

        # Cancel after edits saves what Cancel without edits saves.
        stopped = fixed_clock(headless)
        if stopped:
            # Both runs on a copy at the same path: a movie keeps the folder and name of its file.
            edits = ["--set", "1104=20", "--set", "1106=90", "--check", "1122=1"]
            shutil.copy(film, path("cancelled.OVQ"))
            r1, p1 = run_tool([tool, "cleaning", path("cancelled.OVQ"), "0"] + edits + ["--cancel"], stopped)
            edited = sha256(path("cancelled.OVQ"))
            shutil.copy(film, path("cancelled.OVQ"))
            r2, p2 = run_tool([tool, "cleaning", path("cancelled.OVQ"), "0", "--cancel"], stopped)
            if p1 or p2 or "cancelled" not in r1.stdout:
                failures.append(f"cancel runs: {p1 or p2 or r1.stdout}")
            elif edited != sha256(path("cancelled.OVQ")):
                failures.append("Cancel after edits left a different movie than Cancel without them")

        # A typed 120 puts the last value back; "7x" is 7.
        shutil.copy(film, path("typed.OVQ"))
        r, problem = run_tool([tool, "cleaning", path("typed.OVQ"), "0", "--set", "1106=7x", "--set", "1106=120",
                               "--ok"], headless)
        if problem or effect(r.stdout, 13) != ("on", (7 * 65535 - 3276800) // 100 + 1):
            failures.append(f"typed saturation: {problem or effect(r.stdout, 13)}")

        # The TV margins on a white picture over black.
        subprocess.run(["convert", "-size", "720x576", "xc:white", path("white.bmp")], check=True)
        white = movie("white.bmp", "white.OVQ")
        r, problem = run_tool([tool, "film", white, "tv", "--set", "2187=10", "--set", "2186=10", "--set", "2183=10",
                               "--set", "2184=10", "--check", "2182=1", "--check", "8199=1", "--ok"], headless)
        if problem or "margins 10 10 10 10 crop 1" not in r.stdout:
            failures.append(f"film dialog: {problem or r.stdout}")
        else:
            # The movie saved at OK, opened again by movanto-edit, keeps its margins.
            tv = frame(white, "tv.png")
            if not os.path.exists(tv):
                failures.append("movanto-edit rendered no frame of the saved film")
            else:
                failures += tv_area_problems(tv)
        r, problem = run_tool([tool, "cleaning", white, "0", "--cancel"], headless)
        if problem or effect(r.stdout, 84)[0] != "on":
            failures.append(f"anti-cropping of the photo: {problem or effect(r.stdout, 84)}")

        # The film dialog plays the film from its first object to its last: the play range, wider
        # here, is as before after OK and after Cancel.
        r = subprocess.run([edit, "new:2", "-", "--save", path("late.OVQ")], input="place-picture white.bmp 0 96000\n",
                           text=True, capture_output=True, env=headless, cwd=root, timeout=120)
        for answer in ("--ok", "--cancel"):
            shutil.copy(path("late.OVQ"), path("range.OVQ"))
            r, problem = run_tool([tool, "film", path("range.OVQ"), answer], headless)
            was = re.search(r"^range before (\d+) (\d+)$", r.stdout, re.M) if r else None
            now = re.search(r"^range (\d+) (\d+)$", r.stdout, re.M) if r else None
            if problem or not was or not now or was.groups() != now.groups() or was.group(1) != "0":
                failures.append(f"the play range around the film dialog's {answer}: {problem or r.stdout}")

        # OK clicked on an X server.
        xvfb, display = start_xvfb("1024x768x24")
        if not display:
            print("SKIP: Xvfb did not start")
            return report(failures)
        try:
            env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
            env.pop("MOVANTO_HEADLESS", None)
            control = path("control")
            demo = Demo([tool, "cleaning", film, "0", "--control-dir", control], env)
            try:
                if not wait_for(os.path.join(control, "ready")):
                    failures.append("the dialog never reported ready")
                    raise RuntimeError
                controls = {}
                for line in open(os.path.join(control, "ready")):
                    parts = line.split()
                    controls.setdefault(int(parts[1]), [int(v) for v in parts[2:]])
                def xdo(*args):
                    subprocess.run(["xdotool"] + [str(a) for a in args], env=env, capture_output=True, timeout=20)

                # The brightness slider's thumb, at 50 in the middle, dragged to 70.
                left, top, right, bottom = controls[BRIGHTNESS_SLIDER]
                y = (top + bottom) // 2
                start, end = (left + right) // 2, left + round(BRIGHTNESS_AT * (right - left))
                xdo("mousemove", start, y, "mousedown", 1)
                for f in (0.25, 0.5, 0.75, 1.0):
                    xdo("mousemove", round(start + f * (end - start)), y)
                    time.sleep(0.05)
                xdo("mouseup", 1)
                ok = controls[OK]
                deadline = time.monotonic() + 30
                while demo.poll() is None and time.monotonic() < deadline:
                    xdo("mousemove", (ok[0] + ok[2]) // 2, (ok[1] + ok[3]) // 2, "click", 1)
                    time.sleep(0.5)
                demo.wait(timeout=30)
            except RuntimeError:
                pass
            finally:
                demo.stop()
            out = demo.out()
            state, value = effect(out, 12)
            if "accepted" not in out or "undo steps 1" not in out:
                failures.append(f"the dialog on the X server: {out} {demo.err()}")
            elif state != "on" or abs(brightness_of(value) - 70) > 2:
                failures.append(f"brightness after the drag and OK: {state} {value} ({brightness_of(value)})")
            after = mean(frame(film, "after.png"))
            if not after > before + 0.05:
                failures.append(f"the frame's mean went from {before} to {after}")
        finally:
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
