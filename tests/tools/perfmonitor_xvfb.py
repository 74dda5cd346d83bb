#!/usr/bin/python3
"""Runs perfmonitor on an X server of its own (Xvfb, SDL's X11 driver): the monitor's own capture
equals ImageMagick's `import -window root` of its area; xdotool types 250 into the period edit,
clicks "Set update period to:" and closes with Escape; then crudini reads 250 from the settings
file and a [dbgdlg_1654] placement that matches `xwininfo` of the window, with status 0.

Usage: perfmonitor_xvfb.py PERFMONITOR   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
import xvfb_support
from xvfb_support import X_DISPLAY_ENV, Demo

TITLE = "Video performance monitor"


def start_xvfb():
    return xvfb_support.start_xvfb("1024x768x24")



def xdo(env, *args):
    return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True, text=True, timeout=20)


def poll(what, seconds, step=0.2):
    """Asks again until what() gives something true or the time is up (the machine is loaded)."""
    deadline = time.monotonic() + seconds
    while True:
        got = what()
        if got or time.monotonic() > deadline:
            return got
        time.sleep(step)


def crudini(path, section, key):
    done = subprocess.run(["crudini", "--get", path, section, key], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def main(program):
    for tool in ("Xvfb", "xdotool", "import", "crudini", "xwininfo"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, display = start_xvfb()
    if not display:
        print("SKIP: Xvfb did not start")
        xvfb.wait()
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as work:
        config = os.path.join(work, "config")
        settings = os.path.join(work, "settings.ini")
        capture = os.path.join(work, "capture.png")
        env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV, XDG_CONFIG_HOME=config)
        env.pop("MOVANTO_HEADLESS", None)
        lines = queue.Queue()
        demo = Demo([program, "--settings", settings, "--capture", capture], env,
                    on_line=lambda line: lines.put(line.split()))
        places = {}
        try:
            while len(places) < 3:
                words = lines.get(timeout=60)
                places[words[0]] = [int(v) for v in words[1:]]
            left, top, right, bottom = places["window"]
            window = poll(lambda: (xdo(env, "search", "--onlyvisible", "--name", TITLE).stdout.split() or [None])[0],
                          30)
            if not window:
                raise RuntimeError("no monitor window on the X server")
            # The X window shows what the monitor drew: compared until the map and paint are through.
            shot = os.path.join(work, "screen.png")
            picture = np.asarray(Image.open(capture).convert("RGB")).astype(int)

            def screen_equals():
                subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                                f"{right - left}x{bottom - top}+{left}+{top}", "+repage", shot],
                               check=True, capture_output=True)
                screen = np.asarray(Image.open(shot).convert("RGB")).astype(int)
                return screen.shape == picture.shape and bool(np.all(screen == picture))
            if not poll(screen_equals, 20, 0.5):
                screen = np.asarray(Image.open(shot).convert("RGB")).astype(int)
                differing = int(np.count_nonzero(np.any(screen != picture, axis=2))) if screen.shape == picture.shape \
                    else -1
                failures.append(f"the screen is not the capture ({differing} pixels differ)")
            info = xdo(env, "getwindowgeometry", window).stdout
            wininfo = subprocess.run(["xwininfo", "-display", display, "-id", window], capture_output=True,
                                     text=True).stdout
            geometry = {k: int(v) for k, v in re.findall(r"(Absolute upper-left [XY]|Width|Height):\s+(-?\d+)",
                                                          wininfo)}
            # The period: typed into the edit, taken with the button, then Escape closes.
            ex, ey = places["edit"]
            sx, sy = places["set"]
            taken = None
            for attempt in range(3):  # input the loaded machine lost on the way is given again
                xdo(env, "mousemove", "--window", window, str(ex), str(ey), "click", "1")
                time.sleep(0.3)
                xdo(env, "key", "--window", window, "End")
                for _ in range(8):
                    xdo(env, "key", "--window", window, "BackSpace")
                xdo(env, "type", "--window", window, "--delay", "60", "250")
                time.sleep(0.3)
                xdo(env, "mousemove", "--window", window, str(sx), str(sy), "click", "1")
                deadline = time.monotonic() + 5
                while taken != 250 and time.monotonic() < deadline:
                    try:
                        words = lines.get(timeout=0.5)
                    except queue.Empty:
                        continue
                    if words[:1] == ["taken"]:
                        taken = int(words[1])
                if taken == 250:
                    break
            if taken != 250:
                failures.append(f"the monitor took the period {taken!r}")
            for attempt in range(3):  # a key the loaded machine lost is given again
                xdo(env, "key", "--window", window, "Escape")
                try:
                    demo.wait(timeout=10)
                    break
                except subprocess.TimeoutExpired:
                    pass
            if demo.poll() is None:
                raise RuntimeError("the monitor did not close")
            period = crudini(settings, "Video Settings", "Performance Update Period")
            if period != "250":
                failures.append(f"crudini reads the period {period!r}")
            ini = os.path.join(config, "movanto", "woxdbgdlg.ini")
            placement = crudini(ini, "dbgdlg_1654", "placement")
            status = crudini(ini, "dbgdlg_1654", "status")
            want = None
            if len(geometry) == 4:
                x, y = geometry["Absolute upper-left X"], geometry["Absolute upper-left Y"]
                want = f"{x} {y} {x + geometry['Width']} {y + geometry['Height']}"
            if not want or placement != want:
                failures.append(f"placement {placement!r}, xwininfo says {want!r} ({info.strip()!r})")
            if status != "0":
                failures.append(f"status {status!r} after Escape")
        except (queue.Empty, RuntimeError) as error:
            failures.append(str(error) or "perfmonitor printed no places")
        finally:
            demo.stop()
            if demo.problem():
                failures.append(demo.problem())
            xvfb.terminate()
            xvfb.wait()
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("screen_equals_capture True period 250 placement matches xwininfo")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
