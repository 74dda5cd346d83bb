#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person uses it with xdotool, in two starts.

First start: a fresh account shows the import screen (its buttons open their dialogs and the
recorder: the capture dialog's and the recorder's checks go through them).

Second start, on a movie movanto-edit made of two ffmpeg clips one after the other: the media
pool's "Transitions" tab, then each category button its bar shows; the list of each names every
transition shipped in that category's folder (the ffmpeg masks in the program's "Plugins"
folder, named by their file names; tesseract on the list). Then "Fondu" of "Standard" is dragged
from the list onto the cut between the clips and the movie saved with Ctrl+S: the struct walker
reads the second clip starting the mask's one second (25 frames) before the first one's end.

Usage: movanto_explorer_transitions_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a
tool is missing)
"""

import os
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

from effect_pages_xvfb import (bar_buttons, centre, click, find_by_text, folded, on_own_display,  # noqa: E402
                               read_face, save_with_ctrl_s, words)
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import WIDE_FRAME, set_frame, settings_file, start, xdo  # noqa: E402
from movanto_transition_drop_xvfb import clips_run, ffmpeg  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402
import road_test as rt  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "import", "tesseract")
EXPLORER, IMPORT = 0x4, 0x80  # the layout's windows
GREYED = ()  # every import button has its work now
# The transition category buttons and their folders below the transitions folder.
CATEGORIES = {"Standard": "standard", "Séquences 3D": "3dSeries", "Morphing 3D": "3dMorph",
              "Carreau 3D": "3dTiles", "Standard 3D": "3dStandard", "Modèle": "Symmetry",
              "Balayage": "Wipes", "Glissement": "Slides", "Objets": "Objects"}
CLIP_SECONDS = 3
MASK_SECONDS = 1.0


def import_screen(program, root, env, control, failures):
    """The four capture buttons of the import screen do nothing when clicked."""
    demo, frame = start(program, env)
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or IMPORT not in answer[0] or not answer[0][IMPORT][0]:
        failures.append(f"a fresh start does not show the import screen: {answer}")
        return demo
    panel = answer[0][IMPORT][1]
    read = words(screen(env, root, "import.png"), panel, root, "import", light_text=False)
    for name in GREYED:
        button, _ = find_by_text(lambda: read, name, 1)
        if not button:
            failures.append(f"tesseract finds no \"{name}\" on the import screen: {[t for t, _ in read]}")
            continue
        before = screen(env, root, "before.png")[panel[1]:panel[3], panel[0]:panel[2]]
        click(env, *centre(button))
        time.sleep(1.0)
        xdo(env, "mousemove", str(panel[2] + 40), str(panel[1] + 10))  # no hover left on the panel
        time.sleep(0.5)
        after = screen(env, root, "after.png")[panel[1]:panel[3], panel[0]:panel[2]]
        changed = int((np.abs(after - before).sum(axis=2) > 30).sum())
        print(f"a click on \"{name}\" changes {changed} pixels of the import panel")
        if changed:
            failures.append(f"\"{name}\" is not greyed: a click changed {changed} pixels of the import panel")
    if demo.process.poll() is not None:
        failures.append(f"the program ended on the import screen ({demo.process.returncode})")
    return demo


def category_buttons(env, root, explorer):
    rgb = screen(env, root, "bar.png")
    return [(read_face(rgb, (b[0] + 2, b[1] + 2, b[2] - 2, b[3] - 2), True, root, f"button{i}"), b)
            for i, b in enumerate(bar_buttons(rgb, explorer))]


def list_words(env, root, explorer, bar):
    """The words of the file list right of the bar (dark text on the white list)."""
    box = (bar[2] + 8, explorer[1] + 50, explorer[2] - 16, explorer[3] - 50)
    return words(screen(env, root, "list.png"), box, root, "list", light_text=False)


def transitions_tab(program, edit, root, env, control, failures):
    plugins = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(program))), "share", "movanto",
                           "Plugins")
    first, second = os.path.join(root, "first.avi"), os.path.join(root, "second.avi")
    for path, source in ((first, "testsrc"), (second, "smptebars")):
        ffmpeg("-f", "lavfi", "-i", f"{source}=d={CLIP_SECONDS}:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt",
               "bgr24", path)
    film = os.path.join(root, "Film.ovq")
    made = subprocess.run([edit, "--save", film, "new:2:48000", "-"], text=True, capture_output=True,
                          input=f"place {first} 0 0\nplace {second} 0 {CLIP_SECONDS * 48000}\n",
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    if made.returncode:
        failures.append(f"movanto-edit: {made.stderr}")
        return None
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if not ini:
        failures.append("the first start wrote no settings file")
        return None
    subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
    set_frame(ini, WIDE_FRAME)
    demo, frame = start(program, env, [film])
    if not frame:
        failures.append("xdotool found no main frame on the second start")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or EXPLORER not in answer[0] or len(answer[1]) != 1:
        failures.append(f"the second start shows no media pool and one movie: {answer}")
        return demo
    explorer, movie = answer[0][EXPLORER][1], answer[1][0][1]
    strip = (explorer[0], explorer[1], explorer[2], explorer[1] + 24)
    tab, read = find_by_text(lambda: words(screen(env, root, "tabs.png"), strip, root, "tabs"), "Transitions", 3)
    if not tab:
        failures.append(f"tesseract finds no \"Transitions\" tab in the media pool: {read}")
        return demo
    click(env, *centre(tab))
    time.sleep(1.5)
    buttons = category_buttons(env, root, explorer)
    shown = {folded(text): rect for text, rect in buttons}
    standard = None
    for caption, folder in CATEGORIES.items():
        button = shown.get(folded(caption))
        if not button:
            failures.append(f"the transitions tab's bar shows no \"{caption}\": {[t for t, _ in buttons]}")
            continue
        shipped = sorted(os.path.splitext(n)[0] for n in os.listdir(os.path.join(plugins, folder))
                         if n.lower().endswith(".avi"))
        if not shipped:
            failures.append(f"the program ships no transition in {folder}")
        click(env, *centre(button))
        time.sleep(1.0)
        for _ in range(4):
            listed = list_words(env, root, explorer, button)
            read = {folded(t) for t, _ in listed}
            # A name is found by one of its longer words (tesseract may misread another).
            missing = [n for n in shipped if not any(folded(w) in read for w in n.split() if len(w) > 3)]
            if not missing:
                break
            time.sleep(0.5)
        print(f"\"{caption}\" lists {[t for t, _ in listed]}; shipped {shipped}")
        if missing:
            failures.append(f"\"{caption}\" does not list the shipped {missing}: {[t for t, _ in listed]}")
        if folder == "standard":
            standard = (button, listed)
    if not standard:
        return demo

    # "Fondu" dragged from the list onto the cut between the clips.
    button, _ = standard
    click(env, *centre(button))
    time.sleep(1.0)
    fade, listed = find_by_text(lambda: list_words(env, root, explorer, button), "Fondu", 3)
    run = clips_run(screen(env, root, "film.png"), movie)
    if not fade or not run or run[1] - run[0] < 60:
        failures.append(f"no \"Fondu\" in the list ({listed}) or no clips drawn in the movie ({run})")
        return demo
    x0, x1, y = run
    road = rt.Road(program, root, env)
    rt.drag(road, centre(fade), ((x0 + x1 + 1) // 2, y))
    time.sleep(1.0)
    if not save_with_ctrl_s(env, film, (y - 2, y + 2, x0 + 4, x0 + 8), failures):
        return demo
    objects, _ = rt.walk_movie(film)
    print(f"the saved movie's objects: {objects}")
    clips = sorted((o for o in objects if o[0] == 0 and o[1] in ("first.avi", "second.avi")), key=lambda o: o[2])
    held = [o for o in objects if o[1] == "Fondu.avi"]
    overlap = (CLIP_SECONDS - MASK_SECONDS, CLIP_SECONDS)
    if len(clips) != 2:
        failures.append(f"the saved movie's first track does not hold the two clips: {objects}")
    elif abs(clips[1][2] - overlap[0]) > 0.05 or abs(clips[0][3] - overlap[1]) > 0.05:
        failures.append(f"the transition did not join the clips over its {MASK_SECONDS} s: {clips}")
    if len(held) != 1 or abs(held[0][2] - overlap[0]) > 0.05 or abs(held[0][3] - overlap[1]) > 0.05:
        failures.append(f"the saved movie holds no \"Fondu\" over the clips' overlap {overlap}: {held}")
    if demo.process.poll() is not None:
        failures.append(f"the program ended during the check ({demo.process.returncode})")
    return demo


def run(program, edit, root, env, control, failures):
    demo = import_screen(program, root, env, control, failures)
    if demo:
        demo.stop()
    return transitions_tab(program, edit, root, env, control, failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
