#!/usr/bin/python3
"""Runs arrangerdemo on an X server of its own (Xvfb, SDL's X11 driver) on a movie file that
movanto-edit made from a sox-made WAVE file placed on two tracks. ImageMagick's `import -window
root` takes the screen; PIL judges it against the model dump the demo writes on SIGUSR1: every
shown track row lies at its dumped place and height, each object's body and frame begin and end
at the x its timeline position maps to (within 1 pixel), the header shows the track's name area,
the ruler stands above the rows, and the waveform's columns reach numpy's per-pixel envelope of
the WAVE file within 1 pixel (flat in its silent second). Then xdotool clicks the first object
and the next dump shows it selected; a drag moves the other one to the right and the window's
title then ends in " *"; resting a second on the object's volume handle shows its tip at the
mouse less (2, 18). In the curve mouse mode (the key R) a press on the first object shows its
volume curve, and a click on the curve's line, found on the screen, adds a point that the next dump
lists at the click's source position; dragged, the point follows the mouse, and a Shift+Control
click on it deletes it. SIGTERM ends the demo with status 0.

Usage: arrangerdemo_xvfb.py ARRANGERDEMO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shlex
import wave
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
import xvfb_support
from xvfb_support import Demo

ROW = (200, 200, 208)
BACKGROUND = (64, 64, 72)
OBJECT = (112, 160, 224)
SELECTED = (240, 200, 96)
FRAME = (0, 0, 0)
HEADER = (96, 96, 108)
RULER = (232, 232, 232)
WAVE = (24, 48, 112)
TIP = (255, 255, 225)
RATE = 48000


def parse_points(text):
    """The curve points of the dump: (track, object index, curve, position, value)."""
    return [tuple(int(w) for w in line.split()[1:]) for line in text.splitlines() if line.startswith("point ")]


def curve_line_y(shot, origin, column, top, bottom):
    """The first row from the top of the column whose colour is none the view paints an object
    with: the drawn curve's line."""
    picture = Image.open(shot).convert("RGB")
    painted = {ROW, BACKGROUND, OBJECT, SELECTED, FRAME, WAVE, (255, 255, 255), (200, 40, 40), (32, 32, 32)}
    for y in range(top, bottom):
        if picture.getpixel((origin[0] + column, origin[1] + y)) not in painted:
            return y
    return None


def parse_dump(text):
    tracks, objects = {}, []
    for line in text.splitlines():
        words = shlex.split(line)
        if not words:
            continue
        if words[0] == "track":
            fields = dict(zip(words[2::2], words[3::2]))
            tracks[int(words[1])] = {"x": int(fields["x"]), "y": int(fields["y"]), "width": int(fields["width"]),
                                     "height": int(fields["height"]), "span": (int(words[-2]), int(words[-1]))}
        elif words[0] == "object":
            objects.append({"track": int(words[1]), "start": int(words[3]), "end": int(words[4]),
                            "selected": words[6] == "1", "source": int(words[10])})
    return tracks, objects


def view_x(row, position):
    start, end = row["span"]
    if position <= start:
        return row["x"]
    if position > end:
        return row["x"] + row["width"]
    return int(row["x"] + (position - start) * row["width"] / (end - start) + 0.5)


def near(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def check_picture(shot, origin, tracks, objects, failures):
    picture = Image.open(shot).convert("RGB")
    ox, oy = origin

    def pixel(x, y):
        return picture.getpixel((ox + x, oy + y))

    shown = [i for i in sorted(tracks) if tracks[i]["height"] > 0]
    if len(shown) != 4:
        failures.append(f"{len(shown)} shown rows in the dump, 4 expected")
    for i in shown:
        row = tracks[i]
        busy = [(view_x(row, o["start"]), view_x(row, o["end"])) for o in objects if o["track"] == i]
        free = next((x for x in range(row["x"] + 3, row["x"] + row["width"] - 3)
                     if all(x < a - 2 or x > b + 2 for a, b in busy)), None)
        if free is None:
            continue
        top, bottom = row["y"], row["y"] + row["height"] - 1
        for y in (top, (top + bottom) // 2, bottom):
            if not near(pixel(free, y), ROW, 0):
                failures.append(f"track {i}: row pixel ({free}, {y}) is {pixel(free, y)}, not the row colour")
        if not near(pixel(free, bottom + 1), BACKGROUND, 0):
            failures.append(f"track {i}: below its height ({free}, {bottom + 1}) is {pixel(free, bottom + 1)}")
        if not near(pixel(row["x"] - 20, (top + bottom) // 2), HEADER, 0):
            failures.append(f"track {i}: no header left of the row")
    first = tracks[shown[0]] if shown else None
    if first and not near(pixel(first["x"] + first["width"] // 2, first["y"] - 20), RULER, 0):
        # the label or tick may stand there; one pixel further left must be ruler then
        if not near(pixel(first["x"] + first["width"] // 2 - 1, first["y"] - 22), RULER, 0):
            failures.append("no ruler above the first row")
    for o in objects:
        row = tracks[o["track"]]
        x0, x1 = view_x(row, o["start"]), view_x(row, o["end"])
        mid = row["y"] + row["height"] // 2
        body = SELECTED if o["selected"] else OBJECT
        columns = [x for x in range(x0 - 3, x1 + 4) if near(pixel(x, mid), FRAME, 0)]
        if not columns or abs(columns[0] - x0) > 1 or abs(columns[-1] - (x1 - 1)) > 1:
            failures.append(f"object on track {o['track']} at {o['start']}: frame columns {columns[:1]}..{columns[-1:]}"
                            f" where the mapping gives {x0}..{x1 - 1}")
        # below the name, above the waveform
        if not near(pixel((x0 + x1) // 2, row["y"] + 18), body, 0):
            failures.append(f"object on track {o['track']} at {o['start']}: body {pixel((x0 + x1) // 2, row['y'] + 18)}, "
                            f"expected {body}")
        if x0 - 2 >= row["x"] and not near(pixel(x0 - 2, mid), ROW, 0):
            failures.append(f"object on track {o['track']}: left of it is {pixel(x0 - 2, mid)}, not the row")


def read_wave(path):
    """Per frame: the highest and the lowest value of its channels, of full scale."""
    with wave.open(path) as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, w.getnchannels())
    frames = frames.astype(np.float64) / 32767.0
    return frames.max(axis=1), frames.min(axis=1)


def check_waveform(shot, origin, row, o, envelope, failures):
    """The columns of the object's waveform against numpy's envelope of the frames each pixel covers:
    its highest and lowest value read from the samples, or its peak magnitude both ways read from
    the overview."""
    highs, lows = envelope
    magnitudes = np.maximum(highs, -lows)
    picture = Image.open(shot).convert("RGB")
    ox, oy = origin
    x0, x1 = view_x(row, o["start"]), view_x(row, o["end"])
    half = (row["height"] - 2) // 2
    mid = row["y"] + 1 + half
    start, end = row["span"]
    per = (end - start) / row["width"]
    wrong, silent, checked = [], [], 0
    for x in range(x0 + 3, x1 - 3):
        f0 = start + (x - row["x"]) * (end - start) / row["width"] - o["start"] + o["source"]
        a, b = int(np.floor(f0)), int(np.ceil(f0 + per))
        exact = magnitudes[a:b].max() if b > a else 0.0
        high, low = (highs[a:b].max(), lows[a:b].min()) if b > a else (0.0, 0.0)
        # a column whose frames straddle a change of level is judged by neither neighbour
        wide = magnitudes[a // 128 * 128:(b + 127) // 128 * 128].max()
        if abs(round(wide * half) - round(exact * half)) > 1:
            continue
        column = [y for y in range(mid - half, mid + half + 1) if picture.getpixel((ox + x, oy + y)) == WAVE]
        if not column:
            wrong.append((x, "none"))
            continue
        checked += 1
        ways = [(mid - round(high * half), mid - round(low * half)),
                (mid - round(exact * half), mid + round(exact * half))]
        if not any(abs(column[0] - top) <= 1 and abs(column[-1] - bottom) <= 1 for top, bottom in ways):
            wrong.append((x, column[0], column[-1], ways))
        if RATE + 2 * per < f0 < 2 * RATE - 2 * per and (column[0] != mid or column[-1] != mid):
            silent.append(x)
    if checked < (x1 - x0) // 2:
        failures.append(f"only {checked} waveform columns of {x1 - x0} could be judged")
    if wrong:
        failures.append(f"{len(wrong)} waveform columns off numpy's peak, the first: {wrong[:3]}")
    if silent:
        failures.append(f"the silent second is not flat at columns {silent[:5]}")


def main(demo_program, edit_program):
    for tool in ("sox", "import", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = xvfb_support.start_display(screen="1024x600x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        wave = os.path.join(work, "tone.wav")
        film = os.path.join(work, "film.ovq")
        script = os.path.join(work, "script.txt")
        dump = os.path.join(work, "dump.txt")
        shot = os.path.join(work, "screen.png")
        subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", wave, "synth", "1", "sine", "1000",
                        "vol", "0.5", ":", "synth", "1", "sine", "0", "vol", "0", ":", "synth", "2", "sine",
                        "100-8000", "vol", "0.5"], check=True)
        with open(script, "w") as f:
            f.write(f"place {wave} 0 {RATE}\nplace {wave} 2 {5 * RATE}\nselect 2 0\n")
        done, problem = xvfb_support.run_tool([edit_program, "--save", film, "new:4", script], env)
        if problem:
            print("FAIL:", problem)
            return 1
        demo = Demo([demo_program, film, "--dump", dump, "--size", "1000x480"], env)
        demos.append(demo)
        try:
            text = None
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and "arrangerdemo:" not in demo.out() and demo.poll() is None:
                time.sleep(0.1)
            window = None
            while time.monotonic() < deadline and not window and demo.poll() is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Film.OVQ"], env=env,
                                       capture_output=True, text=True).stdout.split()
                window = found[0] if found else None
                time.sleep(0.2)
            if not window:
                raise RuntimeError("no arrangement window on the X server")
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split())
            origin = (int(values["X"]), int(values["Y"]))
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            if text is None:
                raise RuntimeError("no dump after SIGUSR1")
            tracks, objects = parse_dump(text)
            placed = sorted((o["track"], o["start"], o["end"], o["selected"]) for o in objects)
            expected = [(0, RATE, 5 * RATE, False), (2, 5 * RATE, 9 * RATE, True)]
            if placed != expected:
                failures.append(f"objects {placed}, the script placed {expected}")
            subprocess.run(["import", "-window", "root", shot], env=env, check=True)
            check_picture(shot, origin, tracks, objects, failures)
            unselected = next(o for o in objects if not o["selected"])
            check_waveform(shot, origin, tracks[unselected["track"]], unselected, read_wave(wave), failures)
            # A click on the first object selects it.
            first = next(o for o in objects if o["track"] == 0)
            row = tracks[0]
            x = origin[0] + (view_x(row, first["start"]) + view_x(row, first["end"])) // 2
            y = origin[1] + row["y"] + row["height"] // 2
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True)
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            _, after = parse_dump(text or "")
            clicked = [o for o in after if o["track"] == 0]
            if not clicked or not clicked[0]["selected"]:
                failures.append(f"the click at ({x}, {y}) left the first object unselected: {clicked}")
            # A drag of the other object 120 pixels to the right moves it on its track, and the title
            # then ends in the modified mark.
            other = next(o for o in after if o["track"] == 2)
            row2 = tracks[2]
            dx = origin[0] + (view_x(row2, other["start"]) + view_x(row2, other["end"])) // 2 - 60
            dy = origin[1] + row2["y"] + row2["height"] // 2
            for step in (["mousemove", str(dx), str(dy)], ["mousedown", "1"],
                         *[["mousemove", str(dx + d), str(dy)] for d in range(10, 121, 10)], ["mouseup", "1"]):
                subprocess.run(["xdotool"] + step, env=env, check=True)
                time.sleep(0.05)
            time.sleep(0.5)
            dragged_text = xvfb_support.request_dump(demo, dump) or ""
            _, dragged = parse_dump(dragged_text)
            moved = [o for o in dragged if o["track"] == 2]
            if not moved or moved[0]["start"] <= other["start"]:
                failures.append(f"the drag did not move the object on track 2 to the right: {moved}")
            title = subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True,
                                   text=True).stdout.strip()
            # The caption names the file opened, with the change mark.
            if title != "film.ovq *":
                failures.append(f"after the drag the title is {title!r}, not 'film.ovq *': "
                                f"{dragged_text.splitlines()[:1]}")
            # Resting on the volume handle (the middle of the top edge at full volume): its tip.
            hx, hy = x, origin[1] + row["y"] + 6
            subprocess.run(["xdotool", "mousemove", str(hx - 1), str(hy)], env=env, check=True)
            time.sleep(0.2)
            subprocess.run(["xdotool", "mousemove", str(hx), str(hy)], env=env, check=True)
            time.sleep(1.8)
            subprocess.run(["import", "-window", "root", shot], env=env, check=True)
            tip = Image.open(shot).convert("RGB")
            box = [(px, py) for px in range(hx - 30, hx + 60) for py in range(hy - 40, hy + 10)
                   if tip.getpixel((px, py)) == TIP]
            if not box:
                failures.append(f"no tooltip near the mouse at ({hx}, {hy}) after a second's rest")
            else:
                left, top = min(p[0] for p in box), min(p[1] for p in box)
                # the tip's frame is one pixel wide around its fill
                if abs(left - 1 - (hx - 2)) > 1 or abs(top - 1 - (hy - 18)) > 1:
                    failures.append(f"the tooltip's corner is at ({left - 1}, {top - 1}), expected ({hx - 2}, {hy - 18})")
            # The curve mouse mode: a press on the first object shows its volume curve, and a click
            # on the curve's line adds a point there.
            before = parse_points(xvfb_support.request_dump(demo, dump) or "")
            # The key goes to the window with the keyboard focus, which the tip shown last may have had.
            subprocess.run(["xdotool", "windowfocus", "--sync", window, "mousemove", str(x - 40), str(y + 20), "key",
                            "r"], env=env, check=True)
            time.sleep(0.3)
            subprocess.run(["xdotool", "click", "1"], env=env, check=True)
            time.sleep(0.5)
            # The curve shows with the window's next drawing: a few tries.
            column = x - origin[0] + 20
            line = None
            for _ in range(10):
                subprocess.run(["import", "-window", "root", shot], env=env, check=True)
                line = curve_line_y(shot, origin, column, row["y"], row["y"] + row["height"])
                if line is not None:
                    break
                time.sleep(0.2)
            if line is None:
                failures.append(f"no volume curve drawn in column {column} of the first object in the curve mode")
            else:
                subprocess.run(["xdotool", "mousemove", str(origin[0] + column), str(origin[1] + line), "click", "1"],
                               env=env, check=True)
                time.sleep(0.5)
                points = parse_points(xvfb_support.request_dump(demo, dump) or "")
                added = [p for p in points if p not in before and p[:2] == (0, 0)]
                start, end = row["span"]
                at = start + (column - row["x"]) * (end - start) / row["width"] - first["start"] + first["source"]
                per_pixel = (end - start) / row["width"]
                if len(added) != 1 or abs(added[0][3] - at) > 2 * per_pixel:
                    failures.append(f"a click on the curve's line at ({column}, {line}) added {added}, "
                                    f"expected one point near {at:.0f}")
                # Dragged 30 pixels right and 20 down the point follows in time and value.
                px, py = origin[0] + column, origin[1] + line
                for step in (["mousedown", "1"], *[["mousemove", str(px + d), str(py + 2 * d // 3)]
                                                   for d in range(5, 31, 5)], ["mouseup", "1"]):
                    subprocess.run(["xdotool"] + step, env=env, check=True)
                    time.sleep(0.05)
                time.sleep(0.4)
                dragged = [p for p in parse_points(xvfb_support.request_dump(demo, dump) or "") if p not in before]
                if len(added) == 1 and (len(dragged) != 1 or dragged[0][3] <= added[0][3] or
                                        dragged[0][4] >= added[0][4]):
                    failures.append(f"the point dragged from ({column}, {line}) is {dragged}, was {added}")
                # A Shift+Control click on the point without moving it deletes it.
                subprocess.run(["xdotool", "windowfocus", "--sync", window, "keydown", "shift+ctrl", "click", "1",
                                "keyup", "shift+ctrl"], env=env, check=True)
                time.sleep(0.5)
                left = parse_points(xvfb_support.request_dump(demo, dump) or "")
                if any(p in left for p in added + dragged):
                    failures.append(f"a Shift+Control click on the point at ({column + 30}, {line + 20}) kept it: "
                                    f"{left}")
            demo.process.send_signal(signal.SIGTERM)
            demo.wait(30)
        except (RuntimeError, subprocess.TimeoutExpired, StopIteration, KeyError, ValueError) as e:
            failures.append(str(e))
            demo.stop()
        finally:
            if demo.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.judge(xvfb_support.report(failures), demos)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
