#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie of two ffmpeg clips one after the other (made
by movanto-edit) whose file has no START and END marks (it opens with them at its range), right-clicks the second clip just behind the cut
and chooses "Fondu croisé" in its menu's "Transitions" (keys). With the automatic preview of
transitions on (the default) playback then loops round the cut into the audio capture: the ruler's
START and END marks stand on both sides of the cut while it plays, and what was played (soxi) lasts
more than twice their range. The space bar stops it: the capture grows no more, START is as it was
(none) and END stands at the movie's end again (the cross-fade shortened the movie).

Usage: movanto_transition_preview_xvfb.py MOVANTO MOVANTO-EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np

from movanto_layout_start_xvfb import layout_windows, program_folders
from movanto_mainframe_xvfb import focus, set_frame, settings_file, start, WIDE_FRAME, xdo
from movanto_transition_drop_xvfb import CLIP_SECONDS, clips_run, ffmpeg, screen
from xvfb_support import report, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "soxi", "import")


def marks(shot, movie, row):
    """The columns of the ruler's START (green) and END (red) marks above the tracks: the middle of
    each colour's pixels between the movie window's top and the clips' row; None for one not seen."""
    left, top, right, _ = movie
    band = shot[top:row - 20, left:right]
    red, green, blue = band[..., 0], band[..., 1], band[..., 2]
    found = []
    for mask in ((green > 150) & (red < 90) & (blue < 90), (red > 170) & (green < 70) & (blue < 70)):
        xs = np.nonzero(mask)[1]
        found.append(left + int(np.median(xs)) if len(xs) >= 6 else None)
    return tuple(found)


def captured_seconds(path):
    """The seconds a capture being written holds so far, from its size and its header's format
    (its length field is written only at the end)."""
    fields = [subprocess.run(["soxi", option, path], capture_output=True, text=True, timeout=20).stdout.strip()
              for option in ("-r", "-c", "-b")]
    try:
        per_second = float(fields[0]) * int(fields[1]) * int(fields[2]) / 8
    except ValueError:
        return 0.0
    return max(os.path.getsize(path) - 44, 0) / per_second if per_second > 0 else 0.0


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        first, second = os.path.join(root, "first.avi"), os.path.join(root, "second.avi")
        for path, source in ((first, "testsrc"), (second, "smptebars")):
            ffmpeg("-f", "lavfi", "-i", f"{source}=d={CLIP_SECONDS}:r=25:s=320x240", "-c:v", "rawvideo",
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
        played = os.path.join(root, "played.wav")
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + played)
        demo = None
        try:
            subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1", MOVANTO_AUDIO="capture:" + played + ".first"),
                           capture_output=True, timeout=60)
            ini = settings_file(env["MOVANTO_SHARED_DIR"])
            if not ini:
                return report(["the headless start wrote no settings file"])
            subprocess.run(["crudini", "--set", ini, "SaveLayout", "initialTab", "1"], check=True, timeout=20)
            set_frame(ini, WIDE_FRAME)
            demo, frame = start(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            if not answer or len(answer[1]) != 1:
                return report([f"the program did not start with one movie window: {answer}"])
            movie = answer[1][0][1]
            deadline, run = time.monotonic() + 20, None
            while time.monotonic() < deadline:
                time.sleep(1.0)
                shot = screen(env, root, "film.png")
                run = clips_run(shot, movie)
                if run and run[1] - run[0] >= 60:
                    break
            if not run or run[1] - run[0] < 60:
                return report([f"the movie's clips are not drawn in its window {movie}: {run}"])
            x0, x1, y = run
            cut = (x0 + x1 + 1) // 2
            per_second = (x1 + 1 - x0) / (2 * CLIP_SECONDS)
            # The ruler lies above the clips' pictures, which reach up to 100 pixels above the row.
            ruler = y - 100
            before = marks(shot, movie, ruler)
            print(f"the clips are drawn from column {x0} to {x1} on row {y}, the cut at {cut}; the ruler's "
                  f"START and END: {before}")
            # The second clip's menu, "Transitions", "Fondu croisé".
            xdo(env, "mousemove", str(cut + 12), str(y), "click", "3")
            time.sleep(1.0)
            xdo(env, "key", "Down", "Down", "Right")
            time.sleep(0.5)
            xdo(env, "key", "Down", "Return")
            started = time.monotonic()
            time.sleep(5.0)
            during = marks(screen(env, root, "playing.png"), movie, ruler)
            # On a busy machine (or under a sanitizer) playback starts late and the capture runs
            # behind the clock: it plays on, for 30 s at most, until the capture holds more than
            # twice the range, as a person would let it loop.
            if None not in during and os.path.exists(played):
                wanted = 2 * (during[1] - during[0]) / per_second + 0.5
                while time.monotonic() - started < 30 and captured_seconds(played) < wanted:
                    time.sleep(0.5)
            focus(env, frame)
            xdo(env, "key", "space")
            played_for = time.monotonic() - started
            time.sleep(1.0)
            size = os.path.getsize(played) if os.path.exists(played) else 0
            time.sleep(1.0)
            still = os.path.getsize(played) if os.path.exists(played) else 0
            after = marks(screen(env, root, "stopped.png"), movie, ruler)
            print(f"while the preview plays START and END stand at {during}; stopped after {played_for:.1f} s "
                  f"they are {after}")
            if None in during or not during[0] < cut < during[1]:
                failures.append(f"START and END do not stand round the cut at {cut} while the preview plays: {during}")
            elif not os.path.exists(played):
                failures.append("nothing was played into the capture")
            else:
                seconds = float(subprocess.run(["soxi", "-D", played], capture_output=True, text=True,
                                               timeout=20).stdout.strip() or 0)
                span = (during[1] - during[0]) / per_second
                print(f"soxi: {seconds:.2f} s played over a preview range of {span:.2f} s")
                if seconds < 2 * span:
                    failures.append(f"the preview did not loop: {seconds:.2f} s played over a range of {span:.2f} s")
            if size != still:
                failures.append(f"playback went on after the space bar ({size} then {still} bytes)")
            # The cross-fade shortened the movie: END, at the movie's end before, stands at its new end.
            now = clips_run(screen(env, root, "stopped.png"), movie)
            if after[0] != before[0] or after[1] is None or not now or abs(after[1] - now[1]) > 3:
                failures.append(f"START and END are not back after the preview: {after}, before {before}, the "
                                f"movie's end now at {now[1] if now else None}")
            if demo.process.poll() is not None:
                failures.append(f"the program ended during the check ({demo.process.returncode})")
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
