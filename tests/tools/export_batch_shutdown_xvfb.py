#!/usr/bin/python3
"""The batch conversion of movanto itself with a pending shutdown, on an X server of its own: the
program opens a movie made with movanto-edit, Alt+S opens "Conversion par lot", xdotool ticks
"Arrêter l'ordinateur après l'exportation" and presses "Démarrer l'édition" (where the headless
dialog of movanto-dialog has them). The export runs, the result list opens, and its OK button
counts down: a picture of the window taken every half second gives a new picture each second and
none comes back. xdotool no longer finds the window 16 s after it opened; the shell's count-down
window follows and goes after its 120 s, and only then is the shutdown asked and
refused by the system, as the program's standard error says. Alt+F4 ends it with 0.

Usage: export_batch_shutdown_xvfb.py MOVANTO MOVANTO_EDIT MOVANTO_DIALOG   (exits 0 with "SKIP" when
a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import (close_with_alt_f4, focus, own_folders, shoot_window, start_on_edit_screen, wait_windows,
                                    windows, xdo)
from xvfb_support import differing_pixels, make_movie, report, run_tool, start_display

RESULTS = "sultats de la proc"  # "Résultats de la procédure d'empilement"


def find(env, name):
    found = windows(env, name)
    return found[0] if found else None


def wait_window(env, name, seconds):
    found = wait_windows(env, name, timeout=seconds)
    return found[0] if found else None


def control_places(dialog, movie, root, env):
    """Where the batch dialog's controls are, from its window's top left corner: {id: (x, y)} of
    their middles, from the headless dialog over a batch file of the movie."""
    bcf = os.path.join(root, "lot.bcf")
    with open(bcf, "w") as f:
        f.write(f"[input]\ncount=1\nfilename1={movie}\n[filename1]\ncount=1\nformat1=42\n")
    where = os.path.join(root, "controls")
    _, problem = run_tool([dialog, "batch", bcf, "--control-dir", where, "--cancel"], dict(env, MOVANTO_HEADLESS="1"),
                          timeout=120)
    if problem:
        print("FAIL headless batch dialog:", problem)
        return {}
    places = {}
    with open(os.path.join(where, "controls")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and parts[0] == "control":
                left, top, right, bottom = (int(p) for p in parts[2:6])
                places[int(parts[1])] = ((left + right) // 2, (top + bottom) // 2)
    return places


def click(env, window, place):
    xdo(env, "mousemove", "--window", window, str(place[0]), str(place[1]))
    xdo(env, "click", "1")


def wait_focus(env, window, seconds=15):
    """Waits until the X server gives the window the keyboard focus (the program's active
    window has it); whether it did."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if xdo(env, "getwindowfocus").stdout.strip() == window:
            return True
        time.sleep(0.1)
    return False


def watch_results(env, window, opened, root):
    """Pictures of the result list every half second until it went: the groups of equal pictures
    in order and the time (from its opening) at which xdotool no longer found it."""
    groups, last, n = [], None, 0
    while time.monotonic() - opened < 25:
        shot = os.path.join(root, f"results{n}.png")
        n += 1
        taken = shoot_window(env, window, shot)
        if find(env, RESULTS) != window:
            return groups, time.monotonic() - opened
        if taken:
            if last is None or differing_pixels(last, shot) != 0:
                groups.append(shot)
            last = shot
        time.sleep(0.5)
    return groups, None


def main():
    program, edit, dialog = sys.argv[1:4]
    for tool in ("sox", "import", "compare"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        env["MOVANTO_CAPTURE_DIR"] = os.path.join(root, "control")
        os.mkdir(env["MOVANTO_CAPTURE_DIR"])
        env.pop("MOVANTO_ALLOW_SHUTDOWN", None)
        demo = None
        try:
            movie = make_movie(edit, root, dict(env, MOVANTO_HEADLESS="1"), 1, "place {wave} 0 0\n", 1)
            if not movie:
                return report(["movanto-edit made no movie"])
            places = control_places(dialog, movie, root, env)
            if 8397 not in places or 1 not in places:
                return report([f"the headless batch dialog lists no shutdown box or OK button: {places}"])
            demo, frame = start_on_edit_screen(program, env, [movie])
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            focus(env, frame)
            if not wait_focus(env, frame):
                failures.append("the frame did not get the keyboard focus")
            xdo(env, "key", "--clearmodifiers", "alt+s")
            batch = wait_window(env, "^Conversion par lot", 30)
            if not batch:
                failures.append("Alt+S opened no batch conversion dialog")
                return report(failures)
            # The dialog takes the clicks once it is the active window.
            if not wait_focus(env, batch):
                failures.append("the batch conversion dialog did not become the active window")
            click(env, batch, places[8397])
            click(env, batch, places[1])
            results = wait_window(env, RESULTS, 180)
            if not results:
                failures.append(f"no result list after the batch: {demo.err()[-1500:]}")
                return report(failures)
            opened = time.monotonic()
            before = windows(env, "")
            groups, gone = watch_results(env, results, opened, root)
            print(f"the result list showed {len(groups)} pictures in turn and went after "
                  f"{gone if gone is None else round(gone, 1)} s")
            # "OK", then 15 down to 1: a new picture each second.
            if len(groups) < 14:
                failures.append(f"the OK button did not count down: {len(groups)} pictures in turn")
            for i, shot in enumerate(groups):
                if any(differing_pixels(shot, earlier) == 0 for earlier in groups[:max(i - 1, 0)]):
                    failures.append(f"picture {i} of the result list came back")
                    break
            if gone is None:
                failures.append("the result list was still there 25 s after it opened")
            elif not 14.5 <= gone <= 17.5:
                failures.append(f"the result list went {gone:.1f} s after it opened, not after 16 s")
            # The shell's count-down comes before the shutdown (a skinned window of its own, whose
            # title the skin draws: the new window beside the frame); it runs its 120 s out.
            countdown = None
            end = time.monotonic() + 15
            while countdown is None and time.monotonic() < end:
                new = [w for w in windows(env, "") if w not in before and w != results]
                countdown = new[0] if new else None
                time.sleep(0.2)
            if not countdown:
                failures.append(f"no count-down before the shutdown: {demo.err()[-1500:]}")
            else:
                shown = time.monotonic()
                asked_early = "ExitWindowsEx" in demo.err()
                while time.monotonic() - shown < 135 and countdown in windows(env, ""):
                    time.sleep(0.5)
                # Timed from the result list's going, which the count-down follows at once (it is
                # only found a moment later).
                ran = time.monotonic() - (opened + gone if gone is not None else shown)
                print(f"the count-down went {ran:.1f} s after the result list")
                if asked_early:
                    failures.append("the shutdown was asked before the count-down ran out")
                if not 118 <= ran <= 125:
                    failures.append(f"the count-down went {ran:.1f} s after the result list, not after 120 s")
            end = time.monotonic() + 15
            while time.monotonic() < end and "ExitWindowsEx" not in demo.err():
                time.sleep(0.2)
            refusal = [line for line in demo.err().splitlines() if "ExitWindowsEx" in line]
            print("the system said:", refusal)
            if not refusal or "refused" not in refusal[0]:
                failures.append(f"no refused shutdown after the batch: {demo.err()[-1500:]}")
            close_with_alt_f4(env, demo, frame, failures, "after the batch")
        finally:
            if demo and demo.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
