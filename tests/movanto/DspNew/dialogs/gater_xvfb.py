#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person gates a sine:
- a 3.2 s sox sine of 1 kHz dropped from the desktop (xdnd_source.py) onto the movie becomes an
  object, which a click selects;
- the menu bar's "Effets" > the step gater (33147) opens "Gater" (xdotool); the keyboard moves
  through its controls (Tab) and sends every second fader to its end (0);
- Space plays the preview (MOVANTO_AUDIO capture): the captured steps of 0.2 s alternate between
  the sine's level and silence (RMS per step);
- Enter (OK) processes the object; Ctrl+S saves the movie; the processed copy the object now
  plays shows the same pattern (sox stats per step).

Usage: gater_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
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
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox")
RATE, SECONDS, STEPS = 44100, 3.2, 16
GATER_COMMAND = 33147
GATER = "^Gater$"
LEVEL = 0.5 / np.sqrt(2)  # the sine's RMS


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=120)


def step_rms(x, rate, first):
    """RMS of each of the 16 steps from frame `first`, leaving 10 ms at either end of a step."""
    step = int(round(SECONDS / STEPS * rate))
    edge = rate // 100
    return [float(np.sqrt(np.mean(x[first + s * step + edge:first + (s + 1) * step - edge] ** 2))) / 32767
            for s in range(STEPS)]


def alternates(values, what, failures):
    print(f"{what}: per-step RMS {np.round(values, 3)}")
    for s, v in enumerate(values):
        want = LEVEL if s % 2 == 0 else 0.0
        if abs(v - want) > 0.05 * LEVEL:
            failures.append(f"{what}: step {s} has RMS {v:.4f}, not {want:.4f}")


def sox_step_rms(path):
    """Per-step RMS of a WAVE from sox stats."""
    out = []
    step = SECONDS / STEPS
    for s in range(STEPS):
        r = run("sox", path, "-n", "trim", "%.4f" % (s * step + 0.01), "%.4f" % (step - 0.02), "stats")
        m = re.search(r"RMS lev dB\s+(\S+)", r.stderr)
        out.append(0.0 if not m or m.group(1) in ("-inf", "-") else 10 ** (float(m.group(1)) / 20))
    return out


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        source = os.path.join(root, "sine.wav")
        run("sox", "-R", "-r", str(RATE), "-c", "1", "-n", "-b", "16", source, "synth", str(SECONDS), "sine", "1000",
            "vol", "0.5")
        before = set(glob.glob(os.path.join(root, "**", "*.wav"), recursive=True)) | set(
            glob.glob(os.path.join(root, "**", "*.WAV"), recursive=True))
        played = os.path.join(root, "played.wav")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + played)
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
                return report([f"the sine's drop did not make an object: {drop.stderr[-400:]}"])
            box = wait_box(env, control, frame, root, "dropped")
            if not box:
                return report(["the dropped object is not drawn"])
            x0, x1, y0, y1 = box
            xdo(env, "mousemove", str(left + (x0 + x1) // 2), str(top + (y0 + y1) // 2), "click", "1")
            wait_box(env, control, frame, root, "selected", timeout=5)

            bars, entries = menus(env, control, frame)
            entry = next((e for e in entries if e["id"] == GATER_COMMAND), None)
            if not entry or entry["grey"]:
                return report([f"no usable step gater entry in the menus: {entry}"])
            print(f"\"{entry['text']}\" stands in menu {entry['button']} at {entry['path']}")
            if not choose_menu_entry(Screen(env, frame), bars, entries, entry):
                return report(["the menu did not open to its entry"])
            dialog = rs.new_window(env, GATER, 20)
            if not dialog:
                return report(["the step gater entry opened no \"Gater\" within 20 s"])
            xdo(env, "windowactivate", dialog)
            xdo(env, "windowfocus", dialog)
            # The first control has the focus: five Tabs reach fader 1, three more each next one.
            keys = ["Tab"] * 5
            for lane in range(STEPS):
                if lane % 2:
                    keys.append("End")
                if lane < STEPS - 1:
                    keys += ["Tab"] * 3
            xdo(env, "key", "--delay", "40", *keys)
            time.sleep(0.5)
            start = rs.wave_data_size(played) if os.path.exists(played) else 0
            xdo(env, "key", "space")
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and (
                    not os.path.exists(played) or rs.wave_data_size(played) < start + int((SECONDS + 1) * 48000 * 4)):
                time.sleep(0.3)
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                shutil.copy(played, keep)
            x, rate = rs.read_wave(played, start)
            x = np.asarray(x, dtype=float)
            loud = np.flatnonzero(np.abs(x) > 1000)
            if len(loud) == 0:
                failures.append("the preview played nothing")
            else:
                alternates(step_rms(x, rate, int(loud[0])), "the preview", failures)

            xdo(env, "key", "Return")
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and rs.new_window(env, GATER, 0.2):
                time.sleep(0.3)
            if rs.new_window(env, GATER, 0.2):
                return report(failures + ["Enter did not close the gater"])
            movie = os.path.join(root, "gated.OVQ")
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
            after = set(glob.glob(os.path.join(root, "**", "*.wav"), recursive=True)) | set(
                glob.glob(os.path.join(root, "**", "*.WAV"), recursive=True))
            made = sorted(p for p in after - before if os.path.abspath(p) != os.path.abspath(played))
            # The import's own copy at the movie's rate stays; the processed copy takes a number.
            copies = [p for p in made if re.search(r"\d{3}\.wav$", p, re.I)]
            print("new sound files:", made)
            if len(copies) != 1:
                failures.append(f"not one processed copy beside the movie: {copies}")
            else:
                alternates(sox_step_rms(copies[0]), "the processed copy", failures)
                with open(movie, "rb") as f:
                    stem = os.path.splitext(os.path.basename(copies[0]))[0]
                    if stem.encode("latin-1") not in f.read():
                        failures.append("the saved movie does not name the processed copy")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
