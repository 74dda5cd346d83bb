#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made of a red ImageMagick
picture and a sox tone at -30 dBFS, and drives its movie selector on the editing screen with
xdotool. Ctrl+Alt+N, answered "Annuler" (keep the movie), opens a second, empty movie: the
selector, beside the media explorer and the video monitor and covered by neither, then shows two
entries in the order of the program's movies, the red one first (numpy on ImageMagick's
screenshots). A click on the first entry makes its movie the active window (the program's own list
of its windows) and its entry the pressed one; a double click on the second makes that movie active
and keeps the editing screen. The volume button over the hovered first entry opens the movie's
volume popup; its slider clicked up to its top, the popup closed and the movie saved by its save command,
movanto-edit's dump of the saved file shows 655350 on its sound object and the saved movie's
mixdown is 10 times as loud as the original's (numpy's rms).

Usage: movie_selector_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, focus, own_folders, start_on_edit_screen, windows, xdo  # noqa: E402
from sound_files import frames  # noqa: E402
from xvfb_support import key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "convert", "sox", "crudini")
SELECTOR, EXPLORER, MONITOR = 0x100, 0x4, 0x2
ITEM = (150, 118)  # the entry's background picture of the skin
# The inside of the entry's background, 5 pixels in from its corner: standard, pressed, hovered.
FACES = {"standard": (91, 103, 123), "pressed": (71, 81, 99), "hovered": (106, 120, 142)}
BORDERS = ((130, 146, 168), (84, 170, 176))
VOLUME_BUTTON = (112, 22, 128, 38)  # where the skin shows the volume button over an entry
POPUP_SLIDER_TOP = (27, 8)  # the top of the popup's slider track, in its client area


def shot(env, work, name):
    path = os.path.join(work, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "selector-" + name + ".png"))
    return np.asarray(Image.open(path).convert("RGB")).astype(int)


def entries(picture, rect):
    """The selector's entries inside its screen rectangle, top to bottom: (left, top, face, red),
    found by the left border column of their background pictures; face is the background's state,
    red whether the entry's thumbnail is mostly the red picture."""
    left, top, right, bottom = rect
    part = picture[top:bottom, left:right]
    border = np.zeros(part.shape[:2], bool)
    for colour in BORDERS:
        border |= (np.abs(part - colour).sum(axis=2) <= 6)
    found = []
    columns = [x for x in range(part.shape[1]) if border[:, x].sum() >= ITEM[1] - 4]
    if not columns:
        return found
    x = columns[0]
    y = 0
    while y < part.shape[0]:
        if border[y, x] and border[y:y + ITEM[1], x].sum() >= ITEM[1] - 4:
            face = tuple(part[y + 5, x + 5])
            state = min(FACES, key=lambda k: sum(abs(a - b) for a, b in zip(FACES[k], face)))
            inner = part[y + 22:y + 94, x + 15:x + 135]
            red = ((inner[:, :, 0] > 200) & (inner[:, :, 1] < 60) & (inner[:, :, 2] < 60)).mean() > 0.5
            found.append((left + x, top + y, state, bool(red)))
            y += ITEM[1]
        else:
            y += 1
    return found


def settled(what, ask, good, seconds=20):
    """ask() again every half second until good(answer) or the time is up: the last answer."""
    deadline = time.monotonic() + seconds
    while True:
        answer = ask()
        if good(answer) or time.monotonic() > deadline:
            return answer
        time.sleep(0.5)


def new_window(env, before, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        shown = [w for w in windows(env, ".*") if w not in before]
        if shown:
            return shown[0]
        time.sleep(0.2)
    return None


def rms(samples):
    return float(np.sqrt(np.mean(samples.astype(float) ** 2)))


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        picture, tone, film = (os.path.join(root, n) for n in ("rouge.bmp", "tone.wav", "Film.OVQ"))
        subprocess.run(["convert", "-size", "320x240", "xc:red", picture], check=True, timeout=30)
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-b", "16", "-c", "2", tone, "synth", "2", "sine", "440",
                        "vol", "-30dB"], check=True, timeout=30)
        made = subprocess.run([edit, "new:2", "-", "--save", film], input=f"place-picture {picture} 0 0\n"
                              f"place {tone} 1 0\n", text=True, capture_output=True, timeout=120,
                              env=dict(os.environ, MOVANTO_HEADLESS="1"))
        if made.returncode:
            return report([f"movanto-edit made no movie: {made.stderr}"])
        original = os.path.join(root, "original.wav")
        mixed = subprocess.run([edit, "--mixdown", original, film, "-"], input="", text=True, capture_output=True,
                               timeout=120, env=dict(os.environ, MOVANTO_HEADLESS="1"))
        if mixed.returncode:
            return report([f"movanto-edit made no mixdown of the movie: {mixed.stderr}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        control = env["MOVANTO_CAPTURE_DIR"]
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            listed = settled("start", lambda: layout_windows(env, control, frame),
                             lambda a: a and SELECTOR in a[0] and a[0][SELECTOR][0] and len(a[1]) == 1)
            if not listed or SELECTOR not in listed[0]:
                return report(["the editing screen shows no movie selector"])
            rect = listed[0][SELECTOR][1]
            # Where a person sees it: covered neither by the explorer nor by the video monitor.
            for other, name in ((EXPLORER, "media explorer"), (MONITOR, "video monitor")):
                o = listed[0].get(other)
                if o and o[0] and o[1][0] < rect[2] and rect[0] < o[1][2] and o[1][1] < rect[3] and rect[1] < o[1][3]:
                    failures.append(f"the {name} {o[1]} covers the movie selector {rect}")
            first = settled("one movie", lambda: entries(shot(env, root, "one"), rect), lambda e: len(e) == 1)
            print("one movie: the selector's entries", first)
            if len(first) != 1 or not first[0][3]:
                failures.append(f"the selector does not show the one red movie: {first}")

            # A second movie: Ctrl+Alt+N asks whether to close the first; "Annuler" keeps it.
            focus(env, frame)
            shown = set(windows(env, ".*"))
            xdo(env, "key", "--clearmodifiers", "ctrl+alt+n")
            asked = new_window(env, shown)
            if not asked:
                return report(failures + ["Ctrl+Alt+N asked nothing about the movie that has objects"])
            time.sleep(0.5)
            key_to_closing_window(env, asked, "Escape")
            listed = settled("two movies", lambda: layout_windows(env, control, frame),
                             lambda a: a and len(a[1]) == 2)
            movies = [m[2] for m in listed[1]] if listed else []
            print("after Ctrl+Alt+N and Annuler the movies, the active first:", movies)
            if len(movies) != 2 or movies[0] == os.path.basename(film):
                return report(failures + [f"Ctrl+Alt+N did not open a second, active movie: {movies}"])
            two = settled("two movies", lambda: entries(shot(env, root, "two"), rect), lambda e: len(e) == 2)
            print("two movies: the selector's entries", two)
            if len(two) != 2 or [e[3] for e in two] != [True, False]:
                return report(failures + [f"the selector does not show the red movie, then the new one: {two}"])
            if two[1][2] != "pressed":
                failures.append(f"the new, active movie's entry is not the pressed one: {two}")

            def centre(entry):
                return str(entry[0] + ITEM[0] // 2), str(entry[1] + ITEM[1] // 2 + 20)

            # A click on the first entry: its movie's window becomes the active one.
            xdo(env, "mousemove", *centre(two[0]), "click", "1")
            listed = settled("click", lambda: layout_windows(env, control, frame),
                             lambda a: a and a[1] and a[1][0][2] == os.path.basename(film))
            movies = [m[2] for m in listed[1]] if listed else []
            print("after a click on the first entry the movies, the active first:", movies)
            if not movies or movies[0] != os.path.basename(film):
                failures.append(f"a click on the red movie's entry did not activate its window: {movies}")
            xdo(env, "mousemove", str(rect[0] + 2), str(rect[1] + 2))
            clicked = settled("click", lambda: entries(shot(env, root, "clicked"), rect),
                              lambda e: len(e) == 2 and e[0][2] == "pressed")
            if len(clicked) != 2 or clicked[0][2] != "pressed" or clicked[1][2] == "pressed":
                failures.append(f"after the click the red movie's entry is not the only pressed one: {clicked}")

            # A double click on the second: that movie is active and the editing screen stays.
            xdo(env, "mousemove", *centre(two[1]), "click", "--repeat", "2", "--delay", "80", "1")
            listed = settled("double click", lambda: layout_windows(env, control, frame),
                             lambda a: a and a[1] and a[1][0][2] != os.path.basename(film))
            movies = [m[2] for m in listed[1]] if listed else []
            print("after a double click on the second entry the movies, the active first:", movies)
            if not movies or movies[0] == os.path.basename(film):
                failures.append(f"a double click on the new movie's entry did not activate its window: {movies}")
            if not listed or not listed[0].get(SELECTOR, (False,))[0]:
                failures.append("after the double click the editing screen with its selector is gone")

            # The volume button over the hovered first entry opens the movie's volume popup.
            button = (two[0][0] + (VOLUME_BUTTON[0] + VOLUME_BUTTON[2]) // 2,
                      two[0][1] + (VOLUME_BUTTON[1] + VOLUME_BUTTON[3]) // 2)
            xdo(env, "mousemove", str(button[0] - 30), str(button[1] + 30))
            time.sleep(0.3)
            xdo(env, "mousemove", str(button[0]), str(button[1]))
            time.sleep(0.8)
            shown = set(windows(env, ".*"))
            xdo(env, "click", "1")
            popup = new_window(env, shown)
            if not popup:
                return report(failures + ["the volume button over the red movie's entry opened no popup"])
            place = subprocess.run(["xdotool", "getwindowgeometry", "--shell", popup], env=env, capture_output=True,
                                   text=True, timeout=20).stdout
            where = dict(line.split("=") for line in place.split())
            print(f"the volume popup {popup} at {where}")
            shot(env, root, "popup")
            top = (int(where["X"]) + POPUP_SLIDER_TOP[0], int(where["Y"]) + POPUP_SLIDER_TOP[1])
            # Each click above the thumb takes the slider a page up, until it stands at its top.
            for _ in range(40):
                xdo(env, "mousemove", str(top[0]), str(top[1]), "click", "1")
            time.sleep(0.3)
            shot(env, root, "popup-top")
            # A click elsewhere (the selector's caption) closes the popup; every move is applied.
            xdo(env, "mousemove", str(rect[0] + 20), str(rect[1] + 10), "click", "1")
            deadline = time.monotonic() + 10
            while popup in windows(env, ".*") and time.monotonic() < deadline:
                time.sleep(0.2)
            if popup in windows(env, ".*"):
                failures.append("a click beside the volume popup did not close it")
            listed = layout_windows(env, control, frame)
            movies = [m[2] for m in listed[1]] if listed else []
            if not movies or movies[0] != os.path.basename(film):
                failures.append(f"the volume button did not make the red movie the active one: {movies}")
            before = os.path.getmtime(film)
            # The movie's save command (33116) as its menu item or tool-bar button sends it.
            # Written aside and renamed: the program would read a request caught half made as empty.
            with open(os.path.join(control, "command-request.part"), "w") as f:
                f.write("33116\n")
            os.rename(os.path.join(control, "command-request.part"), os.path.join(control, "command-request"))
            deadline, step = time.monotonic() + 20, 0
            while os.path.getmtime(film) == before and time.monotonic() < deadline:
                step += 1
                xdo(env, "mousemove", str(rect[0] + 2 + step % 10), str(rect[1] + 2))
                time.sleep(0.2)
            if os.path.getmtime(film) == before:
                failures.append("the save command did not save the red movie")
            close_with_alt_f4(env, demo, frame, failures, "movie selector")
        finally:
            if demo and demo.process.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()

        dumped = subprocess.run([edit, film, "-", "--save", os.path.join(root, "copy.ovq")], input="dump\n",
                                text=True, capture_output=True, timeout=120,
                                env=dict(os.environ, MOVANTO_HEADLESS="1"))
        sound = [line for line in dumped.stdout.splitlines() if line.startswith("track 1:")]
        print("the saved movie's sound objects:", sound)
        if not sound or not all(line.endswith("volume 655350") for line in sound):
            failures.append(f"the popup's slider at its top did not store 655350 on the sound: {dumped.stdout}"
                            f"{dumped.stderr}")
        louder = os.path.join(root, "louder.wav")
        mixed = subprocess.run([edit, "--mixdown", louder, film, "-"], input="", text=True, capture_output=True,
                               timeout=120, env=dict(os.environ, MOVANTO_HEADLESS="1"))
        if mixed.returncode:
            failures.append(f"movanto-edit made no mixdown of the saved movie: {mixed.stderr}")
        else:
            ratio = rms(frames(louder)) / rms(frames(original))
            print(f"the saved movie's mixdown is {ratio:.4f} times as loud as the original's")
            if abs(ratio - 10.0) > 0.05:
                failures.append(f"the saved movie's mixdown is {ratio:.4f} times the original's, not 10")
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
