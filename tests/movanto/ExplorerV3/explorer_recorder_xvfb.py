#!/usr/bin/python3
"""Runs `movanto --screen vcr` on an X server of its own: beside the main frame the recorder
screen's window "Enregistreur - LOCATION" (xdotool) shows its explorer on the folder the first
explorer record keeps (crudini), twelve ImageMagick pictures and a folder in a grid of thumbnail
cells (PIL on ImageMagick's capture: Ctrl+A marks thirteen cells); the remote control's keys move
the mark in the grid (Right one cell right, Down one row down, Up and Left back); Enter on the
folder opens it (the title names it, one cell), Backspace goes back. A mountinfo line for a DVD
made by dvdauthor from `ffmpeg -target pal-dvd` clips (MOVANTO_MOUNTINFO) then opens the disc:
the title shows its "vb::" place and the list as many cells as lsdvd reads titles; the line
removed again, the list leaves the disc for the drive list.

The pictures (ImageMagick gradients) show in cells of the recorder's 152 x 114 thumbnails: PIL
finds twelve pictures of exactly that size in the capture, each within 30 dB of `convert -resize
152x114` of its file. Then `explorerdemo --screen vcr` shows the same folder beside its printing
stand-in recorder: xdotool Right, Down and Return move to a picture of the second row and open
it, and the stand-in prints the playlist the explorer collects around it: the twelve pictures,
the opened one at its place; the drives' page button then shows the drive list. Back in the
recorder screen's history to the folder "sub", the settings written at the end keep it in the
record the screen shares with the first explorer tab (crudini).

Usage: explorer_recorder_xvfb.py MOVANTO [EXPLORERDEMO]   (exits 0 with "SKIP" when a tool is
missing; EXPLORERDEMO defaults to the one beside MOVANTO)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
sys.path.insert(0, os.path.join(HERE, "..", "explorer", "disc"))

from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import (close_with_alt_f4, crudini, settings_file, start, wait_windows,  # noqa: E402
                                    windows, xdo)
from xvfb_support import Demo, end_demos, report, start_display  # noqa: E402

import disc_check  # noqa: E402  (the DVD fixture)

TOOLS = ("Xvfb", "xdotool", "crudini", "import", "convert", "ffmpeg", "dvdauthor")
# Gradients to black: none holds the selection's dark blue or the pictures' magenta key colour.
COLOURS = ["red", "green", "blue", "yellow", "cyan", "olive", "orange", "purple", "brown", "pink", "gray", "navy"]
THUMBNAIL = (152, 114)
SELECTION = (10, 36, 106)
BASE_TABLE = "22 1 8:1 / / rw,relatime - ext4 /dev/vda1 rw\n"


def write_table(path, text):
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def shoot(env, window, path):
    subprocess.run(["import", "-window", window, path], env=env, timeout=30, capture_output=True)
    return path if os.path.exists(path) else None


def marked_cells(path):
    """The marked (selected) cells of the capture: the bounding boxes (left, top, right, bottom)
    of the connected areas of the selection's dark blue in the list (right of the left column),
    larger than 40 x 10 pixels."""
    import numpy as np
    from PIL import Image
    rgb = np.asarray(Image.open(path).convert("RGB")).astype(int)
    mask = np.all(np.abs(rgb - np.array(SELECTION)) <= 8, axis=2)
    mask[:40, :] = False
    mask[:, :140] = False
    seen = np.zeros_like(mask)
    h, w = mask.shape
    boxes = []
    for y0, x0 in zip(*np.nonzero(mask)):
        if seen[y0, x0]:
            continue
        seen[y0, x0] = True
        stack, box = [(y0, x0)], [x0, y0, x0, y0]
        while stack:
            y, x = stack.pop()
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
            for ny, nx in ((y + 1, x), (y - 1, x), (y, x + 1), (y, x - 1)):
                if 0 <= ny < h and 0 <= nx < w and mask[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        if box[2] - box[0] > 40 and box[3] - box[1] > 10:
            boxes.append(tuple(int(v) for v in box))
    return sorted(boxes, key=lambda b: (b[1], b[0]))


def framed_cells(path, y):
    """The cells a row of the capture crosses: spans of 60 to 200 pixels between two grey cell
    borders whose ends are white inside, right of the left column (the list's white right of its
    last cell ends at the scroll bar, which is no border)."""
    from PIL import Image
    img = Image.open(path).convert("RGB")

    def border(p):
        return p[0] == p[1] == p[2] and 100 <= p[0] <= 210

    xs = [x for x in range(140, img.width) if border(img.getpixel((x, y)))]
    count = 0
    for a, b in zip(xs, xs[1:]):
        if 60 < b - a < 200 and img.getpixel((a + 1, y)) == img.getpixel((b - 1, y)) == (255, 255, 255):
            count += 1
    return count


def picture_boxes(path):
    """The pictures of the capture's list: the bounding boxes (left, top, right, bottom, exclusive)
    of the connected areas that are neither the list's white nor its grey cell borders, exactly
    as large as the recorder's thumbnails, in reading order (rows by their tops)."""
    import numpy as np
    from PIL import Image
    from scipy import ndimage
    rgb = np.asarray(Image.open(path).convert("RGB")).astype(int)
    white = np.all(rgb >= 250, axis=2)
    grey = (rgb[:, :, 0] == rgb[:, :, 1]) & (rgb[:, :, 1] == rgb[:, :, 2]) & (np.abs(rgb[:, :, 0] - 200) <= 10)
    mask = ~white & ~grey
    mask[:40, :] = False
    mask[:, :140] = False
    labels, _ = ndimage.label(mask)
    boxes = []
    for found in ndimage.find_objects(labels):
        ys, xs = found
        if (xs.stop - xs.start, ys.stop - ys.start) == THUMBNAIL:
            boxes.append((xs.start, ys.start, xs.stop, ys.stop))
    boxes.sort(key=lambda b: (b[1] // 20, b[0]))
    return boxes, rgb


def psnr(a, b):
    import numpy as np
    mse = np.mean((a.astype(float) - b.astype(float)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def check_pictures(env, root, window, media, failures):
    """Twelve pictures of 152 x 114 in the list, each within 30 dB of ImageMagick's resize of its
    file; the number of cells in the first row (the folder and the pictures beside it)."""
    import numpy as np
    from PIL import Image
    shot = shoot(env, window, os.path.join(root, "pictures.png"))
    if os.environ.get("RECORDER_SHOTS") and shot:
        shutil.copy(shot, os.path.join(os.environ["RECORDER_SHOTS"], "pictures.png"))
    boxes, rgb = picture_boxes(shot) if shot else ([], None)
    print("pictures of %dx%d:" % THUMBNAIL, len(boxes))
    if len(boxes) != len(COLOURS):
        failures.append(f"the list shows {len(boxes)} pictures of {THUMBNAIL[0]} x {THUMBNAIL[1]}, "
                        f"not its {len(COLOURS)}")
        return 0
    for i, (left, top, right, bottom) in enumerate(boxes):
        reference = os.path.join(root, f"ref{i:02d}.png")
        subprocess.run(["convert", os.path.join(media, f"p{i:02d}.jpg"), "-resize", "%dx%d" % THUMBNAIL, reference],
                       check=True, timeout=30)
        want = np.asarray(Image.open(reference).convert("RGB"))
        got = rgb[top:bottom, left:right]
        quality = psnr(got, want) if want.shape == got.shape else 0.0
        if quality < 30:
            failures.append(f"the picture of p{i:02d}.jpg at {left},{top} is {quality:.1f} dB from convert's resize")
    print("worst picture: %.1f dB" % min(psnr(rgb[t:b, l:r], np.asarray(Image.open(os.path.join(
        root, f"ref{i:02d}.png")).convert("RGB"))) for i, (l, t, r, b) in enumerate(boxes)))
    return 1 + sum(1 for b in boxes if b[1] // 20 == boxes[0][1] // 20)


def check_demo_playlist(demo_program, env, root, media, columns, failures):
    """explorerdemo --screen vcr on the folder: Right, Down, Return open the picture below the
    first one; the stand-in recorder prints the twelve pictures with it at its place."""
    lines = []
    demo = Demo([demo_program, "--screen", "vcr", "--list", media, "--seconds", "40"], env)
    try:
        found = wait_windows(env, "^Enregistreur", timeout=30)
        if not found:
            failures.append("explorerdemo --screen vcr shows no window \"Enregistreur\"")
            return
        window = found[0]
        time.sleep(1)
        xdo(env, "windowfocus", window)
        if not click_first_cell(env, window, root):
            failures.append("a click on the demo's first cell marks nothing")
            return
        key(env, "Right", "Down", "Return")
        deadline = time.monotonic() + 10
        while "end\n" not in demo.out() and time.monotonic() < deadline:
            time.sleep(0.2)
        # The drives' page button of the left column ("Lecteurs", the last one).
        xdo(env, "mousemove", "--window", window, "65", "288", "click", "1")
        deadline = time.monotonic() + 10
        while not re.search(r"^location fs::\\?$", demo.out(), re.M) and time.monotonic() < deadline:
            time.sleep(0.2)
        lines = demo.out().splitlines()
    finally:
        if demo.poll() is None:
            demo.process.terminate()
        try:
            demo.wait(timeout=20)
        except subprocess.TimeoutExpired:
            demo.stop()
    print("stand-in recorder:", *[l for l in lines if l.startswith(("playlist", "play ", "location"))][:16], sep="\n  ")
    played = [l[5:] for l in lines if l.startswith("play ")]
    head = next((l for l in lines if l.startswith("playlist ")), "")
    want = [os.path.join(media, f"p{i:02d}.jpg") for i in range(len(COLOURS))]
    # The folder is cell 0: one right and a row down is cell 1 + columns, the picture after as many
    # pictures as a row holds cells.
    if played != want or head != f"playlist {len(want)} {columns}":
        failures.append(f"the stand-in recorder got {head!r} {played}, not the twelve pictures at {columns}")
    if not any(l.startswith("location ") and media in l for l in lines):
        failures.append("the stand-in recorder was never shown the folder's location")
    if not any(re.match(r"location fs::\\?$", l) for l in lines):
        failures.append("the drives' page button does not show the drive list")


def title(env, window):
    return xdo(env, "getwindowname", window).stdout.strip()


def wait_title(env, window, pattern, seconds=10):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        now = title(env, window)
        if re.search(pattern, now):
            return now
        time.sleep(0.2)
    return title(env, window)


def key(env, *keys):
    for k in keys:
        xdo(env, "key", k)


def click_first_cell(env, window, root):
    """A click on the first cell until it shows marked (the list may still be filling): the
    marked cells, empty when none was within 10 s."""
    for attempt in range(20):
        if attempt:
            xdo(env, "windowraise", window)
        xdo(env, "mousemove", "--window", window, "190", "100", "click", "1")
        time.sleep(0.5)
        shot = shoot(env, window, os.path.join(root, "click.png"))
        cells = marked_cells(shot) if shot else []
        if cells:
            return cells
    return []


def marked_until(env, window, root, name, done, seconds=10):
    """The marked cells of the window's capture, read again until done(cells) holds (a busy
    machine draws later), at most seconds; the capture's path and the last cells."""
    deadline = time.monotonic() + seconds
    while True:
        shot = shoot(env, window, os.path.join(root, name + ".png"))
        cells = marked_cells(shot) if shot else []
        if done(cells) or time.monotonic() > deadline:
            return shot, cells
        time.sleep(0.2)


def count_after_select_all(env, window, root, name, want):
    """Ctrl+A in the list after a click on its first cell (which gives the list the keys): the
    cells it marks, read until they are as many as wanted (or 10 s went)."""
    if not click_first_cell(env, window, root):
        return []
    key(env, "ctrl+a")
    shot, _ = marked_until(env, window, root, name, lambda cells: len(cells) == want)
    if os.environ.get("RECORDER_SHOTS") and shot:
        shutil.copy(shot, os.path.join(os.environ["RECORDER_SHOTS"], name + ".png"))
    return marked_cells(shot) if shot else []


def check_screen(env, root, window, media, table, disc, titles, failures, places):
    """The cells in the first row (0 when the screen did not get that far)."""
    now = wait_title(env, window, re.escape(media))
    print("recorder screen:", now)
    if media not in now:
        failures.append(f"the recorder screen's title names {now!r}, not the kept folder {media}")
        return 0
    time.sleep(1)
    columns = check_pictures(env, root, window, media, failures)
    # The first cell (the folder "sub") takes the click and the keys.
    xdo(env, "windowfocus", window)
    cells = click_first_cell(env, window, root)
    first = cells[0] if len(cells) == 1 else None
    if not first:
        failures.append("a click on the first cell marks nothing")
        return columns
    cw, ch = first[2] - first[0], first[3] - first[1]
    print("first cell:", first)
    # One cell right, one row down (below the first row's cells), back up and left.
    moves = [("Right", 1, False), ("Down", 1, True), ("Up", 1, False), ("Left", 0, False)]
    at = first
    for k, col, below in moves:
        key(env, k)
        before = at
        _, cells = marked_until(env, window, root, k, lambda cells: len(cells) == 1 and cells[0] != before)
        at = cells[0] if len(cells) == 1 else None
        print(k, "->", at)
        column_ok = at and abs(at[0] - (first[0] + col * (cw + 3))) <= 6
        row_ok = at and (at[1] > first[1] + ch if below else abs(at[1] - first[1]) <= 6)
        if not column_ok or not row_ok:
            failures.append(f"{k} marks {cells}, not the cell of column {col} in the {'second' if below else 'first'} row")
    marked = count_after_select_all(env, window, root, "media", 13)
    print("cells of the kept folder:", len(marked))
    if len(marked) != 13:
        failures.append(f"the kept folder shows {len(marked)} cells, not its twelve pictures and the folder")
    # Back to the folder alone, and Enter opens it.
    click_first_cell(env, window, root)
    key(env, "Return")
    sub = os.path.join(media, "sub")
    now = wait_title(env, window, re.escape(sub))
    print("after Enter:", now)
    if sub not in now:
        failures.append(f"Enter on the folder leaves the title at {now!r}")
    else:
        marked = count_after_select_all(env, window, root, "sub", 1)
        if len(marked) != 1:
            failures.append(f"the folder shows {len(marked)} cells, not its one file")
    key(env, "BackSpace")
    now = wait_title(env, window, re.escape(media) + "/?$")
    print("after Backspace:", now)
    if not now.rstrip("/").endswith(media):
        failures.append(f"Backspace leaves the title at {now!r}")

    # The disc arrives.
    write_table(table, BASE_TABLE + "40 22 11:0 / %s ro,relatime - udf /dev/sr0 ro\n" % disc.replace(" ", "\\040"))
    now = wait_title(env, window, r"vb::", seconds=15)
    print("after the disc arrived:", now)
    if "vb::" not in now or disc not in now:
        failures.append(f"the inserted disc does not open: the title is {now!r}")
        return columns
    time.sleep(1)
    # The main frame answers the disc too and may come to the top: the person brings the
    # recorder screen back up.
    xdo(env, "windowraise", window)
    time.sleep(0.5)
    want = titles if titles is not None else 2
    deadline = time.monotonic() + 10
    while True:
        shot = shoot(env, window, os.path.join(root, "disc.png"))
        # Below the titles' pictures, which are drawn at the recorder's thumbnail size and can
        # cover the cell borders higher up.
        cells = framed_cells(shot, 180) if shot else 0
        if cells == want or time.monotonic() > deadline:
            break
        xdo(env, "windowraise", window)
        time.sleep(0.5)
    if os.environ.get("RECORDER_SHOTS") and shot:
        shutil.copy(shot, os.path.join(os.environ["RECORDER_SHOTS"], "disc.png"))
    print("cells of the disc:", cells, "lsdvd titles:", titles)
    if cells != want:
        failures.append(f"the disc shows {cells} cells, not its {want} titles")

    # The disc goes: the list leaves the drive for the drive list.
    write_table(table, BASE_TABLE)
    now = wait_title(env, window, r"fs::\\?$", seconds=15)
    print("after the disc went:", now)
    if not re.search(r"fs::\\?$", now):
        failures.append(f"the removed disc leaves the title at {now!r}, not the drive list")
        return
    # Back in the screen's history past the disc and the pictures' folder to the folder "sub":
    # the screen's last place, where neither the record began nor the main screen's tab (on the
    # drive list too) is.
    xdo(env, "windowraise", window)
    time.sleep(0.5)
    for _ in range(3):
        xdo(env, "mousemove", "--window", window, "17", "37", "click", "1")
        time.sleep(1)
    now = wait_title(env, window, re.escape(sub) + "/?$")
    print("after the back button:", now)
    if sub in now:
        places["recorder"] = now.split(" - ", 1)[-1]
    else:
        failures.append(f"three times back leaves the title at {now!r}, not the folder {sub}")
    return columns


def main(program, demo_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        disc = disc_check.make_dvd(root)
        titles = None
        if shutil.which("lsdvd"):
            out = subprocess.run(["lsdvd", disc], capture_output=True, text=True).stdout
            titles = len(re.findall(r"^Title: \d+", out, re.M)) or None
        base, control = program_folders(root)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        table = os.path.join(root, "mountinfo")
        write_table(table, BASE_TABLE)
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_MOUNTINFO=table)
        media = os.path.join(root, "media")
        os.makedirs(os.path.join(media, "sub"))
        for i, colour in enumerate(COLOURS):
            subprocess.run(["convert", "-size", "320x240", f"gradient:{colour}-black", os.path.join(media, f"p{i:02d}.jpg")],
                           check=True, timeout=30)
        subprocess.run(["convert", "-size", "320x240", "xc:white", os.path.join(media, "sub", "inside.jpg")],
                       check=True, timeout=30)
        # The first explorer record keeps the folder and no button: the recorder opens the folder.
        subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
        ini = settings_file(env["MOVANTO_SHARED_DIR"])
        if not ini:
            end_demos([], xvfb)
            return report(["a headless run wrote no settings file"])
        for k, value in (("lastActiveDirectory", "fs::" + media + "/"), ("lastActiveTab", "")):
            subprocess.run(["crudini", "--set", ini, "ExplorerV3_Tab0", k, value], check=True, timeout=20)
        demo, found, columns, places = None, None, 0, {}
        try:
            demo, frame = start(program, env, ["--screen", "vcr"])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            found = wait_windows(env, "^Enregistreur", timeout=30)
            if not found:
                failures.append("no recorder screen window \"Enregistreur\" is shown")
            else:
                columns = check_screen(env, root, found[0], media, table, disc, titles, failures, places)
                # Its close box only hides the recorder screen; the program goes on.
                xdo(env, "windowfocus", found[0])
                xdo(env, "key", "alt+F4")
                deadline = time.monotonic() + 10
                while windows(env, "^Enregistreur") and time.monotonic() < deadline:
                    time.sleep(0.2)
                if windows(env, "^Enregistreur"):
                    failures.append("Alt+F4 on the recorder screen does not hide it")
            close_with_alt_f4(env, demo, frame, failures, "main frame")
            # The record the recorder screen shares with the first tab keeps where the screen
            # was left, though the screen closes after the settings are written.
            if places.get("recorder"):
                kept = crudini(ini, "ExplorerV3_Tab0", "lastActiveDirectory")
                print("kept location:", repr(kept))
                if (kept or "").rstrip("/") != places["recorder"].rstrip("/"):
                    failures.append(f"the settings keep {kept!r}, not the recorder screen's last place "
                                    f"{places['recorder']!r}")
            if found and columns:
                check_demo_playlist(demo_program, env, root, media, columns, failures)
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) == 3 else
                  os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "explorerdemo")))
