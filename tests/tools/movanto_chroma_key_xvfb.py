#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie movanto-edit made of two ImageMagick pictures:
a blue one on the first track, below a red one with a lime square on the second. As a person
does it with xdotool: the upper picture clicked in the movie window, the play cursor put near 1 s
on the ruler, the media pool's "Effets" tab and its "Incrustation" button clicked (both found by
tesseract on ImageMagick's screen shot), the page's "Couleur" mode chosen, its question answered
with its first button, and a rectangle drawn on the video monitor's picture inside the square.
The monitor then shows ffmpeg's colorkey of the lime over the blue picture, scaled to the
monitor's picture (PSNR >= 30 dB, and below 20 dB against the unkeyed picture); the movie saved
by Ctrl+S and rendered by movanto-edit at 1 s equals ffmpeg's frame at 720 x 576 (>= 35 dB, below
20 dB against the unkeyed picture).

Usage: movanto_chroma_key_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

from effect_pages_xvfb import (answer_question, centre, click, find_by_text, object_bands, on_own_display,
                               open_effect_page, page_faces, save_with_ctrl_s)
from movanto_layout_start_xvfb import layout_windows
from movanto_mainframe_xvfb import start_on_edit_screen, xdo
from movanto_video_drop_xvfb import best_match, psnr, screen

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "convert", "import", "tesseract")
MONITOR, EXPLORER, MOVIE = 0x2, 0x4, 0x8  # the layout's windows
SIZE = (720, 576)
SQUARE = (200, 150, 519, 425)  # the lime square in the upper picture (ImageMagick's corners)
DRAWN = (260, 200, 460, 380)  # the rectangle drawn on the monitor, in the picture's pixels
KEYED = "[1]format=rgba,colorkey=0x00FF00:0.01[k];[0][k]overlay=format=rgb,format=rgb24"
def ffmpeg_picture(inputs, width, height, graph=None):
    """ffmpeg's picture of the inputs (through the filter graph, when given) scaled to the size,
    as RGB floats."""
    command = ["ffmpeg", "-nostdin", "-loglevel", "error"]
    for path in inputs:
        command += ["-i", path]
    chain = (graph + f",scale={width}:{height}") if graph else f"scale={width}:{height}"
    command += ["-filter_complex", chain, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"]
    raw = subprocess.run(command, capture_output=True, check=True, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def monitor_against(env, root, name, picture, seen_bottom, references, wanted):
    """PSNR of the monitor's picture (its rows above seen_bottom) against each reference, polled
    for up to 5 s until the first one reaches wanted."""
    left, top, right, bottom = picture
    rows = min(bottom, seen_bottom) - top
    values = []
    deadline = time.monotonic() + 5
    while True:
        shot = screen(env, root, name)[top:top + rows, left:right]
        values = [psnr(shot, r[:rows]) for r in references]
        if values[0] >= wanted or time.monotonic() >= deadline:
            return values
        time.sleep(0.5)


def make_movie(edit, root):
    top, below = os.path.join(root, "top.bmp"), os.path.join(root, "below.bmp")
    l, t, r, b = SQUARE
    subprocess.run(["convert", "-size", "%dx%d" % SIZE, "xc:red", "-fill", "lime", "-draw",
                    f"rectangle {l},{t} {r},{b}", "-type", "TrueColor", "BMP3:" + top], check=True, timeout=60)
    subprocess.run(["convert", "-size", "%dx%d" % SIZE, "xc:blue", "-type", "TrueColor", "BMP3:" + below],
                   check=True, timeout=60)
    script, film = os.path.join(root, "script.txt"), os.path.join(root, "film.ovq")
    with open(script, "w") as f:
        f.write(f"place-picture {below} 0 0\nplace-picture {top} 1 0\n")
    made = subprocess.run([edit, "--save", film, "new:2", script], capture_output=True, text=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    if made.returncode:
        raise RuntimeError(f"movanto-edit did not make the movie: {made.stderr}")
    return film, top, below


def check_saved(edit, root, film, top, below, failures):
    """The saved movie rendered by movanto-edit at 1 s against ffmpeg's keyed frame."""
    keyed, empty = os.path.join(root, "keyed.png"), os.path.join(root, "empty-script.txt")
    open(empty, "w").close()
    done = subprocess.run([edit, "--frame", "1s", keyed, film, empty], capture_output=True, text=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    if done.returncode or not os.path.exists(keyed):
        failures.append(f"movanto-edit rendered no frame of the saved movie: {done.stderr[-800:]}")
        return
    rendered = np.asarray(Image.open(keyed).convert("RGB")).astype(float)
    if rendered.shape[:2] != (SIZE[1], SIZE[0]):
        failures.append(f"the saved movie's frame is {rendered.shape[1]} x {rendered.shape[0]}, not 720 x 576")
        return
    expected = ffmpeg_picture([below, top], *SIZE, graph=KEYED)
    plain = ffmpeg_picture([top], *SIZE)
    value, unkeyed = psnr(rendered, expected), psnr(rendered, plain)
    print(f"the saved movie at 1 s: PSNR {value:.1f} dB against ffmpeg's colorkey, {unkeyed:.1f} dB against "
          "the unkeyed picture")
    if value < 35:
        failures.append(f"the saved movie's frame is not ffmpeg's colorkey of the square: PSNR {value:.1f} dB")
    if unkeyed >= 20:
        failures.append(f"the saved movie's frame is still the unkeyed picture: PSNR {unkeyed:.1f} dB")


def run(program, edit, root, env, control, failures):
    film, top, below = make_movie(edit, root)
    demo, frame = start_on_edit_screen(program, env, [film])
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.0)
    answer = layout_windows(env, control, frame)
    if not answer or any(w not in answer[0] for w in (MONITOR, EXPLORER, MOVIE)) or len(answer[1]) != 1:
        failures.append(f"the program did not start with its monitor, media pool and one movie: {answer}")
        return demo
    windows, movies = answer
    monitor, explorer, movie = windows[MONITOR][1], windows[EXPLORER][1], movies[0][1]

    # The upper picture (the second track's object) selected, the play cursor near 1 s.
    deadline = time.monotonic() + 10
    while len(bands := object_bands(screen(env, root, "start.png"), movie)) != 2 and time.monotonic() < deadline:
        time.sleep(0.5)
    if len(bands) != 2:
        failures.append(f"the movie window does not show the two pictures' objects: {bands}")
        return demo
    upper = bands[1]
    click(env, (upper[2] + upper[3]) // 2, (upper[0] + upper[1]) // 2)
    time.sleep(0.5)
    click(env, upper[2] + (upper[3] - upper[2]) // 10, bands[0][0] - 8)
    time.sleep(0.5)
    answer = layout_windows(env, control, frame)
    text = open(os.path.join(control, "windows.txt")).read() if answer else ""
    transport = [line.split() for line in text.splitlines() if line.startswith("transport ")]
    if not transport or not 0.3 <= int(transport[0][1]) / int(transport[0][2]) <= 9.0:
        failures.append(f"the click on the ruler did not put the play cursor inside the pictures: {transport}")
        return demo
    print(f"the play cursor stands at {int(transport[0][1]) / int(transport[0][2]):.2f} s")

    # The monitor shows the upper picture: its picture rectangle is the one that fits it best.
    rgb = screen(env, root, "selected.png")
    part = rgb[monitor[1]:monitor[3], monitor[0]:monitor[2]]
    red = (part[..., 0] > 200) & (part[..., 1] < 60) & (part[..., 2] < 60)
    if red.sum() < 1000:
        failures.append("the monitor does not show the red picture at the cursor")
        return demo
    ys, xs = np.nonzero(red)
    area = (monitor[0] + xs.min(), monitor[1] + ys.min(), monitor[0] + xs.max() + 1, monitor[1] + ys.max() + 1)
    value, picture = best_match(rgb, area, lambda w, h: ffmpeg_picture([top], w, h))
    print(f"the monitor's picture {picture}: PSNR {value:.1f} dB against the upper picture")
    if value < 30:
        failures.append(f"the monitor does not show the upper picture: PSNR {value:.1f} dB")
        return demo

    # The media pool's effects tab, then its chroma key button.
    button = open_effect_page(env, root, explorer, "Incrustation", failures)
    if not button:
        return demo

    radio, read = find_by_text(lambda: page_faces(env, root, explorer, button), "Couleur", 6)
    if not radio:
        failures.append("the chroma key page shows no \"Couleur\" mode for the selected picture: "
                        f"{[t for t, _ in read]}")
        return demo
    click(env, *centre(radio))
    if answer_question(env, control, frame) is None:
        failures.append("the colour mode asked no question within 10 s")
        return demo
    time.sleep(1.0)

    # The rectangle drawn on the monitor's picture, well inside the square.
    left, top_y = picture[0], picture[1]
    sx, sy = (picture[2] - picture[0]) / SIZE[0], (picture[3] - picture[1]) / SIZE[1]
    x0, y0 = left + DRAWN[0] * sx, top_y + DRAWN[1] * sy
    x1, y1 = left + DRAWN[2] * sx, top_y + DRAWN[3] * sy
    xdo(env, "mousemove", str(int(x0)), str(int(y0)), "mousedown", "1", "mousemove", str(int((x0 + x1) / 2)),
        str(int((y0 + y1) / 2)), "mousemove", str(int(x1)), str(int(y1)), "mouseup", "1")
    time.sleep(1.0)
    w, h = picture[2] - picture[0], picture[3] - picture[1]
    keyed, unkeyed = monitor_against(env, root, "keyed.png", picture, area[3],
                                     [ffmpeg_picture([below, top], w, h, graph=KEYED), ffmpeg_picture([top], w, h)],
                                     30)
    print(f"the monitor after the rectangle: PSNR {keyed:.1f} dB against ffmpeg's colorkey, {unkeyed:.1f} dB "
          "against the unkeyed picture")
    if keyed < 30:
        failures.append(f"the monitor does not show ffmpeg's colorkey of the square: PSNR {keyed:.1f} dB")
    if unkeyed >= 20:
        failures.append(f"the monitor still shows the unkeyed picture: PSNR {unkeyed:.1f} dB")

    if save_with_ctrl_s(env, film, upper, failures):
        check_saved(edit, root, film, top, below, failures)
    if demo.process.poll() is not None:
        failures.append(f"the program ended during the check ({demo.process.returncode})")
    return demo


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
