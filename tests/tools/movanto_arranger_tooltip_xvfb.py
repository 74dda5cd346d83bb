#!/usr/bin/python3
"""Runs movanto on an X server of its own, drops an MP3 file lame made and mutagen tagged (ID3v2.4:
title, artist, album) on its empty movie from the desktop (xdnd_source.py), and rests the mouse on the
sound object drawn for it: after a second the tip shows "TITLE (LENGTH)", an empty line,
"Artiste: ARTIST" and "Album: ALBUM", its length the object's as a time code that agrees with
ffprobe's duration of the file; the tip's text is read from its window's name (xdotool), its
place is the resting point less (2, 18). A move off the object takes the tip away.

Usage: movanto_arranger_tooltip_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_film_drawn_xvfb import OBJECT, movie_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import geometry, start_on_edit_screen, xdo
from xvfb_support import report, start_display

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "lame", "ffprobe", "import")
TITLE, ARTIST, ALBUM = "Chanson du test", "Les Essais", "Disque de test"
FRAME_RATE = 25.0  # the new movie's, which its time codes count in


def tag(song):
    """Title, artist and album into the MP3 file as an ID3v2.4 tag, written by mutagen."""
    from mutagen.id3 import ID3, TALB, TIT2, TPE1
    tags = ID3()
    tags.add(TIT2(encoding=3, text=TITLE))
    tags.add(TPE1(encoding=3, text=ARTIST))
    tags.add(TALB(encoding=3, text=ALBUM))
    tags.save(song, v2_version=4)


def tip_windows(env):
    """{window: name} of the shown windows whose name holds the artist's line."""
    found = {}
    for window in xdo(env, "search", "--onlyvisible", "--name", "Artiste").stdout.split():
        name = xdo(env, "getwindowname", window).stdout.rstrip("\n")
        if name:
            found[window] = name
    return found


def named(env, pattern):
    return xdo(env, "search", "--onlyvisible", "--name", pattern).stdout.split()


def seconds_of(code):
    """A time code "hh:mm:ss.ff" (frames after the point) or "hh:mm:ss:ff" in seconds, else None."""
    match = re.fullmatch(r"(\d+):(\d{2}):(\d{2})[.:](\d{2})", code)
    if not match:
        return None
    h, m, s, f = (int(v) for v in match.groups())
    return h * 3600 + m * 60 + s + f / FRAME_RATE


def object_point(picture):
    """A point of the sound object's body: of the rows its colour spans mostly, the middle one, a
    quarter of the way along it (the middle of the object holds its volume handle, whose tip is
    the handle's)."""
    data, (width, height) = picture.load(), picture.size
    rows = {}
    for y in range(height):
        xs = [x for x in range(0, width, 2) if data[x, y] == OBJECT]
        if len(xs) > 20:
            rows[y] = (xs[0], xs[-1])
    if not rows:
        return None
    widest = max(b - a for a, b in rows.values())
    body = [y for y, (a, b) in rows.items() if (b - a) * 2 > widest]
    y = body[len(body) // 2]
    return rows[y][0] + (rows[y][1] - rows[y][0]) // 4, y


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, song = os.path.join(root, "tone.wav"), os.path.join(root, "song.mp3")
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wave, "synth", "3", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        subprocess.run(["lame", "--quiet", "-b", "128", wave, song], check=True, timeout=60)
        tag(song)
        probed = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", song],
                                capture_output=True, text=True, timeout=30).stdout.strip()
        duration = float(probed)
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
            rect, _ = movie_pixels(env, control, frame, root, "empty")
            if not rect:
                return report(["the program did not start with one movie window"])
            left, top, right, bottom = rect
            program_windows = named(env, "^movanto$")
            drop = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"),
                                   str((left + right) // 2), str(top + (bottom - top) // 4), song],
                                  env=env, capture_output=True, text=True, timeout=60)
            if drop.returncode != 0:
                return report([f"the drop did not finish: {drop.stderr[-400:]}"])
            # The object's place once two pictures in a row agree: the drop's first drawing may
            # come before the complete one a moment later, on a busy machine later still.
            point, seen, deadline = None, None, time.monotonic() + 20
            while time.monotonic() < deadline:
                time.sleep(0.5)
                _, picture = movie_pixels(env, control, frame, root, "dropped")
                found = object_point(picture) if picture else None
                if found is not None and found == seen:
                    point = found
                    break
                seen = found
            if point is None:
                point = seen
            if point is None:
                # The program says so when it cannot make an object of the file: its box, named
                # as the program, over the frame.
                boxes = [w for w in named(env, "^movanto$") if w not in program_windows]
                if boxes:
                    xdo(env, "key", "--window", boxes[0], "Return")
                    return report(["the program answered the MP3 file's drop with its load error (is mp3util.DLL built?)"])
                return report(["the dropped MP3 file is not drawn as a sound object"])
            # Rest on the object's body: the first move onto the tracks arms (when the drop's own
            # move did not), the next ones start the second's wait.
            x, y = left + point[0], top + point[1]
            before = tip_windows(env)
            for step in (4, 1, 0):
                xdo(env, "mousemove", str(x - step), str(y))
                time.sleep(0.3)
            # The tip comes a second after the rest; a loaded machine may take a few more.
            windows_before = set(named(env, "."))
            shown, deadline = {}, time.monotonic() + 10
            while not shown and time.monotonic() < deadline:
                time.sleep(0.3)
                shown = {w: n for w, n in tip_windows(env).items() if w not in before}
            if len(shown) != 1:
                others = [xdo(env, "getwindowname", w).stdout.strip() for w in named(env, ".")
                          if w not in windows_before]
                failures.append(f"resting on the MP3 object at ({x}, {y}) showed the tips {shown}"
                                f" (windows shown since: {others})")
            else:
                (window, text), = shown.items()
                match = re.fullmatch(r"(.*) \((.*)\)\n \n(.*)\n(.*)", text)
                length = seconds_of(match.group(2)) if match else None
                if (not match or match.group(1) != TITLE or match.group(3) != f"Artiste: {ARTIST}"
                        or match.group(4) != f"Album: {ALBUM}"):
                    failures.append(f"the tip over the MP3 object says {text!r}")
                elif length is None or abs(length - duration) > 0.1:
                    failures.append(f"the tip gives the length {match.group(2)!r}, ffprobe {duration:.3f} s")
                else:
                    print(f"the tip over the MP3 object: {text!r} (ffprobe: {duration:.3f} s)")
                place = geometry(env, window)
                if not place or abs(place[0] - (x - 2)) > 1 or abs(place[1] - (y - 18)) > 1:
                    failures.append(f"the tip stands at {place}, the resting point less (2, 18) is ({x - 2}, {y - 18})")
                # Off the object, the tip goes.
                xdo(env, "mousemove", str(left + 40), str(top + 60))
                time.sleep(0.3)
                xdo(env, "mousemove", str(left + 42), str(top + 60))
                time.sleep(0.7)
                if window in tip_windows(env):
                    failures.append("the tip stayed after the mouse left the object")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
