#!/usr/bin/python3
"""Runs movanto on an X server of its own on the editing screen, its media pool's first tab at a
kept folder of two sox-made waves. Before anything is used, the pool's list shows no red mark; a
double click on a wave's line (xdotool) puts it into the movie at the play cursor, and the list
then shows one red square (4 x 4, or 8 x 8 among pictures) at the start of
that wave's line and none at the other's (PIL on ImageMagick's capture of the window).

Usage: explorer_used_marks_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows, program_folders  # noqa: E402
from xvfb_support import end_demos, report, start_display  # noqa: E402

from explorer_window_xvfb import start_with_kept_folder, text_rows  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "import", "sox")
EXPLORER = 0x4


def capture(env, rect, path):
    left, top, right, bottom = rect
    subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                    "+repage", path], env=env, timeout=30, check=True)
    return path


def red_squares(path):
    """The boxes (left, top, right, bottom) of the pure red pixels' runs, grouped by touching rows."""
    from PIL import Image
    img = Image.open(path).convert("RGB")
    px = img.load()
    red = [(x, y) for y in range(img.height) for x in range(img.width) if px[x, y] == (255, 0, 0)]
    boxes = []
    for x, y in red:
        for b in boxes:
            if b[0] - 1 <= x <= b[2] + 1 and b[1] - 1 <= y <= b[3] + 1:
                b[0], b[1], b[2], b[3] = min(b[0], x), min(b[1], y), max(b[2], x), max(b[3], y)
                break
        else:
            boxes.append([x, y, x, y])
    return [tuple(b) for b in boxes], len(red)


def make_waves(media):
    """The kept folder's two sox-made waves, "another.wav" and "song.wav"."""
    os.mkdir(media)
    for name, tone in (("another.wav", "440"), ("song.wav", "660")):
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", os.path.join(media, name),
                        "synth", "2", "sine", tone], check=True, timeout=30)


def pool_and_movie(env, control, frame):
    """The program's window list once it shows the media pool and a movie window; None else."""
    answer = None
    for _ in range(10):
        answer = layout_windows(env, control, frame)
        if answer and answer[0].get(EXPLORER, (False,))[0] and answer[1]:
            return answer
        time.sleep(0.5)
    return None


def run_with_waves_in_pool(program, check):
    """Starts the program with the kept folder of make_waves in its pool and calls
    check(env, root, pool, movie, before, lines, failures): the pool's and the first movie
    window's rectangles, a capture of the pool at start and the list's text rows in it. The
    check's failures are reported, with the program's end while it ran."""
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        media = os.path.join(root, "media")
        make_waves(media)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_with_kept_folder(program, env, media)
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            answer = pool_and_movie(env, control, frame)
            if not answer:
                return report(["the editing screen shows no media pool or no movie"])
            pool = answer[0][EXPLORER][1]
            width, height = pool[2] - pool[0], pool[3] - pool[1]
            before = capture(env, pool, os.path.join(root, "before.png"))
            lines = text_rows(before, (150, 64, width - 30, min(height - 8, 64 + 120)))
            print("list lines:", lines)
            if len(lines) != 2:
                return report([f"the list shows {len(lines)} lines, not the kept folder's 2 waves"])
            check(env, root, pool, answer[1][0][1], before, lines, failures)
            if demo.process.poll() is not None:
                failures.append(f"the program ended during the check ({demo.process.returncode})")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


def check_double_click(env, root, pool, movie, before, lines, failures):
    boxes, count = red_squares(before)
    if count:
        failures.append(f"the media pool shows {count} red pixels before anything is used: {boxes}")
    # A double click on the song's line puts it into the movie at the play cursor.
    row, row_h = lines[1]
    subprocess.run(["xdotool", "mousemove", str(pool[0] + 160), str(pool[1] + row + row_h // 2),
                    "click", "--repeat", "2", "--delay", "80", "1"], env=env, timeout=20, check=True)
    deadline = time.monotonic() + 20
    while True:
        time.sleep(1.0)
        after = capture(env, pool, os.path.join(root, "after.png"))
        boxes, count = red_squares(after)
        if boxes or time.monotonic() > deadline:
            break
    if os.environ.get("EXPLORER_SHOT"):
        shutil.copy(after, os.environ["EXPLORER_SHOT"])
    print("red squares after the double click:", boxes)
    sizes = [(b[2] - b[0] + 1, b[3] - b[1] + 1) for b in boxes]
    # The focused line's dotted frame may cover a few of the square's edge pixels.
    if len(boxes) != 1 or sizes[0] not in ((4, 4), (8, 8)) or count * 4 < sizes[0][0] * sizes[0][1] * 3:
        failures.append(f"the list shows the red marks {boxes} ({count} pixels), not one 4 x 4 or 8 x 8 square")
        return
    # Sorted by name, the song is the second line; the square stands at its top.
    (first, first_h), (second, second_h) = lines
    y = boxes[0][1]
    if not (first + first_h <= y <= second + second_h):
        failures.append(f"the mark at y {y} is not on the song's line {second}+{second_h} "
                        f"(the other line {first}+{first_h})")
    else:
        print(f"the song's line {second}+{second_h} is marked at y {y}")


def main(program):
    return run_with_waves_in_pool(program, check_double_click)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
