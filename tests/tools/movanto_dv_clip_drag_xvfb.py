#!/usr/bin/python3
"""Runs movanto as a person starts it (fresh home and shared folder, openbox) on an X server of its
own: the "Montage" tab, then from the media explorer an ffmpeg DV clip (dvvideo beside PCM sound,
AVI) dragged onto the first track of the new movie's sixteen low tracks. The clip is grabbed by the
middle of its body three times and dragged about a second to the right each time: every drag moves
it (its start read from the ruler's scale), as a photo or any other clip moves (the road test's
helpers find the explorer, the arranger and the objects on the screen).

Usage: movanto_dv_clip_drag_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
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
NAME = "movie.avi"  # a name the explorer's list reads back plainly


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
            # The explorer drag takes the music folder's file.
            road.music = os.path.join(env["HOME"], "Music", NAME)
            subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=d=3:r=25:s=720x576", "-f", "lavfi", "-i", "sine=d=3:r=48000", "-ac", "2",
                            "-pix_fmt", "yuv420p", "-c:v", "dvvideo", "-c:a", "pcm_s16le", road.music],
                           check=True, timeout=120)
            if not rt.start_program(road, failures, "the start"):
                return report(failures)
            tab, read = rs.find_word(env, root, road.frame_box(), "Montage", "tabs")
            if not tab:
                return report([f"no \"Montage\" tab on the screen ({rs.shown(read)})"])
            click(env, *centre(tab))
            time.sleep(2.0)
            if not rt.find_arranger(road, failures, "the editing tab"):
                return report(failures)
            if not rt.drag_from_explorer(road, NAME, 0, 0.0, failures, "the DV clip"):
                return report(failures)
            a = road.arranger
            top, bottom = a.row(0)
            for attempt in range(1, 4):
                clips = rs.track_objects(road.shot("clip"), a, 0)
                if not clips:
                    failures.append(f"drag {attempt}: the first track shows no clip")
                    break
                start = a.seconds_of(clips[0][0])
                grab = ((clips[0][0] + clips[-1][1]) // 2, (top + bottom) // 2)
                rt.drag(road, grab, (grab[0] + a.x_of(1.0) - a.x_of(0.0), grab[1]))
                moved = rs.track_objects(road.shot("moved"), a, 0)
                now = a.seconds_of(moved[0][0]) if moved else None
                print(f"drag {attempt}: the clip's start went from {start:.2f} s to {now} s")
                if now is None or abs(now - start - 1.0) > 0.25:
                    failures.append(f"drag {attempt} by the clip's middle did not move it a second on: "
                                    f"{start:.2f} s -> {now} s")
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
