#!/usr/bin/python3
"""Runs movanto on an X server of its own with a movie (movanto-edit from an ffmpeg testsrc and a
sox sine) on its command line, the disc-maker component bound beside the program:
  - the main window's caption names the disc project (".MFI") and, in brackets, the movie;
  - a click into the movie's tracks and the key I ("Importer fichiers") open the file box; the
    path of an ffmpeg clip typed into its name field and Return choose it;
  - the movie holds objects, so the program asks whether to add the clip or make a new movie:
    Tab and the space bar take "Nouveau film";
  - the program's list of its windows then names a second movie "Voyage.OVQ", and the caption
    names it beside the disc project;
  - Alt+F4 with "Non" to each question ends the program with 0.
Usage: import_for_disc_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from movanto_layout_start_xvfb import movie_titles  # noqa: E402
from movanto_mainframe_xvfb import click_into_tracks, own_folders, start_on_edit_screen, windows, xdo  # noqa: E402
from movanto_modified_close_xvfb import click_button, close_answering_non, question  # noqa: E402
from movie_files import make_arrangement  # noqa: E402
from xvfb_support import report, start_display  # noqa: E402


NAME_FIELD = (-214, -72)  # from the file box's bottom-right corner


def caption(env, frame):
    return xdo(env, "getwindowname", frame).stdout.strip()


def main(program, edit):
    for tool in ("Xvfb", "xdotool", "xwininfo", "ffmpeg", "sox", "crudini"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film = make_arrangement(edit, root, "Film", 2)
        clip = os.path.join(root, "Voyage.mp4")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=2:r=25:s=720x576", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                        "yuv420p", clip], check=True)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            first = caption(env, frame)
            print(f"caption at the start: {first!r}")
            if ".MFI" not in first or "Film" not in first:
                failures.append(f"the caption names no disc project beside the movie: {first!r}")
            if not click_into_tracks(env, frame):
                failures.append("the program did not say where the movie's tracks are")
            shown = windows(env, ".")
            xdo(env, "key", "--clearmodifiers", "i")
            box = question(env, shown, timeout=10)
            if not box:
                failures.append("the key I opened no file box")
                return report(failures)
            time.sleep(0.5)
            # The box opens with the folder field focused: a click into the name field, which stands
            # above "Annuler" at the box's bottom right.
            click_button(env, box, NAME_FIELD)
            time.sleep(0.3)
            xdo(env, "type", "--delay", "20", clip)
            xdo(env, "key", "Return")
            shown.append(box)
            asked = question(env, shown, timeout=10)
            if not asked:
                failures.append("no question whether to add the clip or make a new movie")
                print("its standard error ends:", demo.err()[-3000:])
            else:
                time.sleep(0.5)
                xdo(env, "key", "Tab")
                xdo(env, "key", "space")
            after = None
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                after = movie_titles(env, frame)
                if after and len(after) >= 2:
                    break
                time.sleep(0.5)
            print(f"movies after the import: {after}")
            if not after or not any("Voyage.OVQ" in t for t in after):
                failures.append(f"no new movie named after the clip: {after}")
            last = caption(env, frame)
            print(f"caption after the import: {last!r}")
            if ".MFI" not in last or "Voyage.OVQ" not in last:
                failures.append(f"the caption does not name the disc project and the new movie: {last!r}")
            # Alt+F4 asks to save each changed movie: "Non" to every question ends the program.
            code = close_answering_non(env, demo, frame)
            if code != 0:
                failures.append(f"Alt+F4 and Non did not end the program with 0 ({code})")
            demo = None
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
