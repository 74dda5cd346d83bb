#!/usr/bin/python3
"""Runs movanto on its editing screen on an X server of its own and drives its menu bar by keys
(xdotool), reading the screen with PIL (ImageMagick's screenshot):
- Alt pressed and released alone highlights the first menu-bar button: the screen changes only
  inside that button;
- Down opens "Fichier" below it: its window (xwininfo) holds the listed entries in rows of one
  height of at least 17 pixels and separators of 10; each separator is a grey line over a silver
  one, none leading, trailing or doubled; the icon of "Importer..." (36858) and of the exit
  (57665) equal the cells (17 + 1, 17 i + 1) of the skin's "Bitmaps/PopupIcons.bmp" (read here);
  every enabled row's label reads as its text (tesseract, French, on the row's dark strokes);
- Right opens the next button's pull-down ("Edition") in place of it;
- Escape closes it and leaves no menu window.

Usage: movanto_menu_bar_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "menus"))

from menu_sweep_xvfb import BORDER, popup_windows, row_heights  # noqa: E402
from movanto_layout_start_xvfb import program_folders  # noqa: E402
from movanto_mainframe_xvfb import ask_program, start_on_edit_screen, xdo  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import")
ICONS = {36858: 5, 57665: 9}  # the commands of "Fichier" with icons, and their icon rows
SHEET = os.path.join(HERE, "..", "..", "resources", "Bitmaps", "PopupIcons.bmp")
FILE_BUTTON, EDIT_BUTTON = 5819, 5820


def press(env, key, hold=0.15):
    """A key pressed and held as long as a person's finger does, then let go: the program polls
    the arrows on its timers."""
    xdo(env, "keydown", key)
    time.sleep(hold)
    xdo(env, "keyup", key)


def poll(condition, timeout=15, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def shot(env, root, name):
    from PIL import Image
    path = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, timeout=30, check=True)
    return Image.open(path).convert("RGB")


def menus(env, control, frame):
    """({button: rect}, {button: [entries of the top level]}) of the program's menu list."""
    path = ask_program(env, control, "menus-request", "menus.txt", window=frame)
    bars, entries = {}, {}
    for line in open(path or os.devnull, encoding="utf-8", errors="replace").read().splitlines():
        f = line.split(" ")
        if f[0] == "bar":
            bars[int(f[1])] = tuple(int(v) for v in f[2:6])
        elif f[0] == "item" and "." not in f[2]:
            entries.setdefault(int(f[1]), []).append(dict(id=int(f[3]), state=f[4], kind=f[5],
                                                          text=" ".join(f[6:]).split("\t")[0]))
    return bars, entries


def changed_box(a, b):
    """The box of the pixels that differ between two screenshots, None when none."""
    from PIL import ImageChops
    return ImageChops.difference(a, b).getbbox()


def new_popup(env, before, timeout=10):
    def found():
        now = popup_windows(env)
        fresh = [now[w] for w in now if w not in before and now[w][2] > 20 and now[w][3] > 2 * BORDER]
        return fresh[0] if len(fresh) == 1 else None
    return poll(found, timeout)


def letters(text):
    """Letters only, lower case, without accents: "&" marks and tesseract's stray signs aside."""
    import unicodedata
    return "".join(c for c in unicodedata.normalize("NFD", text.lower()) if c.isalpha() and c.isascii())


def read_row(picture, root, box, name):
    """What tesseract reads on one menu row: its dark strokes (grey below 110) as ink, three times
    the size, one line."""
    import numpy as np
    from PIL import Image
    grey = np.asarray(picture.crop(box).convert("RGB")).astype(int).mean(axis=2)
    ink = Image.fromarray(np.where(grey < 110, 0, 255).astype(np.uint8))
    ink = ink.resize((ink.width * 3, ink.height * 3), Image.LANCZOS)
    page = Image.new("L", (ink.width + 40, ink.height + 40), 255)
    page.paste(ink, (20, 20))
    path = os.path.join(root, name + ".png")
    page.save(path)
    return subprocess.run(["tesseract", path, "-", "-l", "fra", "--psm", "7"], capture_output=True, text=True,
                          timeout=120, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout.strip()


def check_row_texts(failures, picture, root, place, items, heights):
    """Every enabled row's label, left of the shortcut column, reads as the entry's text."""
    if not shutil.which("tesseract"):
        print("no tesseract: the rows are not read")
        return
    left, top, width, _ = place
    y = top + BORDER
    for n, (h, e) in enumerate(zip(heights, items)):
        if e["kind"] != "sep" and e["state"] != "grey" and letters(e["text"]):
            box = (left + BORDER + 36, y, left + BORDER + int(width * 0.62), y + h)
            read = read_row(picture, root, box, f"row-{n}")
            if letters(read) != letters(e["text"]):
                failures.append(f"the row of {e['text']!r} reads {read!r}")
            else:
                print(f"the row of {e['text']!r} reads {read!r}")
        y += h


def check_pull_down(failures, picture, place, items, root):
    """The rows, separators and icons of the open "Fichier" pull-down."""
    from PIL import Image
    left, top, width, height = place
    heights = row_heights(items, height)
    if not heights:
        failures.append(f"the pull-down {place} does not hold its {len(items)} rows")
        return
    entry_heights = {h for h, e in zip(heights, items) if e["kind"] != "sep"}
    if len(entry_heights) != 1 or min(entry_heights) < 17:
        failures.append(f"the rows' heights {sorted(entry_heights)} are not one of at least 17 pixels")
    kinds = [e["kind"] for e in items]
    if kinds[0] == "sep" or kinds[-1] == "sep" or any(a == b == "sep" for a, b in zip(kinds, kinds[1:])):
        failures.append(f"separators lead, trail or double: {kinds}")
    sheet = Image.open(SHEET).convert("RGB")
    y = top + BORDER
    for h, e in zip(heights, items):
        if e["kind"] == "sep":
            middle = y + h // 2
            grey = [picture.getpixel((x, middle)) for x in range(left + 8, left + width - 8)]
            silver = [picture.getpixel((x, middle + 1)) for x in range(left + 8, left + width - 8)]
            if set(grey) != {(128, 128, 128)} or set(silver) != {(192, 192, 192)}:
                failures.append(f"the separator at {middle} is not a grey line over a silver one")
        elif e["id"] in ICONS:
            cell = sheet.crop((18, 17 * ICONS[e["id"]] + 1, 34, 17 * ICONS[e["id"]] + 17))
            drawn = picture.crop((left + BORDER + 18, y, left + BORDER + 34, y + 16))
            if list(cell.getdata()) != list(drawn.getdata()):
                failures.append(f"the icon of {e['id']} differs from its sheet cell")
            else:
                print(f"the icon of {e['id']} is the sheet's cell {ICONS[e['id']]}")
        y += h
    check_row_texts(failures, picture, root, place, items, heights)
    print(f"\"Fichier\" opened at {place[:2]}: {len(items)} rows of {sorted(entry_heights)} px")


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [])
            if not frame:
                return report(["xdotool found no editing screen within its time"])
            bars, entries = menus(env, control, frame)
            if FILE_BUTTON not in bars or not entries.get(FILE_BUTTON):
                return report(["the program listed no \"Fichier\" button or entries"])
            xdo(env, "mousemove", "1270", "1010")
            xdo(env, "windowfocus", frame)
            time.sleep(0.5)
            before = shot(env, root, "before")
            xdo(env, "key", "alt")
            button = bars[FILE_BUTTON]
            after = poll(lambda: (lambda s: s if changed_box(before, s) else None)(shot(env, root, "alt")), 10, 0.3)
            box = changed_box(before, after) if after else None
            if not box:
                failures.append("Alt alone changed nothing on the screen")
            elif not (button[0] <= box[0] and button[1] <= box[1] and box[2] <= button[2] and box[3] <= button[3]):
                failures.append(f"Alt alone changed {box}, not only the first button {button}")
            else:
                print(f"Alt alone highlighted the first button: the screen changed in {box} only")
            windows = popup_windows(env)
            press(env, "Down")
            place = new_popup(env, windows)
            if not place:
                failures.append("Down opened no pull-down")
            else:
                if abs(place[0] - button[0]) > 2 or abs(place[1] - button[3]) > 2:
                    failures.append(f"the pull-down {place} is not below the first button {button}")
                time.sleep(0.5)
                check_pull_down(failures, shot(env, root, "file"), place, entries[FILE_BUTTON], root)
                windows = popup_windows(env)
                press(env, "Right")
                edit = new_popup(env, windows)
                if not edit or abs(edit[0] - bars[EDIT_BUTTON][0]) > 2:
                    failures.append(f"Right opened {edit}, not the pull-down below \"Edition\" {bars.get(EDIT_BUTTON)}")
                elif place in popup_windows(env).values():
                    failures.append("the file pull-down stayed open beside the next one")
                else:
                    print(f"Right opened the next pull-down at {edit[:2]}")
                xdo(env, "key", "Escape")
                if not poll(lambda: not [r for r in popup_windows(env).values() if r in (place, edit)], 10):
                    failures.append("Escape left a pull-down open")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
