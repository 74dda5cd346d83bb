#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made from a sox WAVE file, on an X server of its own, and
scrubs it with the mouse: the strip's mouse-mode button "Scrub" chosen, the left button held on a
track and moved along it plays the scrubbed range into the audio capture (MOVANTO_AUDIO=capture:),
which soxi reads once the program ended; without the press nothing is played.

Usage: movanto_arranger_scrub_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_arranger_keys_xvfb import MODE_BUTTON_STEP, strip
from movanto_film_drawn_xvfb import OBJECT, movie_pixels, wait_for_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import focus, start_on_edit_screen, windows, xdo
from movanto_modified_close_xvfb import NON, click_button, question
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "soxi", "import")
SCRUB_BUTTON = 5  # "Scrub", command 487


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "film.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "4", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        with open(script, "w") as f:
            f.write(f"place {wave} 2 0\n")
        _, problem = run_tool([edit_program, "--save", film, "new:4", script],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        played = os.path.join(root, "played.wav")
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + played)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            time.sleep(1.0)
            before = wait_for_pixels(env, control, frame, root, "film", 4000)
            rect, picture = movie_pixels(env, control, frame, root, "film")
            if not rect or before < 4000:
                return report([f"the film is not drawn ({before} object pixels)"])
            found = strip(picture)
            data, (width, height) = picture.load(), picture.size
            body = [(x, y) for y in range(height) for x in range(0, width, 4) if data[x, y] == OBJECT]
            if not found or not body:
                return report(["no strip below the tracks or no sound object"])
            left, _, strip_y = found
            x0, y0 = rect[0], rect[1]
            xdo(env, "mousemove", str(x0 + left + 2 + SCRUB_BUTTON * MODE_BUTTON_STEP + 30), str(y0 + strip_y),
                "click", "1")
            time.sleep(0.5)

            # Held on the object and moved along it for about a second.
            top = min(y for _, y in body)
            start = min(x for x, y in body if y == top) + 40
            xdo(env, "mousemove", str(x0 + start), str(y0 + top + 10))
            xdo(env, "mousedown", "1")
            for step in range(10):
                xdo(env, "mousemove", str(x0 + start + 8 * step), str(y0 + top + 10))
                time.sleep(0.1)
            xdo(env, "mouseup", "1")
            time.sleep(0.5)

            shown = windows(env, ".")
            focus(env, frame)
            xdo(env, "key", "alt+F4")
            asked = question(env, shown, timeout=5)
            if asked:
                click_button(env, asked, NON)
            try:
                code = demo.wait(timeout=20)
                if code != 0:
                    failures.append(f"the program ended with {code}")
            except subprocess.TimeoutExpired:
                failures.append("Alt+F4 did not end the program within 20 s")
            demo.stop()
            demo = None
            seconds = None
            if os.path.exists(played):
                done = subprocess.run(["soxi", "-D", played], capture_output=True, text=True, timeout=20)
                seconds = float(done.stdout) if done.returncode == 0 and done.stdout.strip() else None
            if seconds is None or seconds < 0.1:
                failures.append(f"scrubbing played {seconds} s into the capture")
            else:
                print(f"scrubbing played {seconds:.2f} s into the capture (soxi)")
        finally:
            keep = os.environ.get("MOVANTO_CHECK_KEEP")
            if keep:
                for name in os.listdir(root):
                    if name.endswith(".png"):
                        shutil.copy(os.path.join(root, name), keep)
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
