#!/usr/bin/python3
"""Runs movanto as a new user does, on an X server of its own and with no settings file written
before, and walks its screens and menus through what it shows (xdotool, ImageMagick's screenshot
read by PIL, tesseract for the menus' texts):
- the first start shows the import screen; a click on the tool bar's tab "Montage" shows the
  arranger (its track rows' colour fills the arranger's place), "Graver" the disc screen (the
  arranger gone, the disc window shown), "Montage" again the arranger; the tabs lie where the tool
  bar's description of each screen puts them, the bar found by the skin bitmap's left band;
- the file menu reads, in this order, "Nouveau film", "Charger film...", "Enregistrer le film" with
  its key Ctrl+S, "Enregistrer sous...", "Enregistrer tout", "Importer...", "Exporter le film...",
  "Enregistrement", "Graver", "Quitter";
- Aide's last entry opens the about box naming the program's version; Services' first entry opens
  the program settings dialog, Escape closes it;
- the extras' menu, at the right end of the menu bar, lies inside the main window;
- Alt+F4 ends the program with 0.

Usage: movanto_screen_tabs_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata

from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import close_with_alt_f4, focus, geometry, own_folders, start, xdo
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "import", "tesseract")
ARRANGER, DISC, IMPORT = 0x8, 0x10, 0x80  # the screen layout's window ids
TRACK_ROW = (200, 200, 208)  # an empty track row of the arranger
MENU_BAR = 26  # the menu bar's height, its buttons 86 pixels wide side by side
MENU_BUTTON = 86
FILE_MENU = ["nouveaufilm", "chargerfilm", "enregistrerlefilm", "enregistrersous", "enregistrertout",
             "importer", "exporterlefilm", "enregistrement", "graver", "quitter"]


def folded(text):
    """Lower case letters and digits only: what tesseract makes of dots, pluses and spacing is not
    what is checked."""
    text = unicodedata.normalize("NFKD", text).lower()
    return "".join(c for c in text if c.isascii() and c.isalnum())


def shot(env, root, name):
    from PIL import Image
    path = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, timeout=30, check=True)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "tabs-" + name + ".png"))
    return Image.open(path).convert("RGB")


def read_lines(picture, box, root, name, scale=3, threshold=None, extra=()):
    """The lines tesseract reads in the box of the picture: [(middle y on the screen, folded text)]."""
    from PIL import Image
    left, top, right, bottom = box
    grey = picture.crop(box).convert("L").resize(((right - left) * scale, (bottom - top) * scale), Image.LANCZOS)
    if threshold:
        grey = grey.point(lambda v: 0 if v < threshold else 255)
    page = os.path.join(root, name + "-text.png")
    grey.save(page)
    done = subprocess.run(["tesseract", page, "-", "--psm", "6", *extra, "tsv"], capture_output=True, text=True,
                          timeout=60)
    lines = {}
    for row in done.stdout.splitlines()[1:]:
        fields = row.split("\t")
        if len(fields) < 12 or not folded(fields[11]):
            continue
        key = tuple(fields[2:5])  # block, paragraph, line
        y = top + (int(fields[7]) + int(fields[9]) // 2) / scale
        ys, text = lines.get(key, ([], ""))
        lines[key] = (ys + [y], text + folded(fields[11]))
    return sorted((sum(ys) / len(ys), text) for ys, text in lines.values())


def read_text(picture, box, root, name):
    """The text tesseract (French) reads in the box of the picture, folded, its lines joined."""
    return "".join(text for _, text in read_lines(picture, box, root, name, scale=4, threshold=150,
                                                  extra=("-l", "fra")))


def top_windows(env):
    """The X server's top-level windows: {id: (left, top, width, height)}."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                             timeout=20).stdout
    found = {}
    for wid, w, h, left, top in re.findall(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+-?\d+\+-?\d+\s*$",
                                           listing, re.M):
        found[wid] = (int(left), int(top), int(w), int(h))
    return found


def new_window(env, before, timeout=5, small=8):
    """The first top-level window shown that was not there before (larger than `small` pixels
    both ways): (left, top, width, height), or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        for wid, place in top_windows(env).items():
            if wid not in before and place[2] > small and place[3] > small:
                return place
        time.sleep(0.2)
    return None


def window_gone(env, place, timeout=5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if place not in top_windows(env).values():
            return True
        time.sleep(0.2)
    return False


def open_menu(env, frame, button):
    """Clicks the menu bar's button (0 the file button, -1 the one at the bar's right end) and
    answers the menu's popup window, or None."""
    left, top, width, _ = geometry(env, frame, size=True)
    client_left, client_top = left + 6, top + 26  # the frame's border and caption
    x = client_left + width - 12 - MENU_BUTTON // 2 if button < 0 else client_left + button * MENU_BUTTON + 40
    before = top_windows(env)
    for _ in range(2):
        focus(env, frame)
        xdo(env, "mousemove", str(x), str(client_top + MENU_BAR // 2), "click", "1")
        popup = new_window(env, before, timeout=3)
        if popup:
            return popup
    return None


def screen_windows(env, control, frame, wanted, failures, what, timeout=10):
    """The program's window list once the windows `wanted` ({id: visible}) are as asked."""
    deadline = time.monotonic() + timeout
    answer = None
    while time.monotonic() < deadline:
        answer = layout_windows(env, control, frame)
        if answer and all(answer[0].get(i, (False,))[0] == v for i, v in wanted.items()):
            return answer[0]
        time.sleep(0.3)
    failures.append(f"{what}: the windows {wanted} are not so: {answer[0] if answer else 'no answer'}")
    return None


def track_row_share(picture, rect):
    """The share of the rectangle's pixels in the arranger's track row colour."""
    left, top, right, bottom = rect
    area = picture.crop((left, top, right, bottom))
    pixels = list(area.getdata())
    return sum(1 for p in pixels if p == TRACK_ROW) / max(len(pixels), 1)


def click_tab(env, bar, folder, description, tab):
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, description), encoding="latin-1")
    left, top, right, bottom = (int(v) for v in ini[tab]["rect"].split(","))
    xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2), "click", "1")


def walk_screens(env, root, control, frame, program, failures):
    folder = skin_folder(program)
    picture = shot(env, root, "import")
    bar = find_bar(os.path.join(root, "import.png"), os.path.join(folder, "toolbar_background.bmp"))
    if not bar:
        failures.append("the screenshot shows no tool bar with the skin bitmap's left band")
        return
    if not screen_windows(env, control, frame, {IMPORT: True, ARRANGER: False}, failures, "the first start"):
        return
    print("the first start shows the import screen; the tool bar at", bar)
    steps = [("TopToolbarImport.ini", "IDC_VELNET_TAB2", "Montage", {ARRANGER: True, IMPORT: False}),
             ("TopToolbar.ini", "IDC_VELNET_TAB3", "Graver", {DISC: True, ARRANGER: False}),
             ("TopToolbarBurn.ini", "IDC_VELNET_TAB2", "Montage again", {ARRANGER: True, DISC: False})]
    arranger = None
    for description, tab, what, wanted in steps:
        click_tab(env, bar, folder, description, tab)
        shown = screen_windows(env, control, frame, wanted, failures, f"the tab {what}")
        if not shown:
            return
        time.sleep(1.0)
        picture = shot(env, root, what.replace(" ", "-"))
        if wanted.get(ARRANGER):
            arranger = shown[ARRANGER][1]
            share = track_row_share(picture, arranger)
            if share < 0.3:
                failures.append(f"the tab {what}: the arranger's place {arranger} shows its track rows in "
                                f"{share:.0%} of its pixels")
                return
            print(f"the tab {what} shows the arranger: its track rows fill {share:.0%} of {arranger}")
        else:
            share = track_row_share(picture, arranger)
            if share > 0.02:
                failures.append(f"the tab {what}: the arranger's rows still fill {share:.0%} of its place")
                return
            print(f"the tab {what} shows the disc window at {shown[DISC][1]}, the arranger gone")


def check_file_menu(env, root, frame, failures):
    """The entries' names are read in the menu's left part, the keys in its right part (the keys'
    letters only, larger and in black and white, which tesseract reads surely): Ctrl+S stands on
    the save entry's line."""
    popup = open_menu(env, frame, 0)
    if not popup:
        failures.append("the file button opened no menu")
        return
    left, top, width, height = popup
    picture = shot(env, root, "file-menu")
    xdo(env, "key", "Escape")
    time.sleep(0.5)
    split = left + width * 62 // 100
    names = read_lines(picture, (left, top, split, top + height), root, "file-names", extra=("-l", "fra"))
    keys = read_lines(picture, (split, top, left + width, top + height), root, "file-keys", scale=6, threshold=150,
                      extra=("-l", "eng", "-c", "tessedit_char_whitelist=CtrlAaMjS+N"))
    found, at = [], 0
    for y, line in names:
        for i in range(at, len(FILE_MENU)):
            if line.startswith(FILE_MENU[i]):
                found.append((FILE_MENU[i], y))
                at = i + 1
                break
    if [n for n, _ in found] != FILE_MENU:
        failures.append(f"the file menu reads {[t for _, t in names]}, not the entries {FILE_MENU} in order")
        return
    save_y = dict(found)["enregistrerlefilm"]
    if not any(text == "ctrls" and abs(y - save_y) < 6 for y, text in keys):
        failures.append(f"no Ctrl+S on the save entry's line (at {save_y:.0f}): the keys read {keys}")
        return
    print("the file menu holds", ", ".join(FILE_MENU), "with Ctrl+S on the save entry's line")


def check_about_and_settings(env, root, frame, failures):
    # Aide, the seventh button: its last entry is the about box.
    popup = open_menu(env, frame, 6)
    if not popup:
        failures.append("the help button opened no menu")
        return
    before = top_windows(env)
    left, top, width, height = popup
    xdo(env, "mousemove", str(left + width // 3), str(top + height - 10), "click", "1")
    box = new_window(env, before, small=60)
    if not box:
        failures.append("Aide › A propos opened no window")
        return
    bl, bt, bw, bh = box
    text = "".join(read_text(shot(env, root, "about"), (bl, bt, bl + bw, bt + bh), root, "about"))
    xdo(env, "key", "Return")
    if "movanto" not in text or "version" not in text:
        failures.append(f"the about box reads {text!r}, not the program's name and version")
        return
    if not window_gone(env, box):
        failures.append("Return left the about box open")
        return
    print("Aide › A propos opened the about box:", text)
    # Services, the fifth button: its first entry is the program settings dialog.
    popup = open_menu(env, frame, 4)
    if not popup:
        failures.append("the services button opened no menu")
        return
    before = top_windows(env)
    left, top, width, height = popup
    xdo(env, "mousemove", str(left + width // 3), str(top + 10), "click", "1")
    dialog = new_window(env, before, small=200)
    if not dialog:
        failures.append("Services › Paramètres du programme opened no dialog")
        return
    print("Services › Paramètres du programme opened the settings dialog at", dialog)
    xdo(env, "key", "Escape")
    if not window_gone(env, dialog, timeout=10):
        failures.append("Escape left the settings dialog open")


def check_extras_inside(env, frame, failures):
    popup = open_menu(env, frame, -1)
    if not popup:
        failures.append("the extras button opened no menu")
        return
    xdo(env, "key", "Escape")
    left, top, width, height = geometry(env, frame, size=True)
    pl, pt, pw, ph = popup
    if pl < left or pl + pw > left + width or pt < top or pt + ph > top + height:
        failures.append(f"the extras' menu {popup} lies past the main window {(left, top, width, height)}")
    else:
        print(f"the extras' menu {popup} lies inside the main window {(left, top, width, height)}")
    time.sleep(0.5)


def main():
    program = sys.argv[1]
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        control = env["MOVANTO_CAPTURE_DIR"]
        demo = None
        try:
            demo, frame = start(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(2.0)
            walk_screens(env, root, control, frame, program, failures)
            check_file_menu(env, root, frame, failures)
            check_about_and_settings(env, root, frame, failures)
            check_extras_inside(env, frame, failures)
            close_with_alt_f4(env, demo, frame, failures, "screens and menus")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
