#!/usr/bin/python3
"""What the program checks on the effect pages share: the Media Pool's "Effets" tab and a page
button found by tesseract on ImageMagick's screen shot, the faces of the page's buttons and labels,
the objects of the movie window, a question answered with its first button, the movie saved by
Ctrl+S, and the run on an X server of its own with the program's folders and check folder.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unicodedata

import numpy as np
from PIL import Image

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import xdo
from movanto_video_drop_xvfb import VIDEO_BODY, screen
from xvfb_support import report, start_display

# A tab bar button's face: its top and bottom border, standard and checked.
BUTTON_BORDERS = ((130, 146, 168), (84, 170, 176))
BUTTON_HEIGHT = 22
LABEL_FACE = (212, 208, 200)  # the plain face of the page's labels and buttons


def folded(text):
    """Lower case letters only: tesseract may read a radio's circle as a letter or sign before it."""
    text = unicodedata.normalize("NFC", text).lower()
    return "".join(c for c in text if c.isalpha())


def read_face(rgb, rect, light_text, work, name):
    """What tesseract reads on one line inside rect (left, top, right, bottom) of the screen."""
    left, top, right, bottom = rect
    grey = rgb[top:bottom, left:right].mean(axis=2)
    ink = grey > 170 if light_text else grey < 110
    picture = Image.fromarray(np.where(ink, 0, 255).astype(np.uint8))
    picture = picture.resize((picture.width * 4, picture.height * 4), Image.LANCZOS)
    page = Image.new("L", (picture.width + 40, picture.height + 40), 255)
    page.paste(picture, (20, 20))
    path = os.path.join(work, name + ".png")
    page.save(path)
    done = subprocess.run(["tesseract", path, "-", "-l", "fra", "--psm", "7"], capture_output=True, text=True,
                          timeout=60)
    return done.stdout.strip()


def strokes(ink, light, reach=4):
    """The ink pixels with light ground within reach on both sides, across or along: the thin
    strokes of letters, not the wide dark ground a light face stands on."""
    def near(shift_axis, sign):
        seen = np.zeros_like(light)
        for d in range(1, reach + 1):
            seen |= np.roll(light, sign * d, axis=shift_axis)
        return seen
    return ink & ((near(1, 1) & near(1, -1)) | (near(0, 1) & near(0, -1)))


def words(rgb, box, work, name, light_text=True, dark_below=110, thin=False):
    """The words tesseract reads in the box (light text on the dark skin, or dark text, darker
    than dark_below, on a light face), each with its rectangle on the screen. With thin, dark text
    is read from its strokes alone: the dark ground around small light faces (a tool bar's tabs)
    is no ink."""
    left, top, right, bottom = box
    grey = rgb[top:bottom, left:right].mean(axis=2)
    ink = grey > 170 if light_text else grey < dark_below
    if thin and not light_text:
        ink = strokes(ink, grey > 170)
    picture = Image.fromarray(np.where(ink, 0, 255).astype(np.uint8))
    picture = picture.resize((picture.width * 3, picture.height * 3), Image.LANCZOS)
    path = os.path.join(work, name + ".png")
    picture.save(path)
    done = subprocess.run(["tesseract", path, "-", "-l", "fra", "--psm", "11", "tsv"], capture_output=True,
                          text=True, timeout=60)
    found = []
    for line in done.stdout.splitlines()[1:]:
        f = line.split("\t")
        if len(f) == 12 and f[11].strip():
            x, y, w, h = (int(v) // 3 for v in f[6:10])
            found.append((f[11].strip(), (left + x, top + y, left + x + w, top + y + h)))
    return found


def bar_buttons(rgb, explorer):
    """The tab bar's whole buttons in the explorer's left column, top to bottom: their faces'
    rectangles, found by the top and bottom borders of the faces."""
    left, top, right, bottom = explorer
    border = np.zeros(rgb.shape[:2], bool)
    for colour in BUTTON_BORDERS:
        border |= np.abs(rgb - colour).sum(axis=2) <= 6
    x = left + 12
    found, y = [], top + 40
    while y + BUTTON_HEIGHT <= bottom:
        if border[y, x] and border[y + BUTTON_HEIGHT - 1, x]:
            row = np.nonzero(border[y, left:left + 140])[0]
            found.append((left + int(row.min()), y, left + int(row.max()) + 1, y + BUTTON_HEIGHT))
            y += BUTTON_HEIGHT
        else:
            y += 1
    return found


def label_faces(rgb, box, tallest=30):
    """The plain faces (the page's labels and radio texts) inside the box, 12 to `tallest` pixels
    high."""
    from scipy import ndimage
    left, top, right, bottom = box
    mask = np.abs(rgb[top:bottom, left:right] - LABEL_FACE).sum(axis=2) <= 6
    labels, _ = ndimage.label(mask)
    faces = []
    for rows, cols in ndimage.find_objects(labels):
        if 12 <= rows.stop - rows.start <= tallest and cols.stop - cols.start >= 20:
            faces.append((left + cols.start, top + rows.start, left + cols.stop, top + rows.stop))
    return sorted(faces, key=lambda r: (r[1], r[0]))


def click(env, x, y):
    xdo(env, "mousemove", str(int(x)), str(int(y)), "click", "1")


def centre(rect):
    return (rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2


def object_bands(rgb, movie):
    """The rows of unselected picture and video objects in the movie window, one (top, bottom,
    left, right) per track, top to bottom: where their body colour shows, over the whole object
    or, where it shows its pictures, in the band left around them (a few pixels each side)."""
    left, top, right, bottom = movie
    body = np.all(rgb[top:bottom, left:right] == VIDEO_BODY, axis=2)
    rows = np.nonzero(body.sum(axis=1) >= 4)[0]
    bands, start = [], None
    for i, y in enumerate(rows):
        if start is None:
            start = y
        if i + 1 == len(rows) or rows[i + 1] != y + 1:
            cols = np.nonzero(body[start:y + 1].any(axis=0))[0]
            bands.append((top + start, top + y + 1, left + int(cols.min()), left + int(cols.max()) + 1))
            start = None
    return [b for b in bands if b[1] - b[0] >= 20]


def find_by_text(what, wanted, attempts):
    """The first rectangle whose text folds to the wanted one, tried again while the screen is
    still being drawn; (rect, what was read)."""
    read = []
    for _ in range(attempts):
        read = what()
        for text, rect in read:
            if folded(text).endswith(folded(wanted)):
                return rect, read
        time.sleep(0.5)
    return None, read


def open_effect_page(env, root, explorer, caption, failures):
    """The media pool's "Effets" tab clicked, then the button of its bar reading the caption (both
    found by tesseract); the button's rectangle, or None with the failure told."""
    strip = (explorer[0], explorer[1], explorer[2], explorer[1] + 24)
    tab, read = find_by_text(lambda: words(screen(env, root, "tabs.png"), strip, root, "tabs"), "Effets", 3)
    if not tab:
        failures.append(f"tesseract finds no \"Effets\" tab in the media pool: {read}")
        return None
    click(env, *centre(tab))
    time.sleep(1.0)

    def buttons():
        rgb = screen(env, root, "bar.png")
        return [(read_face(rgb, (b[0] + 2, b[1] + 2, b[2] - 2, b[3] - 2), True, root, f"button{i}"), b)
                for i, b in enumerate(bar_buttons(rgb, explorer))]
    button, read = find_by_text(buttons, caption, 3)
    if not button:
        failures.append(f"the effects tab's bar shows no \"{caption}\" button: {read}")
        return None
    click(env, *centre(button))
    time.sleep(1.0)
    return button


def page_faces(env, root, explorer, button, tallest=30):
    """What tesseract reads on each plain face (label, radio text, button) of the page the bar's
    button opened, with the face's rectangle."""
    page = (button[2] + 4, explorer[1] + 30, explorer[2], explorer[3])
    rgb = screen(env, root, "page.png")
    return [(read_face(rgb, f, False, root, f"label{i}"), f) for i, f in enumerate(label_faces(rgb, page, tallest))]


def save_with_ctrl_s(env, film, band, failures):
    """Ctrl+S on the movie window (an object's band, top bottom left right, clicked first) saves the
    movie to its file; False with the failure told when the file did not change within 15 s."""
    before = os.stat(film).st_mtime_ns
    click(env, (band[2] + band[3]) // 2, (band[0] + band[1]) // 2)
    time.sleep(0.5)
    xdo(env, "key", "ctrl+s")
    deadline = time.monotonic() + 15
    while os.stat(film).st_mtime_ns == before and time.monotonic() < deadline:
        time.sleep(0.3)
    if os.stat(film).st_mtime_ns == before:
        failures.append("Ctrl+S did not save the movie within 15 s")
        return False
    time.sleep(1.0)  # the file is written through
    return True


def answer_question(env, control, frame):
    """The question's first button (the leftmost of its lowest row) clicked; what the program's
    window list showed of the question, or None when no question came within 10 s."""
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        answer = layout_windows(env, control, frame)
        text = open(os.path.join(control, "windows.txt"), encoding="utf-8", errors="replace").read() if answer else ""
        buttons = []
        for line in text.splitlines():
            f = line.split()
            if f[0] == "control" and f[2] == "1":
                buttons.append(tuple(int(v) for v in f[3:7]))
        if buttons:
            lowest = max(b[1] for b in buttons)
            first = min((b for b in buttons if b[1] == lowest), key=lambda b: b[0])
            if first[2] - first[0] < 200:  # a button, not the question's text
                click(env, *centre(first))
                return buttons
        time.sleep(0.5)
    return None


def on_own_display(tools, run, *args):
    """run(*args, root, env, control, failures) on an X server of its own with the program's folders and
    check folder in env, returning the started program (stopped afterwards); the verdict, or 0 with
    "SKIP" when a tool or tesseract's French data is missing."""
    for tool in tools:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    langs = subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True).stdout.split()
    if "fra" not in langs:
        print("SKIP: tesseract's French data is not installed")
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
            demo = run(*args, root, env, control, failures)
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)
