#!/usr/bin/python3
"""Runs movanto on an X server of its own and drives its video monitor: on the editing screen the
free layout (command 33320) makes the monitor a window of its own, the preset 384 x 288 (command
34987) names it "(384 x 288)" for xdotool; a double click in its video area makes it cover the
screen (xwininfo) and a second one puts it back; "Moniteur vidéo plein écran" (34263) of its
right-click menu does the same. Commands reach the main frame as menu commands through the
program's check folder ("command-request"). In full screen the caption names the video area: the
transport bar stays below it, unless "DDrawShowControlsForMaximized" is 0 in the settings file
(--without-controls: the setting written by crudini before the start), when the picture alone
covers the screen.

Usage: movanto_monitor_xvfb.py MOVANTO [--without-controls]   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import close_with_alt_f4, geometry, settings_file, start, windows, xdo
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini")
SCREEN = (1280, 1024)
FREE_LAYOUT, PRESET_384_288, FULL_SCREEN = 33320, 34987, 34263
# The monitor's caption is " (W x H)", the size of its video area.
MONITOR_NAME = r"^ ?[(][0-9]+ x [0-9]+[)]$"


def send_commands(env, control, frame, *commands):
    """Leaves the commands in the check folder and waits until the program took them (a pointer
    move wakes its idle time); False when it did not within 10 s."""
    request = os.path.join(control, "command-request")
    with open(request + ".part", "w") as f:
        f.write(" ".join(str(c) for c in commands))
    os.rename(request + ".part", request)
    deadline, step = time.monotonic() + 10, 0
    while os.path.exists(request) and time.monotonic() < deadline:
        step += 1
        xdo(env, "mousemove", "--window", frame, str(300 + step % 20), "400")
        time.sleep(0.1)
    return not os.path.exists(request)


def find_window(env, name, timeout=10):
    """The first window whose name matches, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdo(env, "search", "--onlyvisible", "--name", name).stdout.split()
        if found:
            return found[0]
        time.sleep(0.1)
    return None


def monitor_geometry(env, timeout=5):
    """The monitor's window (found again: a changed frame style may make a new X window) and its
    left, top, width and height; (None, None) when there is none."""
    window = find_window(env, MONITOR_NAME, timeout)
    found = geometry(env, window, size=True) if window else None
    return (window, found) if found else (None, None)


def wait_geometry(env, wanted, timeout=5):
    """Polls the monitor's geometry until it is the wanted one (a predicate); the last one seen."""
    deadline = time.monotonic() + timeout
    seen = None
    while time.monotonic() < deadline:
        _, seen = monitor_geometry(env, 1)
        if seen and wanted(seen):
            return seen
        time.sleep(0.1)
    return seen


def covers_screen(g):
    return g[0] == 0 and g[1] == 0 and (g[2], g[3]) == SCREEN


def video_point(g):
    """A point inside the video area: the horizontal middle, a little above the vertical middle
    (the transport bar takes the bottom of the frame)."""
    return g[0] + g[2] // 2, g[1] + int(g[3] * 0.4)


def double_click(env, point):
    xdo(env, "mousemove", str(point[0]), str(point[1]), "click", "--repeat", "2", "--delay", "60", "1")


def menu_full_screen(env, point):
    """The right-click menu at the point, its second entry."""
    xdo(env, "mousemove", str(point[0]), str(point[1]), "click", "3")
    time.sleep(0.5)
    xdo(env, "key", "Down", "Down", "Return")


def toggle_until(env, what, toggle, point, wanted, tries=3):
    """toggle(point) until the monitor's geometry is the wanted one, as a user does again when a
    click reached the monitor before it had laid out its new video area (a busy machine); the last
    geometry seen."""
    seen = None
    for attempt in range(tries):
        if attempt:
            print(f"{what}: the monitor is still at {seen}; again")
        toggle(point)
        seen = wait_geometry(env, wanted, timeout=8)
        if seen and wanted(seen):
            break
    return seen


def check_toggle(failures, env, what, normal, toggle):
    """toggle(point) twice: the monitor covers the screen, then is back where it was."""
    full = toggle_until(env, what, toggle, video_point(normal), covers_screen)
    if not full or not covers_screen(full):
        failures.append(f"{what}: the monitor is at {full}, not over the whole {SCREEN} screen")
        return
    print(f"{what}: the monitor covers the screen {full}")
    back = toggle_until(env, what, toggle, video_point(full), lambda g: g == normal)
    if back != normal:
        failures.append(f"{what}: the monitor came back at {back}, not at {normal}")
    else:
        print(f"{what}: the monitor is back at {back}")


def start_with_settings(program, env, settings):
    """The program started on the editing screen with the settings (section, key, value) written
    into its settings file by crudini: a headless run writes the file first."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        for section, key, value in (("SaveLayout", "initialTab", "1"), *settings):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
    return start(program, env)


def check_full_screen_caption(failures, env, normal, without_controls):
    """Full screen by a double click: the caption names the whole screen as the video area without
    the controls, a smaller area above the transport bar with them; then back again."""
    full = toggle_until(env, "double click", lambda p: double_click(env, p), video_point(normal), covers_screen)
    if not full or not covers_screen(full):
        failures.append(f"double click: the monitor is at {full}, not over the whole {SCREEN} screen")
        return
    window = find_window(env, MONITOR_NAME)
    name = xdo(env, "getwindowname", window).stdout.strip() if window else ""
    whole = f"({SCREEN[0]} x {SCREEN[1]})"
    print(f"full screen {'without' if without_controls else 'with'} the controls: the monitor is named {name!r}")
    if without_controls and name.strip() != whole:
        failures.append(f"without the controls the full-screen monitor is named {name!r}, not {whole!r}")
    if not without_controls and (not re.fullmatch(MONITOR_NAME, name) or name.strip() == whole):
        failures.append(f"with the controls the full-screen monitor is named {name!r}: no bar below the picture")
    back = toggle_until(env, "double click", lambda p: double_click(env, p), video_point(full),
                        lambda g: g == normal)
    if back != normal:
        failures.append(f"double click: the monitor came back at {back}, not at {normal}")


def click_status_line(env, frame):
    """A click on the frame's status line, which makes the frame the active window again."""
    left, top, width, height = geometry(env, frame, size=True)
    xdo(env, "mousemove", str(left + width // 2), str(top + height - 8), "click", "1")
    time.sleep(0.3)


def main_frame(env):
    """The largest shown window whose name begins with the program's, or None."""
    best, area = None, -1
    for w in windows(env, "^Movanto"):
        text = subprocess.run(["xwininfo", "-id", w], env=env, capture_output=True, text=True, timeout=20).stdout
        size = re.search(r"Width:\s+(\d+)\s+Height:\s+(\d+)", text, re.S)
        if size and int(size.group(1)) * int(size.group(2)) > area:
            best, area = w, int(size.group(1)) * int(size.group(2))
    return best


def main(program, without_controls=False):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run, control = os.path.join(root, "run"), os.path.join(root, "control")
        os.mkdir(run, 0o700)
        os.mkdir(control)
        xvfb, env = start_display(screen=f"{SCREEN[0]}x{SCREEN[1]}x24")
        if not env:
            return 0
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run,
                   MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            settings = [("Video", "DDrawShowControlsForMaximized", "0")] if without_controls else []
            demo, frame = start_with_settings(program, env, settings)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            if not send_commands(env, control, frame, FREE_LAYOUT):
                return report(["the program took no command from its check folder"])
            window, free = monitor_geometry(env)
            if not window:
                return report(["in the free layout no window is named as the monitor"])
            print("free layout: the monitor is a window of its own at", free)
            send_commands(env, control, frame, PRESET_384_288)
            window = find_window(env, "(384 x 288)")
            if not window:
                failures.append("after 34987 xdotool finds no window named (384 x 288)")
                return report(failures)
            name = xdo(env, "getwindowname", window).stdout.strip()
            normal = geometry(env, window, size=True)
            print(f"34987: xdotool finds {name!r} at {normal}")
            if not re.fullmatch(MONITOR_NAME, name):
                failures.append(f"the window found for (384 x 288) is {name!r}, not the monitor")
            if without_controls:
                check_full_screen_caption(failures, env, normal, True)
            else:
                check_toggle(failures, env, "double click", normal, lambda p: double_click(env, p))
                check_toggle(failures, env, "34263 of the right-click menu", normal,
                             lambda p: menu_full_screen(env, p))
                check_full_screen_caption(failures, env, normal, False)
            # The clicks in the monitor gave it the keyboard (any click there does, full screen or
            # not); the X server's focus moved by xdotool does not activate a window of the
            # program, a click on the frame's status line does, as a user would click.
            if demo.poll() is not None:
                failures.append(f"the program ended after the toggles (status {demo.poll()}): {demo.err()[-2000:]}")
                return report(failures)
            # The window first found by the program's name may have been a passing one (the start
            # picture): the frame is the largest window of that name now shown.
            frame = main_frame(env) or frame
            # A right-click menu that opened after its keys on a busy machine (the toggle above then
            # asked again) would take Alt+F4 for itself: Escape closes any such menu first.
            xdo(env, "key", "Escape", "Escape")
            time.sleep(0.3)
            close_with_alt_f4(env, demo, frame, failures, "end", activate=lambda f: click_status_line(env, f))
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], "--without-controls" in sys.argv[2:]))
