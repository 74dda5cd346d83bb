#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home and shared folder, openbox) on an X server of its
own: the "Montage" tab, then from the media explorer an MP3 dragged onto the first track and a
JPEG photo of another folder dragged onto the first track behind it. The photo shows in the first
track's row (after the MP3), and no other row holds an object: the drop stays on the track it was
released on (the road test's helpers find the explorer, the arranger and the objects on the screen).

Usage: movanto_explorer_drop_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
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
from road_screen import centre, click  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "tesseract")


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
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            rt.make_media(road)
            if not rt.start_program(road, failures, "the start"):
                return report(failures)
            tab, read = rs.find_word(env, root, road.frame_box(), "Montage", "tabs")
            if not tab:
                return report([f"no \"Montage\" tab on the screen ({rs.shown(read)})"])
            click(env, *centre(tab))
            time.sleep(2.0)
            if not rt.find_arranger(road, failures, "the editing tab"):
                return report(failures)
            if not rt.drag_from_explorer(road, "tone.mp3", 0, 0.0, failures, "the MP3"):
                return report(failures)
            end = max(right for _, right in rs.track_objects(road.shot("mp3"), road.arranger, 0))
            seconds = min(road.arranger.seconds_of(end) + 0.5, road.arranger.seconds_of(road.arranger.right - 20))
            rt.drag_from_explorer(road, "photo.jpg", 0, seconds, failures, "the photo")
            rgb = road.shot("dropped")
            first = rs.track_objects(rgb, road.arranger, 0)
            others = {t + 1: rs.track_objects(rgb, road.arranger, t) for t in range(1, len(road.arranger.rows))}
            others = {t: objects for t, objects in others.items() if objects}
            print(f"first track: {first}; other tracks: {others}")
            if len(first) != 2:
                failures.append(f"the first track does not hold the MP3 and the photo: {first}")
            if others:
                failures.append(f"a drop onto the first track made objects on other tracks: {others}")
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
