#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of two plain grey ffmpeg clips one after the
other (made by movanto-edit), with the program's wipe plug-in ("wipe.vfx" of its VfxPlugins folder)
in its transitions folder ("SlideDirectory", a "Plugins" folder, set with crudini), right-clicks the
second clip just behind the cut and chooses "wipe" in the menu's "Transitions" (keys): the movie
window then shows the holder's picture, the wipe between the program's two dummy pictures (ffmpeg's
testsrc and smptebars), whose green, cyan and yellow bars no grey clip and no frame of the window has.

Usage: movanto_transition_holder_xvfb.py MOVANTO MOVANTO-EDIT WIPE.VFX   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import settings_file, start, xdo
from movanto_transition_drop_xvfb import TOOLS, clips_run, ffmpeg, log_text, screen
from xvfb_support import report, start_display

CLIP_SECONDS = 3


def coloured(shot, movie):
    """How many pixels of the movie window have the dummy pictures' green, cyan or yellow (the grey
    clips, the tracks, the red selection mark and the window's blues have not), with their bounding
    box."""
    left, top, right, bottom = movie
    part = shot[top:bottom, left:right]
    r, g, b = part[:, :, 0], part[:, :, 1], part[:, :, 2]
    mask = (g > 140) & ((r < 90) | (b < 90)) & (part.max(axis=2) - part.min(axis=2) > 100)
    ys, xs = mask.nonzero()
    if not len(xs):
        return 0, None
    return int(mask.sum()), (left + int(xs.min()), top + int(ys.min()), left + int(xs.max()), top + int(ys.max()))


def main(program, edit, wipe):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    if not os.path.isfile(wipe):
        return report([f"no wipe plug-in at {wipe}"])
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        plugins = os.path.join(root, "Plugins")
        os.mkdir(plugins)
        shutil.copy(wipe, os.path.join(plugins, "wipe.vfx"))
        first, second = os.path.join(root, "first.avi"), os.path.join(root, "second.avi")
        for path, grey in ((first, "0x202020"), (second, "0x303030")):
            ffmpeg("-f", "lavfi", "-i", f"color=c={grey}:d={CLIP_SECONDS}:r=25:s=320x240", "-c:v", "rawvideo",
                   "-pix_fmt", "bgr24", path)
        film = os.path.join(root, "Film.ovq")
        made = subprocess.run([edit, "--save", film, "new:2:48000", "-"], text=True, capture_output=True,
                              input=f"place {first} 0 0\nplace {second} 0 {CLIP_SECONDS * 48000}\n",
                              env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            return report([f"movanto-edit: {made.stderr}"])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if not ini:
                return report(["the headless start wrote no settings file"])
            subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
            subprocess.run(["crudini", "--set", ini, "Paths", "SlideDirectory", plugins + "/"], check=True,
                           timeout=20)
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            movie = answer[1][0][1]
            deadline, run, shot = time.monotonic() + 20, None, None
            while time.monotonic() < deadline:
                time.sleep(1.0)
                shot = screen(env, root, "film.png")
                run = clips_run(shot, movie)
                if run and run[1] - run[0] >= 60:
                    break
            if not run or run[1] - run[0] < 60:
                return report([f"the movie's clips are not drawn in its window {movie}: {run}"])
            before, _ = coloured(shot, movie)
            x0, x1, y = run
            cut = (x0 + x1 + 1) // 2
            print(f"the clips are drawn from column {x0} to {x1} on row {y}: the cut at column {cut}; "
                  f"{before} coloured pixels")
            # The second clip's menu, "Transitions": the three fixed transitions, then the plug-ins.
            xdo(env, "mousemove", str(cut + 12), str(y), "click", "3")
            time.sleep(1.0)
            xdo(env, "key", "Down", "Down", "Right")
            time.sleep(0.5)
            xdo(env, "key", "Down", "Down", "Down", "Return")
            deadline, count, box = time.monotonic() + 20, 0, None
            while time.monotonic() < deadline:
                time.sleep(1.0)
                count, box = coloured(screen(env, root, "holder.png"), movie)
                if count > before + 200:
                    break
            print(f"afterwards {count} coloured pixels in {box}")
            if count <= before + 200:
                failures.append(f"the holder shows no picture of its transition ({count} coloured pixels, "
                                f"{before} before); the log's end: {log_text(root)[-1200:]}")
            elif not (x0 - 20 <= box[0] and box[2] <= x1 + 20):
                failures.append(f"the coloured picture {box} is not over the clips ({x0}..{x1})")
            if demo.process.poll() is not None:
                failures.append(f"the program ended during the check ({demo.process.returncode})")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3]))
