#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie movanto-edit made of one ffmpeg test picture
(320 x 240). As a person does it with xdotool: the picture clicked in the movie window, then the
media pool's "Déplacer" tab (found by tesseract): it shows the move-and-zoom page bound to that
picture, whose "Largeur", "Gauche" and "Haut" fields (found by tesseract with the values they
show) get 160, 80 and 60 typed in: the middle half of the picture, a zoom to 200 %. The monitor's
picture then equals ffmpeg's `crop=160:120:80:60,scale` of the picture (PSNR >= 25 dB).

Usage: movanto_move_page_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

from effect_pages_xvfb import centre, click, find_by_text, object_bands, on_own_display, words  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import start_on_edit_screen, xdo  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402
import road_screen as rs  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "import", "tesseract")
EXPLORER, MONITOR = 0x4, 0x2  # the layout's windows
SIZE = (320, 240)
CROP = (160, 120, 80, 60)  # width, height, left, top: the middle half
WANTED = 25.0


def cropped(picture, width, height):
    """ffmpeg's crop of the picture, scaled to the size, as floats."""
    w, h, x, y = CROP
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", picture, "-vf",
                          f"crop={w}:{h}:{x}:{y},scale={width}:{height}", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def run(program, edit, root, env, control, failures):
    picture = os.path.join(root, "pattern.bmp")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=s={SIZE[0]}x{SIZE[1]}:r=25", "-frames:v", "1", "-pix_fmt", "bgr24", picture],
                   check=True, timeout=60)
    film = os.path.join(root, "Film.ovq")
    made = subprocess.run([edit, "--save", film, "new:3", "-"], text=True, capture_output=True,
                          input=f"place-picture {picture} 0 0\n", env=dict(os.environ, MOVANTO_HEADLESS="1"),
                          timeout=120)
    if made.returncode:
        failures.append(f"movanto-edit did not make the movie: {made.stderr}")
        return None
    demo, frame = start_on_edit_screen(program, env, [film])
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or any(w not in answer[0] for w in (EXPLORER, MONITOR)) or len(answer[1]) != 1:
        failures.append(f"the program did not start with its media pool, monitor and one movie: {answer}")
        return demo
    explorer, monitor, movie = answer[0][EXPLORER][1], answer[0][MONITOR][1], answer[1][0][1]
    deadline = time.monotonic() + 10
    while len(bands := object_bands(screen(env, root, "start.png"), movie)) != 1 and time.monotonic() < deadline:
        time.sleep(0.5)
    if len(bands) != 1:
        failures.append(f"the movie window does not show the picture's object alone: {bands}")
        return demo
    band = bands[0]
    click(env, (band[2] + band[3]) // 2, (band[0] + band[1]) // 2)
    time.sleep(0.5)

    # The tab opened after the picture was selected.
    strip = (explorer[0], explorer[1], explorer[2], explorer[1] + 24)
    tab, read = find_by_text(lambda: words(screen(env, root, "tabs.png"), strip, root, "tabs"), "Déplacer", 3)
    if not tab:
        failures.append(f"tesseract finds no \"Déplacer\" tab in the media pool: {read}")
        return demo
    click(env, *centre(tab))
    time.sleep(2.0)
    page = (explorer[0], explorer[1] + 30, explorer[2], explorer[3])
    labels = words(screen(env, root, "page.png"), page, root, "page", light_text=False)
    for name, value in (("Largeur", CROP[0]), ("Gauche", CROP[2]), ("Haut", CROP[3])):
        label = next((r for t, r in labels if t == name), None)
        row = (label[1] + label[3]) // 2 if label else 0
        shown = [r for t, r in labels if label and t.isdigit() and r[0] > label[2] and r[1] <= row <= r[3]]
        if not shown:
            failures.append(f"the move tab shows no \"{name}\" field with its value: {[t for t, _ in labels]}")
            return demo
        click(env, *centre(min(shown)))
        time.sleep(0.3)
        xdo(env, "key", "End")
        xdo(env, "key", *["BackSpace"] * 6)
        xdo(env, "type", str(value))
        xdo(env, "key", "Return")
        time.sleep(1.0)
    time.sleep(1.5)

    rgb = screen(env, root, "zoomed.png")
    rough = rs.saturated_box(rgb, monitor)
    if not rough:
        failures.append("no picture shows in the monitor")
        return demo
    value, place = rs.fit_picture(rgb, rough, lambda w, h: cropped(picture, w, h), SIZE[0] / SIZE[1])
    whole = Image.open(picture).convert("RGB")
    before = rs.psnr(rgb[place[1]:place[3], place[0]:place[2]],
                     np.asarray(whole.resize((place[2] - place[0], place[3] - place[1]), Image.BILINEAR)).astype(float))
    print(f"the monitor's picture {place} against ffmpeg's crop of the middle half: PSNR {value:.1f} dB "
          f"(against the whole picture: {before:.1f} dB)")
    if value < WANTED:
        failures.append(f"the monitor does not show the picture zoomed to 200 %: PSNR {value:.1f} dB")
    if demo.process.poll() is not None:
        failures.append(f"the program ended during the check ({demo.process.returncode})")
    return demo


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
