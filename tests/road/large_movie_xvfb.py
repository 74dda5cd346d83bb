#!/usr/bin/python3
"""A long movie in the program a person runs: movanto started as ./run.sh starts it (fresh home
and shared folder, openbox, an X server of its own) opens a movie of 20,000 objects written by the
test's own struct writer of the movie format (large_movie_writer.py) through File › "Ouvrir...";
the one object of the first track is dragged along its track for 3 s by xdotool, each motion
timed from the xdotool move to the first changed pixel of the track on the screen (read through
Xlib's XGetImage); the movie is saved through File › "Enregistrer sous...", and the struct walker
finds the object where it was dropped.

Load and save through the menus are timed beside their peers on the same file: read() of the whole
file, and write() of the saved bytes into a new file, fsync and rename over the old one (median
of five runs each; the save is "Enregistrer sous..." and four Ctrl+S after it, the load one).

Goals: every motion answered within 50 ms; the load within 3x and the save within 1.5x of their
peers. Each figure is printed with its goal; only with --goals (the benchmark's run,
bench_large_movie_menus) does a missed goal fail the run: in the test suite the check judges what
the program does, not how fast a loaded machine lets it.

Usage: large_movie_xvfb.py MOVANTO [--goals]   (exits 0 with "SKIP" when a tool is missing)
"""

import ctypes
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))

import large_movie_writer as writer  # noqa: E402
import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, xdo  # noqa: E402
from project_tree_check import chunks, zstring  # noqa: E402
from xvfb_support import key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract", "ffmpeg")
OBJECTS = 20000
DRAG_SECONDS = 3.0
ANSWER_MS = 50.0
LOAD_GOAL, SAVE_GOAL = 3.0, 1.5
QUIET_S = 0.3  # a move the screen has not answered by then changed nothing


class Screen:
    """Pixels of the X server's root window through Xlib (a region in a millisecond or two, where
    a screen shot by a program takes tens of them)."""

    class XImage(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                    ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                    ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                    ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(Screen.XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise OSError(f"no X display {display}")
        self.root = self.x.XDefaultRootWindow(self.display)

    def region(self, left, top, right, bottom):
        """The region's pixels (rows of 32-bit words)."""
        w, h = int(right - left), int(bottom - top)
        image = self.x.XGetImage(self.display, self.root, int(left), int(top), w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise OSError("XGetImage gave nothing")
        im = image.contents
        raw = ctypes.string_at(im.data, im.bytes_per_line * h)
        pixels = np.frombuffer(raw, np.uint32).reshape(h, im.bytes_per_line // 4)[:, :w].copy()
        # What XDestroyImage does for an image of XGetImage: its data and the record freed.
        self.x.XFree(ctypes.cast(im.data, ctypes.c_void_p))
        self.x.XFree(ctypes.cast(image, ctypes.c_void_p))
        return pixels

    def close(self):
        self.x.XCloseDisplay(self.display)


def spread(times):
    return f"{min(times) * 1000:.1f}-{max(times) * 1000:.1f} ms"


def peer_read(path, runs=5):
    """read() of the whole file, median of the runs, in seconds."""
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fd = os.open(path, os.O_RDONLY)
        while os.read(fd, 1 << 24):
            pass
        os.close(fd)
        times.append(time.perf_counter() - t0)
    print(f"read() of {path}: {spread(times)}")
    return statistics.median(times)


def peer_write(data, folder, runs=5):
    """write() of the bytes into a new file, fsync, rename over the old one and the folder synced,
    median of the runs, in seconds."""
    target = os.path.join(folder, "plain.bin")
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fd = os.open(target + ".new", os.O_CREAT | os.O_TRUNC | os.O_WRONLY, 0o644)
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view):]
        os.fsync(fd)
        os.close(fd)
        os.rename(target + ".new", target)
        d = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        os.fsync(d)
        os.close(d)
        times.append(time.perf_counter() - t0)
    os.remove(target)
    print(f"write, fsync and rename of {len(data)} bytes: {spread(times)}")
    return statistics.median(times)


def wait_until(condition, timeout, step=0.005):
    """Polls the condition until it holds: the time it first held (perf_counter), or None."""
    deadline = time.perf_counter() + timeout
    while True:
        now = time.perf_counter()
        if condition():
            return now
        if now > deadline:
            return None
        time.sleep(step)


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = rt.Road(program, root, env)
        os.makedirs(road.films)
        wave = os.path.join(road.films, "son.wav")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2", "-c:a", "pcm_s16le", wave],
                       check=True, timeout=60)
        movie = os.path.join(road.films, "grand.OVQ")
        data, placed = writer.movie(wave, OBJECTS)
        with open(movie, "wb") as f:
            f.write(data)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        screen = None
        try:
            screen = Screen(env["DISPLAY"])
            failures += run(road, screen, movie, placed)
        finally:
            if screen:
                screen.close()
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


def type_name(road, title, path, failures, what):
    """The name typed into the program's file dialog (the window named by the title pattern) as
    type_into_file_dialog does; the time Return was pressed (perf_counter), or None."""
    dialog = rs.new_window(road.env, title)
    if not dialog:
        failures.append(f"{what}: no window \"{title}\" opened within 15 s")
        return None
    box = None
    fields = []
    for _ in range(20):  # the dialog lays its fields out
        box = rs.window_rect(road.env, dialog)
        rgb = road.shot("dialog")
        fields = [f for f in rs.edit_fields(rgb, box) if not rs.has_arrow(rgb, f)] if box else []
        if fields:
            break
        time.sleep(0.2)
    if not fields:
        failures.append(f"{what}: the dialog at {box} shows no name field")
        return None
    rs.click(road.env, *rs.centre(fields[-1]))
    xdo(road.env, "key", "ctrl+a")
    xdo(road.env, "type", "--delay", "15", path)
    pressed = time.perf_counter()
    xdo(road.env, "key", "--delay", "0", "Return")
    return pressed


def visible(env):
    return set(xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split())


def walk(path):
    """The struct walker's objects of a movie file: (track, name, start, end) in samples."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        raise ValueError(f"{path} is not a movie file")
    found = []
    for cid, body, size in chunks(data, 12, 8 + int.from_bytes(data[4:8], "little")):
        if cid != b"LIST" or data[body:body + 4] != b"trks":
            continue
        track = -1
        for tid, tbody, tsize in chunks(data, body + 4, body + size):
            if tid != b"LIST" or data[tbody:tbody + 4] != b"trck":
                continue
            track += 1
            for sid, sbody, ssize in chunks(data, tbody + 4, tbody + tsize):
                if sid == b"LIST" and data[sbody:sbody + 4] == b"objs":
                    for oid, obody, osize in chunks(data, sbody + 4, sbody + ssize):
                        if oid == b"objc":
                            start, end = struct.unpack_from("<qq", data, obody + 16)
                            found.append((track, zstring(data[obody:obody + osize], 120, 32), start, end))
    return found


def key_alone(env, runs=5):
    """What a key sent by xdotool costs before the program sees it (a key nothing answers), median
    in seconds: the part of a timed menu command that is the tool's, printed as the bound."""
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        xdo(env, "key", "--delay", "0", "shift")
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


GOALS = "--goals" in sys.argv[2:]


def ratio_line(what, ours, peer, goal, key):
    ratio = ours / peer if peer > 0 else float("inf")
    print(f"{what}: ours {ours * 1000:.1f} ms, peer {peer * 1000:.1f} ms, {ratio:.1f}x (goal {goal}x; "
          f"xdotool's key alone {key * 1000:.1f} ms of ours)")
    return [] if ratio <= goal or not GOALS else [f"{what}: {ratio:.1f}x its peer (goal {goal}x)"]


def drag_timed(road, screen, arranger, left, right, failures):
    """The object pressed at its middle and moved along its track in steps for 3 s, each
    step's time from the xdotool move to the first changed pixel of the track's row; released.
    The latencies in ms (None for a move that changed nothing) and the last x."""
    env = road.env
    top, bottom = arranger.row(0)
    y = (top + bottom) // 2
    x = (left + right) // 2
    region = (arranger.left, top, arranger.right, bottom)
    xdo(env, "mousemove", str(x), str(y))
    xdo(env, "mousedown", "1")
    latencies = []
    started = time.perf_counter()
    # Along the track to the right and back, a few columns a move, until the time is up.
    step, lowest, highest = 12, x, x + (arranger.right - right) * 2 // 3
    while time.perf_counter() - started < DRAG_SECONDS:
        before = screen.region(*region)
        if not lowest <= x + step <= highest:
            step = -step
        x += step
        t0 = time.perf_counter()
        xdo(env, "mousemove", str(x), str(y))
        seen = wait_until(lambda: not np.array_equal(screen.region(*region), before), QUIET_S, step=0.001)
        latencies.append(None if seen is None else (seen - t0) * 1000)
    xdo(env, "mouseup", "1")
    return latencies, x


def settled(screen, region, quiet=0.5, timeout=20):
    """Waits until the region has not changed for `quiet` seconds."""
    last, since = screen.region(*region), time.perf_counter()
    deadline = since + timeout
    while time.perf_counter() < deadline:
        time.sleep(0.02)
        now = screen.region(*region)
        if not np.array_equal(now, last):
            last, since = now, time.perf_counter()
        elif time.perf_counter() - since >= quiet:
            return True
    return False


def zoom_in(road, screen, frame, failures, seconds=40):
    """"Zoom +" of the tool bar (found by tesseract) until the arranger shows less than the
    seconds: the arranger with its scale read from the ruler, or None with the failure told."""
    # The editing screen's tool bar shows once the loaded movie is drawn: a slow machine takes a while.
    deadline = time.monotonic() + 30
    while True:
        found = rs.find_words(road.env, road.root, (frame[0], frame[1] + 50, frame[2], frame[1] + 90), "toolbar",
                              True)
        # "Zoom -" and "Zoom +" stand side by side, the second to the right.
        zoom = sorted(r for t, r in found if "oom" in rs.loose(t) and "-" not in t)[-1:]
        if zoom or time.monotonic() > deadline:
            break
        time.sleep(1.0)
    if not zoom:
        failures.append(f"the tool bar shows no \"Zoom +\" ({rs.shown(found)})")
        return None
    for _ in range(12):
        arranger = rs.find_arranger(road.shot("arranger"), frame)
        if not arranger or not rs.read_ruler(road.env, road.root, arranger, [], "the zoomed movie", longest=7200):
            arranger = None
        elif arranger.seconds_of(arranger.right) - arranger.seconds_of(arranger.left) < seconds:
            road.arranger = arranger
            return arranger
        if arranger:  # the tool bar's commands go to the active movie: a click on a track's name
            top, bottom = arranger.row(0)
            rs.click(road.env, arranger.left - 40, (top + bottom) // 2)
        rs.click(road.env, *rs.centre(zoom[0]))
        settled(screen, frame)
    failures.append(f"\"Zoom +\" did not bring the arranger below {seconds} s")
    return None


def run(road, screen, movie, placed):
    failures = []
    env = road.env
    if not rt.start_program(road, failures, "the start"):
        return failures
    # ---- the load through File › "Charger film..." ----
    if not rs.choose(env, road.root, road.frame, "Fichier", "Charger", failures, "File › Charger film..."):
        return failures
    before = visible(env) | set(xdo(env, "search", "--onlyvisible", "--name", "^Charger").stdout.split())
    pressed = type_name(road, "^Charger", movie, failures, "File › Charger film...")
    if pressed is None:
        return failures
    # An arrangement file read, the program tells that its save makes a movie file of today's
    # format: that message ends the load.
    hint = []
    shown = wait_until(lambda: hint.extend(visible(env) - before) or hint, 60)
    if shown is None:
        failures.append("File › Charger film...: no message of the loaded movie within 60 s")
        return failures
    print("after the load:", [(w, xdo(env, "getwindowname", w).stdout.strip()) for w in hint])
    key = key_alone(env)
    failures += ratio_line(f"load of {len(placed)} objects through the menu", shown - pressed, peer_read(movie),
                           LOAD_GOAL, key)
    for window in hint:  # its OK
        key_to_closing_window(env, window, "Return")
    frame = rs.frame_rect(env, road.frame)
    tab, read = rs.find_word(env, road.root, frame, "Montage", "tabs")
    if not tab:
        failures.append(f"the frame shows no \"Montage\" tab ({rs.shown(read)})")
        return failures
    rs.click(env, *rs.centre(tab))
    settled(screen, frame)
    arranger = zoom_in(road, screen, frame, failures)
    if not arranger:
        return failures
    runs = rs.track_objects(road.shot("opened"), arranger, 0)
    middle = (placed[0][2] + placed[0][3]) / 2 / writer.RATE
    target = [r for r in runs if r[0] <= arranger.x_of(middle) < r[1]]
    if not target:
        failures.append(f"the opened movie shows no object at {middle} s on its first track ({runs})")
        return failures
    left, right = target[0]
    columns_per_second = (right - left) * writer.RATE / (placed[0][3] - placed[0][2])
    print(f"the object of the first track shows at columns {left}-{right}")
    # ---- the drag ----
    latencies, x = drag_timed(road, screen, arranger, left, right, failures)
    answered = [v for v in latencies if v is not None]
    late = [v for v in answered if v > ANSWER_MS]
    unanswered = len(latencies) - len(answered)
    if answered:
        print(f"drag among {len(placed)} objects: {len(latencies)} moves, latency median "
              f"{statistics.median(answered):.1f} ms, max {max(answered):.1f} ms (goal {ANSWER_MS:.0f} ms), "
              f"{unanswered} moves changed nothing within {QUIET_S} s")
    # A move that leaves the object where the snapping holds it changes nothing on the screen; the
    # drag follows the pointer when most moves change it.
    if not latencies or (late and GOALS) or unanswered * 2 > len(latencies):
        failures.append(f"the drag: {len(late)} of {len(latencies)} moves answered after {ANSWER_MS:.0f} ms, "
                        f"{unanswered} changed nothing within {QUIET_S} s "
                        f"({[round(v) if v else v for v in latencies][:60]})")
    top, bottom = arranger.row(0)
    settled(screen, (arranger.left, top, arranger.right, bottom))
    runs = rs.track_objects(road.shot("dropped"), arranger, 0)
    if len(runs) != 1:
        failures.append(f"after the drop the first track shows {runs}, not one object")
        return failures
    # From where it was written (its left edge before the drag), by its own width of 2 s: the
    # ruler's labels are read less exactly.
    dropped = placed[0][2] / writer.RATE + (runs[0][0] - left) / columns_per_second
    print(f"dropped: the object shows from {dropped:.3f} s (columns {runs[0]}, written at {left})")
    # ---- the save through File › "Enregistrer sous..." ----
    saved = os.path.join(road.films, "grand-depose.OVQ")
    if not rs.choose(env, road.root, road.frame, "Fichier", "sous...", failures, "File › Enregistrer sous..."):
        return failures
    pressed = type_name(road, "^Enregistrer", saved, failures, "File › Enregistrer sous...")
    if pressed is None:
        return failures
    written = wait_until(lambda: os.path.exists(saved), 60, step=0.001)
    if written is None:
        failures.append(f"File › Enregistrer sous...: {saved} was not written within 60 s")
        return failures
    # Ctrl+S writes the movie back to that file, through a new file renamed over it: four more
    # saves, timed from the key to the renamed file.
    times = [written - pressed]
    for _ in range(4):
        before = os.stat(saved).st_ino
        road.focus()
        pressed = time.perf_counter()
        xdo(env, "key", "--delay", "0", "ctrl+s")
        written = wait_until(lambda: os.path.exists(saved) and os.stat(saved).st_ino != before, 20, step=0.001)
        if written is None:
            failures.append("Ctrl+S did not write the movie again within 20 s")
            break
        times.append(written - pressed)
    print("the saves took", [round(t * 1000, 1) for t in times], "ms")
    data = open(saved, "rb").read()
    failures += ratio_line(f"save of {len(placed)} objects through the menu (median of {len(times)})",
                           statistics.median(times), peer_write(data, road.films), SAVE_GOAL, key)
    objects = walk(saved)
    first = [o for o in objects if o[0] == 0]
    others = sorted(o[2:] for o in objects if o[0] != 0)
    wanted = sorted((start, end) for track, _, start, end in placed if track != 0)
    column = 1.0 / columns_per_second  # seconds a column
    if len(first) != 1 or first[0][1] != writer.TARGET:
        failures.append(f"the saved movie's first track holds {first}, not the one object {writer.TARGET}")
    elif abs(first[0][2] / writer.RATE - dropped) > 2.5 * column or first[0][2] == placed[0][2]:
        failures.append(f"the saved object starts at {first[0][2] / writer.RATE:.3f} s, the screen showed it "
                        f"dropped at {dropped:.3f} s (a column is {column:.3f} s)")
    else:
        print(f"the saved object starts at {first[0][2] / writer.RATE:.3f} s, where the screen showed it")
        if first[0][3] - first[0][2] != 2 * writer.RATE:
            failures.append(f"the saved object lasts {first[0][3] - first[0][2]} samples, not {2 * writer.RATE}")
    if len(others) != len(wanted):
        failures.append(f"the saved movie's other tracks hold {len(others)} objects, not the {len(wanted)} written")
    moved = sum(1 for a, b in zip(others, wanted) if a != b)
    print(f"the saved movie's other tracks: {len(others)} objects, {moved} of them not where they were written")
    close_with_alt_f4(env, road.demo, road.frame, failures, "Alt+F4")
    return failures


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["--goals"]):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
