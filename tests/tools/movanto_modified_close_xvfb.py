#!/usr/bin/python3
"""Runs movanto on an X server of its own, drops a sox-made WAVE file on its empty movie from the
desktop (xdnd_source.py, an XDND drag source) and closes the program with Alt+F4: a question
window asks to save the modified movie; a click on its "Annuler" keeps the program running with
the movie still open (the program's own list of its windows). Alt+F4 again and "Non" end it with 0.

With --saves: a new movie (sixteen tracks) takes the WAVE file, is saved by Ctrl+S under a name
typed into the file box (its window takes that name), takes the WAVE file again and is saved
again, once more by Ctrl+S and, in a second run, by "Oui" to the close question. Both files have
the same size and the same chunks (riff_walk.py, a struct walker of the movie format), sixteen
tracks in both counts of their header. In a third run File › "Charger film..." (the items found
by tesseract) refuses that file with a header of seventeen tracks ("Seules seize pistes sont
prises en compte.", read by tesseract) leaving no movie, File › "Nouveau film" still makes one,
and File › "Charger film..." opens the file the question wrote: the movie's window shows its name.

Usage: movanto_modified_close_xvfb.py MOVANTO [--saves]   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import FILE_BUTTON, focus, geometry, gone, start, start_on_edit_screen, windows, xdo
from xvfb_support import key_to_closing_window, report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "movanto", "project", "data"))
import riff_walk  # noqa: E402  (the movie format's walker)

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox")
SAVE_TOOLS = TOOLS + ("import", "tesseract")
# The question's buttons Oui, Non, Annuler along its bottom, from its bottom-right corner.
OUI, NON, ANNULER = (-190, -17), (-115, -17), (-40, -17)
# The file box's name field, from the box's top-left corner.
NAME_FIELD = (332, 257)
# The track count of a new movie.
TRACKS = 16


def question(env, before, timeout=10):
    """The window that came beside those shown before, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        new = [w for w in windows(env, ".") if w not in before]
        if new:
            return new[0]
        time.sleep(0.1)
    return None


def click_button(env, window, button):
    text = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, timeout=20).stdout
    left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", text).group(1))
    top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", text).group(1))
    width = int(re.search(r"Width:\s+(\d+)", text).group(1))
    height = int(re.search(r"Height:\s+(\d+)", text).group(1))
    xdo(env, "mousemove", str(left + width + button[0]), str(top + height + button[1]), "click", "1")


def close_and_answer(env, frame, button):
    """Alt+F4 to the frame, then a click on the question's button; the question window, or None
    when none came."""
    before = windows(env, ".")
    # After a question the keyboard focus is on no window of the program: a click gives it back
    # to the frame.
    focus(env, frame)
    xdo(env, "click", "1")
    xdo(env, "key", "alt+F4")
    asked = question(env, before)
    if asked:
        click_button(env, asked, button)
    return asked


def close_answering_non(env, demo, frame, timeout=30):
    """Alt+F4 to the frame and "Non" to each save question that follows: the program's exit code,
    or None when it did not end within the time-out."""
    shown = windows(env, ".")
    asked = close_and_answer(env, frame, NON)
    code = None
    deadline = time.monotonic() + timeout
    while asked and code is None and time.monotonic() < deadline:
        try:
            code = demo.wait(timeout=2)
        except subprocess.TimeoutExpired:
            again = question(env, shown, timeout=1)
            if again:
                click_button(env, again, NON)
    return code


def drop_wave(env, control, frame, wave, dx):
    """The WAVE file dropped from the desktop into the movie's tracks, dx right of their middle:
    what failed, or None."""
    answer = layout_windows(env, control, frame)
    if not answer or len(answer[1]) != 1:
        return f"the program did not show one movie window: {answer and answer[1]}"
    left, top, right, bottom = answer[1][0][1]
    drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"), str((left + right) // 2 + dx),
                           str(top + (bottom - top) // 4), wave], env=env, capture_output=True, text=True, timeout=60)
    time.sleep(0.5)
    return None if drop.returncode == 0 else f"the drop did not finish: {drop.stderr[-400:]}"


def answer_file_box(env, before, path):
    """The file box that came beside the windows shown before takes the path typed into its name
    field and Return: False when no box came."""
    box = question(env, before)
    if not box:
        return False
    time.sleep(0.5)
    text = subprocess.run(["xwininfo", "-id", box], env=env, capture_output=True, text=True, timeout=20).stdout
    left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", text).group(1))
    top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", text).group(1))
    xdo(env, "mousemove", str(left + NAME_FIELD[0]), str(top + NAME_FIELD[1]), "click", "1")
    time.sleep(0.3)
    xdo(env, "key", "End", "shift+Home")
    xdo(env, "type", path)
    time.sleep(0.3)
    xdo(env, "key", "Return")
    return True


def changed(path, before, timeout=15):
    """Whether the file came or changed (its modification time) within the time-out."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and os.stat(path).st_mtime_ns != before:
            time.sleep(1.0)  # written through
            return True
        time.sleep(0.2)
    return False


def movie_names(env, control, frame):
    answer = layout_windows(env, control, frame)
    return [title for _, _, title in answer[1]] if answer else None


def walked(path):
    """The walker's chunk tree (one chunk a line) and faults of the file, and its header's two
    track counts."""
    data = open(path, "rb").read()
    faults, lines = [], []
    riff_walk.walk(data, 0, len(data), 0, faults, lines, "")
    tracks = struct.unpack_from("<ii", data, 20 + 8)[0], struct.unpack_from("<i", data, 20 + 112)[0]
    return lines, faults, tracks if data[12:16] == b"SVIP" else None


def save_run(program, root, by_question, failures):
    """One run on a display of its own: the WAVE file dropped into the new movie, Ctrl+S under the
    name typed into the file box, the WAVE file dropped again, then saved by Ctrl+S or by "Oui" to
    the close question. The film's path, or None."""
    what = "the close question" if by_question else "Ctrl+S"
    base, control = program_folders(root)
    wave, film = os.path.join(root, "tone.wav"), os.path.join(root, "film2.OVQ")
    subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                    "vol", "0.5"], check=True, timeout=30)
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return None
    env.update(base, MOVANTO_CAPTURE_DIR=control)
    demo = None
    try:
        demo, frame = start_on_edit_screen(program, env)
        if not frame:
            failures.append(f"{what}: xdotool found no main frame within 60 s")
            return None
        time.sleep(1.0)
        problem = drop_wave(env, control, frame, wave, -150)
        if problem:
            failures.append(f"{what}: {problem}")
            return None
        before = windows(env, ".")
        focus(env, frame)
        xdo(env, "key", "ctrl+s")
        if not answer_file_box(env, before, film) or not changed(film, None):
            failures.append(f"{what}: Ctrl+S on the new movie wrote no file through the file box")
            return None
        names = movie_names(env, control, frame)
        if names != ["film2.OVQ"]:
            failures.append(f"{what}: after the save the movie's window is named {names}, not film2.OVQ")
        problem = drop_wave(env, control, frame, wave, 150)
        if problem:
            failures.append(f"{what}: {problem}")
            return None
        first = os.stat(film).st_mtime_ns
        if by_question:
            if not close_and_answer(env, frame, OUI):
                failures.append("closing the movie changed since Ctrl+S asked nothing")
                return None
        else:
            focus(env, frame)
            xdo(env, "key", "ctrl+s")
        if not changed(film, first):
            failures.append(f"{what}: the second save did not write the film")
            return None
        if not by_question:
            close_and_answer(env, frame, NON)  # nothing is left to ask about
        try:
            code = demo.wait(timeout=20)
            if code != 0:
                failures.append(f"{what}: the program ended with {code}")
        except subprocess.TimeoutExpired:
            failures.append(f"{what}: the program did not end within 20 s of Alt+F4")
        return film
    finally:
        if demo:
            demo.stop()
        xvfb.terminate()
        xvfb.wait()


def read_words(env, root, box, light, name):
    """The words tesseract reads in the box (left, top, right, bottom) of the screen, light or dark
    text, each with its middle on the screen."""
    import numpy as np
    from PIL import Image
    shot = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, timeout=30)
    grey = np.asarray(Image.open(shot).convert("L").crop(box)).astype(float)
    page = Image.fromarray(np.where(grey > 170 if light else grey < 110, 0, 255).astype(np.uint8))
    page = page.resize((page.width * 3, page.height * 3), Image.LANCZOS)
    read = os.path.join(root, name + "-read.png")
    page.save(read)
    done = subprocess.run(["tesseract", read, "-", "--psm", "11", "tsv"], capture_output=True, text=True, timeout=60)
    found = []
    for line in done.stdout.splitlines()[1:]:
        f = line.split("\t")
        if len(f) == 12 and f[11].strip():
            x, y, w, h = (int(v) // 3 for v in f[6:10])
            found.append((f[11].strip(), (box[0] + x + w // 2, box[1] + y + h // 2)))
    return found


def menu_item(env, root, frame, word):
    """The File menu opened by its button, and where tesseract reads the word among its items
    (dark text on the light menu): the item's middle on the screen, or None."""
    left, top = geometry(env, frame)
    xdo(env, "mousemove", str(left + FILE_BUTTON[0]), str(top + FILE_BUTTON[1]), "click", "1")
    time.sleep(1.0)
    box = (left, top + FILE_BUTTON[1] + 10, left + 320, top + FILE_BUTTON[1] + 420)
    found = read_words(env, root, box, False, "file-menu")
    for text, middle in found:
        if text == word:
            return middle
    print("tesseract read in the file menu:", " ".join(text for text, _ in found))
    return None


# The words tesseract read in the last file box that open_by_menu answered.
FILE_BOX_WORDS = []


def open_by_menu(env, root, frame, film):
    """File › "Charger film..." and the film typed into its box; then the message that came (the
    notice of a film loaded, or a refusal): the words tesseract read on it, after Return answered
    it ([] without a message). None when the menu item or the box was not found."""
    focus(env, frame)
    item = menu_item(env, root, frame, "Charger")
    if not item:
        return None
    before = windows(env, ".")
    xdo(env, "mousemove", str(item[0]), str(item[1]), "click", "1")
    box = question(env, before)
    if box:
        time.sleep(0.5)
        place = geometry(env, box, size=True)
        if place:
            left, top, width, height = place
            FILE_BOX_WORDS[:] = [text for text, _ in read_words(env, root, (left, top, left + width, top + height),
                                                                 False, "file-box")]
    if not answer_file_box(env, before, film):
        return None
    time.sleep(2.0)
    message = question(env, before, timeout=5)
    if not message:
        return []
    time.sleep(0.5)
    place = geometry(env, message, size=True)
    words = []
    if place:
        left, top, width, height = place
        words = [text for text, _ in read_words(env, root, (left, top, left + width, top + height), True, "message")]
    key_to_closing_window(env, message, "Return")
    time.sleep(1.0)
    return words


def load_run(program, root, film, failures):
    """A third run: File › "Charger film..." on the film with a header of one track more is
    refused with "Seules seize pistes sont prises en compte." and leaves no movie; File ›
    "Nouveau film" makes one all the same; File › "Charger film..." on the film opens it: its
    window shows the film's name."""
    wider = os.path.join(root, "film17.OVQ")
    data = bytearray(open(film, "rb").read())
    struct.pack_into("<i", data, 20 + 8, TRACKS + 1)
    struct.pack_into("<i", data, 20 + 112, TRACKS + 1)
    open(wider, "wb").write(data)
    base, control = program_folders(root)
    xvfb, env = start_display(screen="1280x1024x24")
    if not env:
        return
    env.update(base, MOVANTO_CAPTURE_DIR=control)
    demo = None
    try:
        demo, frame = start_on_edit_screen(program, env)
        if not frame:
            failures.append("loading: xdotool found no main frame within 60 s")
            return
        time.sleep(1.0)
        words = open_by_menu(env, root, frame, wider)
        if words is None:
            failures.append("File › \"Charger film...\" was not found or showed no file box")
            return
        names = movie_names(env, control, frame)
        print(f"the film of {TRACKS + 1} tracks: the message reads {' '.join(words)!r}; the movies are {names}")
        if "seize" not in words or names != []:
            failures.append(f"the film of {TRACKS + 1} tracks was not refused with its message: {words}, {names}")
        # The box offers the movie files by their type ("Films (*.ovq)"), not an empty "Type".
        if "Films" not in FILE_BOX_WORDS:
            failures.append(f"the file box of \"Charger film...\" names no file type: it reads {FILE_BOX_WORDS}")
        focus(env, frame)
        item = menu_item(env, root, frame, "Nouveau")
        if item:
            xdo(env, "mousemove", str(item[0]), str(item[1]), "click", "1")
            time.sleep(2.0)
        names = movie_names(env, control, frame)
        if not item or names is None or len(names) != 1:
            failures.append(f"after the refusal File › \"Nouveau film\" made no movie: {names}")
        # The notice of a film loaded ("FilmLoadingHint") is answered like any message.
        if open_by_menu(env, root, frame, film) is None:
            failures.append("File › \"Charger film...\" was not found or showed no file box")
            return
        names = movie_names(env, control, frame)
        if names != ["film2.OVQ"]:
            failures.append(f"File › \"Charger film...\" did not open the film: the movies are {names}")
        else:
            print("File › \"Charger film...\" opened", film)
        close_and_answer(env, frame, NON)
        try:
            demo.wait(timeout=20)
        except subprocess.TimeoutExpired:
            failures.append("after loading, Alt+F4 did not end the program within 20 s")
    finally:
        if demo:
            demo.stop()
        xvfb.terminate()
        xvfb.wait()


def saves(program):
    for tool in SAVE_TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        films = []
        # Runs of the same steps in folders of the same name length: the files differ only in
        # the save that wrote them last.
        for name, by_question in (("s", False), ("q", True)):
            os.mkdir(os.path.join(root, name))
            films.append(save_run(program, os.path.join(root, name), by_question, failures))
        if None in films:
            return report(failures)
        (ctrl_s, faults_s, tracks_s), (asked, faults_q, tracks_q) = walked(films[0]), walked(films[1])
        sizes = [os.path.getsize(f) for f in films]
        print(f"Ctrl+S wrote {sizes[0]} bytes, the close question {sizes[1]}; header tracks {tracks_s}, {tracks_q}")
        for what, faults in (("Ctrl+S", faults_s), ("the close question", faults_q)):
            failures.extend(f"the walker on the file {what} wrote: {f}" for f in faults)
        if sizes[0] != sizes[1] or ctrl_s != asked:
            failures.append("the close question wrote another file than Ctrl+S: " +
                            "; ".join(f"{a!r} / {b!r}" for a, b in zip(ctrl_s, asked) if a != b)[:600])
        for tracks in (tracks_s, tracks_q):
            if tracks != (TRACKS, TRACKS):
                failures.append(f"the header's track counts are {tracks}, not {TRACKS}")
        if not any(l.strip().startswith("LIST trck") for l in ctrl_s):
            failures.append("the walker found no track list in the film")
        os.mkdir(os.path.join(root, "l"))
        load_run(program, os.path.join(root, "l"), films[1], failures)
    return report(failures)


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave = os.path.join(root, "tone.wav")
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            movies = answer[1] if answer else []
            if len(movies) != 1:
                return report([f"the program did not start with one movie window: {movies}"])
            left, top, right, bottom = movies[0][1]
            # The drop lands in the movie's tracks, right of the screen's panel.
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                                   str((left + right) // 2 + 100), str(top + (bottom - top) // 4), wave],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                return report([f"the drop did not finish: {drop.stderr[-400:]}"])
            time.sleep(0.5)

            asked = close_and_answer(env, frame, ANNULER)
            if not asked:
                failures.append("closing the modified movie asked nothing")
                return report(failures)
            if not gone(env, asked):
                failures.append("Annuler did not close the question")
            time.sleep(0.5)
            answer = layout_windows(env, control, frame)
            if demo.process.poll() is not None:
                failures.append(f"Annuler ended the program ({demo.process.returncode})")
                return report(failures)
            if not answer or len(answer[1]) != 1:
                failures.append(f"after Annuler the movie is not open: {answer}")
            else:
                print("Annuler kept the program and its movie:", answer[1][0][2])

            if not close_and_answer(env, frame, NON):
                failures.append("the second close asked nothing")
                return report(failures)
            try:
                code = demo.wait(timeout=10)
                if code != 0:
                    failures.append(f"the program ended with {code}")
                else:
                    print("Non ended the program with 0")
            except subprocess.TimeoutExpired:
                failures.append("Non did not end the program within 10 s")
            logs = glob.glob(os.path.join(root, "shared", "**", "movanto.log"), recursive=True)
            text = open(logs[0], errors="replace").read() if logs else ""
            if not re.search(r"file drop: 1 paths on track \d+ at \d+: 1 objects", text):
                failures.append("the log does not tell of the dropped file")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["--saves"]):
        print(__doc__)
        sys.exit(2)
    sys.exit(saves(sys.argv[1]) if sys.argv[2:] else main(sys.argv[1]))
