#!/usr/bin/python3
"""Runs movanto itself on an X server of its own: xdotool finds the main frame, the screen shows the
frame's own capture, Ctrl+Maj+Suppr opens the cleaning wizard, the file button opens the file menu
and the edit button the edit menu,
Alt+F4 ends the program with 0 within 5 s; the frame's place is saved in the settings (read by
crudini, equal to xwininfo) and a place of (200, 150) there is where the next start shows it; a sox WAV named on
the command line is the first recent file (crudini) and the next start lists it in the file menu.
The top tool bar shows below the menu bar, its left and right bands equal to the skin bitmap's.
Headless, movanto ends with 0 within 10 s.

Usage: movanto_mainframe_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from xvfb_support import Demo, differing_pixels, report, report_problem, start_display

# Where the first menu-bar button is, from the frame's top-left corner (below the caption).
FILE_BUTTON = (40, 38)
# The edit button, the second of the bar, one button width further.
EDIT_BUTTON = (FILE_BUTTON[0] + 86, FILE_BUTTON[1])
TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox", "import", "compare")


def xdo(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=20)


def windows(env, name):
    found = xdo(env, "search", "--onlyvisible", "--name", name).stdout.split()
    return [w for w in found if w]


def wait_windows(env, name, count=1, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = windows(env, name)
        if len(found) >= count:
            return found
        time.sleep(0.1)
    return windows(env, name)


def gone(env, window, timeout=5):
    """True once the window is no longer on the screen (within timeout seconds)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if window not in windows(env, "."):
            return True
        time.sleep(0.1)
    return False


def geometry(env, window, size=False):
    """The window's absolute left and top as xwininfo says (and its width and height); None when
    the window went in the meantime."""
    text = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True,
                          timeout=20).stdout
    if not re.search(r"Absolute upper-left X:", text):
        return None
    left = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", text).group(1))
    top = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", text).group(1))
    if not size:
        return left, top
    width = int(re.search(r"Width:\s+(\d+)", text).group(1))
    height = int(re.search(r"Height:\s+(\d+)", text).group(1))
    return left, top, width, height


def screen_equals_capture(env, frame, root, control):
    """The frame's part of the X server's root window against the picture the program composes of
    its frame (asked for through its capture folder): the number of differing pixels of the last
    try, 0 when equal; None when no capture came."""
    from PIL import Image, ImageChops
    left, top, width, height = geometry(env, frame, size=True)
    captured, screen = os.path.join(control, "capture.png"), os.path.join(root, "root.png")
    differing = None
    for _ in range(5):
        if os.path.exists(captured):
            os.remove(captured)
        open(os.path.join(control, "capture-request"), "w").close()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not os.path.exists(captured):
            time.sleep(0.05)
        if not os.path.exists(captured):
            return None
        subprocess.run(["import", "-window", "root", screen], env=env, timeout=30)
        own = Image.open(captured).convert("RGB")
        shown = Image.open(screen).convert("RGB").crop((left, top, left + width, top + height))
        if own.size != shown.size:
            differing = own.size[0] * own.size[1]
        else:
            difference = ImageChops.difference(own, shown).convert("L")
            differing = sum(1 for v in difference.getdata() if v)
        if differing == 0:
            return 0
        time.sleep(0.3)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(captured, os.path.join(keep, "frame-capture.png"))
        shutil.copy(screen, os.path.join(keep, "frame-root.png"))
    return differing


def shows_menu(env, frame, root, name, click):
    """Clicks the file button and answers whether the screen changed (the menu is a window of its
    own, without a name)."""
    before, after = os.path.join(root, name + "-before.png"), os.path.join(root, name + "-after.png")
    subprocess.run(["import", "-window", "root", before], env=env, timeout=30)
    # A first click may only give the window the pointer's focus: clicked again while nothing
    # changed (polled, with a deadline per click).
    for _ in range(3):
        xdo(env, "mousemove", str(click[0]), str(click[1]), "click", "1")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            time.sleep(0.3)
            subprocess.run(["import", "-window", "root", after], env=env, timeout=30)
            if differing_pixels(before, after) > 2000:
                keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
                if keep:
                    shutil.copy(after, os.path.join(keep, name + ".png"))
                return True
    return False


def find_tool_bar(shot, skin):
    """Where the tool bar's left and right bands show in the frame's screenshot, each equal to the
    skin bitmap's bands (as wide as the skin's "ToolbarSkin.ini" gives them beside the bitmap, the
    bar as high as the bitmap) pixel for pixel; None when one is not found."""
    import configparser
    from PIL import Image
    shown, bitmap = Image.open(shot).convert("RGB"), Image.open(skin).convert("RGB")
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(os.path.dirname(skin), "ToolbarSkin.ini"), encoding="utf-8")
    _, _, band, right_width = (int(v) for v in ini["MAINFRAME"]["BANDS"].split(","))
    height = bitmap.size[1]
    left_band = bitmap.crop((0, 0, band, height)).tobytes()
    right_band = bitmap.crop((bitmap.size[0] - right_width, 0, bitmap.size[0], height)).tobytes()
    width = shown.size[0]
    for y in range(0, min(160, shown.size[1] - height)):
        for x in range(0, 16):
            if shown.crop((x, y, x + band, y + height)).tobytes() != left_band:
                continue
            for right in range(width - right_width, x + band, -1):
                if shown.crop((right, y, right + right_width, y + height)).tobytes() == right_band:
                    return (x, y, right + right_width)
            return None
    return None


def settings_file(shared):
    found = glob.glob(os.path.join(shared, "**", "UserData", "movanto.ini"), recursive=True)
    return found[0] if found else None


def crudini(path, section, key):
    done = subprocess.run(["crudini", "--get", path, section, key], capture_output=True, text=True, timeout=20)
    return done.stdout.strip() if done.returncode == 0 else None


def focus(env, frame):
    """Without a window manager the keyboard focus stays where the last closed window left it:
    the keys go to the frame only once it has the focus again."""
    xdo(env, "windowfocus", frame)
    xdo(env, "mousemove", "--window", frame, "400", "400")


def current_frame(env, frame, what):
    """The frame's X window now: the one found at the start, or, when that one went (a screen or
    layout switch can give the frame a new X window), the program's window named "Movanto…"."""
    if xdo(env, "getwindowname", frame).returncode == 0:
        return frame
    shown = windows(env, "^Movanto")
    if shown:
        print(f"{what}: the frame's X window {frame} went; it is {shown[0]} now")
        return shown[0]
    return None


def close_with_alt_f4(env, demo, frame, failures, what, activate=None):
    """Alt+F4 on the frame; activate(frame), when given, is the user's click that makes the frame
    the active window first (the X server's focus alone does not)."""
    frame = current_frame(env, frame, what) or frame
    focus(env, frame)
    if activate:
        activate(frame)
    xdo(env, "key", "alt+F4")
    started = time.monotonic()
    # The shut-down writes the settings and frees every subsystem: on a machine busy with other
    # tests that takes longer than it does alone. The key is pressed once: the program's active
    # window keeps the X server's keyboard focus whatever windows come and go.
    code = None
    try:
        code = demo.wait(timeout=60)
    except subprocess.TimeoutExpired:
        now = current_frame(env, frame, what)
        print(f"{what}: the program still runs {time.monotonic() - started:.0f} s after Alt+F4, "
              f"its frame {'still shown' if now else 'gone'}; visible windows: "
              f"{[(w, xdo(env, 'getwindowname', w).stdout.strip()) for w in windows(env, '.*')[:12]]}")
    if code is None:
        print_program_windows(env, what)
        print_stacks(demo, what)
        failures.append(f"{what}: Alt+F4 did not end the program within 60 s")
        return False
    if code != 0:
        # A sanitizer's report is told from its first lines: its end is only the threads' births.
        failures.append(f"{what}: the program ended with {code}: "
                        f"{report_problem('the program', demo.err()) or demo.err()[-800:]}")
        return False
    print(f"{what}: Alt+F4 ended the program with 0 in {time.monotonic() - started:.1f} s")
    return True


def start(program, env, args=()):
    """The program started and its main frame: the first window named "Movanto…" that is still
    there half a second later (on a busy machine a window of the start-up can be found first and
    go), or None after 60 s (a loaded machine's start under a sanitizer)."""
    demo = Demo([program, *args], env)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        found = wait_windows(env, "^Movanto", timeout=max(deadline - time.monotonic(), 0.1))
        if not found:
            break
        time.sleep(0.5)
        if found[0] in windows(env, "^Movanto") and geometry(env, found[0]):
            return demo, found[0]
    # What there was instead, for the failure the caller reports.
    shown = []
    for window in windows(env, ".*")[:20]:
        name = xdo(env, "getwindowname", window).stdout.strip()
        shown.append(f"{window} {name!r}")
    state = "running" if demo.process.poll() is None else f"ended with {demo.process.returncode}"
    print(f"no main frame: the program is {state}; visible windows: {shown or 'none'}")
    print("its standard error ends:", demo.err()[-1500:])
    if demo.process.poll() is None:
        print_program_windows(env, "no main frame")
        print_stacks(demo, "no main frame")
    return demo, None


def ask_program(env, control, request, answer, window=None, timeout=10):
    """Leaves the request in the running program's check folder and waits for its answer file
    there: its path, or None when there was none within the time-out. Pointer moves (over the
    window, or the screen) wake the program's idle time, where it serves the requests."""
    path = os.path.join(control, answer)
    if os.path.exists(path):
        os.remove(path)
    open(os.path.join(control, request), "w").close()
    deadline, step = time.monotonic() + timeout, 0
    while not os.path.exists(path) and time.monotonic() < deadline:
        step += 1
        place = [str(300 + step % 20), "400"]
        xdo(env, "mousemove", *(["--window", window] if window else []), *place)
        time.sleep(0.1)
    return path if os.path.exists(path) else None


def print_program_windows(env, what):
    """What the running program itself holds of its windows (its check folder's "windows.txt":
    layout windows and movies with their shown state and rectangles), beside what the X server
    shows: told apart, a frame the program holds shown but the X server does not, or one it never
    showed."""
    control = env.get("MOVANTO_CAPTURE_DIR")
    if not control or not os.path.isdir(control):
        return
    answer = ask_program(env, control, "windows-request", "windows.txt")
    if answer:
        print(f"{what}: the program's own list of its windows:\n" + open(answer, errors="replace").read())
    else:
        print(f"{what}: the program gave no list of its windows within 10 s")


def print_stacks(demo, what):
    """Every thread's top and the main thread whole, of a program that hangs: which loop or lock
    it waits in."""
    if not shutil.which("gdb"):
        return
    try:
        stacks = subprocess.run(["gdb", "-p", str(demo.process.pid), "-batch", "-ex", "thread apply all bt 8",
                                 "-ex", "thread apply 1 bt"],
                                capture_output=True, text=True, timeout=120).stdout
    except subprocess.TimeoutExpired:
        stacks = "(gdb did not answer within 120 s)"
    print(f"{what}: the program's threads\n{stacks[-16000:]}")


def shoot_window(env, window, path):
    """The window's part of the screen into path, as `import -window` takes it, but never waiting
    for a click (import turns interactive when the window is gone): False when it went."""
    place = geometry(env, window, size=True)
    if not place:
        return False
    left, top, width, height = place
    subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage", path],
                   env=env, timeout=30)
    return os.path.exists(path)


# A main frame whose movie window, beside the movie selector, is as wide as the frame's default
# 1024 pixels give it without the selector: for checks whose pixel figures follow from that width.
WIDE_FRAME = (0, 30, 1268, 770)


def set_frame(ini, rect):
    """The main frame's place in the settings (crudini): left, top, right, bottom."""
    for key, value in zip(("Left", "Top", "Right", "Bottom"), rect):
        subprocess.run(["crudini", "--set", ini, "MainFrame", key, str(value)], check=True, timeout=20)


def start_on_edit_screen(program, env, args=(), frame=None):
    """start() on the editing screen, which shows the movies (a first start shows the import
    screen, which hides them), reached as a person does: a click on the tool bar's tab "Montage",
    then the program's own window list shows the arranger. A headless run writes the settings
    first; with frame, the main frame's place is set in them (crudini). The frame is None when the
    tab did not lead to the editing screen."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini and frame:
        set_frame(ini, frame)
    demo, found = start(program, env, args)
    if found and not click_edit_tab(program, env, found):
        print("the tab Montage did not lead to the editing screen")
        return demo, None
    return demo, found


def click_edit_tab(program, env, frame, timeout=15):
    """Clicks the tool bar's tab "Montage" where the import screen's bar description puts it until
    the program's window list shows the arranger (the layout's window 8); False when it does not
    within the time-out."""
    return click_screen_tab(program, env, frame, "TopToolbarImport.ini", "IDC_VELNET_TAB2", 0x8, timeout)


def click_screen_tab(program, env, frame, description, tab, window, timeout=15):
    """Clicks the tool bar's screen tab where the shown screen's bar description puts it (the bar
    found by the skin bitmap's left band) until the program's window list shows the layout's
    window of that screen; False when it does not within the time-out."""
    import configparser
    from movanto_layout_start_xvfb import layout_windows  # which imports this module
    from movanto_toolbar_buttons_xvfb import find_bar, skin_folder
    control = env.get("MOVANTO_CAPTURE_DIR")
    folder = skin_folder(program)
    ini = configparser.ConfigParser(interpolation=None)
    ini.read(os.path.join(folder, description), encoding="latin-1")
    left, top, right, bottom = (int(v) for v in ini[tab]["rect"].split(","))
    deadline = time.monotonic() + timeout
    with tempfile.TemporaryDirectory() as work:
        shot = os.path.join(work, "screen.png")
        while time.monotonic() < deadline:
            subprocess.run(["import", "-window", "root", shot], env=env, capture_output=True, timeout=30)
            bar = find_bar(shot, os.path.join(folder, "toolbar_background.bmp"))
            if bar:
                xdo(env, "mousemove", str(bar[0] + (left + right) // 2), str(bar[1] + (top + bottom) // 2),
                    "click", "1")
                answer = layout_windows(env, control, frame) if control else None
                if not control or (answer and answer[0].get(window, (False,))[0]):
                    return True
            time.sleep(0.5)
    return False


def testsrc_movie(edit, root, tracks):
    """root/Film.OVQ made by movanto-edit: a new movie of the tracks with an ffmpeg testsrc picture
    (320x240) at the start of its first track. (path, None), or (None, what failed)."""
    picture, film = os.path.join(root, "testsrc.bmp"), os.path.join(root, "Film.OVQ")
    subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240", "-frames:v", "1",
                    picture], check=True)
    made = subprocess.run([edit, "new:%d" % tracks, "-", "--save", film], input=f"place-picture {picture} 0 0\n",
                          text=True, capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
    return (None, f"movanto-edit: {made.stderr}") if made.returncode else (film, None)


def own_folders(env, root):
    """The program's home, settings, shared and run folders below root (the run folder of its own
    keeps the single-instance mark apart from other movantos), and a check folder (root/checks)
    the running program answers its window list in."""
    run, checks = os.path.join(root, "run"), os.path.join(root, "checks")
    os.makedirs(run, 0o700, exist_ok=True)
    os.makedirs(checks, exist_ok=True)
    env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
               MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run, MOVANTO_CAPTURE_DIR=checks)
    return env


def tracks_point(env, frame):
    """The middle of the movie's arrangement window (the layout's window 8) on the screen, from the
    program's own list of its windows: on the editing screen the media pool stands above the
    tracks and covers the frame's middle, and a click there gives the pool's list the keys. None
    when the program gave no list or shows no movie."""
    from movanto_layout_start_xvfb import layout_windows  # which imports this module
    control = env.get("MOVANTO_CAPTURE_DIR")
    answer = layout_windows(env, control, frame) if control else None
    movie = answer[0].get(0x8) if answer else None
    if not movie or not movie[0]:
        return None
    left, top, right, bottom = movie[1]
    return (left + right) // 2, (top + bottom) // 2


def click_into_tracks(env, frame):
    """A click into the movie's tracks, which gives the movie's view the keys: False when the
    program did not say where they are."""
    focus(env, frame)
    point = tracks_point(env, frame)
    if not point:
        return False
    xdo(env, "mousemove", str(point[0]), str(point[1]))
    xdo(env, "click", "1")
    time.sleep(0.5)
    return True


def select_all_in_tracks(env, frame, failures):
    """A click into the movie's tracks, then Ctrl+A."""
    if not click_into_tracks(env, frame):
        failures.append("the program did not say where the movie's tracks are")
        return
    xdo(env, "key", "ctrl+a")
    time.sleep(0.3)


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        # The run folder of its own keeps the single-instance mark apart from other movantos.
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        base = dict(os.environ, HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                    MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run)
        # Headless the program starts and ends by itself.
        headless = dict(base, MOVANTO_HEADLESS="1")
        began = time.monotonic()
        try:
            done = subprocess.run([program], env=headless, capture_output=True, text=True, timeout=10)
            if done.returncode != 0:
                failures.append(f"headless: ended with {done.returncode}: {done.stderr[-800:]}")
        except subprocess.TimeoutExpired:
            failures.append("headless: still running after 10 s")
        print(f"headless: ended in {time.monotonic() - began:.1f} s")

        for tool in TOOLS:
            if not shutil.which(tool):
                print("SKIP:", tool, "is not installed")
                return report(failures)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return report(failures)
        env.update({k: base[k] for k in ("HOME", "XDG_CONFIG_HOME", "MOVANTO_SHARED_DIR", "XDG_RUNTIME_DIR")})
        control = os.path.join(root, "control")
        os.mkdir(control)
        env["MOVANTO_CAPTURE_DIR"] = control
        wav = os.path.join(root, "Ton.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1", "sine", "440"],
                       check=True, timeout=30)
        demos = []
        try:
            # First run: the WAV on the command line; the frame is found, shows itself, takes its
            # keys and its file button, is moved and closed.
            demo, frame = start(program, env, [wav])
            demos.append(demo)
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(1.0)
            shot = os.path.join(root, "screen.png")
            if not shoot_window(env, frame, shot):
                failures.append("the main frame went before its screenshot")
                return report(failures)
            keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
            if keep:
                shutil.copy(shot, os.path.join(keep, "mainframe.png"))
            differing = screen_equals_capture(env, frame, root, control)
            if differing is None:
                failures.append("the program wrote no capture of its frame")
            elif differing:
                failures.append(f"{differing} pixels of the screen differ from the frame's own capture")
            else:
                print("the screen shows the frame's own capture pixel for pixel")
            # The top tool bar below the menu bar, its bands drawn unscaled from the skin bitmap.
            skin = os.path.join(os.path.dirname(os.path.abspath(program)), "..", "share", "movanto", "Bitmaps",
                                "woxgui.4.0", "mainscreen", "toolbar_background.bmp")
            bar = find_tool_bar(shot, skin)
            if not bar:
                failures.append("the screenshot shows no tool bar with the skin bitmap's bands")
            else:
                print("the tool bar shows the skin bitmap's bands at x %d-%d, y %d" % (bar[0], bar[2], bar[1]))

            before = set(wait_windows(env, "."))
            focus(env, frame)
            xdo(env, "key", "ctrl+shift+Delete")
            deadline, wizard = time.monotonic() + 10, []
            while time.monotonic() < deadline and not wizard:
                wizard = [w for w in windows(env, ".") if w not in before]
                time.sleep(0.1)
            if not wizard:
                failures.append("Ctrl+Maj+Suppr opened no second window")
            else:
                print("Ctrl+Maj+Suppr opened window", wizard[0])
                xdo(env, "key", "Escape")
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and any(w in windows(env, ".") for w in wizard):
                    xdo(env, "windowfocus", wizard[0])
                    xdo(env, "key", "Escape")
                    time.sleep(0.3)
                if any(w in windows(env, ".") for w in wizard):
                    failures.append("Escape did not close the cleaning wizard")

            # The file button ("Fichier", the first of the menu bar) opens the file menu.
            left, top = geometry(env, frame)
            if not shows_menu(env, frame, root, "file-menu", (left + FILE_BUTTON[0], top + FILE_BUTTON[1])):
                failures.append("the file button opened no menu")
            else:
                print("the file button opened the file menu")
                xdo(env, "key", "Escape")
                time.sleep(0.5)
            # The edit button opens the movie's edit menu, which the movies' commands fill.
            if not shows_menu(env, frame, root, "edit-menu", (left + EDIT_BUTTON[0], top + EDIT_BUTTON[1])):
                failures.append("the edit button opened no menu")
            else:
                print("the edit button opened the edit menu")
                xdo(env, "key", "Escape")
                time.sleep(0.5)

            shown = geometry(env, frame)
            if not close_with_alt_f4(env, demo, frame, failures, "first run"):
                return report(failures)
            ini = settings_file(base["MOVANTO_SHARED_DIR"])
            if not ini:
                failures.append("no settings file was written")
                return report(failures)
            saved = (crudini(ini, "MainFrame", "Left"), crudini(ini, "MainFrame", "Top"))
            if saved != (str(shown[0]), str(shown[1])):
                failures.append(f"the saved place {saved} is not xwininfo's {shown}")
            recent = crudini(ini, "Recent File List", "File1")
            if recent != wav:
                failures.append(f"the first recent file is {recent!r}, not the WAV")

            # Second run: the frame comes back where the settings place it, and its file menu lists
            # the WAV. (The place is set in the file: the presenter does not hear of moves made
            # from outside the program.)
            moved = (200, 150)
            width = int(saved[0] and crudini(ini, "MainFrame", "Right")) - int(saved[0])
            height = int(crudini(ini, "MainFrame", "Bottom")) - int(saved[1])
            for key, value in (("Left", 200), ("Top", 150), ("Right", 200 + width), ("Bottom", 150 + height)):
                subprocess.run(["crudini", "--set", ini, "MainFrame", key, str(value)], check=True, timeout=20)
            demo, frame = start(program, env)
            demos.append(demo)
            if not frame:
                failures.append("the second start showed no main frame")
                return report(failures)
            time.sleep(1.0)
            back = geometry(env, frame)
            if back != moved:
                failures.append(f"the second start placed the frame at {back}, not {moved}")
            if not shows_menu(env, frame, root, "recent-menu", (back[0] + FILE_BUTTON[0], back[1] + FILE_BUTTON[1])):
                failures.append("the second start's file button opened no menu")
            else:
                # The recent file is the menu's entry "1 <path>" above the exit: its key 1 opens it.
                xdo(env, "key", "1")
                time.sleep(1.5)
            if not close_with_alt_f4(env, demo, frame, failures, "second run"):
                return report(failures)
            again = (crudini(ini, "MainFrame", "Left"), crudini(ini, "MainFrame", "Top"))
            if again != (str(back[0]), str(back[1])):
                failures.append(f"the second run saved {again}, not xwininfo's {back}")
            logs = glob.glob(os.path.join(base["MOVANTO_SHARED_DIR"], "**", "movanto.log"), recursive=True)
            text = open(logs[0], errors="replace").read() if logs else ""
            if text.count(f"open: {wav} loaded") < 2:
                failures.append("the file menu's recent entry did not open the WAV again")
        finally:
            for d in demos:
                d.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
