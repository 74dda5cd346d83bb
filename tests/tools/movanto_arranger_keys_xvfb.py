#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made from a sox WAVE file, on an X server of its own, and
reads the movie window's pixels (ImageMagick's screenshot, PIL):
- space plays the film into the audio capture (MOVANTO_AUDIO=capture:), space again stops it: soxi
  reads the capture, a second long or more;
- the right arrow moves the play cursor's line to the right; held for 1 s (xdotool keydown/keyup)
  it moves on by the key repeat, several single steps far;
- a right click on a sound object selects it and opens its menu beside the click (the colours of
  the skin's menu strip, "bitmaps/menu.bmp" read with PIL, fill the place), Escape closes it;
- the zoom fader below the tracks dragged to its left stop shows 16 times the span: the objects
  fill a small part of the pixels they filled before;
- the mouse-mode button "Courbes" of the strip below the tracks makes the rubber mode the
  program's mode, which the settings keep at the end ("DrawModeOptions"/"MouseMode" 4, crudini).

Usage: movanto_arranger_keys_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_film_drawn_xvfb import OBJECT, count_colour, movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import crudini, focus, settings_file, start_on_edit_screen, WIDE_FRAME, xdo
from movanto_modified_close_xvfb import NON, click_button, question
from movanto_mainframe_xvfb import windows
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "soxi", "import", "crudini")
BACKGROUND = (64, 64, 72)      # the arranger window's own background (the strip around its controls)
# The cursor line inverted over an empty row and over a grid line there.
CURSOR_ON_ROW = ((55, 55, 47), (79, 79, 67))
SELECTED = (240, 200, 96)      # a selected object's body
MODE_BUTTON_STEP = 74          # the strip's mode buttons, from its left edge: 482, 483, 484 ...
RUBBER_BUTTON = 2              # "Courbes", command 484


def cursor_x(picture):
    """The column of the cursor line: the one holding most inverted row pixels (None without)."""
    width, height = picture.size
    data = picture.load()
    best, best_count = None, 0
    for x in range(width):
        n = sum(1 for y in range(height) if data[x, y] in CURSOR_ON_ROW)
        if n > best_count:
            best, best_count = x, n
    return best if best_count >= 10 else None


def strip(picture):
    """(left, right, middle y) of the strip below the tracks, in the picture: its lowest row
    that is mostly the window's background, from its first to its last such pixel."""
    width, height = picture.size
    data = picture.load()
    for y in range(height - 1, height // 2, -1):
        xs = [x for x in range(width) if data[x, y] == BACKGROUND]
        if len(xs) * 4 > width:
            return xs[0], xs[-1], y - 11
    return None


def start_flag_x(picture):
    """The column of the start marker's green flag over the ruler, which stands where the cursor
    does (None without): at the film's end the cursor line falls on the view's edge."""
    width, height = picture.size
    data = picture.load()
    xs = [x for y in range(min(height, 60)) for x in range(width)
          if data[x, y][1] > 150 and data[x, y][0] < 90 and data[x, y][2] < 90]
    return (min(xs) + max(xs)) // 2 if xs else None


def shown_cursor(env, control, frame, root, name, flag=False):
    rect, picture = movie_pixels(env, control, frame, root, name)
    if not picture:
        return None
    x = cursor_x(picture)
    return start_flag_x(picture) if x is None and flag else x


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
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
        played = os.path.join(root, "played.wav")
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + played)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film], frame=WIDE_FRAME)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            before = wait_for_pixels(env, control, frame, root, "film", 4000)
            rect, picture = movie_pixels(env, control, frame, root, "film")
            if not rect or before < 4000:
                return report([f"the film is not drawn ({before} object pixels)"])
            start_x = cursor_x(picture)
            if start_x is None:
                return report(["no cursor line over the film's empty rows"])
            print(f"the cursor line stands at x {start_x}")

            # One step, then the key held for a second.
            focus(env, frame)
            xdo(env, "key", "Right")
            time.sleep(0.5)
            one = shown_cursor(env, control, frame, root, "step")
            if one is None or one <= start_x:
                failures.append(f"the right arrow left the cursor line at {one} (from {start_x})")
            else:
                step = one - start_x
                print(f"the right arrow moved the cursor line {step} px")
                xdo(env, "keydown", "Right")
                time.sleep(1.0)
                xdo(env, "keyup", "Right")
                time.sleep(0.5)
                # With the film's grid each step is a grid step: held, the cursor may reach the
                # film's end, where its flag tells its place.
                held = shown_cursor(env, control, frame, root, "held", flag=True)
                if held is None or held - one < 3 * step:
                    failures.append(f"the right arrow held 1 s moved the cursor line from {one} to {held}, "
                                    f"{3 * step} px at the least expected")
                else:
                    print(f"held 1 s it moved on {held - one} px ({(held - one) / step:.0f} steps)")

            # Space plays, space again stops.
            focus(env, frame)
            xdo(env, "key", "space")
            time.sleep(2.0)
            xdo(env, "key", "space")
            time.sleep(0.5)

            # A right click on the first sound object: selected, and its menu beside the click.
            _, picture = movie_pixels(env, control, frame, root, "before-menu")
            data, (width, height) = picture.load(), picture.size
            body = [(x, y) for y in range(height) for x in range(0, width, 4) if data[x, y] == OBJECT]
            if not body:
                failures.append("no object to right-click")
            else:
                top = min(y for _, y in body)
                cx, cy = min(x for x, y in body if y == top) + 120, top + 14
                box = (cx + 14, cy + 14, cx + 120, cy + 60)

                def menu_pixels(name):
                    from PIL import Image
                    shot = os.path.join(root, name + ".png")
                    subprocess.run(["import", "-window", "root", shot], env=env, timeout=30, check=True)
                    region = Image.open(shot).convert("RGB").crop(
                        (rect[0] + box[0], rect[1] + box[1], rect[0] + box[2], rect[1] + box[3]))
                    from movanto_skinned_menu_xvfb import strip_colours  # it imports this file
                    normal, highlighted = strip_colours()
                    return sum(1 for p in region.getdata() if p in normal or p in highlighted)

                before_menu = menu_pixels("no-menu")
                xdo(env, "mousemove", str(rect[0] + cx), str(rect[1] + cy), "click", "3")
                time.sleep(1.0)
                shown_menu = menu_pixels("menu")
                xdo(env, "key", "Escape")
                time.sleep(0.5)
                after_menu = menu_pixels("menu-closed")
                _, picture = movie_pixels(env, control, frame, root, "menu-selected")
                selected = count_colour(picture, SELECTED) if picture else 0
                area = (box[2] - box[0]) * (box[3] - box[1])
                if shown_menu * 2 < area or before_menu * 10 > area or after_menu * 10 > area:
                    failures.append(f"the menu strip's colours fill {before_menu}, {shown_menu}, {after_menu} "
                                    f"of {area} pixels beside the click (before, open, after Escape)")
                elif selected < 1000:
                    failures.append(f"the right click selected no object ({selected} selected pixels)")
                else:
                    print(f"a right click selected the object ({selected} px) and opened its menu "
                          f"({shown_menu} of {area} px beside the click), Escape closed it")

            # The zoom fader's left stop: 16 times the span.
            _, picture = movie_pixels(env, control, frame, root, "strip")
            found = strip(picture)
            if not found:
                failures.append("no strip below the tracks")
            else:
                left, right, y = found
                fader_left, fader_right = right - 220, right - 4
                centre = (fader_left + fader_right) // 2
                objects = count_colour(picture, OBJECT)
                print(f"the strip: x {left} to {right}, middle y {y} in the movie window at {rect[:2]}")
                x0, y0 = rect[0], rect[1]
                xdo(env, "mousemove", str(x0 + centre), str(y0 + y))
                xdo(env, "mousedown", "1")
                for x in range(centre, fader_left - 20, -20):
                    xdo(env, "mousemove", str(x0 + x), str(y0 + y))
                    time.sleep(0.05)
                xdo(env, "mouseup", "1")
                time.sleep(1.0)
                _, picture = movie_pixels(env, control, frame, root, "zoomed")
                zoomed = count_colour(picture, OBJECT) if picture else objects
                if zoomed * 4 > objects:
                    failures.append(f"the fader's left stop left {zoomed} object pixels of {objects}")
                else:
                    print(f"the fader's left stop: {zoomed} object pixels of {objects}")

                # The rubber mode's button.
                bx = left + 2 + RUBBER_BUTTON * MODE_BUTTON_STEP + 30
                xdo(env, "mousemove", str(x0 + bx), str(y0 + y), "click", "1")
                time.sleep(0.5)

            # The end keeps the mouse mode.
            shown = windows(env, ".")
            focus(env, frame)
            xdo(env, "key", "alt+F4")
            asked = question(env, shown, timeout=5)
            if asked:
                click_button(env, asked, NON)
            try:
                code = demo.wait(timeout=20)
                if code != 0:
                    failures.append(f"the program ended with {code}")
            except subprocess.TimeoutExpired:
                failures.append("Alt+F4 did not end the program within 20 s")
            demo.stop()
            demo = None
            # The capture is complete once the program ended.
            seconds = None
            if os.path.exists(played):
                done = subprocess.run(["soxi", "-D", played], capture_output=True, text=True, timeout=20)
                seconds = float(done.stdout) if done.returncode == 0 and done.stdout.strip() else None
            if seconds is None or seconds < 1.0:
                failures.append(f"space played {seconds} s into the capture")
            else:
                print(f"space played {seconds:.2f} s into the capture (soxi)")
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            mode = crudini(ini, "DrawModeOptions", "MouseMode") if ini else None
            if found and mode != "4":
                failures.append(f"after the button Courbes the settings keep the mouse mode {mode}")
            elif found:
                print("the button Courbes made the rubber mode (MouseMode 4 in the settings)")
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
