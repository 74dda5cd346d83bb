#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made from a sox WAVE file, on an X server of its own, and
reads the screen (ImageMagick's screenshot, PIL):
- a click on the zoom-level button of the strip below the tracks opens its menu as the skinned
  menu: its items are drawn over the default skin's menu strip ("bitmaps/menu.bmp", its colours
  read here with PIL), the one under the mouse over the strip's highlighted half;
- Escape closes it: the strip's colours are gone from the place.

Usage: movanto_skinned_menu_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_arranger_keys_xvfb import MODE_BUTTON_STEP, strip
from movanto_film_drawn_xvfb import movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import start_on_edit_screen, xdo
from xvfb_support import report, run_tool, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
STRIP = os.path.join(HERE, "..", "..", "resources", "skin", "bitmaps", "menu.bmp")
TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "import")
ZOOM_BUTTON = 7  # the zoom-level button's place in the strip below the tracks


def strip_colours():
    """The colours of the strip's normal (left) and highlighted (right) halves."""
    from PIL import Image
    strip = Image.open(STRIP).convert("RGB")
    width, height = strip.size
    data = strip.load()
    half = width // 2
    normal = {data[x, y] for y in range(height) for x in range(half)}
    highlighted = {data[x, y] for y in range(height) for x in range(half, width)}
    return normal - highlighted, highlighted - normal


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
        with open(script, "w") as f:
            f.write(f"place {wave} 2 0\nplace {wave} 3 96000\n")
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
                failures.append(f"the strip's normal colours fill {before}, {open_normal}, {after} of {area} "
                                f"pixels below the zoom-level button (before, open, after Escape)")
            elif hovered < 200 or gone * 10 > hovered:
                failures.append(f"the item under the mouse shows {hovered} pixels of the strip's highlighted "
                                f"half ({gone} after Escape)")
            else:
                print(f"the zoom-level menu is drawn over the skin's strip ({open_normal} of {area} px), the "
                      f"item under the mouse over its highlighted half ({hovered} px); Escape closed it")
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
