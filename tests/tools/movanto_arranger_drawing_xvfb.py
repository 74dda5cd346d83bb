#!/usr/bin/python3
"""Runs movanto on a film movanto-edit made, on an X server of its own, and reads what its movie
window draws in the tracks (ImageMagick's screenshot, PIL and numpy), against outside readers of
the same files:
- waveform: a sox-made WAVE file (1 s of 1 kHz at -6 dBFS, 1 s of silence, 2 s of a sweep) on a
  track: the sound object's columns against numpy's per-pixel envelope of the file at the view's
  zoom, within a pixel (flat in the silent second);
- tile: an ffmpeg testsrc AVI on a track: the video object's first thumbnail against ffmpeg's frame
  at the object's start scaled to the tile, PSNR >= 30 dB; the tiles after it, drawn when the frame
  cache delivers their frames (no click), each against the best of ffmpeg's frames scaled the same
  way, PSNR >= 30 dB, and that frame the one at the tile's left edge (the object shows the whole
  clip over its width): a tile left with the nearest frame the cache held fails.

Usage: movanto_arranger_drawing_xvfb.py MOVANTO MOVANTO_EDIT waveform|tile
(exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from arrangerdemo_xvfb import check_waveform, read_wave
from movanto_film_drawn_xvfb import movie_pixels
from movanto_layout_start_xvfb import program_folders
from movanto_mainframe_xvfb import focus, start_on_edit_screen, xdo
from movanto_video_drop_xvfb import ffmpeg_frame, psnr
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "sox", "ffmpeg", "import")
RATE = 48000
SOUND = (112, 160, 224)        # a sound object's body
VIDEO = (120, 184, 120)        # a video object's body
FRAME = (0, 0, 0)              # the objects' frame
WAVE = (24, 48, 112)           # the waveform's columns
TRACK = (200, 200, 208)        # an empty track row
GRID = (176, 176, 188)         # the grid lines across it
LEAST_PSNR = 30.0
CACHE_HEIGHT = 72           # the frame cache's thumbnails, 4:3 of the clip


def body_rect(picture, colour):
    """(left, top, right, bottom) of the object drawn with the body colour, its frame included
    (right and bottom excluded): the bounding box of the colour grown by the frame's pixel."""
    data = np.asarray(picture)
    ys, xs = np.nonzero(np.all(data == colour, axis=2))
    if len(xs) < 200:
        return None
    return int(xs.min()) - 1, int(ys.min()) - 1, int(xs.max()) + 2, int(ys.max()) + 2


def covered_rect(picture):
    """(left, top, right, bottom) of the object when tiles already cover its whole body: below the
    first track row that shows only the track background, the block of rows where the background
    is gone (without the one-colour lines dividing the rows), over the columns that are background
    in that first row."""
    data = np.asarray(picture)
    background = np.all(data == TRACK, axis=2) | np.all(data == GRID, axis=2)
    share = background[:, 110:-30].mean(axis=1)
    empty = np.flatnonzero(share > 0.9)
    if len(empty) == 0:
        return None
    first = int(empty[0])
    rows = [y for y in range(first, data.shape[0]) if share[y] < 0.2]
    if len(rows) < 20:
        return None
    top = rows[0]
    bottom = top
    while bottom < data.shape[0] and share[bottom] < 0.2:
        bottom += 1
    columns = np.flatnonzero(background[first])
    if len(columns) < 300:
        return None
    left, right = int(columns.min()), int(columns.max()) + 1

    def uniform(y):  # the rows' dividing lines border the block
        return bool(np.all(data[y, left:right] == data[y, left]))

    while top < bottom and uniform(top):
        top += 1
    while bottom > top and uniform(bottom - 1):
        bottom -= 1
    return left, top, right, bottom


def make_film(edit_program, root, base, what):
    """The film and the file on it: the WAVE file on track 1 at 0, or the AVI on track 1 at 0."""
    script, film = os.path.join(root, "script.txt"), os.path.join(root, "film.ovq")
    if what == "waveform":
        media = os.path.join(root, "tone.wav")
        subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", "16", media, "synth", "1", "sine",
                        "1000", "vol", "0.5", ":", "synth", "1", "sine", "0", "vol", "0", ":", "synth", "2",
                        "sine", "100-8000", "vol", "0.5"], check=True, timeout=30)
    else:
        media = os.path.join(root, "clip.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc=d=4:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt", "bgr24", media],
                       check=True, timeout=60)
    with open(script, "w") as f:
        f.write(f"place {media} 1 0\n")
    _, problem = run_tool([edit_program, "--save", film, "new:3", script],
                          dict(os.environ, MOVANTO_HEADLESS="1", **base))
    return film, media, problem


def check_sound(failures, picture, wave_path):
    """The waveform's columns inside the sound object against numpy's envelope. The film shows the
    whole of itself, so the object's 4 s run from its body's left to its right edge."""
    rect = body_rect(picture, SOUND)
    if not rect:
        failures.append("no sound object drawn in the movie window")
        return
    left, top, right, bottom = rect
    length = 4 * RATE
    # The row as the object spans it: positions 0 to the object's end over its width.
    row = {"x": left, "y": top, "width": right - left, "height": bottom - top, "span": (0, length)}
    obj = {"start": 0, "end": length, "source": 0}
    shot = os.path.join(os.path.dirname(wave_path), "waveform.png")
    picture.save(shot)
    found = []
    check_waveform(shot, (0, 0), row, obj, read_wave(wave_path), found)
    columns = int(np.all(np.asarray(picture)[top:bottom, left:right] == WAVE, axis=2).any(axis=0).sum())
    if columns < (right - left) // 2:
        found.append(f"only {columns} of {right - left} columns of the object show the waveform")
    if found:
        failures.extend(found)
    else:
        print(f"the waveform's {columns} columns in the object at {rect} follow numpy's envelope of the file "
              f"within a pixel, flat in the silent second")


def area_frame(path, width, height):
    """ffmpeg's frame 0 scaled to the size by its area averaging, as RGB floats."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
                          f"select=eq(n\\,0),scale={width}:{height}:flags=area", "-frames:v", "1", "-f", "rawvideo",
                          "-pix_fmt", "rgb24", "-"], capture_output=True, check=True, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def check_tile(failures, picture, clip, rect, quiet=False):
    """The first tile: the clip's frame at the object's start, 4:3 and about as high as the body,
    at the body's top left corner, against ffmpeg's frame 0 scaled to the frame cache's thumbnail
    (area averaging) and that stretched to the tile (PIL, nearest pixel); the size and place are
    searched a pixel or two around the body's. The rows the object's name takes and the frame's
    columns are left out. The object's rectangle comes from its plain body while the tiles have
    not covered it, else from where they hide the track's background."""
    left, top, right, bottom = rect
    seen = np.asarray(picture).astype(float)
    best = (-1.0, None)
    references = {}
    # The frame cache keeps a thumbnail CACHE_HEIGHT pixels high, which the tile stretches.
    thumbnail = area_frame(clip, CACHE_HEIGHT * 4 // 3, CACHE_HEIGHT).astype(np.uint8)
    # A rectangle from a picture taken while the object was still being drawn may be too small
    # for a tile: no size is tried then, and the check fails without a place.
    for height in range(max(bottom - top - 2, 8), bottom - top + 3):
        for width in {int(np.floor(height * 4 / 3)), int(np.ceil(height * 4 / 3))}:
            if (width, height) not in references:
                references[(width, height)] = np.asarray(Image.fromarray(thumbnail).resize(
                    (width, height), Image.NEAREST)).astype(float)
            reference = references[(width, height)]
            for x in (left - 1, left, left + 1):
                for y in (top - 1, top, top + 1):
                    rows, columns = slice(16, min(height, bottom - y) - 1), slice(2, width - 4)
                    shown = seen[y:y + height, x:x + width]
                    value = psnr(shown[rows, columns], reference[rows, columns])
                    if value > best[0]:
                        best = (value, (x, y, x + width, y + height))
    value, place = best
    if value < LEAST_PSNR:
        failures.append(f"the video object's first tile is not ffmpeg's frame 0: PSNR {value:.1f} dB at best, "
                        f"at {place} (object {rect}), {LEAST_PSNR} expected")
        return
    if not quiet:
        print(f"the first tile at {place} (object {rect}) against ffmpeg's frame 0 scaled to it: PSNR {value:.1f} dB")
    check_strip(failures, seen, clip, rect, place, quiet)


def all_frames(path, width, height):
    """Every frame of the clip scaled to the size by ffmpeg's area averaging."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
                          f"scale={width}:{height}:flags=area", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True, timeout=60).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def check_strip(failures, seen, clip, rect, first, quiet):
    """The full tiles after the first (the object's end cuts the last), side by side at the first
    tile's size: each the clip's frame at its left edge (the whole clip spans the object, within a
    frame), found as the best of all the clip's frames scaled like the first tile's (PSNR >=
    LEAST_PSNR)."""
    x, y, right, bottom = first
    width, height = right - x, bottom - y
    count = (rect[2] - x) // width - 1
    if count < 2:
        failures.append(f"the video object {rect} has room for no tiles after the first ({width} px wide)")
        return
    references = np.stack([np.asarray(Image.fromarray(t).resize((width, height), Image.NEAREST))
                           for t in all_frames(clip, CACHE_HEIGHT * 4 // 3, CACHE_HEIGHT)]).astype(float)
    rows, columns = slice(16, min(height, rect[3] - y) - 1), slice(2, width - 4)
    tiles = []
    for i in range(1, count + 1):
        shown = seen[y:y + height, x + i * width:x + (i + 1) * width][rows, columns]
        errors = ((references[:, rows, columns] - shown) ** 2).mean(axis=(1, 2, 3))
        n = int(np.argmin(errors))
        tiles.append((99.0 if errors[n] == 0 else float(10 * np.log10(255.0 ** 2 / errors[n])), n))
    frames = [n for _, n in tiles]
    worst = min(v for v, _ in tiles)
    # The object's body (its frame's pixel left out on both sides) holds the clip's frames.
    per_pixel = len(references) / (rect[2] - rect[0] - 2)
    expected = [i * width * per_pixel for i in range(1, count + 1)]
    if worst < LEAST_PSNR or any(abs(n - e) > 1.5 for n, e in zip(frames, expected)):
        failures.append(f"the video object's tiles after the first do not show the clip's frames at their "
                        f"places: (PSNR, frame) {[(round(v, 1), n) for v, n in tiles]}, frames "
                        f"{[round(e, 1) for e in expected]} and {LEAST_PSNR} dB expected")
    elif not quiet:
        print(f"the {count} tiles after the first show the clip's frames {frames}: PSNR {worst:.1f} dB at least")


def wait_for_drawing(env, control, frame, root, what, media, seconds, place):
    """The movie window's pixels once they show the waveform or a tile that passes, else None.
    place[0] keeps the object's rectangle from the first picture showing its plain body."""
    colour = SOUND if what == "waveform" else VIDEO
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(1.0)
        _, picture = movie_pixels(env, control, frame, root, what)
        if picture is None:
            continue
        if place[0] is None:
            place[0] = body_rect(picture, colour) or (covered_rect(picture) if what == "tile" else None)
            # A sliver of the body seen while it was drawn is no object's rectangle: look again.
            if place[0] is not None and place[0][3] - place[0][1] < 8:
                place[0] = None
        if place[0] is None:
            continue
        if what == "waveform":
            if np.all(np.asarray(picture) == WAVE, axis=2).sum() > 500:
                return picture
        else:
            check = []
            check_tile(check, picture, media, place[0], quiet=True)
            if not check:
                return picture
    return None


def main(program, edit_program, what):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film, media, problem = make_film(edit_program, root, base, what)
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            # The complete drawing (waveforms, tiles from the frame cache) follows the quick one.
            place = [None]
            picture = wait_for_drawing(env, control, frame, root, what, media, 20, place)
            if picture is None:
                _, picture = movie_pixels(env, control, frame, root, what)
            if picture is None:
                return report(["the program gave no single movie window"])
            picture.save(os.path.join(root, what + "-movie.png"))
            if what == "waveform":
                check_sound(failures, picture, media)
            elif place[0] is None:
                failures.append("no video object drawn in the movie window")
            else:
                check_tile(failures, picture, media, place[0])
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
    if len(sys.argv) != 4 or sys.argv[3] not in ("waveform", "tile"):
        print(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
