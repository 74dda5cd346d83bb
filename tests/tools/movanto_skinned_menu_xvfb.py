#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made from a sox WAVE file, on an X server of its own, and
reads the screen (ImageMagick's screenshot, PIL):
- a click on the zoom-level button of the strip below the tracks opens its menu as the skinned
  menu: its rows are drawn in the menu's background colour, the one under the mouse in the
  highlighted one (PIL);
- Escape closes it: the menu's colours are gone from the place;
- a right click on a video object (an ffmpeg testsrc clip) opens the video object's menu (1011)
  ten pixels beside the click, a popup window of its own (xwininfo): told by its items, as the
  highlight shows them while the mouse walks down it: seven items of one height, a separator and
  the object's properties, between equal borders; over the properties the info bar reads their
  prompt, over the first entry nothing (tesseract, French). Escape closes it.

Usage: movanto_skinned_menu_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_arranger_keys_xvfb import MODE_BUTTON_STEP, strip
from movanto_film_drawn_xvfb import movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import geometry, start_on_edit_screen, xdo
from xvfb_support import report, run_tool, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "ffmpeg", "import")
ZOOM_BUTTON = 7  # the zoom-level button's place in the strip below the tracks
EMPTY_ROW = (200, 200, 208)  # an empty track row


def strip_colours():
    """The colours of the skinned menu's normal and highlighted rows: the menu look's background
    colours where the skin sets none (normal (244, 244, 240), highlighted (84, 170, 176))."""
    return {(244, 244, 240)}, {(84, 170, 176)}


def popup_window(env, x, y):
    """(left, top, width, height) of the program's popup window, an X window of its own, whose
    top left corner lies within 2 px of the screen point; None without one."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                             timeout=20).stdout
    for w, h, left, top in re.findall(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+-?\d+\+-?\d+\s*$", listing, re.M):
        if abs(int(left) - x) <= 2 and abs(int(top) - y) <= 2:
            return int(left), int(top), int(w), int(h)
    return None


def menu_rows(env, root, popup, step=4):
    """The popup menu's item rows, [(top, bottom)] from its top: the rows the strip's highlighted
    colours fill across the menu as the mouse walks down it (separators never highlight)."""
    from PIL import Image
    _, highlighted = strip_colours()
    left, top, width, height = popup
    shot = os.path.join(root, "menu-walk.png")
    found = set()
    for y in range(top + 1, top + height - 1, step):
        xdo(env, "mousemove", str(left + width // 3), str(y))
        time.sleep(0.15)
        subprocess.run(["import", "-window", "root", shot], env=env, timeout=30, check=True)
        data = Image.open(shot).convert("RGB").crop((left, top, left + width, top + height)).load()
        lit = [r for r in range(height) if sum(1 for x in range(width) if data[x, r] in highlighted) * 2 > width]
        if lit:
            found.add((lit[0], lit[-1]))
    return sorted(found)


def video_object_menu_problem(rows, height):
    """None when the rows are the video object's menu (1011): seven items of one height, a
    separator lower than an item, the object's properties, between equal borders."""
    heights = {b - t + 1 for t, b in rows}
    if len(rows) != 8 or len(heights) != 1:
        return f"{len(rows)} items of heights {sorted(heights)}, not 8 of one height"
    if any(rows[i + 1][0] != rows[i][1] + 1 for i in range(6)):
        return f"the first seven items {rows[:7]} do not follow one another"
    gap, item = rows[7][0] - rows[6][1] - 1, heights.pop()
    if not 0 < gap < item:
        return f"no separator between the seventh and the last item (a gap of {gap} px)"
    if rows[0][0] != height - 1 - rows[-1][1]:
        return f"the borders differ: {rows[0][0]} px above the items, {height - 1 - rows[-1][1]} below"
    return None


def check_video_object_menu(failures, env, control, frame, root):
    """A right click on the video object of the first track opens menu 1011 beside the click."""
    rect, picture = movie_pixels(env, control, frame, root, "video-film")
    if not picture:
        failures.append("no movie window for the video object's menu")
        return
    width, height = picture.size
    data = picture.load()
    # The video object fills the first track's row, the one above the first empty row.
    empty = [y for y in range(height) if sum(1 for x in range(0, width, 2) if data[x, y] == EMPTY_ROW) * 4 > width]
    if not empty:
        failures.append("no empty track row below the video object")
        return
    x, y = rect[0] + width // 2, rect[1] + empty[0] - 20
    xdo(env, "mousemove", str(x), str(y), "click", "3")
    time.sleep(1.0)
    popup = popup_window(env, x + 10, y + 10)
    if not popup:
        failures.append(f"no popup window ten pixels beside the right click at {x}, {y}")
        return
    rows = menu_rows(env, root, popup)
    problem = video_object_menu_problem(rows, popup[3])
    if not problem:
        check_info_bar(failures, env, frame, root, popup, rows)
    # The walk opened the "Transitions" item's submenu, whose window took the X server's keyboard
    # focus and left it nowhere when it closed: the frame takes it back for Escape.
    xdo(env, "windowfocus", frame)
    xdo(env, "key", "Escape")
    time.sleep(0.6)
    if problem:
        failures.append(f"the right click's menu is not the video object's menu: {problem} ({rows})")
    elif popup_window(env, x + 10, y + 10):
        failures.append("Escape left the video object's menu open")
    else:
        print(f"a right click on the video object opened its menu 1011 at {popup[:2]}: items {rows}; Escape "
              "closed it")


# The help prompts of the video object menu's entries (their strings' first lines): only the
# object's properties (33072, the last entry) has one; the parameters entry (the first) none.
PROPERTIES_PROMPT = "Ouvre les propriétés de l'objet sélectionné"


def read_info_bar(env, frame, root, name):
    """The text tesseract (French) reads in the frame's status line, the 22 pixels at its bottom."""
    left, top, width, height = geometry(env, frame, size=True)
    line = screen_region(env, root, name, (left, top + height - 22, left + width // 2, top + height))
    line = line.resize((line.width * 3, line.height * 3))
    path = os.path.join(root, name + "-line.png")
    line.save(path)
    out = subprocess.run(["tesseract", path, "-", "-l", "fra", "--psm", "7"], capture_output=True, text=True,
                         timeout=60).stdout
    return " ".join(out.split())


def loose(text):
    import unicodedata
    text = unicodedata.normalize("NFKD", text)
    return "".join(c for c in text.lower() if c.isalnum())


def check_info_bar(failures, env, frame, root, popup, rows):
    """The highlighted entry's prompt stands in the info bar: the properties' prompt over the last
    entry, nothing over the first."""
    if not shutil.which("tesseract"):
        print("no tesseract: the info bar is not read")
        return
    left, top, width, _ = popup
    for (first, last), wanted, name in ((rows[-1], PROPERTIES_PROMPT, "info-properties"), (rows[0], "", "info-first")):
        xdo(env, "mousemove", str(left + width // 3), str(top + (first + last) // 2))
        read = poll_read(lambda: read_info_bar(env, frame, root, name), wanted)
        if not reads_as(read, wanted):
            failures.append(f"over the menu's row {first}..{last} the info bar reads {read!r}, not {wanted!r}")
        else:
            print(f"over the menu's row {first}..{last} the info bar reads {read!r}")


def reads_as(text, wanted):
    """The reading is the wanted text (accents, case and signs aside); an empty line reads as no
    word of three letters (the line's edges read as a stray sign or two)."""
    if not wanted:
        return not any(len(w) >= 3 for w in re.findall(r"[^\W\d_]+", text))
    return loose(text) == loose(wanted)


def poll_read(read, wanted, timeout=6):
    deadline = time.monotonic() + timeout
    text = read()
    while not reads_as(text, wanted) and time.monotonic() < deadline:
        time.sleep(0.3)
        text = read()
    return text


def screen_region(env, root, name, box):
    from PIL import Image
    shot = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30, check=True)
    return Image.open(shot).convert("RGB").crop(box)


def count_in(picture, colours):
    return sum(1 for p in picture.getdata() if p in colours)


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    normal, highlighted = strip_colours()
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "film.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "4", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        clip = os.path.join(root, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=4:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip],
                       check=True, timeout=60)
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\nplace {wave} 2 0\nplace {wave} 3 96000\n")
        _, problem = run_tool([edit_program, "--save", film, "new:4", script],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            drawn = wait_for_pixels(env, control, frame, root, "film", 4000)
            rect, picture = movie_pixels(env, control, frame, root, "film")
            if not rect or drawn < 4000:
                return report([f"the film is not drawn ({drawn} object pixels)"])
            found = strip(picture)
            if not found:
                return report(["no strip below the tracks"])
            left, _, y = found
            # The zoom-level button follows the seven mouse-mode buttons of the strip; its menu
            # opens right-aligned at the button's right edge and top, the first item under the mouse.
            bx, by = rect[0] + left + 2 + ZOOM_BUTTON * MODE_BUTTON_STEP + 30, rect[1] + y
            items = (bx - 90, by + 24, bx, by + 60)
            first = (bx - 90, by + 2, bx, by + 14)
            area = (items[2] - items[0]) * (items[3] - items[1])
            before = count_in(screen_region(env, root, "no-menu", items), normal)
            xdo(env, "mousemove", str(bx), str(by), "click", "1")
            time.sleep(1.0)
            open_normal = count_in(screen_region(env, root, "menu", items), normal)
            hovered = count_in(screen_region(env, root, "menu-first", first), highlighted)
            xdo(env, "key", "Escape")
            time.sleep(0.6)
            after = count_in(screen_region(env, root, "menu-closed", items), normal)
            gone = count_in(screen_region(env, root, "menu-closed", first), highlighted)
            if open_normal * 3 < area or before * 20 > area or after * 20 > area:
                failures.append(f"the menu's normal colour fills {before}, {open_normal}, {after} of {area} "
                                f"pixels below the zoom-level button (before, open, after Escape)")
            elif hovered < 200 or gone * 10 > hovered:
                failures.append(f"the item under the mouse shows {hovered} pixels of the menu's highlighted "
                                f"half ({gone} after Escape)")
            else:
                print(f"the zoom-level menu is drawn over the skin's strip ({open_normal} of {area} px), the "
                      f"item under the mouse over its highlighted half ({hovered} px); Escape closed it")
            check_video_object_menu(failures, env, control, frame, root)
        finally:
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                for name in os.listdir(root):
                    if name.endswith(".png"):
                        shutil.copy(os.path.join(root, name), keep)
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
