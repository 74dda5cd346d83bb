#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person cuts a loop at its bars:
- a 40 s sox click track at 120 BPM (10 ms 1 kHz bursts from 0.37 s) dropped from the desktop
  (xdnd_source.py) onto the movie becomes an object, which a click selects;
- the menu bar's "Effets" > the BPM and bar wizard (33625) opens "Assistant BPM et mesures"
  (xdotool); once its tempo field turns green ("Locked") its preview plays (MOVANTO_AUDIO
  capture): a click of the metronome on every beat, 0.5 s apart within 10 ms, every fourth of the
  bar kind (its 1 kHz table, the others 500 Hz), and between them the music at gain 0.5 (the RMS
  of the source's bursts after the click, 0.5 +- 0.01 of the source's);
- "Continuer" three times to the last page, "Diviser l'objet", "Appliquer": the wizard closes;
- Ctrl+S saves the movie, whose objects (the movie format's walker) are the one-bar pieces of
  2 s of the cut: " R001" onwards, one group, the bar mark in the second flag word.

With --taps: on the tempo page eight "T" 600 ms apart (xdotool key --delay) along with the
preview, then the split that gives the movie the tempo first: the saved movie's tempo is the
tapped 100 BPM within 1.

Usage: bpm_wizard_xvfb.py MOVANTO [--taps]   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import struct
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
from road_screen import centre, click  # noqa: E402
from menu_sweep_xvfb import choose_menu_entry  # noqa: E402
from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import focus, start_on_edit_screen, xdo  # noqa: E402
from movanto_pitch_shift_xvfb import Screen, menus  # noqa: E402
from movanto_stretch_tool_xvfb import DialogRoad, drop_lines, wait_box  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402
from movie_chunks import movie_chunks  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import", "tesseract")
RATE, SECONDS, BPM, FIRST = 44100, 40, 120, 0.37
WIZARD_COMMAND = 33625
TAP_MS = 600
WIZARD = "^Assistant BPM et mesures$"
# The object record of the movie ("objc"): its fields after the chunk's own header.
OBJC_START, OBJC_FLAGS, OBJC_GROUP, OBJC_NAME, OBJC_FLAGS2 = 16, 48, 60, 120, 208
BAR_PIECE = 0x2000000


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=120).stdout


def click_track(path):
    period = 60.0 / BPM
    one = path + ".one.wav"
    run("sox", "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", one, "synth", "0.01", "sine", "1000", "vol",
        "0.8", "pad", "0", "%.6f" % (period - 0.01))
    run("sox", "-R", one, path + ".rep.wav", "repeat", str(int((SECONDS - FIRST) / period) - 1))
    run("sox", "-R", path + ".rep.wav", path, "pad", str(FIRST), "0", "trim", "0", str(SECONDS))
    os.remove(one)
    os.remove(path + ".rep.wav")


def press(env, root, dialog, word, failures, what):
    """A click on the word tesseract reads in the dialog; False (failure told) when not read."""
    box = rs.window_rect(env, dialog)
    rect, read = rs.find_word(env, root, box, word, "w-" + word, light=False)
    if not rect:
        failures.append(f"{what}: no \"{word}\" in the wizard ({rs.shown(read)})")
        return False
    click(env, *centre(rect))
    time.sleep(0.8)
    return True


def objects(film):
    """(name, start, end, group, flags, second flags) of every object record of the saved movie."""
    _, chunks, faults = movie_chunks(film)
    found = []
    for cid, body in chunks:
        if cid != b"objc" or len(body) < 200:
            continue
        name = body[OBJC_NAME:OBJC_NAME + 32].split(b"\0")[0].decode("latin-1")
        start, end = struct.unpack_from("<qq", body, OBJC_START)
        flags, = struct.unpack_from("<I", body, OBJC_FLAGS)
        group, = struct.unpack_from("<i", body, OBJC_GROUP)
        flags2, = struct.unpack_from("<I", body, OBJC_FLAGS2)
        found.append((name, start, end, group, flags, flags2))
    return found, faults


def hear_preview(played, failures, seconds=8, start=0, kinds_only=False):
    """The captured preview from byte `start` of its data: its metronome clicks and the music
    between them, or the kinds of the clicks alone."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and rs.wave_data_size(played) < start + seconds * 48000 * 4:
        time.sleep(0.3)
    keep = os.environ.get("MOVANTO_CHECK_KEEP")
    if keep:
        shutil.copy(played, keep)
    x, rate = rs.read_wave(played, start)
    x = np.asarray(x, dtype=float)
    # The clicks stand above the music (the source's bursts at 0.8 of full scale, halved).
    loud = np.flatnonzero(np.abs(x) > 20000)
    if len(loud) < 4:
        failures.append(f"the preview played no clicks ({len(x)} frames captured at {rate} Hz)")
        return
    onsets = loud[np.insert(np.diff(loud) > rate // 10, 0, True)]
    # The onset of each click: back to the first sample above the music's level before it.
    gaps = np.diff(onsets) / rate
    if kinds_only:
        # The kind of each click by its pitch: zero crossings over its 125 frames (the bar table
        # twice as many as the beat table).
        kinds = []
        for at in onsets:
            seg = x[at:at + 120]
            kinds.append(int(np.sum(np.diff(np.signbit(seg).astype(int)) != 0)))
        high = [k > (max(kinds) + min(kinds)) / 2 for k in kinds]
        bars = [i for i, h in enumerate(high) if h]
        print(f"on the bar-start page: crossings {kinds[:12]}, bar clicks at {bars[:6]} of {len(onsets)}")
        if not bars or any((i - bars[0]) % 4 for i in bars) or len(bars) < len(onsets) // 4:
            failures.append(f"not every fourth click is a bar click: {bars} of {len(onsets)} ({kinds})")
        return
    print(f"the preview: {len(onsets)} clicks, gaps {np.round(gaps[:8], 4)} s")
    if len(onsets) < 8 or np.max(np.abs(gaps - 60.0 / BPM)) > 0.010:
        failures.append(f"the preview's clicks are not one a beat within 10 ms: {np.round(gaps, 4)}")
    # The music between the clicks: the source's burst goes on after each 125-frame click.
    ratios = []
    for at in onsets[1:-1]:
        seg = x[at + 160:at + int(0.009 * rate)]
        ratios.append(np.sqrt(np.mean(seg ** 2)) / (0.8 * 32767 / np.sqrt(2)))
    ratio = float(np.median(ratios)) if ratios else 0
    print(f"the music in the preview at {ratio:.4f} of the source")
    if abs(ratio - 0.5) > 0.01:
        failures.append(f"the music between the clicks plays at {ratio:.4f}, not 0.5 +- 0.01")


def main(program, taps=False):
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
            entry = next((e for e in entries if e["id"] == WIZARD_COMMAND), None)
            if not entry or entry["grey"]:
                return report([f"no usable BPM wizard entry in the menus: {entry}"])
            print(f"\"{entry['text']}\" stands in menu {entry['button']} at {entry['path']}")
            if not choose_menu_entry(Screen(env, frame), bars, entries, entry):
                return report(["the menu did not open to its entry"])
            dialog = rs.new_window(env, WIZARD, 20)
            if not dialog:
                return report(["the BPM wizard entry opened no \"Assistant BPM et mesures\" within 20 s"])
            # The analysis runs as the first page shows; the tempo field turns green once it has
            # locked onto a tempo.
            green, deadline = 0, time.monotonic() + 90
            while time.monotonic() < deadline and green < 200:
                box = rs.window_rect(env, dialog)
                rgb = screen(env, root, "wizard.png")[box[1]:box[3], box[0]:box[2]]
                green = int(np.sum(np.all(rgb == (0, 255, 0), axis=2)))
                time.sleep(0.5)
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                shutil.copy(os.path.join(root, "wizard.png"), keep)
            if green < 200:
                return report([f"the wizard's tempo field did not turn green (\"Locked\") within 90 s: {green}"])
            hear_preview(os.path.join(root, "played.wav"), failures)
            # "Continuer" stands left of "Annuler" (64 dialog units, 3/2 pixels each).
            cancel = rs.find_word(env, root, box, "Annuler", "cancel", light=False)[0]
            if not cancel:
                return report(["no \"Annuler\" in the wizard"])
            nxt = (centre(cancel)[0] - 96, centre(cancel)[1])
            click(env, *nxt)
            time.sleep(1.0)
            if taps:
                # On the tempo page, eight taps of "T" along with the preview, at 100 BPM.
                xdo(env, "windowactivate", dialog)
                xdo(env, "windowfocus", dialog)
                xdo(env, "key", "--delay", str(TAP_MS), *(["t"] * 8))
                time.sleep(1.0)
            click(env, *nxt)
            time.sleep(1.0)
            if not taps:
                # On the bar-start page the bar clicks take their own table.
                hear_preview(os.path.join(root, "played.wav"), failures, 4,
                             rs.wave_data_size(os.path.join(root, "played.wav")) // 4 * 4, kinds_only=True)
            click(env, *nxt)
            time.sleep(1.0)
            if not press(env, root, dialog, "Diviser", failures, "the last page"):
                return report(failures)
            click(env, *nxt)  # "Appliquer"
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and rs.new_window(env, WIZARD, 0.2):
                time.sleep(0.3)
            if rs.new_window(env, WIZARD, 0.2):
                return report(failures + ["\"Appliquer\" did not close the wizard"])

            movie = os.path.join(root, "bars.OVQ")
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
            _, chunks, _ = movie_chunks(movie)
            tempi = [struct.unpack_from("<f", b, 32)[0] for c, b in chunks if c == b"PROI" and len(b) >= 36]
            print("the movie's tempo:", tempi)
            if taps:
                if not tempi or abs(tempi[0] - 60000.0 / TAP_MS) > 1.0:
                    failures.append(f"the movie's tempo {tempi} is not the tapped {60000.0 / TAP_MS} +- 1")
                return report(failures)
            found, faults = objects(movie)
            if faults:
                failures.append(f"the movie walker's faults: {faults[:3]}")
            pieces = [o for o in found if o[0].startswith("click") or " R" in o[0]]
            print("objects:", [(o[0], o[1], o[2], o[3]) for o in pieces])
            named = [o for o in pieces if " R" in o[0]]
            numbers = [int(o[0].rsplit(" R", 1)[1]) for o in named]
            if numbers != list(range(1, len(numbers) + 1)) or len(numbers) < 8:
                failures.append(f"the pieces are not named R001 onwards: {[o[0] for o in pieces]}")
            groups = {o[3] for o in pieces}
            if len(groups) != 1 or 0 in groups:
                failures.append(f"the pieces do not share one new group: {groups}")
            unmarked = [o[0] for o in pieces if not o[5] & BAR_PIECE]
            if unmarked:
                failures.append(f"pieces without the bar mark 0x{BAR_PIECE:x}: {unmarked}")
            # Every piece between two cuts is one bar of 2 s at the movie's rate.
            lengths = [o[2] - o[1] for o in pieces[1:-1]]
            rate = max(lengths) / 2.0 if lengths else 0
            if not lengths or max(lengths) - min(lengths) > 2 or rate not in (44100, 48000):
                failures.append(f"the inner pieces are not bars of 2 s: {lengths}")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], "--taps" in sys.argv[2:]))
