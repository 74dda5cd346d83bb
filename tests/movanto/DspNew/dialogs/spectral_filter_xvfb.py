#!/usr/bin/python3
"""Runs movanto on an X server of its own (openbox when installed), as a person notches white noise:
- a 4 s sox white noise dropped from the desktop (xdnd_source.py) onto the movie becomes an object,
  which a click selects;
- the menu bar's "Effets" > "Filtre" (33268) opens the freehand filter; a screenshot finds its view
  (the background it paints) and the flat gain curve, which must lie on the 0-dB row of the gain
  axis (+30 dB at the top, -114 dB at the bottom);
- the mouse draws (mousedown, mousemove, mouseup) the gain at -40 dB from 900 to 1100 Hz on the
  logarithmic frequency axis (bin 1 at the left edge, bin N/2 of N = 1024 at the right);
- Space plays the preview: the capture (MOVANTO_AUDIO) is, against the object (numpy Welch PSD),
  30 dB or more down in the notch and within 1 dB outside; Space stops it;
- "Lire objet" (clicked) plays the object alone, unfiltered and once: the capture, which the
  playback writes anew in the object's own format, stops growing at its end and holds every
  frame of the object (numpy, within one 16-bit step), silence after it;
- the "Barres" radio draws the filtered spectrum as bars; OK (clicked) writes the preset pair
  "fftfilt" in "fx-preset" (configparser: the keys in order, Drawmode 2; struct: 6 x N bytes,
  the curve -40 dB at 1000 Hz, 1.0 outside); a second opening shows the bars again (the preset
  taken), Escape closes it;
- Ctrl+S: the processed copy (soxi) is, against the import's copy it came from (numpy Welch PSD),
  30 dB or more down from 930 to 1070 Hz and within 1 dB from 100 to 700 Hz and 1400 to 15000 Hz;
- File > "Charger film..." loads the saved movie again: the copy is unchanged (sha256).

Usage: spectral_filter_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import hashlib
import math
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

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "soxi", "import")
RATE, SECONDS = 44100, 4.0
FILTER_COMMAND = 33268
FILTER = "^Filtre$"
N = 1024                    # the filter's default FFT length
TOP_DB, BOTTOM_DB = 30, -114  # the gain axis's defaults
GAIN_ZOOM = 500
BACKGROUND, GRID, GAIN, OUTPUT = (24, 28, 44), (60, 70, 100), (255, 200, 0), (0, 198, 0)
# Where the dialog's template puts the view and the controls the check uses (dialog units).
VIEW_UNITS = (28, 16, 344, 168)
BARS_UNITS = (248, 230, 34, 12)
OK_UNITS = (340, 264, 54, 14)
PLAY_OBJECT_UNITS = (66, 264, 50, 14)
PRESET_KEYS = ["Resolution", "Mode", "Analyse_Precision", "Morph_Mode", "Drawmode", "Notes_vs_kHz", "Threshold",
               "Freq_lin_vs_log", "dB_lin_vs_log", "Edit_Mode", "Max_Range", "Min_Range", "Channels", "Gitter",
               "Number_Figures", "Filter_Precision", "Filter_Precision_Realtime", "Analyse_Accuracy", "Scrollx",
               "Scrolly", "Zoomx", "Zoomy", "Zoomy_Filter", "Anal_Frames", "Vol", "Volold"]


def run(*args):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, timeout=120)


def shot(env, root, name):
    from PIL import Image
    path = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, timeout=30, check=True)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "spectral-filter-" + name + ".png"))
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def colour_mask(rgb, colour, tolerance=4):
    return np.all(np.abs(rgb - np.array(colour)) <= tolerance, axis=2)


def find_view(rgb, box):
    """(left, top, right, bottom) of the painted view inside the dialog's box, or None."""
    x0, y0, x1, y1 = box
    part = rgb[y0:y1, x0:x1]
    inside = (colour_mask(part, BACKGROUND) | colour_mask(part, GRID) | colour_mask(part, GAIN) |
              colour_mask(part, OUTPUT))
    if not inside.any():
        return None
    rows = np.flatnonzero(inside.sum(axis=1) > inside.shape[1] // 3)
    cols = np.flatnonzero(inside.sum(axis=0) > inside.shape[0] // 3)
    if len(rows) < 50 or len(cols) < 100:
        return None
    return x0 + int(cols[0]), y0 + int(rows[0]), x0 + int(cols[-1]), y0 + int(rows[-1])


def gain_row(rgb, view):
    left, top, right, bottom = view
    mask = colour_mask(rgb[top:bottom + 1, left:right + 1], GAIN)
    counts = mask.sum(axis=1)
    return top + int(np.argmax(counts)) if counts.max() > (right - left) // 2 else None


def x_of(view, f, rate):
    left, _, right, _ = view
    return left + (right - left) * math.log(f * N / rate) / math.log(N / 2)


def wave(path):
    x, rate = rs.read_wave(path)
    return np.asarray(x, dtype=float), rate


def welch_db(x, rate):
    """The Welch PSD in dB (Hann segments of 4096, half overlapping) and its frequencies."""
    seg, hop = 4096, 2048
    w = np.hanning(seg)
    frames = [x[i:i + seg] * w for i in range(0, len(x) - seg, hop)]
    psd = np.mean([np.abs(np.fft.rfft(f)) ** 2 for f in frames], axis=0)
    return np.fft.rfftfreq(seg, 1 / rate), 10 * np.log10(psd + 1e-12)


def judge_copy(copy, source, root, failures):
    """The copy's drop against the source (resampled by sox when its rate differs), per Welch bin."""
    rate = int(run("soxi", "-r", copy).stdout.strip())
    channels = int(run("soxi", "-c", copy).stdout.strip())
    reference = source
    if int(run("soxi", "-r", source).stdout.strip()) != rate:
        reference = os.path.join(root, "reference.wav")
        run("sox", source, "-r", str(rate), reference)
    got, _ = wave(copy)
    want, _ = wave(reference)
    if channels > 1:
        got = got[::channels]
    length = min(len(got), len(want))
    f, a = welch_db(got[:length], rate)
    _, b = welch_db(want[:length], rate)
    drop = b - a
    notch = (f >= 930) & (f <= 1070)
    outside = ((f >= 100) & (f <= 700)) | ((f >= 1400) & (f <= 15000))
    print(f"the copy at {rate} Hz: least drop in the notch {drop[notch].min():.1f} dB, "
          f"largest change outside {np.abs(drop[outside]).max():.2f} dB")
    if drop[notch].min() < 30:
        failures.append(f"the copy is only {drop[notch].min():.1f} dB down between 930 and 1070 Hz")
    if np.abs(drop[outside]).max() > 1.0:
        failures.append(f"the copy changes by {np.abs(drop[outside]).max():.2f} dB outside the notch")


def control_point(view, units):
    """The screen pixel at the middle of a control, from the view's pixels and dialog units."""
    vl, vt, vr, vb = view
    sx, sy = (vr - vl) / VIEW_UNITS[2], (vb - vt) / VIEW_UNITS[3]
    x, y, w, h = units
    return round(vl + (x + w / 2 - VIEW_UNITS[0]) * sx), round(vt + (y + h / 2 - VIEW_UNITS[1]) * sy)


def bar_columns(rgb, view):
    """How many of the view's columns show the filtered spectrum as a bar (20 rows or more)."""
    left, top, right, bottom = view
    mask = colour_mask(rgb[top:bottom + 1, left:right + 1], OUTPUT)
    return int((mask.sum(axis=0) >= 20).sum())


def judge_preset(root, rate, failures):
    """The preset pair the closing wrote: the ini by configparser (the keys in their order, the
    bars chosen), the curves by struct (6 x N bytes, the notch at -40 dB, 1.0 outside)."""
    import configparser
    import struct
    found = glob.glob(os.path.join(root, "**", "fx-preset", "fftfilt.tfi"), recursive=True)
    if len(found) != 1:
        failures.append(f"the closing wrote no preset \"fftfilt.tfi\" in a \"fx-preset\" folder: {found}")
        return
    ini = configparser.ConfigParser()
    ini.optionxform = str
    ini.read(found[0], encoding="latin-1")
    section = "Spektral-Filter-Parameter"
    keys = list(ini[section].keys()) if ini.has_section(section) else []
    if keys != PRESET_KEYS:
        failures.append(f"the preset's keys are {keys}")
        return
    if ini[section]["Drawmode"] != "2" or ini[section]["Resolution"] != str(N):
        failures.append(f"the preset keeps Drawmode {ini[section]['Drawmode']}, Resolution "
                        f"{ini[section]['Resolution']}")
    with open(found[0][:-4] + ".tfix", "rb") as f:
        data = f.read()
    if len(data) != 6 * N:
        failures.append(f"the curves file holds {len(data)} bytes, not {6 * N}")
        return
    g1 = struct.unpack("<%df" % (N // 2), data[:2 * N])
    notch = 20 * math.log10(max(g1[round(1000 * N / rate)], 1e-9))
    outside = [g1[round(f * N / rate)] for f in (300, 5000)]
    print(f"the preset: Drawmode 2, the curve {notch:.1f} dB at 1000 Hz, {outside} at 300 and 5000 Hz")
    if abs(notch + 40) > 1.5 or any(abs(g - 1) > 1e-6 for g in outside):
        failures.append(f"the preset's curve is {notch:.1f} dB at 1000 Hz and {outside} outside")


def judge_preview(env, dialog, played, source, failures):
    """Space, three seconds of the capture, Space: against the stretch of the source it plays
    (found by correlation; numpy Welch PSD, the output's own gain taken out by the median outside),
    30 dB or more down in the notch, within 1 dB outside."""
    xdo(env, "windowactivate", dialog)
    start = rs.wave_data_size(played) if os.path.exists(played) else 0
    xdo(env, "key", "space")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and (
            not os.path.exists(played) or rs.wave_data_size(played) < start + 4 * 48000 * 4):
        time.sleep(0.3)
    xdo(env, "key", "space")
    time.sleep(0.5)
    if not os.path.exists(played):
        failures.append("the preview played nothing")
        return
    x, rate = rs.read_wave(played, start)
    x = np.asarray(x, dtype=float)
    loud = np.flatnonzero(np.abs(x) > 500)
    if len(loud) == 0 or len(x) - loud[0] < 3 * rate:
        failures.append(f"the preview played {len(x) / rate:.1f} s, {len(loud)} loud values")
        return
    x = x[loud[0] + rate // 2:loud[0] + 3 * rate]
    want, want_rate = wave(source)
    if want_rate != rate:
        failures.append(f"the preview plays at {rate} Hz, the object is at {want_rate} Hz")
        return
    # The preview loops over the object: the stretch of it the capture holds, by correlation.
    ext = np.concatenate([want, want[:len(x)]])
    probe = x[:8192]
    size = 1 << int(np.ceil(np.log2(len(ext) + len(probe))))
    corr = np.fft.irfft(np.fft.rfft(ext, size) * np.conj(np.fft.rfft(probe, size)), size)
    at = int(np.argmax(corr[:len(want)]))
    f, a = welch_db(x, rate)
    _, b = welch_db(ext[at:at + len(x)], rate)
    drop = b - a
    notch = (f >= 930) & (f <= 1070)
    outside = ((f >= 100) & (f <= 700)) | ((f >= 1400) & (f <= 15000))
    drop -= np.median(drop[outside])
    print(f"the preview: least drop in the notch {drop[notch].min():.1f} dB, "
          f"largest change outside {np.abs(drop[outside]).max():.2f} dB")
    if drop[notch].min() < 30:
        failures.append(f"the preview is only {drop[notch].min():.1f} dB down between 930 and 1070 Hz")
    if np.abs(drop[outside]).max() > 1.0:
        failures.append(f"the preview changes by {np.abs(drop[outside]).max():.2f} dB outside the notch")


def judge_object_play(env, view, played, source, failures):
    """"Lire objet" plays the object alone, once, in its own format: a playback writes the capture
    anew, and this one ends by itself at the object's end (play mode 8), so the capture stops
    growing. It then holds the whole object as it is: from its first sound on, every frame of the
    source (numpy), within one 16-bit step, and silence after it."""
    before = os.stat(played) if os.path.exists(played) else None
    xdo(env, "mousemove", *map(str, control_point(view, PLAY_OBJECT_UNITS)), "click", "1")

    def renewed():
        if not os.path.exists(played):
            return False
        now = os.stat(played)
        return before is None or now.st_ino != before.st_ino or now.st_size < before.st_size

    want, want_rate = wave(source)
    size, still, deadline = -1, time.monotonic(), time.monotonic() + 60
    while time.monotonic() < deadline:
        time.sleep(0.3)
        now = rs.wave_data_size(played) if renewed() else -1
        if now != size:
            size, still = now, time.monotonic()
        elif size > 0 and time.monotonic() - still > 2.0:
            # Ended, unless a loaded machine holds the output back before the object's end.
            if len(rs.read_wave(played)[0]) >= len(want) or time.monotonic() - still > 8.0:
                break
    if not renewed() or size <= 0:
        failures.append("\"Lire objet\" started no playback")
        return
    if time.monotonic() >= deadline:
        failures.append("\"Lire objet\" still plays after 60 s: the object's playback does not end")
        return
    x, rate = rs.read_wave(played)
    if rate != want_rate:
        failures.append(f"\"Lire objet\" plays at {rate} Hz, the object is at {want_rate} Hz")
        return
    loud = np.flatnonzero(np.abs(x) > 500)
    if len(loud) == 0:
        failures.append(f"\"Lire objet\" played {len(x) / rate:.1f} s of silence")
        return
    # The object's own first frames may be quiet: its start is where the source's first loud
    # frame lines up with the capture's.
    at = int(loud[0]) - int(np.flatnonzero(np.abs(want) > 500)[0])
    got = x[max(at, 0):max(at, 0) + len(want)]
    heard = len(got) / rate
    print(f"\"Lire objet\": {len(x) / rate:.2f} s captured, the object's {len(want) / rate:.2f} s from "
          f"{at / rate:.2f} s on, {heard:.2f} s of it heard")
    if at < 0 or len(got) < len(want):
        failures.append(f"\"Lire objet\" played {heard:.2f} s of the {len(want) / rate:.2f} s object")
        return
    differ = np.abs(got - want)
    print(f"\"Lire objet\": largest difference from the object {differ.max():.0f}, "
          f"{int((differ > 1).sum())} frames off by more than 1")
    if differ.max() > 1:
        failures.append(f"\"Lire objet\" does not play the object as it is: {int((differ > 1).sum())} frames "
                        f"differ, by up to {differ.max():.0f}")
    after = x[at + len(want):]
    if len(after) and np.abs(after).max() > 0:
        failures.append(f"\"Lire objet\" plays on after the object's end (up to {np.abs(after).max():.0f})")


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        source = os.path.join(root, "noise.wav")
        run("sox", "-R", "-r", str(RATE), "-c", "1", "-n", "-b", "16", source, "synth", str(SECONDS), "whitenoise",
            "vol", "0.3")
        before = set(glob.glob(os.path.join(root, "**", "*.[wW][aA][vV]"), recursive=True))
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        wm = None
        if shutil.which("openbox"):
            wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
        played = os.path.join(root, "played.wav")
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
                return report([f"the noise's drop did not make an object: {drop.stderr[-400:]}"])
            box = wait_box(env, control, frame, root, "dropped")
            if not box:
                return report(["the dropped object is not drawn"])
            x0, x1, y0, y1 = box
            xdo(env, "mousemove", str(left + (x0 + x1) // 2), str(top + (y0 + y1) // 2), "click", "1")
            wait_box(env, control, frame, root, "selected", timeout=5)

            bars, entries = menus(env, control, frame)
            entry = next((e for e in entries if e["id"] == FILTER_COMMAND), None)
            if not entry or entry["grey"]:
                return report([f"no usable freehand filter entry in the menus: {entry}"])
            print(f"\"{entry['text']}\" stands in menu {entry['button']} at {entry['path']}")
            if entry["text"].replace("&", "") != "Filtre":
                failures.append(f"the entry reads {entry['text']!r}, not \"Filtre\"")
            if not choose_menu_entry(Screen(env, frame), bars, entries, entry):
                return report(["the menu did not open to its entry"])
            dialog = rs.new_window(env, FILTER, 20)
            if not dialog:
                return report(["the entry opened no \"Filtre\" within 20 s"])
            xdo(env, "windowactivate", dialog)
            time.sleep(1.0)
            dialog_box = rs.window_rect(env, dialog)
            rgb = shot(env, root, "opened")
            view = find_view(rgb, dialog_box)
            if not view:
                return report(failures + [f"no filter view painted in the dialog at {dialog_box}"])
            vl, vt, vr, vb = view
            height = vb - vt
            zero = gain_row(rgb, view)
            wanted = vt + height * TOP_DB / (TOP_DB - BOTTOM_DB)
            print(f"view {view}, flat gain curve on row {zero}, the axis's 0-dB row {wanted:.1f}")
            if zero is None or abs(zero - wanted) > 3:
                failures.append(f"the flat gain curve lies on row {zero}, not on the 0-dB row {wanted:.1f}")
                zero = round(wanted)
            # The gain axis's pixels per dB: the 0-dB row's distance from the top over +30 dB,
            # stretched by the gain zoom (500 per mille at the opening).
            per_db = (zero - vt) / TOP_DB * (1 + GAIN_ZOOM / 1000)
            y = round(zero + 40 * per_db)
            # The object plays the import's copy at the movie's rate: the axis is that rate's.
            imported = sorted(p for p in set(glob.glob(os.path.join(root, "**", "*.[wW][aA][vV]"), recursive=True)) - before
                              if os.path.abspath(p) != os.path.abspath(played))
            rate = int(run("soxi", "-r", imported[0]).stdout.strip()) if imported else RATE
            start_x = math.floor(x_of(view, 900, rate))
            end_x = math.ceil(x_of(view, 1100, rate))
            print(f"the notch at {rate} Hz: columns {start_x} to {end_x}, row {y}")
            xdo(env, "mousemove", str(start_x - 3), str(y))
            xdo(env, "mousedown", "1")
            for x in range(start_x - 3, end_x + 4):
                xdo(env, "mousemove", str(x), str(y))
            xdo(env, "mouseup", "1")
            time.sleep(0.5)
            drawn = shot(env, root, "drawn")
            notch = colour_mask(drawn[y - 2:y + 3, start_x:end_x + 1], GAIN).any(axis=0)
            if not notch.all():
                failures.append("the drawn notch is not shown on the gain curve")

            # Space plays the preview: the capture holds the noise with the notch as drawn.
            judge_preview(env, dialog, played, imported[0] if imported else source, failures)
            # "Lire objet" plays the object alone, as it is, to its end.
            judge_object_play(env, view, played, imported[0] if imported else source, failures)

            # The bars radio: the filtered spectrum is drawn as bars from the bottom.
            lines = bar_columns(drawn, view)
            xdo(env, "mousemove", *map(str, control_point(view, BARS_UNITS)), "click", "1")
            time.sleep(0.5)
            bars = bar_columns(shot(env, root, "bars"), view)
            print(f"columns drawn as bars: {lines} with lines, {bars} after \"Barres\"")
            # A bar stands at each bin's column: on the logarithmic axis the low bins lie apart.
            if bars < (vr - vl) // 3 or lines > (vr - vl) // 10:
                failures.append(f"\"Barres\" gives {bars} bar columns ({lines} before)")

            xdo(env, "mousemove", *map(str, control_point(view, OK_UNITS)), "click", "1")
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and rs.new_window(env, FILTER, 0.2):
                time.sleep(0.3)
            if rs.new_window(env, FILTER, 0.2):
                shot(env, root, "not-closed")
                return report(failures + ["OK did not close the filter"])
            time.sleep(1.0)
            judge_preset(root, rate, failures)

            # The second opening takes the settings the first one left: the bars again. Escape
            # cancels it and leaves the copy as the first OK made it.
            bars_entries = menus(env, control, frame)
            entry = next((e for e in bars_entries[1] if e["id"] == FILTER_COMMAND), None)
            if not entry or entry["grey"] or not choose_menu_entry(Screen(env, frame), bars_entries[0],
                                                                   bars_entries[1], entry):
                failures.append(f"the filter's entry does not open a second time: {entry}")
            else:
                again = rs.new_window(env, FILTER, 20)
                if not again:
                    failures.append("the second choice opened no \"Filtre\"")
                else:
                    xdo(env, "windowactivate", again)
                    time.sleep(1.0)
                    reopened = shot(env, root, "reopened")
                    view2 = find_view(reopened, rs.window_rect(env, again))
                    count = bar_columns(reopened, view2) if view2 else 0
                    print(f"the second opening shows {count} bar columns")
                    if count < (vr - vl) // 3:
                        failures.append(f"the second opening shows {count} bar columns: the preset was not taken")
                    xdo(env, "key", "Escape")
                    deadline = time.monotonic() + 30
                    while time.monotonic() < deadline and rs.new_window(env, FILTER, 0.2):
                        time.sleep(0.3)
                    if rs.new_window(env, FILTER, 0.2):
                        return report(failures + ["Escape did not close the second opening"])
                    time.sleep(1.0)
            movie = os.path.join(root, "notched.OVQ")
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
            if rt.type_into_file_dialog(DialogRoad(env, root), "^Enregistrer", movie, failures, "Ctrl+S"):
                deadline = time.monotonic() + 30
                while not os.path.exists(movie) and time.monotonic() < deadline:
                    time.sleep(0.3)
            if not os.path.exists(movie):
                return report(failures + ["Ctrl+S wrote no movie"])
            time.sleep(1.0)
            after = set(glob.glob(os.path.join(root, "**", "*.[wW][aA][vV]"), recursive=True))
            made = sorted(p for p in after - before if os.path.abspath(p) != os.path.abspath(played))
            copies = [p for p in made if re.search(r"\d{3}\.wav$", p, re.I)]
            print("new sound files:", made)
            if len(copies) != 1:
                return report(failures + [f"not one processed copy beside the movie: {copies}"])
            # The import's copy at the movie's rate is what the filter was given.
            judge_copy(copies[0], imported[0] if imported else source, root, failures)
            with open(movie, "rb") as f:
                if os.path.splitext(os.path.basename(copies[0]))[0].encode("latin-1") not in f.read():
                    failures.append("the saved movie does not name the processed copy")
            kept = sha256(copies[0])
            if rs.choose(env, root, frame, "Fichier", "Charger", failures, "File > Charger film..."):
                # The movie on screen holds objects: the program asks to close it first ("Fermer").
                if not rs.new_window(env, "^Charger", 3):
                    xdo(env, "key", "Return")
                opened = rt.type_into_file_dialog(DialogRoad(env, root), "^Charger", movie, failures,
                                                  "File > Charger film...")
                if not opened:
                    shot(env, root, "load")
                else:
                    time.sleep(5.0)
                    if sha256(copies[0]) != kept:
                        failures.append("loading the saved movie changed the processed copy")
                    else:
                        print("the copy is unchanged after the load")
        finally:
            if demo:
                demo.stop()
            if wm:
                wm.terminate()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
