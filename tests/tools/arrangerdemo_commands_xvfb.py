#!/usr/bin/python3
"""Runs arrangerdemo on an X server of its own on a movie file that movanto-edit made from a
sox-made WAVE file (two objects on two tracks) and presses the movie document's keys with xdotool:
Ctrl+Haut and Page suivante put the play cursor inside the first object, then come the
editing keys. After
each key the model dump the demo writes on SIGUSR1 is judged: Ctrl+A selects every object; T splits the selected object under the cursor at the cursor;
Suppr deletes the selected objects and Ctrl+Y deletes them again after Ctrl+Z; Ctrl+D puts beside
each selected object a selected copy a fifth of the longest selected object later; Ctrl+L gives
the selected objects one group number. Ctrl+Z after each edit gives back the objects of the dump
before it. The demo shows the main window's top tool bar below its window: its buttons Supprimer
and Annuler give the dumps Suppr and Ctrl+Z gave, and in ImageMagick's screenshot (PIL) the bar's
corner bands equal the skin bitmap's and its work display shows the movie's name. Ctrl+S writes the movie in place: reopened it holds the same objects, and a RIFF walk
finds them in a form of the same parts in the same order. SIGTERM ends the demo with status 0.

Usage: arrangerdemo_commands_xvfb.py ARRANGERDEMO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import configparser

import xvfb_support
from xvfb_support import Demo

RATE = 48000


def objects_of(text):
    """The dump's objects in track and time order: track, start, end, selected, source span, group."""
    found = []
    for line in text.splitlines():
        words = shlex.split(line)
        if words and words[0] == "object":
            fields = dict(zip(words[5::2], words[6::2]))
            found.append({"track": int(words[1]), "start": int(words[3]), "end": int(words[4]),
                          "selected": fields["selected"] == "1", "group": int(words[words.index("group") + 1]),
                          "source": (int(words[words.index("source") + 1]), int(words[words.index("source") + 2]))})
    return sorted(found, key=lambda o: (o["track"], o["start"]))


def rows_of(text):
    """The dump's track rows: x, width and the shown span."""
    rows = {}
    for line in text.splitlines():
        words = shlex.split(line)
        if words and words[0] == "track":
            fields = dict(zip(words[2::2], words[3::2]))
            rows[int(words[1])] = {"x": int(fields["x"]), "y": int(fields["y"]), "width": int(fields["width"]),
                                   "height": int(fields["height"]),
                                   "span": (int(words[-2]), int(words[-1]))}
    return rows


def cursor_of(text):
    words = text.split("\n", 1)[0].split()
    return int(words[words.index("cursor") + 1])


def window_of(demo, env):
    """The demo's arrangement window once it shows (within a minute), else None."""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and demo.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Film.OVQ"], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.2)
    return None


def form_parts(path):
    """The chunk ids and list kinds at the top of the file's RIFF form, in file order (read as an
    outside program reads RIFF: id, little-endian size, the body padded to an even length)."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF":
        return []
    end = min(len(data), 8 + struct.unpack_from("<I", data, 4)[0])
    parts, at = [], 12
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        parts.append((cid + b":" + data[at + 8:at + 12]) if cid == b"LIST" else cid)
        at += 8 + size + (size & 1)
    return [p.decode("latin-1") for p in parts]


def skin_folder(demo_program):
    """The staged skin's tool bar folder beside the demo."""
    return os.path.join(os.path.dirname(os.path.abspath(demo_program)), "..", "share", "movanto", "Bitmaps",
                        "woxgui.4.0", "mainscreen")


def button_centres(folder, names):
    """The centres of the named buttons in the editing screen's tool bar description."""
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, "TopToolbar.ini"), encoding="latin-1")
    centres = {}
    for name in names:
        left, top, right, bottom = (int(v) for v in ini[name]["rect"].split(","))
        centres[name] = ((left + right) // 2, (top + bottom) // 2)
    return centres


def tool_bar_place(demo):
    """Where the demo says its tool bar's dialog lies on the screen: left, top, width, height."""
    for line in demo.out().splitlines():
        words = line.split()
        if words[:3] == ["arrangerdemo:", "tool", "bar"] and len(words) == 7:
            left, top, right, bottom = (int(v) for v in words[3:])
            return left, top, right - left, bottom - top
    return None


def check_tool_bar_picture(env, work, folder, place, failures):
    """The tool bar in a screenshot of the screen: its corner bands are the skin bitmap's pixel for
    pixel and its work display's area shows text (toolbar_capture_check.py)."""
    if not shutil.which("import"):
        print("SKIP: ImageMagick's import is not installed; the tool bar's picture is not checked")
        return
    shot = os.path.join(work, "screen.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, capture_output=True, timeout=60)
    skin = configparser.ConfigParser(interpolation=None)
    skin.read(os.path.join(folder, "ToolbarSkin.ini"))
    top, bottom, left, right = skin["MAINFRAME"]["BANDS"].split(",")
    sleft, stop, _, sbottom = (int(v) for v in skin["MAINFRAME"]["STATUSBAR"].split(","))
    x, y, width, height = place
    checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "movanto", "views",
                           "toolbar_capture_check.py")
    done = subprocess.run([sys.executable, checker, shot, os.path.join(folder, skin["MAINFRAME"]["BITMAP"]),
                           str(x), str(y), str(width), str(height), top, bottom, left, right, str(sleft), str(stop),
                           str(width - 4), str(sbottom)], capture_output=True, text=True)
    if done.returncode != 0:
        failures.append(f"the tool bar's picture: {done.stdout.strip()} {done.stderr.strip()}")
    else:
        print(f"the tool bar at {x},{y} ({width} x {height}) shows the skin bitmap's corners and the work text")


def spans(objects):
    return [(o["track"], o["start"], o["end"], o["source"]) for o in objects]


def main():
    demo_program, edit_program = sys.argv[1], sys.argv[2]
    for tool in ("sox", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = xvfb_support.start_display(screen="1024x600x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        dump = os.path.join(work, "dump.txt")
        # The first object is 3 s long from 1 s, the second 1 s long from 5 s.
        film = xvfb_support.make_movie(edit_program, work, env, 3,
                                       f"place {{wave}} 0 {RATE}\nplace {{wave}} 2 {5 * RATE}\nsource 0 {RATE}\n", 4)
        if not film:
            return 1
        demo = Demo([demo_program, film, "--dump", dump, "--size", "1000x480", "--toolbar"], env)
        demos.append(demo)
        try:
            window = window_of(demo, env)
            if not window:
                raise RuntimeError("no arrangement window on the X server")
            time.sleep(0.5)

            def press(key):
                """The key to the demo's window; the dump once the demo has handled it."""
                subprocess.run(["xdotool", "windowfocus", window], env=env, capture_output=True)
                subprocess.run(["xdotool", "key", key], env=env, check=True)
                time.sleep(0.4)
                text = xvfb_support.request_dump(demo, dump)
                if text is None:
                    raise RuntimeError(f"no dump after {key}")
                return text

            first = xvfb_support.request_dump(demo, dump)
            if first is None:
                raise RuntimeError("no dump at the start")
            start = objects_of(first)
            placed = [(o["track"], o["start"], o["end"]) for o in start]
            if placed != [(0, RATE, 4 * RATE), (2, 5 * RATE, 6 * RATE)]:
                raise RuntimeError(f"the movie holds {placed}, not what the script made")
            # Zoomed in (Ctrl+Haut) the view shows half the movie, and Page suivante steps the play
            # cursor on by that much: into the first object.
            press("ctrl+Up")
            cursor = cursor_of(press("Next"))
            if cursor is None or not RATE < cursor < 4 * RATE:
                raise RuntimeError(f"Page suivante put the cursor at {cursor}, not inside the first object")

            selected = objects_of(press("ctrl+a"))
            if not all(o["selected"] for o in selected) or spans(selected) != spans(start):
                failures.append(f"Ctrl+A: {selected}, not every object selected and kept")

            def undone_to(before, what):
                """Ctrl+Z after an edit gives back the objects of the dump before it."""
                back = objects_of(press("ctrl+z"))
                if back != before:
                    failures.append(f"Ctrl+Z after {what} gave {back}, not {before}")

            # T: the selected object under the cursor becomes two that meet at the cursor, the
            # second going on in its source where the first stops; the other object stays.
            split = objects_of(press("t"))
            first_object, other = selected[0], selected[1]
            offset = cursor - first_object["start"]
            expected = [(0, first_object["start"], cursor, (first_object["source"][0],
                                                            first_object["source"][0] + offset)),
                        (0, cursor, first_object["end"], (first_object["source"][0] + offset,
                                                          first_object["source"][1])),
                        (2, other["start"], other["end"], other["source"])]
            if spans(split) != expected:
                failures.append(f"T gave {spans(split)}, not the split at the cursor {expected}")
            undone_to(selected, "T")

            after_delete = objects_of(press("Delete"))
            if after_delete:
                failures.append(f"Suppr left {after_delete}")
            undone_to(selected, "Suppr")
            redone = objects_of(press("ctrl+y"))
            if redone:
                failures.append(f"Ctrl+Y did not delete again: {redone}")
            undone_to(selected, "Ctrl+Y")

            # The tool bar's Supprimer and Annuler give the dumps of Suppr and Ctrl+Z.
            place = tool_bar_place(demo)
            if not place or not subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "arrangerdemo tools"],
                                               env=env, capture_output=True, text=True).stdout.split():
                raise RuntimeError(f"no tool bar on the X server (the demo said {place})")
            folder = skin_folder(demo_program)
            check_tool_bar_picture(env, work, folder, place, failures)
            centres = button_centres(folder, ("ID_EDIT2_UNDO", "ID_DELETE_OBJECTS"))

            def click(name):
                """A click on a tool bar button; the dump once the demo has handled it."""
                bx, by = centres[name]
                subprocess.run(["xdotool", "mousemove", str(place[0] + bx), str(place[1] + by), "click", "1"],
                               env=env, check=True)
                time.sleep(0.4)
                text = xvfb_support.request_dump(demo, dump)
                if text is None:
                    raise RuntimeError(f"no dump after the button {name}")
                return text

            by_button = objects_of(click("ID_DELETE_OBJECTS"))
            if by_button != after_delete:
                failures.append(f"the button Supprimer gave {by_button}, not Suppr's {after_delete}")
            by_button = objects_of(click("ID_EDIT2_UNDO"))
            if by_button != selected:
                failures.append(f"the button Annuler gave {by_button}, not Ctrl+Z's {selected}")

            # Ctrl+D: beside each selected object a selected copy a fifth of the longest later.
            before = objects_of(press("ctrl+a"))
            copied = objects_of(press("ctrl+d"))
            shift = max(o["end"] - o["start"] for o in before) // 5
            want = sorted([(o["track"], o["start"], o["end"], o["source"], False) for o in before] +
                          [(o["track"], o["start"] + shift, o["end"] + shift, o["source"], True) for o in before])
            got = sorted((o["track"], o["start"], o["end"], o["source"], o["selected"]) for o in copied)
            if got != want:
                failures.append(f"Ctrl+D gave {got}, not a selected copy of each {shift} later: {want}")
            undone_to(before, "Ctrl+D")

            # Ctrl+L: the selected objects, in no group before, share one group number.
            before = objects_of(press("ctrl+a"))
            if any(o["group"] for o in before):
                failures.append(f"the objects were grouped before Ctrl+L: {before}")
            grouped = objects_of(press("ctrl+l"))
            groups = {o["group"] for o in grouped}
            if len(groups) != 1 or 0 in groups or spans(grouped) != spans(before):
                failures.append(f"Ctrl+L gave the groups {sorted(groups)} to {spans(grouped)}, not one group")
            undone_to(before, "Ctrl+L")

            # Ctrl+S writes the edited movie in place. Reopened, the reader gives the same objects;
            # an outside walk of the RIFF form finds the tracks and objects of the dump, and the
            # form's parts in the order of the file the editing tool wrote.
            written_first = os.path.join(work, "first.ovq")
            shutil.copyfile(film, written_first)
            objects_of(press("ctrl+a"))
            saved = objects_of(press("ctrl+d"))
            stamp = os.stat(film).st_mtime_ns
            press("ctrl+s")
            deadline = time.monotonic() + 10
            while os.stat(film).st_mtime_ns == stamp and time.monotonic() < deadline:
                time.sleep(0.2)
            if os.stat(film).st_mtime_ns == stamp:
                raise RuntimeError("Ctrl+S did not write the movie file")
            # The first demo ends (its last dump written), then the file opens in a second one, asked
            # for its dump once its window shows: a signal before that would end it.
            demo.process.send_signal(signal.SIGTERM)
            demo.wait(timeout=20)
            reopened_dump = os.path.join(work, "reopened.txt")
            reopened = Demo([demo_program, film, "--dump", reopened_dump, "--size", "1000x480"], env)
            demos.append(reopened)
            if not window_of(reopened, env):
                raise RuntimeError("no window of the reopened movie")
            text = xvfb_support.request_dump(reopened, reopened_dump)
            if text is None:
                raise RuntimeError("no dump of the reopened movie")

            def kept(objects):
                return [(o["track"], o["start"], o["end"], o["source"], o["group"]) for o in objects]
            if kept(objects_of(text)) != kept(saved):
                failures.append(f"reopened after Ctrl+S: {kept(objects_of(text))}, not {kept(saved)}")
            walk = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "project_tree_check.py"),
                                   film], capture_output=True, text=True)
            counts = walk.stdout.strip().splitlines()[-1].split() if walk.stdout.strip() else []
            if walk.returncode != 0 or len(counts) != 4 or int(counts[2]) != len(saved):
                failures.append(f"the RIFF walk of the saved movie: {walk.stdout.strip()!r}, not {len(saved)} objects")
            if form_parts(film) != form_parts(written_first):
                failures.append(f"the saved form's parts {form_parts(film)} are not in the order "
                                f"{form_parts(written_first)} of the first writing")
            print(f"Ctrl+A, Suppr, Ctrl+Z, Ctrl+Y, T, Ctrl+D (copies {shift} later) and Ctrl+L judged on "
                  f"{len(before)} objects")
        except RuntimeError as e:
            failures.append(str(e))
        finally:
            xvfb_support.end_demos(demos, xvfb)
    return xvfb_support.verdict(failures, demos)


if __name__ == "__main__":
    sys.exit(main())
