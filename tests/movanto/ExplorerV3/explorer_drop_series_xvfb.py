#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made, its media pool's
first tab at a kept folder of files, and drags several of the pool's lines at once onto the
movie's tracks with xdotool (a click on the first line, Shift and a click on the last, then the
drag from the last), as a person does:

- three sox waves of different lengths: the log tells of one drop of three files; the saved
  movie (Ctrl+S, movanto-edit's dump) holds three objects on the drop's track from the drop's
  position, back to back in the pool's order, each as long as soxi says; one undo (Ctrl+Z) and a
  save leave none of them;
- five ImageMagick pictures with "Flags2" bit 0x2000000 in the settings: five objects of 100
  frames each, back to back, all in one group.

Usage: explorer_drop_series_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import focus, settings_file, start, testsrc_movie, xdo  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

from explorer_drag_xvfb import drag  # noqa: E402
from explorer_used_marks_xvfb import capture, pool_and_movie  # noqa: E402
from explorer_window_xvfb import text_rows  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "import", "sox", "soxi", "ffmpeg", "convert")
EXPLORER = 0x4
SERIES_100_FRAMES = 0x2000000
DROP_LINE = re.compile(r"explorer drop: (\d+) files on track (\d+) at (\d+): (\d+) objects, (\d+) failed(.*)")
OBJECT = re.compile(r"track (\d+): (-?\d+)-(-?\d+) source (-?\d+)-(-?\d+) group (-?\d+)")


def set_setting(ini, section, key, value):
    subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)


def log_drops(root):
    logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
    text = open(logs[0], errors="replace").read() if logs else ""
    return [(int(m[0]), int(m[1]), int(m[2]), int(m[3]), int(m[4]), m[5]) for m in DROP_LINE.findall(text)]


def wait_drop(root, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = log_drops(root)
        if found:
            return found
        time.sleep(0.3)
    return []


def dump(edit, film):
    """The saved movie's objects as (track, start, end, group), by movanto-edit."""
    done = subprocess.run([edit, film, "-"], input="dump\n", text=True, capture_output=True, timeout=120,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"))
    return [(int(m[0]), int(m[1]), int(m[2]), int(m[5])) for m in OBJECT.findall(done.stdout)], done.stdout


def save(env, frame, film, failures, what):
    stamp = os.stat(film).st_mtime_ns
    focus(env, frame)
    xdo(env, "key", "ctrl+s")
    deadline = time.monotonic() + 20
    while os.stat(film).st_mtime_ns == stamp and time.monotonic() < deadline:
        time.sleep(0.2)
    if os.stat(film).st_mtime_ns == stamp:
        failures.append(f"Ctrl+S did not write the movie {what}")
        return False
    time.sleep(1.0)
    return True


def samples(path):
    return int(subprocess.run(["soxi", "-s", path], capture_output=True, text=True, check=True).stdout)


def make_waves(media):
    names = []
    for name, seconds, tone in (("a-first.wav", "1.5", "440"), ("b-second.wav", "0.75", "550"),
                                ("c-third.wav", "2.25", "660")):
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", os.path.join(media, name),
                        "synth", seconds, "sine", tone, "vol", "0.5"], check=True, timeout=30)
        names.append(name)
    return names


def make_pictures(media):
    names = []
    for i, colour in enumerate(("red", "green", "blue", "yellow", "purple"), 1):
        name = f"photo{i}.jpg"
        subprocess.run(["convert", "-size", "320x240", f"xc:{colour}", os.path.join(media, name)], check=True,
                       timeout=30)
        names.append(name)
    return names


def selected_rows(path, lines):
    """How many of the lines show the selection's dark blue behind them."""
    from PIL import Image
    img = Image.open(path).convert("RGB")
    px = img.load()
    count = 0
    for row, row_h in lines:
        y = row + row_h // 2
        dark_blue = sum(1 for x in range(150, img.width - 40) if px[x, y][2] > 80 and px[x, y][0] < 60)
        count += dark_blue > (img.width - 190) // 2
    return count


def select_lines(env, pool, lines, x, root):
    """A click on the first line, then Shift and a click on the last; tried again while the list
    is still busy with its first thumbnails and the selection does not show on every line."""
    first, last = lines[0], lines[-1]
    for attempt in range(4):
        xdo(env, "mousemove", str(x), str(pool[1] + first[0] + first[1] // 2), "click", "1")
        time.sleep(1.0 + attempt)
        xdo(env, "keydown", "shift")
        xdo(env, "mousemove", str(x), str(pool[1] + last[0] + last[1] // 2), "click", "1")
        xdo(env, "keyup", "shift")
        time.sleep(0.5)
        shot = capture(env, pool, os.path.join(root, "selected.png"))
        if selected_rows(shot, lines) == len(lines):
            return True
    return False


def run_drop(program, edit, make_files, flags2, check):
    """One start of the program with the kept folder that make_files fills; the pool's lines are
    selected and dragged onto the movie, and check(env, frame, film, root, media, names, drops,
    objects, failures) judges the saved movie."""
    failures = []
    with tempfile.TemporaryDirectory() as root:
        media = os.path.join(root, "media")
        os.mkdir(media)
        names = make_files(media)
        film, problem = testsrc_movie(edit, root, 4)
        if problem:
            return [problem]
        base, control = program_folders(root)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return []
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=30)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if not ini:
                return ["the headless run wrote no settings"]
            for section, key, value in (("SaveLayout", "initialTab", "1"),
                                        ("ExplorerV3_Tab0", "lastActiveDirectory", "fs::" + media + "/"),
                                        ("ExplorerV3_Tab0", "lastActiveTab", "IDC_BUTTON_DRIVES")):
                set_setting(ini, section, key, value)
            if flags2:
                set_setting(ini, "Factors", "Flags2", str(flags2))
            demo, frame = start(program, env, [film])
            if not frame:
                return ["xdotool found no main frame within 60 s"]
            answer = pool_and_movie(env, control, frame)
            if not answer:
                return ["the editing screen shows no media pool or no movie"]
            pool, movie = answer[0][EXPLORER][1], answer[1][0][1]
            width, height = pool[2] - pool[0], pool[3] - pool[1]
            shot = capture(env, pool, os.path.join(root, "pool.png"))
            lines = text_rows(shot, (150, 64, width - 30, height - 8))
            print("list lines:", lines)
            if os.environ.get("EXPLORER_SHOT_DIR"):
                shutil.copy(shot, os.path.join(os.environ["EXPLORER_SHOT_DIR"], names[0] + ".png"))
            if len(lines) != len(names):
                return [f"the list shows {len(lines)} lines, not the kept folder's {len(names)} files"]
            x = pool[0] + 160
            if not select_lines(env, pool, lines, x, root):
                failures.append(f"a click on the first line and Shift with a click on the last did not select "
                                f"all {len(lines)} lines")
                return failures
            last = lines[-1]
            left, top, right, bottom = movie
            # Right of the picture at the movie's start, on a track below the first.
            target = (left + (right - left) // 2, top + (bottom - top) // 2)
            drag(env, (x, pool[1] + last[0] + last[1] // 2), target)
            drops = wait_drop(root)
            print("the log's drops (files, track, position, objects, failed, rest):", drops)
            if len(drops) != 1 or drops[0][0] != len(names) or drops[0][3] != len(names) or drops[0][4]:
                failures.append(f"the log tells of the drops {drops}, not one of {len(names)} files and objects")
            elif save(env, frame, film, failures, "after the drop"):
                objects, text = dump(edit, film)
                print("the saved movie's objects:", objects)
                check(env, frame, film, root, media, names, drops[0], objects, failures, edit)
        finally:
            if demo and demo.process.poll() is None:
                demo.stop()
            xvfb.terminate()
    return failures


def dropped_on(objects, track):
    """The objects on the track, without the movie's own picture at the start of the first."""
    return sorted(o for o in objects if o[0] == track and not (o[0] == 0 and o[1] == 0))


def check_waves(env, frame, film, root, media, names, drop, objects, failures, edit):
    _, track, position, _, _, _ = drop
    lengths = [samples(os.path.join(media, n)) for n in names]
    placed = dropped_on(objects, track)
    print(f"soxi's lengths {lengths}; on track {track} from {position}: {placed}")
    want, at = [], position
    for n in lengths:
        want.append((at, at + n))
        at += n
    if [(o[1], o[2]) for o in placed] != want:
        failures.append(f"the waves on track {track} are {placed}, not back to back from {position} as {want}")
    # One undo takes the whole drop back.
    xdo(env, "key", "ctrl+z")
    time.sleep(1.0)
    if save(env, frame, film, failures, "after the undo"):
        after, _ = dump(edit, film)
        print("after one undo:", after)
        if dropped_on(after, track):
            failures.append(f"one undo left {dropped_on(after, track)} of the drop on track {track}")


def check_pictures(env, frame, film, root, media, names, drop, objects, failures, edit):
    _, track, position, _, _, rest = drop
    placed = dropped_on(objects, track)
    print(f"on track {track} from {position}: {placed} ({rest.strip(', ') or 'no series'})")
    if len(placed) != len(names):
        failures.append(f"the pictures made {len(placed)} objects on track {track}, not {len(names)}")
        return
    # 100 frames at the movie's 25 frames a second (48 kHz); the first object starts at the drop's
    # sample and ends on the nearest line of the frame grid, within a frame of 100 either way.
    frames100 = 100 * 48000 // 25
    ends = [o[2] for o in placed]
    starts = [o[1] for o in placed]
    if starts[0] != position or starts[1:] != ends[:-1]:
        failures.append(f"the pictures' objects {placed} do not lie back to back from {position}")
    if any(e - s != frames100 for s, e in zip(starts[1:], ends[1:])) or \
            abs(frames100 - (ends[0] - starts[0])) >= 48000 // 25:
        failures.append(f"the pictures' objects {placed} do not last 100 frames ({frames100} samples) each")
    groups = {o[3] for o in placed}
    if len(groups) != 1 or 0 in groups:
        failures.append(f"the pictures' objects are in the groups {groups}, not all in one")


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = run_drop(program, edit, make_waves, 0, check_waves)
    failures += run_drop(program, edit, make_pictures, SERIES_100_FRAMES, check_pictures)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
