#!/usr/bin/python3
"""movanto started as a person starts it (fresh home and shared folder, openbox) on an X server of
its own, its main window moved by the mouse and by the window manager:

1. The tool bar's teal strip pressed, dragged and released: the frame follows the drag (xwininfo)
   and stays where it is while the pointer moves on afterwards; Escape in a second drag puts the
   frame back, and it stays there through the release and the moves after it.
2. The frame moved by the window manager (xdotool windowmove), File opened: the menu opens below
   the menu bar's button where the frame now is, and a click on its drawn "Nouveau film" makes a
   new movie (one more movie window in the program's own list).
3. On a keyboard whose keys carry ç, é, ë and à, with their capitals on Shift, "Noël été Ça" typed
   by xdotool into the save dialog's name field: the movie is saved under exactly that name.

Usage: movanto_window_place_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "road"))

import road_screen as rs  # noqa: E402
import road_test as rt  # noqa: E402
from movanto_layout_start_xvfb import movie_titles  # noqa: E402
from movanto_mainframe_xvfb import close_with_alt_f4, geometry, xdo  # noqa: E402
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "tesseract")
DRAG = (80, 40)  # the drag of the strip, in ten steps
TYPED = "No\u00ebl \u00e9t\u00e9 \u00c7a"


# The accented letters of the typed name on keys of their own, lower case plain and capital with
# Shift, as a French keyboard has them.
LETTERS = ((0xE7, 0xC7), (0xE9, 0xC9), (0xEB, 0xCB), (0xE0, 0xC0))  # ç Ç, é É, ë Ë, à À


def bind_letters(display):
    """Puts the letters on free keys of the X server's keyboard (through libX11's own calls, as
    xmodmap would): xdotool then types them with Shift where a capital needs it, as a person does.
    Left alone, xdotool binds a missing letter alone on a spare key for a moment, where X reads it
    in lower case whatever it was. False when there were not enough free keys."""
    import ctypes
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    for name in ("XSync", "XCloseDisplay", "XFree"):
        getattr(x11, name).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if name == "XSync" else [])
    d = x11.XOpenDisplay(display.encode())
    if not d:
        return False
    low, high = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(d, ctypes.byref(low), ctypes.byref(high))
    per = ctypes.c_int()
    count = high.value - low.value + 1
    syms = x11.XGetKeyboardMapping(d, low.value, count, ctypes.byref(per))
    free = [low.value + i for i in range(count) if not any(syms[i * per.value + j] for j in range(per.value))]
    x11.XFree(syms)
    # The lowest free keys: xdotool keeps one free key of its own for the other characters.
    ok = len(free) > len(LETTERS)
    for keycode, pair in zip(free if ok else [], LETTERS):
        x11.XChangeKeyboardMapping(d, keycode, 2, (ctypes.c_ulong * 2)(*pair), 1)
    x11.XSync(d, 0)
    x11.XCloseDisplay(d)
    return ok


def drag_strip(road, failures):
    """Step 1: the strip (the tool bar's left band, teal) dragged; the frame's place after the release
    and after more pointer moves."""
    env = road.env
    shot = os.path.join(road.root, "bar.png")
    subprocess.run(["import", "-window", "root", shot], env=env, capture_output=True, timeout=30)
    bar = find_bar(shot, os.path.join(skin_folder(road.program), "toolbar_background.bmp"))
    if not bar:
        failures.append("the drag: no tool bar on the screen")
        return
    start = geometry(env, road.frame)
    x, y = bar[0] + 10, bar[1] + 24
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    xdo(env, "mousedown", "1")
    for i in range(1, 11):
        xdo(env, "mousemove", str(x + DRAG[0] * i // 10), str(y + DRAG[1] * i // 10))
        time.sleep(0.08)
    time.sleep(0.3)
    xdo(env, "mouseup", "1")
    time.sleep(0.8)
    released = geometry(env, road.frame)
    moved = (released[0] - start[0], released[1] - start[1])
    print(f"the drag of {DRAG} from {start}: the frame at {released} at the release")
    if abs(moved[0] - DRAG[0]) > 2 or abs(moved[1] - DRAG[1]) > 2:
        failures.append(f"the drag of {DRAG} moved the frame by {moved}")
    for i in range(1, 6):
        xdo(env, "mousemove", str(x + DRAG[0] + 40 * i), str(y + DRAG[1] + 30 * i))
        time.sleep(0.1)
    time.sleep(0.8)
    after = geometry(env, road.frame)
    if after != released:
        failures.append(f"after the release the frame followed the pointer from {released} to {after}")
        return
    # Escape in the middle of a drag puts the frame back and ends the drag: neither the release
    # nor the pointer's moves after it move the frame.
    bar = (bar[0] + after[0] - start[0], bar[1] + after[1] - start[1])
    x, y = bar[0] + 10, bar[1] + 24
    xdo(env, "mousemove", str(x), str(y))
    time.sleep(0.3)
    xdo(env, "mousedown", "1")
    for i in range(1, 6):
        xdo(env, "mousemove", str(x + 10 * i), str(y + 6 * i))
        time.sleep(0.08)
    time.sleep(0.3)
    xdo(env, "key", "Escape")
    time.sleep(0.5)
    escaped = geometry(env, road.frame)
    xdo(env, "mouseup", "1")
    for i in range(1, 6):
        xdo(env, "mousemove", str(x + 50 + 30 * i), str(y + 30 + 20 * i))
        time.sleep(0.1)
    time.sleep(0.8)
    final = geometry(env, road.frame)
    print(f"Escape during a drag: the frame at {escaped}, after the release and moves at {final}")
    if escaped != after:
        failures.append(f"Escape during a drag left the frame at {escaped}, not back at {after}")
    if final != escaped:
        failures.append(f"after Escape and the release the frame moved from {escaped} to {final}")


def frame_title(road):
    return xdo(road.env, "getwindowname", road.frame).stdout.strip()


def new_movie_after_window_move(road, failures):
    """Step 2: the window manager moves the frame; File › "Nouveau film" chosen where it is drawn.
    The empty movie of the start is replaced by a new one, which the disc project now holds: the
    frame's title gets the project's change mark ("*"); no other item of the menu does that
    without a dialog."""
    env = road.env
    left, top = geometry(env, road.frame)
    xdo(env, "windowmove", road.frame, str(left + 40), str(top + 30))
    time.sleep(1.0)
    now = geometry(env, road.frame)
    if now != (left + 40, top + 30):
        failures.append(f"windowmove to {(left + 40, top + 30)} left the frame at {now}")
        return
    before = frame_title(road)
    if before.endswith("*"):
        failures.append(f"the frame's title {before!r} has the change mark before File › Nouveau film")
        return
    if not rs.choose(env, road.root, road.frame, "Fichier", "Nouveau", failures, "File › Nouveau film"):
        return
    deadline = time.monotonic() + 10
    title = before
    while time.monotonic() < deadline and not title.endswith("*") and rs.window_rect(env, road.frame):
        time.sleep(0.5)
        title = frame_title(road)
    print(f"the frame's title before File › Nouveau film: {before!r}; after: {title!r}")
    if rs.window_rect(env, road.frame) is None:
        failures.append("the click on the drawn \"Nouveau film\" ended the program")
        return
    if not title.endswith("*"):
        failures.append(f"the click on the drawn \"Nouveau film\" made no new movie (the title {title!r})")
    others = [w for w in xdo(env, "search", "--onlyvisible", "--name", ".").stdout.split() if w != road.frame]
    if others:
        names = [xdo(env, "getwindowname", w).stdout.strip() for w in others]
        failures.append(f"the click on the drawn \"Nouveau film\" opened {names}")
        for _ in others:
            xdo(env, "key", "Escape")
    movies = movie_titles(env, road.frame)
    if not movies:
        failures.append(f"after File › Nouveau film the program lists no movie ({movies})")


def save_typed_name(road, failures):
    """Step 3: File › "Enregistrer sous...", the accented name typed into the save dialog."""
    road.focus()
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "sous", failures, "File › Enregistrer sous"):
        return
    path = os.path.join(road.films, TYPED + ".OVQ")
    if not rt.type_into_file_dialog(road, "^Enregistrer", path, failures, "File › Enregistrer sous"):
        return
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and not os.path.exists(path):
        time.sleep(0.3)
    saved = sorted(os.listdir(road.films))
    print(f"the films folder holds {saved}")
    if not os.path.exists(path):
        failures.append(f"\"{TYPED}\" typed into the save dialog saved {saved}, not {os.path.basename(path)!r}")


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
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_AUDIO"):
            env.pop(name, None)
        checks = os.path.join(root, "checks")
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"), MOVANTO_CAPTURE_DIR=checks)
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        os.makedirs(checks)
        road = rt.Road(program, root, env)
        os.makedirs(road.films)
        if not bind_letters(env["DISPLAY"]):
            print("SKIP: the X server's keyboard has no free keys for the accented letters")
            xvfb.terminate()
            xvfb.wait()
            return 0
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            if not rt.start_program(road, failures, "the start"):
                return report(failures)
            road.focus()
            drag_strip(road, failures)
            new_movie_after_window_move(road, failures)
            save_typed_name(road, failures)
            close_with_alt_f4(env, road.demo, road.frame, failures, "Alt+F4")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
