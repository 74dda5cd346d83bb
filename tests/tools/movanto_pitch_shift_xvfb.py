#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person shifts the pitch of a sound:
- a 20 s sox click track at 120 BPM (10 ms 1 kHz bursts from 0.5 s) dropped from the desktop
  (xdnd_source.py) onto the movie becomes an object, which a click selects;
- the menu bar's "Effets" > "Pitch-shifting" (33152) asks the semitones: 3 is typed, Enter;
- the object's processed copy (a stretch by the tempo module, then a resample) keeps the source's
  length within one block (soxi), its clicks sound 3 semitones higher (aubiopitch, within 10
  cents) and each click stays at its old time (aubioonset, within 5 ms);
- Ctrl+S asks the program to save (the copy's samples are read from its file as it stands).

Usage: movanto_pitch_shift_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "menus"))
sys.path.insert(0, os.path.join(HERE, "..", "road"))

from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import ask_program, focus, start_on_edit_screen, windows, xdo  # noqa: E402
from movanto_modified_close_xvfb import NON, click_button, question  # noqa: E402
from movanto_stretch_tool_xvfb import DialogRoad, drop_lines, wait_box  # noqa: E402
from menu_sweep_xvfb import choose_menu_entry  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402
import road_test as rt  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "soxi", "aubioonset", "aubiopitch", "import")
RATE, SECONDS, BPM, SEMITONES = 44100, 20, 120, 3
BLOCK = 8192
PITCH_SHIFTING = 33152


class Screen:
    """What the menu helper needs of a running program: its display and main frame."""

    def __init__(self, env, frame):
        self.env, self.frame = env, frame


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=120).stdout


def click_track(path):
    period = 60.0 / BPM
    one = path + ".one.wav"
    run("sox", "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", one, "synth", "0.01", "sine", "1000", "vol",
        "0.8", "pad", "0", "%.6f" % (period - 0.01))
    run("sox", "-R", one, path + ".rep.wav", "repeat", str(int((SECONDS - 0.5) / period) - 1))
    run("sox", "-R", path + ".rep.wav", path, "pad", "0.5", "0", "trim", "0", str(SECONDS))
    os.remove(one)
    os.remove(path + ".rep.wav")


def menus(env, control, frame):
    text = open(ask_program(env, control, "menus-request", "menus.txt", window=frame) or os.devnull).read()
    bars, entries = {}, []
    for line in text.splitlines():
        f = line.split(" ")
        if f[0] == "bar":
            bars[int(f[1])] = tuple(int(v) for v in f[2:6])
        elif f[0] == "item":
            entries.append(dict(button=int(f[1]), path=[int(v) for v in f[2].split(".")], id=int(f[3]),
                                grey=f[4] == "grey", kind=f[5], text=" ".join(f[6:]).split("\t")[0]))
    return bars, entries


def copies(root, source):
    """Sound files the program wrote since the start, beside the source."""
    found = []
    for path in glob.glob(os.path.join(root, "**", "*"), recursive=True):
        if path.lower().endswith(".wav") and os.path.abspath(path) != os.path.abspath(source) \
                and not os.path.basename(path).startswith("played"):
            found.append(path)
    return found


def riff_pcm(path):
    """(channels, rate, bits, data offset, data bytes) of a WAVE file by a walk of its chunks; a
    data chunk whose size is still 0 (a hard-disk file the program keeps open) runs to the end."""
    import struct
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    at, fmt = 12, None
    while at + 8 <= len(data):
        ident, size = struct.unpack_from("<4sI", data, at)
        if ident == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", data, at + 8)
            fmt = (channels, rate, bits)
        elif ident == b"data" and fmt:
            size = size if size else len(data) - at - 8
            return (*fmt, at + 8, min(size, len(data) - at - 8))
        at += 8 + size + (size & 1)
    return None


def frames_of(path):
    walked = riff_pcm(path)
    return walked[4] // (walked[0] * walked[2] // 8) if walked else -1


def readable(path, work, name="copy"):
    """The file's samples as a WAVE file sox and aubio read (its header made whole)."""
    channels, rate, bits, at, size = riff_pcm(path)
    raw = os.path.join(work, name + ".raw")
    with open(path, "rb") as f, open(raw, "wb") as out:
        f.seek(at)
        out.write(f.read(size))
    wav = os.path.join(work, name + ".wav")
    run("sox", "-t", "raw", "-r", str(rate), "-e", "signed", "-b", str(bits), "-c", str(channels), raw, wav)
    return wav


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    import numpy as np
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        source = os.path.join(root, "click.wav")
        click_track(source)
        n = frames_of(source)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            answer = None
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline and not (answer and len(answer[1]) == 1):
                answer = layout_windows(env, control, frame)
                time.sleep(0.3)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            left, top, right, bottom = answer[1][0][1]
            point = (left + (right - left) // 5, top + (bottom - top) // 4)
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"), str(point[0]),
                                   str(point[1]), source], env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0 or len(drop_lines(root, 1)) != 1:
                return report([f"the click track's drop did not make an object: {drop.stderr[-400:]}"])
            box = wait_box(env, control, frame, root, "dropped")
            if not box:
                return report(["the dropped object is not drawn"])
            x0, x1, y0, y1 = box
            xdo(env, "mousemove", str(left + (x0 + x1) // 2), str(top + (y0 + y1) // 2), "click", "1")
            wait_box(env, control, frame, root, "selected", timeout=5)
            # The movie plays at its own rate: the object's source is the drop's converted copy.
            before = set(copies(root, source))
            converted = max(before, key=os.path.getmtime) if before else source
            n = frames_of(converted)
            print(f"the object's source {os.path.basename(converted)}: {n} frames")

            bars, entries = menus(env, control, frame)
            entry = next((e for e in entries if e["id"] == PITCH_SHIFTING), None)
            if not entry or entry["grey"]:
                return report([f"no usable \"Pitch-shifting\" in the menus: {entry}"])
            print(f"\"{entry['text']}\" stands in menu {entry['button']} at {entry['path']}")
            shown = set(windows(env, ".*"))
            if not choose_menu_entry(Screen(env, frame), bars, entries, entry):
                return report(["the menu did not open to its entry"])
            deadline = time.monotonic() + 15
            asked = []
            while time.monotonic() < deadline and not asked:
                asked = [w for w in windows(env, ".*") if w not in shown]
                time.sleep(0.2)
            if not asked:
                return report(["\"Pitch-shifting\" asked no semitones"])
            xdo(env, "windowactivate", asked[0])
            xdo(env, "windowfocus", asked[0])
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                subprocess.run(["import", "-window", "root", os.path.join(keep, "asked.png")], env=env)
            xdo(env, "key", "ctrl+a", "BackSpace", "BackSpace", "BackSpace", "BackSpace")
            xdo(env, "type", str(SEMITONES))
            xdo(env, "key", "Return")
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                time.sleep(2)
                subprocess.run(["import", "-window", "root", os.path.join(keep, "after_return.png")], env=env)

            # Ctrl+S once the command has run (the program takes the key after it): the movie and
            # its processed copy are written.
            movie = os.path.join(root, "pitched.OVQ")
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            if rt.type_into_file_dialog(DialogRoad(env, root), "^Enregistrer", movie, failures, "Ctrl+S"):
                deadline = time.monotonic() + 30
                while not os.path.exists(movie) and time.monotonic() < deadline:
                    time.sleep(0.3)

            # The processed copy: the new sound file of the source's length, written whole.
            copy, deadline, last = None, time.monotonic() + 60, None
            while time.monotonic() < deadline:
                fresh = [p for p in copies(root, source) if p not in before]
                near = [p for p in fresh if abs(frames_of(p) - n) <= BLOCK]
                if near:
                    size = os.path.getsize(near[0])
                    if last == size:
                        copy = near[0]
                        break
                    last = size
                time.sleep(0.5)
            if not copy:
                failures.append(f"no processed copy of {n} frames within a block: "
                                f"{[(p, frames_of(p), os.path.getsize(p)) for p in copies(root, source) if p not in before]}, "
                                f"movie saved: {os.path.exists(movie)}")
                keep = os.environ.get("MOVANTO_CHECK_KEEP")
                if keep:
                    for p in copies(root, source):
                        shutil.copy(p, keep)
                    subprocess.run(["import", "-window", "root", os.path.join(keep, "saved.png")], env=env)
            demo.stop()
            demo = None

            if copy:
                m = frames_of(copy)
                print(f"the processed copy {os.path.basename(copy)}: {m} frames, the source {n}")
                copy = readable(copy, root)
                if os.environ.get("MOVANTO_CHECK_KEEP"):
                    shutil.copy(copy, os.environ["MOVANTO_CHECK_KEEP"])
                original = readable(converted, root, "source")

                def pitch(path):
                    rows = [r.split() for r in run("aubiopitch", "-i", path, "-u", "hertz").splitlines()]
                    hz = np.array([float(r[1]) for r in rows if len(r) == 2 and 500 < float(r[1]) < 2500])
                    return np.median(hz) if len(hz) else 0.0

                def onsets(path):
                    return np.array([float(t) for t in run("aubioonset", "-i", path, "-B", "512", "-H",
                                                           "128").split()])

                # The rise is read beside aubiopitch's reading of the source, whose 10 ms bursts it
                # reads a few cents off 1 kHz.
                was, now = pitch(original), pitch(copy)
                cents = 1200 * np.log2(now / was) - 100 * SEMITONES if was > 0 and now > 0 else float("inf")
                print(f"its clicks sound at {now:.1f} Hz, the source's at {was:.1f} Hz: "
                      f"{cents:+.1f} cents from 3 semitones up")
                if abs(cents) > 10:
                    failures.append(f"the clicks sound {cents:+.1f} cents from 3 semitones up")
                clicks, found = onsets(original), onsets(copy)
                misses = [t for t in clicks if not len(found) or np.min(np.abs(found - t)) > 0.005]
                print(f"{len(clicks) - len(misses)} of {len(clicks)} clicks at their old time within 5 ms")
                if len(clicks) < 30 or misses:
                    failures.append(f"{len(misses)} of {len(clicks)} clicks moved more than 5 ms"
                                    + (f" (first at {misses[0]:.3f} s)" if misses else ""))
        finally:
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                for log in glob.glob(os.path.join(root, "**", "movanto.log"), recursive=True):
                    shutil.copy(log, keep)
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
