#!/usr/bin/python3
"""Runs movanto on an X server of its own on a movie that movanto-edit made from an ffmpeg testsrc
picture, and opens the video cleaning dialog as a person does: a click into the movie's tracks,
Ctrl+A, then Shift+X (the movie document's command 33370) shows "Nettoyage vidéo", which xdotool
finds; its preview shows the picture (a screenshot of the dialog, ImageMagick's import: the
preview's area against ffmpeg's frame of the picture scaled to it, PSNR >= 25 dB, polled without a
click); Escape closes it, and Alt+F4 ends the program with 0.

Usage: movanto_cleaning_keys_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is
missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from movanto_mainframe_xvfb import (close_with_alt_f4, own_folders, select_all_in_tracks, start_on_edit_screen,
                                    testsrc_movie, wait_windows, xdo)
from movanto_video_drop_xvfb import ffmpeg_frame, psnr
from xvfb_support import report, start_display

# xdotool matches the title's bytes: the accented letter is left to ".".
CLEANING = "^Nettoyage vid.*o$"


def picture_area(shot):
    """(left, top, right, bottom) of the block of strongly coloured pixels in the dialog's left
    half below its title: the preview showing the test picture (the dialog's own looks are grey);
    None when there is none."""
    height, width = shot.shape[:2]
    part = shot[24:, :width // 2]
    coloured = (part.max(axis=2) - part.min(axis=2)) > 80
    rows = np.nonzero(coloured.mean(axis=1) > 0.3)[0]
    if len(rows) < 40:
        return None
    cols = np.nonzero(coloured[rows[0]:rows[-1] + 1].mean(axis=0) > 0.3)[0]
    if len(cols) < 40:
        return None
    return cols[0], rows[0] + 24, cols[-1] + 1, rows[-1] + 25


def check_preview(env, window, picture, root, failures):
    """The dialog's preview shows the picture within 15 s, polled on screenshots of the dialog."""
    shot_path = os.path.join(root, "cleaning.png")
    deadline, best, place = time.monotonic() + 15, 0.0, None
    while time.monotonic() < deadline:
        subprocess.run(["import", "-window", window, shot_path], env=env, capture_output=True, timeout=30)
        if os.path.exists(shot_path):
            shot = np.asarray(Image.open(shot_path).convert("RGB")).astype(float)
            area = picture_area(shot)
            if area:
                left, top, right, bottom = area
                # The picture's edges are white and black columns: the coloured block lies inside
                # them; the whole 4:3 picture is as high as the block.
                height = bottom - top
                width = round(height * 4 / 3)
                left = max(0, (left + right) // 2 - width // 2)
                seen = shot[top:bottom, left:left + width]
                if seen.shape[1] == width:
                    value = psnr(seen, ffmpeg_frame(picture, 0, width, height))
                    if value > best:
                        best, place = value, (left, top, left + width, bottom)
                    if value >= 25:
                        print(f"the cleaning preview at {place} against ffmpeg's picture scaled to it: "
                              f"PSNR {value:.1f} dB")
                        return
        time.sleep(0.3)
    failures.append(f"the video cleaning preview does not show the picture: PSNR {best:.1f} dB at best "
                    f"(place {place})")


def main():
    program, edit = sys.argv[1], sys.argv[2]
    if not shutil.which("ffmpeg"):
        print("SKIP: ffmpeg is not installed")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        film, problem = testsrc_movie(edit, root, 2)
        if problem:
            failures.append(problem)
            return report(failures)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, root)
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(2.0)
            select_all_in_tracks(env, frame, failures)
            xdo(env, "key", "shift+x")
            found = wait_windows(env, CLEANING, timeout=10)
            if found:
                print(f"Shift+X opened the video cleaning dialog (window {found[0]})")
                check_preview(env, found[0], os.path.join(root, "testsrc.bmp"), root, failures)
                xdo(env, "key", "Escape")
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline and wait_windows(env, CLEANING, timeout=0.1):
                    time.sleep(0.1)
                if wait_windows(env, CLEANING, timeout=0.1):
                    failures.append("Escape did not close the video cleaning dialog")
            else:
                failures.append("Shift+X after Ctrl+A opened no video cleaning dialog within 10 s")
            close_with_alt_f4(env, demo, frame, failures, "video cleaning")
        finally:
            xvfb.terminate()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
