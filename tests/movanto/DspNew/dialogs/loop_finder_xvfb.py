#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person finds a loop's tempo by tapping:
- a 20 s sox click track at 120 BPM (10 ms bursts of 1 kHz, one a beat from 0) dropped from the
  desktop (xdnd_source.py) onto the movie becomes an object, which a click selects;
- the menu bar's "Effets" > the loop finder (33427) opens "Rizi Vovada" (xdotool); six "T"
  500 ms apart (xdotool key --delay 500) tap along with its playback; Enter (OK) closes it;
- Ctrl+S saves the movie: its tempo (the movie format's walker) is 120 +- 0.5 and the object
  starts on a bar of four beats at that tempo.

Usage: loop_finder_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import struct
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "menus"))
sys.path.insert(0, os.path.join(TESTS, "road"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from menu_sweep_xvfb import choose_menu_entry  # noqa: E402
from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import focus, start_on_edit_screen, xdo  # noqa: E402
from movanto_pitch_shift_xvfb import Screen, menus  # noqa: E402
from movanto_stretch_tool_xvfb import DialogRoad, drop_lines, wait_box  # noqa: E402
from movie_chunks import movie_chunks  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox")
RATE, SECONDS, BPM = 44100, 20, 120
FINDER_COMMAND = 33427
FINDER = "^Rizi Vovada$"
OBJC_START = 16


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=120)


def click_track(path):
    one = path + ".one.wav"
    run("sox", "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", one, "synth", "0.01", "sine", "1000", "vol",
        "0.8", "pad", "0", "%.6f" % (60.0 / BPM - 0.01))
    run("sox", "-R", one, path, "repeat", str(SECONDS * BPM // 60 - 1))
    os.remove(one)


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        source = os.path.join(root, "click.wav")
        click_track(source)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + os.path.join(root, "played.wav"))
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            answer, deadline = None, time.monotonic() + 20
            while time.monotonic() < deadline and not (answer and len(answer[1]) == 1):
                answer = layout_windows(env, control, frame)
                time.sleep(0.3)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            left, top, right, bottom = answer[1][0][1]
            point = (left + (right - left) // 5, top + (bottom - top) // 4)
            drop = subprocess.run(["/usr/bin/python3", os.path.join(TESTS, "tools", "xdnd_source.py"),
                                   str(point[0]), str(point[1]), source], env=env, capture_output=True, text=True,
                                  timeout=60)
            if drop.returncode != 0 or len(drop_lines(root, 1)) != 1:
                return report([f"the click track's drop did not make an object: {drop.stderr[-400:]}"])
            box = wait_box(env, control, frame, root, "dropped")
            if not box:
                return report(["the dropped object is not drawn"])
            x0, x1, y0, y1 = box
            xdo(env, "mousemove", str(left + (x0 + x1) // 2), str(top + (y0 + y1) // 2), "click", "1")
            wait_box(env, control, frame, root, "selected", timeout=5)

            bars, entries = menus(env, control, frame)
            entry = next((e for e in entries if e["id"] == FINDER_COMMAND), None)
            if not entry or entry["grey"]:
                return report([f"no usable loop finder entry in the menus: {entry}"])
            print(f"\"{entry['text']}\" stands in menu {entry['button']} at {entry['path']}")
            if not choose_menu_entry(Screen(env, frame), bars, entries, entry):
                return report(["the menu did not open to its entry"])
            dialog = rs.new_window(env, FINDER, 20)
            if not dialog:
                return report(["the loop finder entry opened no \"Rizi Vovada\" within 20 s"])
            xdo(env, "windowactivate", dialog)
            xdo(env, "windowfocus", dialog)
            xdo(env, "key", "--delay", str(60000 // BPM), *(["t"] * 6))
            time.sleep(0.5)
            xdo(env, "key", "Return")
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and rs.new_window(env, FINDER, 0.2):
                time.sleep(0.3)
            if rs.new_window(env, FINDER, 0.2):
                return report(failures + ["Enter did not close the loop finder"])
            movie = os.path.join(root, "tapped.OVQ")
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            if rt.type_into_file_dialog(DialogRoad(env, root), "^Enregistrer", movie, failures, "Ctrl+S"):
                deadline = time.monotonic() + 30
                while not os.path.exists(movie) and time.monotonic() < deadline:
                    time.sleep(0.3)
            demo.stop()
            demo = None
            if not os.path.exists(movie):
                return report(failures + ["Ctrl+S wrote no movie"])
            _, chunks, faults = movie_chunks(movie)
            if faults:
                failures.append(f"the movie walker's faults: {faults[:3]}")
            tempi = [struct.unpack_from("<f", b, 32)[0] for c, b in chunks if c == b"PROI" and len(b) >= 36]
            starts = [struct.unpack_from("<q", b, OBJC_START)[0] for c, b in chunks if c == b"objc" and len(b) >= 200]
            print("the movie's tempo:", tempi, "object starts:", starts)
            if not tempi or abs(tempi[0] - BPM) > 0.5:
                failures.append(f"the movie's tempo {tempi} is not the tapped {BPM} +- 0.5")
            elif not starts:
                failures.append("the saved movie holds no object")
            else:
                on_bar = [any(abs(s - round(s / bar) * bar) <= 1 for bar in
                              (int(4 * r * 60 / tempi[0]) for r in (44100, 48000))) for s in starts]
                if not all(on_bar):
                    failures.append(f"the object does not start on a bar: {starts}")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
