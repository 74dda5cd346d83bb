#!/usr/bin/python3
"""The road a person walks from a camcorder clip to a finished movie, walked through what the
screen shows: movanto started as ./run.sh starts it, with a fresh home and shared folder, on an X
server of its own with a window manager (openbox), no settings written beforehand and no check
folder; xdotool clicks and keys at places found on ImageMagick's screen shots (PIL, numpy,
tesseract's French data). Each step judges the screen, the sound the program played (its audio
capture, numpy) and the files it wrote (ffprobe, lsdvd, a struct walker of the movie format):

1. File › "Importer..." imports a 1280x720 H.264+AAC MP4 (ffmpeg); the monitor shows its first
   frame; the "Montage" tab; a 44.1 kHz MP3 dragged from the explorer onto the fourth track,
   "Zoom -", and a JPEG photo dragged behind the clip on its track.
2. The arranger shows the clip's frames in its track (PSNR >= 25 dB against ffmpeg's frame scaled
   to the tile) without a click.
3. A click at 2 s in the ruler: the monitor shows the clip's frame at 2 s (>= 25 dB); clicks at
   other times, on and between the clip's key frames: the timeline's grid catches the cursor within
   its step of the click, and the monitor shows the frame at the cursor.
4. Space plays for 3 s: the capture holds the clip's 440 Hz tone and the MP3's 660 Hz tone at their
   own pitch; the monitor's picture and the cursor move; the transport's stop button stops it.
5. The photo dragged to 8 s, where the clip ends, the clip split at 4 s (T), undo and redo (Ctrl+Z,
   Ctrl+Y), "Fondu croisé" from the photo's menu, a title typed in the title editor (Ctrl+T).
6. Ctrl+S, then File › "Enregistrer sous..." to a new name; Alt+F4 ends the program with 0.
7. A new start: the recent files reopen the movie; the struct walker finds the objects, the
   cross-fade and the title where step 5 put them, the screen shows them, and the movie saved
   again under a third name holds the same.
8. File › "Exporter le film..." writes the movie as MPEG (DVD): the format list "Exporter le
   film", its settings "Exportation MPEG", a progress bar and an end message naming the file;
   ffprobe reads it, its length is the movie's within one frame, its sound holds the clip's tone.
9. The "Graver" tab, its "Graver" button, a folder typed in "Graver le disque": a progress bar and
   "Gravure terminée" naming the folder; lsdvd -x reads one title of the movie's length.
10. The "Montage" tab, File › "Enregistrer tout", a folder typed in "Sauvegarde dans un dossier":
   the folder holds the movie, whose media records (struct walker) name only copies in the folder
   (and the program's own title template), the photo among them, each copy byte for byte its
   original.
11. The tool bar's "Mixer" opens "Mixer - <name>"; the fourth track's volume fader (its place read
   from "mixer.ini") dragged down; the button closes the window; a second MPEG export's MP3 tone
   (numpy's FFT band) is lower than step 8's by the fader curve's level, the clip's tone as it was.

ROAD_STEPS (e.g. "1-4") runs only those steps, in order, for work on the first ones; the
registered test names the steps the program walks today (tests/road/CMakeLists.txt). MOVANTO_KEEP_CAPTURES=DIR keeps the screen shots.

Usage: road_test.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from PIL import Image

import road_screen as rs
from road_screen import centre, click, xdo
from export_end_message import close_message, end_message_window, names_in, read_window
from movanto_mainframe_xvfb import close_with_alt_f4, geometry, gone, start
from movanto_title_command_xvfb import saved_titles, walk
from project_tree_check import chunks, zstring
from xvfb_support import key_to_closing_window, report_problem, start_display, wait_for

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "movanto", "NewStyleMixer"))
import mixer_window_xvfb as mixer_window  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "import", "ffmpeg", "ffprobe", "lsdvd", "tesseract", "unrtf")
RATE = 48000  # the movie's sample positions per second
CLIP_SECONDS = 8
CLIP_TONE, MUSIC_TONE = 440, 660
TITLE_TEXT = "Bonjour la route"
STEPS = {}


def step(number, title):
    def register(function):
        STEPS[number] = (title, function)
        return function
    return register


class Road:
    """What the steps share: the folders, the media, the running program and what was found."""

    def __init__(self, program, root, env):
        self.program, self.root, self.env = program, root, env
        self.media = os.path.join(root, "media")
        self.films = os.path.join(root, "films")
        self.clip = os.path.join(self.media, "clip.mp4")
        home = env["HOME"]
        self.photo = os.path.join(home, "Pictures", "photo.jpg")
        self.music = os.path.join(home, "Music", "tone.mp3")
        self.capture = os.path.join(root, "play.wav")
        self.demo = self.frame = None
        self.arranger = self.picture = None
        self.saved = self.saved_as = None
        self.movie = None  # the walker's objects of the movie saved in step 6
        self.export_sound = None  # the first seconds of step 8's export: samples and rate
        self.export_file = None  # step 8's export
        self.frames = {}

    def shot(self, name):
        return rs.screen(self.env, self.root, name + ".png")

    def frame_box(self):
        return rs.frame_rect(self.env, self.frame)

    def reference(self, seconds, width, height):
        """ffmpeg's frame of the clip at the time, scaled to the size (area averaging), as floats."""
        key = round(seconds * rs.FPS)
        if key not in self.frames:
            raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", self.clip, "-vf",
                                  f"select=eq(n\\,{key})", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                  "-"], capture_output=True, check=True, timeout=60).stdout
            self.frames[key] = Image.frombytes("RGB", (1280, 720), raw)
        return np.asarray(self.frames[key].resize((width, height), Image.BOX)).astype(float)

    def focus(self):
        xdo(self.env, "windowactivate", "--sync", self.frame)
        xdo(self.env, "windowfocus", self.frame)

    def running(self):
        return self.demo is not None and self.demo.poll() is None


def make_media(road):
    os.makedirs(road.media)
    os.makedirs(road.films)
    os.makedirs(os.path.dirname(road.photo))
    os.makedirs(os.path.dirname(road.music))
    ffmpeg = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y"]
    # Smooth colours whose hue turns with time: a frame differs plainly from the frames a second
    # away, and scaled down to a track's tile it stays what it is.
    pattern = f"testsrc2=size=1280x720:rate=25:duration={CLIP_SECONDS},gblur=sigma=40,hue=h=45*t"
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", pattern,
                             "-f", "lavfi", "-i", f"sine=frequency={CLIP_TONE}:sample_rate=48000:duration={CLIP_SECONDS}",
                             "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "aac",
                             "-b:a", "128k", "-shortest", road.clip], check=True, timeout=120)
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", "mandelbrot=size=1280x720", "-frames:v", "1", "-q:v", "3",
                             road.photo], check=True, timeout=60)
    subprocess.run(ffmpeg + ["-f", "lavfi", "-i", f"sine=frequency={MUSIC_TONE}:sample_rate=44100:duration=12", "-ac",
                             "2", "-c:a", "libmp3lame", "-b:a", "192k", road.music], check=True, timeout=60)


def start_program(road, failures, what):
    road.demo, road.frame = start(road.program, road.env)
    if not road.frame:
        failures.append(f"{what}: no main frame within 60 s")
        return False
    time.sleep(3.0)  # the start-up lays its screen out
    return True


# ---- step 1 ----


def type_into_file_dialog(road, title, path, failures, what):
    """The program's file dialog (its X window named by the title pattern): the file name typed
    into its name field (the dialog's lowest white single-line field) and Return."""
    dialog = rs.new_window(road.env, title)
    if not dialog:
        failures.append(f"{what}: no window \"{title}\" opened within 15 s")
        return False
    time.sleep(0.5)
    box = rs.window_rect(road.env, dialog)
    rgb = road.shot("dialog")
    # The name field: a white field without a drop-down arrow just right of it (the combo boxes).
    fields = [f for f in rs.edit_fields(rgb, box) if not rs.has_arrow(rgb, f)]
    if not fields:
        failures.append(f"{what}: the dialog at {box} shows no name field")
        return False
    field = fields[-1]
    click(road.env, *centre(field))
    xdo(road.env, "key", "ctrl+a")
    xdo(road.env, "type", "--delay", "15", path)
    xdo(road.env, "key", "Return")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and rs.window_rect(road.env, dialog):
        time.sleep(0.3)
    if rs.window_rect(road.env, dialog):
        failures.append(f"{what}: the file dialog stayed open after the name and Return")
        return False
    return True


def choose_folder(road, title, folder, failures, what):
    """The program's folder dialog (its X window named by the title pattern): the folder typed into
    its path line (the lowest white field), Return (its list moves there) and Return again (the
    folder taken)."""
    dialog = rs.new_window(road.env, title)
    if not dialog:
        failures.append(f"{what}: no window \"{title}\" opened within 15 s")
        return False
    time.sleep(0.5)
    box = rs.window_rect(road.env, dialog)
    fields = rs.edit_fields(road.shot("folder-dialog"), box)
    if not fields:
        failures.append(f"{what}: the folder dialog at {box} shows no path line")
        return False
    click(road.env, *centre(fields[-1]))
    xdo(road.env, "key", "ctrl+a")
    xdo(road.env, "type", "--delay", "15", folder)
    xdo(road.env, "key", "Return")
    time.sleep(0.5)
    xdo(road.env, "key", "Return")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and rs.window_rect(road.env, dialog):
        time.sleep(0.3)
    if rs.window_rect(road.env, dialog):
        failures.append(f"{what}: the folder dialog stayed open after the folder and Return twice")
        return False
    return True


def movie_media(path):
    """The media files a movie file's "file" records name: the folder at the record's start, the
    long name at 1780 (the title check's struct walker finds the records)."""
    data = open(path, "rb").read()
    named = []
    for cid, _kind, body, size in walk(data, 0, len(data), []):
        if cid == b"file" and size >= 2296:
            folder = zstring(data, body, 130)
            name = zstring(data, body + 1780, 256)
            named.append(os.path.join(folder.replace("\\", "/"), name))
    return named


def drag(road, start_point, end_point):
    """A person's drag: pressed, moved in steps (along, then up or down), released."""
    env = road.env
    xdo(env, "mousemove", str(int(start_point[0])), str(int(start_point[1])))
    xdo(env, "mousedown", "1")
    path = [(start_point[0] + (end_point[0] - start_point[0]) * i / 10, start_point[1]) for i in range(1, 11)]
    path += [(end_point[0], start_point[1] + (end_point[1] - start_point[1]) * i / 5) for i in range(1, 6)]
    for x, y in path:
        xdo(env, "mousemove", str(int(x)), str(int(y)))
        time.sleep(0.08)
    time.sleep(0.3)
    xdo(env, "mouseup", "1")
    time.sleep(1.5)


def drag_from_explorer(road, name, track, seconds, failures, what):
    """The file's folder shown in the explorer, then the file's line of its list dragged onto the
    track at the time; True when a new object shows in the track's row."""
    path = road.photo if name == "photo.jpg" else road.music
    listing = rs.explorer_folder(road.env, road.root, road.frame, os.path.dirname(path), failures, what)
    if not listing:
        return False
    # The explorer names its files without their extensions.
    entry, read = rs.find_word(road.env, road.root, listing, os.path.splitext(name)[0], "explorer-list", light=False)
    if not entry:
        failures.append(f"{what}: the explorer's list of {os.path.dirname(path)} shows no {name} ({rs.shown(read)})")
        return False
    before = rs.track_objects(road.shot("before-drop"), road.arranger, track)
    top, bottom = road.arranger.row(track)
    drag(road, centre(entry), (road.arranger.x_of(seconds) + 4, (top + bottom) // 2))
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline:
        after = rs.track_objects(road.shot("after-drop"), road.arranger, track)
        if len(after) > len(before):
            print(f"{what}: {name} dropped on track {track + 1}: objects {after}")
            return True
        time.sleep(1.0)
    failures.append(f"{what}: no object of {name} shows in track {track + 1} after the drop ({before} -> {after})")
    return False


def find_arranger(road, failures, what, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        arranger = rs.find_arranger(road.shot("arranger"), road.frame_box())
        if arranger or time.monotonic() > deadline:
            break
        time.sleep(1.0)
    if not arranger:
        failures.append(f"{what}: no arranger (range band, ruler, tracks) on the screen")
        return None
    if not rs.read_ruler(road.env, road.root, arranger, failures, what):
        return None
    road.arranger = arranger
    return arranger


def zoom_out(road, seconds, failures, what):
    """"Zoom -" of the tool bar (found by tesseract) until the arranger shows the seconds; the
    arranger, or None with the failure told."""
    box = road.frame_box()
    found = rs.find_words(road.env, road.root, (box[0], box[1] + 50, box[2], box[1] + 90), "toolbar", True)
    zoom = sorted(r for t, r in found if rs.loose(t).endswith("oom") and "+" not in t)
    if not zoom:
        failures.append(f"{what}: the tool bar shows no \"Zoom -\" ({rs.shown(found)})")
        return None
    a = road.arranger
    for _ in range(3):
        if a.seconds_of(a.right) >= seconds:
            return a
        # The tool bar's commands go to the active movie: a click into its empty lowest track first.
        top, bottom = a.rows[-1]
        click(road.env, (a.left + a.right) // 2, (top + bottom) // 2)
        time.sleep(0.5)
        click(road.env, *centre(zoom[0]))
        time.sleep(1.5)
        a = find_arranger(road, failures, what)
        if not a:
            return None
    if a.seconds_of(a.right) < seconds:
        failures.append(f"{what}: after \"Zoom -\" the arranger still ends at {a.seconds_of(a.right):.1f} s")
        return None
    return a


def monitor_picture(road, seconds, failures, what, wanted=25.0):
    """The monitor's picture against ffmpeg's frame at the time: its PSNR, polled for up to 8 s; the
    picture's place is found the first time (the strongly coloured rectangle right of the explorer)."""
    deadline = time.monotonic() + 8
    best = (-1.0, None)
    while True:
        rgb = road.shot("monitor")
        if road.picture is None:
            frame = road.frame_box()
            box = (frame[0] + (frame[2] - frame[0]) // 2, frame[1] + 60, frame[2], frame[1] + (frame[3] - frame[1]) * 2 // 3)
            rough = rs.saturated_box(rgb, box)
            if rough:
                best = rs.fit_picture(rgb, rough, lambda w, h: road.reference(seconds, w, h), 16 / 9)
        else:
            r = road.picture
            best = (rs.psnr(rgb[r[1]:r[3], r[0]:r[2]], road.reference(seconds, r[2] - r[0], r[3] - r[1])), r)
        if best[0] >= wanted or time.monotonic() > deadline:
            break
        time.sleep(1.0)
    if best[1] is None:
        failures.append(f"{what}: no picture shows in the monitor")
        return None
    if road.picture is None and best[0] >= wanted:
        road.picture = best[1]
    print(f"{what}: the monitor's picture {best[1]} against ffmpeg's frame at {seconds} s: PSNR {best[0]:.1f} dB")
    if best[0] < wanted:
        failures.append(f"{what}: the monitor does not show the clip's frame at {seconds} s (PSNR {best[0]:.1f} dB)")
    return best[0]


@step(1, "import an MP4 from the file menu, the editing tab, a photo and an MP3 dragged from the explorer")
def import_media(road):
    failures = []
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "Importer...", failures, "File › Importer..."):
        return failures
    if not type_into_file_dialog(road, "^Charger fichier", road.clip, failures, "the import dialog"):
        return failures
    # An HD clip: the program offers to adapt the movie to it; a person takes the offer.
    # Its text names the button too ("cliquez sur « Ajuster »"): the button is the lowest word.
    answer = None
    for attempt in range(3):
        found = [r for t, r in rs.find_words(road.env, road.root, road.frame_box(), f"hd-question-{attempt}", True)
                 if rs.loose(t) == "ajuster"]
        if found:
            answer = max(found, key=lambda r: r[1])
            break
        time.sleep(0.7)
    if answer:
        click(road.env, *centre(answer))
        time.sleep(2.0)
    monitor_picture(road, 0, failures, "after the import")
    tab, read = rs.find_word(road.env, road.root, road.frame_box(), "Montage", "tabs")
    if not tab:
        failures.append(f"no \"Montage\" tab on the screen ({rs.shown(read)})")
        return failures
    click(road.env, *centre(tab))
    time.sleep(2.0)
    if not find_arranger(road, failures, "the editing tab"):
        return failures
    # The MP3 outlasts the clip: with it the view can show room behind the clip for the photo,
    # on the clip's track.
    drag_from_explorer(road, "tone.mp3", 3, 0.0, failures, "the MP3")
    if not zoom_out(road, CLIP_SECONDS + 3, failures, "Zoom -"):
        return failures
    drag_from_explorer(road, "photo.jpg", 0, CLIP_SECONDS + 1.5, failures, "the photo")
    return failures


# ---- steps 2 to 4 ----


@step(2, "the arranger shows the clip's frames in its track")
def clip_frames_in_track(road):
    failures = []
    arranger = road.arranger or find_arranger(road, failures, "the arranger")
    if not arranger:
        return failures
    rgb = road.shot("tiles")
    objects = rs.track_objects(rgb, arranger, 0)
    if not objects:
        return [f"the clip's track shows no object: {arranger.rows[:2]}"]
    left, right = objects[0]
    top, bottom = arranger.row(0)
    height = bottom - top
    best = (-1.0, None)
    # A tile is a frame of the clip scaled into the row: its place, size and time looked for.
    for h in range(max(6, height - 6), height + 1):
        for w in range(max(8, h), min(4 * h, right - left) + 1):
            for y in range(top, bottom - h + 1):
                for x in range(left, min(left + 60, right - w)):
                    seconds = max(0.0, min(CLIP_SECONDS - 0.04, arranger.seconds_of(x)))
                    value = rs.psnr(rgb[y:y + h, x:x + w], road.reference(round(seconds * 5) / 5, w, h))
                    if value > best[0]:
                        best = (value, (x, y, x + w, y + h))
    print(f"the best tile of the clip's track {best[1]}: PSNR {best[0]:.1f} dB against ffmpeg's frame")
    if best[0] < 25:
        failures.append(f"the clip's track shows no frame of the clip (best tile {best[1]}: PSNR {best[0]:.1f} dB)")
    return failures


def click_ruler(road, seconds):
    x0, top, x1, bottom = road.arranger.ruler
    click(road.env, road.arranger.x_of(seconds), (top + bottom) // 2)
    time.sleep(1.5)


@step(3, "a click at 2 s in the ruler shows the clip's frame at 2 s in the monitor")
def ruler_click(road):
    failures = []
    if not road.arranger:
        return ["no arranger was found before"]
    # The editing screen lays the monitor out at its own size, not the import screen's of step 1:
    # its picture is looked for again.
    before, road.picture = road.picture, None
    click_ruler(road, 2.0)
    value = monitor_picture(road, 2.0, failures, "the ruler clicked at 2 s")
    if road.picture is None:
        road.picture = before
        return failures
    r = road.picture
    start = rs.psnr(road.shot("monitor-2s")[r[1]:r[3], r[0]:r[2]], road.reference(0, r[2] - r[0], r[3] - r[1]))
    print(f"the same picture against the frame at 0 s: PSNR {start:.1f} dB")
    if start > value - 3:
        failures.append(f"the monitor's picture is not told apart from the clip's frame at 0 s ({start:.1f} dB)")
    # Other cursors, on a key frame of the clip (one a second) and between them. The timeline's
    # grid catches a click (half a second at this zoom), so the cursor stands where the grid put
    # it: the monitor shows the frame of the cursor's own time within a frame (a column is about
    # half a frame), and the cursor stands within a grid step of the click. The last one puts the
    # cursor back at 2 s for the play.
    w, h = r[2] - r[0], r[3] - r[1]
    a = road.arranger
    previous = road.shot("monitor-2s")
    for seconds in (1.0, 0.6, 5.2, 7.48, 2.0):
        click_ruler(road, seconds)
        shot = road.shot(f"monitor-{seconds}s")
        column = cursor_column(road, shot, previous)
        previous = shot
        if column is None:
            failures.append(f"the ruler clicked at {seconds} s: no cursor line is found in the tracks")
            continue
        at = a.seconds_of(column)
        if abs(at - seconds) > 0.5 + 1.0 / rs.FPS:
            failures.append(f"the ruler clicked at {seconds} s: the cursor stands at {at:.2f} s")
        key = round(at * rs.FPS)
        rgb = shot[r[1]:r[3], r[0]:r[2]]
        near = {n: rs.psnr(rgb, road.reference(n / rs.FPS, w, h))
                for n in range(max(0, key - 4), min(CLIP_SECONDS * rs.FPS, key + 5))}
        shown = max(near, key=near.get)
        print(f"the ruler clicked at {seconds} s: the cursor at {at:.2f} s, the monitor shows frame {shown} "
              f"at {near[shown]:.1f} dB (frame {key} at {near[key]:.1f} dB)")
        if near[shown] < 25 or abs(shown - key) > 1:
            failures.append(f"the cursor at {at:.2f} s: the monitor does not show the clip's frame {key} "
                            f"(the nearest of frames {min(near)}..{max(near)} is {shown} at {near[shown]:.1f} dB)")
    return failures


def cursor_column(road, shot, before):
    """The column of the arranger's cursor line in the empty tracks below the objects: the column
    that stands apart from its rows in this shot and not in the shot before (the grid's own lines
    stand in both), None without one."""
    a = road.arranger
    empty = [row for row in a.rows[4:] if row[1] - row[0] >= 4]
    if not empty:
        return None
    top, bottom = empty[0][0] + 2, empty[-1][1] - 2

    def apart(rgb):
        area = rgb[top:bottom, a.left:a.right].astype(float)
        return np.abs(area - np.median(area, axis=1, keepdims=True)).sum(axis=2).mean(axis=0)

    now, then = apart(shot), apart(before)
    best = int(np.argmax(now - then))
    if now[best] - then[best] < 30:
        return None
    return a.left + best


@step(4, "space plays the clip's and the MP3's tones, the picture and the cursor move, ■ stops it")
def play_and_stop(road):
    failures = []
    if not road.arranger or not road.picture:
        return ["no arranger or monitor picture was found before"]
    had = len(rs.read_wave(road.capture)[0]) if rs.wave_written(road.capture) else 0
    xdo(road.env, "key", "space")
    time.sleep(1.0)
    first = road.shot("playing-1")
    time.sleep(1.0)
    second = road.shot("playing-2")
    time.sleep(1.0)
    p = road.picture
    moved = np.abs(second[p[1]:p[3], p[0]:p[2]] - first[p[1]:p[3], p[0]:p[2]]).mean()
    if moved < 2:
        failures.append(f"the monitor's picture did not change while playing (mean difference {moved:.2f})")
    a = road.arranger
    tracks_top, tracks_bottom = a.ruler[1], a.rows[-1][1]
    cursor = np.abs(second[tracks_top:tracks_bottom, a.left:a.right] -
                    first[tracks_top:tracks_bottom, a.left:a.right]).sum(axis=2) > 60
    columns = np.nonzero(cursor.sum(axis=0) > (tracks_bottom - tracks_top) // 2)[0]
    if not len(columns):
        failures.append("the arranger's cursor did not move while playing")
    else:
        print(f"the cursor's line moved over the columns {a.left + columns.min()}..{a.left + columns.max()}")
    below = (p[0], p[3], p[2], p[3] + 60)
    stop = rs.stop_button(road.shot("transport"), below)
    if not stop:
        failures.append(f"no stop button (■) in the transport below the monitor {below}")
        xdo(road.env, "key", "space")
    else:
        click(road.env, *stop)
    time.sleep(1.0)
    still = [road.shot("stopped-1"), None]
    size = os.path.getsize(road.capture) if os.path.exists(road.capture) else 0
    time.sleep(1.5)
    still[1] = road.shot("stopped-2")
    if np.abs(still[1][p[1]:p[3], p[0]:p[2]] - still[0][p[1]:p[3], p[0]:p[2]]).mean() > 0.5:
        failures.append("the monitor's picture still changes after ■")
    if os.path.exists(road.capture) and os.path.getsize(road.capture) > size + 4096:
        failures.append("the sound still plays after ■ (the capture grows)")
    if not os.path.exists(road.capture):
        return failures + ["the program wrote no audio capture"]
    samples, rate = rs.read_wave(road.capture)
    played = samples[had:]
    print(f"the capture holds {len(played) / rate:.2f} s of what played ({rate} Hz), "
          f"RMS {np.sqrt(np.mean(played ** 2)) if len(played) else 0:.1f}")
    if len(played) < rate:
        return failures + [f"less than 1 s was played ({len(played)} samples)"]
    shifted = MUSIC_TONE * 48000 / 44100  # the MP3 played at the movie's rate unconverted
    levels = rs.tone_levels(played, rate, (CLIP_TONE, MUSIC_TONE, shifted))
    print(f"tone shares of the played sound: {levels}")
    if levels[CLIP_TONE] < 0.05:
        failures.append(f"the clip's {CLIP_TONE} Hz tone is not in what played ({levels})")
    if levels[MUSIC_TONE] < 0.05 or levels[shifted] > levels[MUSIC_TONE]:
        failures.append(f"the MP3's {MUSIC_TONE} Hz tone is not in what played at its own pitch ({levels})")
    return failures


# ---- step 5 ----


def object_at(road, track, seconds, rgb=None):
    """The drawn object of the track that covers the time, or None."""
    x = road.arranger.x_of(seconds)
    for left, right in rs.track_objects(rgb if rgb is not None else road.shot("objects"), road.arranger, track):
        if left <= x < right:
            return left, right
    return None


def seconds_span(road, run):
    return round(road.arranger.seconds_of(run[0]), 2), round(road.arranger.seconds_of(run[1]), 2)


def skinned_menu_entry(road, box, wanted, name):
    """The entry of a skinned menu (light text on its dark face) in the box that reads as wanted:
    tesseract reads those thin light letters best from the picture as it is, with the dark face
    taken for ink; (rect, what was read)."""
    read = []
    for attempt in range(3):
        read = rs.find_words(road.env, road.root, box, f"{name}-{attempt}", False)
        for text, rect in read:
            if rs.loose(text) and rs.loose(text).endswith(rs.loose(wanted)):
                return rect, read
        time.sleep(0.7)
    return None, read


@step(5, "the photo dragged to 8 s, the clip split at 4 s, undo and redo, a cross-fade, a title")
def edit_movie(road):
    failures = []
    if not road.arranger:
        return ["no arranger was found before"]
    # The drops since the ruler was read may have changed the view's scale: it is read again.
    a = find_arranger(road, failures, "the arranger before the edits")
    if not a:
        return failures
    photo = [r for r in rs.track_objects(road.shot("photo"), a, 0) if a.seconds_of(r[0]) > CLIP_SECONDS - 0.2]
    if not photo:
        return ["the photo's object is not behind the clip on its track"]
    top0, bottom0 = a.row(0)
    # Grabbed by its body: the header's icons open the object's menus.
    grab = (min(photo[0][0] + 80, (photo[0][0] + photo[0][1]) // 2), (top0 + bottom0) // 2)
    drag(road, grab, (grab[0] + a.x_of(CLIP_SECONDS) - photo[0][0], grab[1]))
    moved = object_at(road, 0, CLIP_SECONDS + 0.5)
    if not moved or abs(a.seconds_of(moved[0]) - CLIP_SECONDS) > 0.2:
        failures.append(f"the photo does not stand at {CLIP_SECONDS} s on the clip's track: "
                        f"{[seconds_span(road, r) for r in rs.track_objects(road.shot('t0'), a, 0)]}")
    # The split at 4 s: the cursor put there on the ruler, the clip selected, T.
    click_ruler(road, 4.0)
    click(road.env, a.x_of(1.0), (top0 + bottom0) // 2)
    time.sleep(0.5)
    click_ruler(road, 4.0)
    xdo(road.env, "key", "t")

    def clip_parts(count):
        """The clip's drawn parts, read until there are `count` (a busy machine draws later)."""
        deadline = time.monotonic() + 20
        while True:
            parts = [seconds_span(road, r) for r in rs.track_objects(road.shot("parts"), a, 0)
                     if a.seconds_of(r[0]) < CLIP_SECONDS - 0.2]
            if len(parts) == count or time.monotonic() > deadline:
                return parts
            time.sleep(0.3)

    split = clip_parts(2)
    if len(split) != 2:
        failures.append(f"T at 4 s did not split the clip in two: {split}")
    xdo(road.env, "key", "ctrl+z")
    undone = clip_parts(1)
    if len(undone) != 1:
        failures.append(f"Ctrl+Z did not make the clip whole again: {undone}")
    xdo(road.env, "key", "ctrl+y")
    redone = clip_parts(2)
    if len(redone) != 2 or abs(redone[0][1] - 4.0) > 0.1:
        failures.append(f"Ctrl+Y did not split the clip at 4 s again: {redone}")
    # The cross-fade: the photo's menu, "Transitions", "Fondu croisé". Its body is clicked, as for
    # the drag: at its start the header's buttons open their own menus. It is selected by a click
    # first, so that the screen's change the right click makes is the menu alone (not the
    # selection drawn anew).
    point = (a.x_of(CLIP_SECONDS) + 80, (top0 + bottom0) // 2)
    click(road.env, *point)
    time.sleep(2.0)
    menu = rs.open_popup(road.env, road.root, point, "menu", "3")
    if not menu:
        failures.append(f"the photo's menu: the right click at {point} opened no menu")
    else:
        entry, read = skinned_menu_entry(road, menu, "Transitions", "menuitems")
        if not entry:
            failures.append(f"the photo's menu at {menu} has no \"Transitions\" ({rs.shown(read)})")
            xdo(road.env, "key", "Escape")
        else:
            click(road.env, *centre(entry))
            time.sleep(1.0)
            # The submenu opens beside the menu, on either side.
            box = road.frame_box()
            sub, read = skinned_menu_entry(road, (box[0], menu[1] - 40, box[2], menu[3] + 120), "croisé",
                                           "crossfade")
            if not sub:
                failures.append(f"the transitions menu has no \"Fondu croisé\" ({rs.shown(read)})")
                xdo(road.env, "key", "Escape", "Escape")
            else:
                click(road.env, *centre(sub))
                time.sleep(1.5)
    photo_now = object_at(road, 0, CLIP_SECONDS + 1.0)
    # The overlap shows as the cross-fade's band of its own, between the clip and the photo.
    band = object_at(road, 0, CLIP_SECONDS - 0.5)
    shown_as_band = (photo_now and band and band != photo_now and a.seconds_of(band[0]) > 0.5 and
                     abs(band[1] - photo_now[0]) <= 2)
    if photo_now and a.seconds_of(photo_now[0]) > CLIP_SECONDS - 0.1 and not shown_as_band:
        failures.append(f"the photo does not overlap the clip after the cross-fade: {seconds_span(road, photo_now)}")
    # The title over the clip: its first part selected, Ctrl+T, the text, Return.
    click(road.env, a.x_of(1.0), (top0 + bottom0) // 2)
    time.sleep(0.5)
    xdo(road.env, "key", "ctrl+t")
    editor = rs.new_window(road.env, "diteur de titres$", 15)
    if not editor:
        failures.append("Ctrl+T opened no title editor within 15 s")
        return failures
    xdo(road.env, "windowfocus", editor)
    time.sleep(0.5)
    xdo(road.env, "key", "ctrl+a")
    xdo(road.env, "type", "--delay", "30", TITLE_TEXT)
    time.sleep(0.5)
    xdo(road.env, "key", "Return")
    time.sleep(2.0)
    if rs.window_rect(road.env, editor):
        failures.append("Return did not close the title editor")
    rgb = road.shot("title")
    titled = [t for t in range(len(a.rows)) if t != 0 and object_at(road, t, 1.0, rgb)]
    if not titled:
        failures.append("no title object shows above the clip after the title editor")
    return failures


# ---- steps 6 and 7: the movie file ----


def walk_movie(path):
    """The struct walker's view of a movie file: its objects as (track, name, start s, end s) in
    track order, and the texts of its titles (unrtf)."""
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        raise ValueError(f"{path} is not a movie file")
    found = []
    for cid, body, size in chunks(data, 12, 8 + int.from_bytes(data[4:8], "little")):
        if cid != b"LIST" or data[body:body + 4] != b"trks":
            continue
        track = -1
        for tid, tbody, tsize in chunks(data, body + 4, body + size):
            if tid != b"LIST" or data[tbody:tbody + 4] != b"trck":
                continue
            track += 1
            for sid, sbody, ssize in chunks(data, tbody + 4, tbody + tsize):
                if sid != b"LIST" or data[sbody:sbody + 4] != b"objs":
                    continue
                for oid, obody, osize in chunks(data, sbody + 4, sbody + ssize):
                    if oid == b"objc":
                        record = data[obody:obody + osize]
                        start_s = int.from_bytes(record[16:24], "little", signed=True) / RATE
                        end_s = int.from_bytes(record[24:32], "little", signed=True) / RATE
                        found.append((track, zstring(record, 120, 32), round(start_s, 3), round(end_s, 3)))
    texts, _ = saved_titles(path)
    return found, texts


def judge_movie(path, what):
    """The movie's objects where step 5 put them: the clip's two parts 0-4 s and 4-8 s on the first
    track, the photo after them overlapping the second (the cross-fade), the MP3 on the fourth
    track, and the title over the clip on another track."""
    failures = []
    try:
        objects, texts = walk_movie(path)
    except (ValueError, OSError) as e:
        return [f"{what}: {e}"], None
    print(f"{what}: the walker reads {objects}, titles {texts}")
    first = [o for o in objects if o[0] == 0]
    clip = [o for o in first if o[1].lower().startswith("clip")]
    photo = [o for o in first if o[1].lower().startswith("photo")]
    frame = 1.0 / rs.FPS
    if len(clip) != 2 or abs(clip[0][2]) > frame or abs(clip[0][3] - 4) > 2 * frame or abs(clip[1][2] - 4) > 2 * frame:
        failures.append(f"{what}: the clip is not in two parts 0-4 s and 4-8 s on the first track: {clip}")
    if len(photo) != 1 or not (clip and photo[0][2] < clip[-1][3] - frame and photo[0][2] > 4):
        failures.append(f"{what}: the photo does not follow the clip with a cross-fade overlap: {photo}, {clip}")
    if not any(o[0] == 3 and o[1].lower().startswith("tone") for o in objects):
        failures.append(f"{what}: the MP3 is not on the fourth track")
    if texts != [TITLE_TEXT]:
        failures.append(f"{what}: the titles read {texts}, not one {TITLE_TEXT!r}")
    return failures, objects


def newest_movie(root, after):
    found = [p for p in glob.glob(os.path.join(root, "**", "*.OVQ"), recursive=True) if os.stat(p).st_mtime > after]
    return max(found, key=os.path.getmtime) if found else None


def save_as(road, name, failures, what):
    path = os.path.join(road.films, name)
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "sous...", failures, what):
        return None
    if not type_into_file_dialog(road, "^Enregistrer", path, failures, what):
        return None
    if not wait_for(path, 15):
        failures.append(f"{what}: {path} was not written")
        return None
    time.sleep(1.0)
    return path


@step(6, "Ctrl+S, then \"Enregistrer sous...\" to a new name, and Alt+F4")
def save_and_quit(road):
    failures = []
    pressed = time.time()
    road.focus()
    xdo(road.env, "key", "ctrl+s")
    time.sleep(2.0)
    # A movie without a file yet asks for its name.
    if rs.new_window(road.env, "^Enregistrer", 2):
        type_into_file_dialog(road, "^Enregistrer", os.path.join(road.films, "premier.OVQ"), failures, "Ctrl+S")
        time.sleep(1.0)
    road.saved = newest_movie(road.root, pressed)
    if not road.saved:
        failures.append("Ctrl+S wrote no movie file")
    else:
        print(f"Ctrl+S wrote {road.saved}")
        more, _ = judge_movie(road.saved, "the movie saved by Ctrl+S")
        failures += more
    road.saved_as = save_as(road, "route.OVQ", failures, "File › Enregistrer sous...")
    if road.saved_as:
        more, road.movie = judge_movie(road.saved_as, "the movie saved under a new name")
        failures += more
    close_with_alt_f4(road.env, road.demo, road.frame, failures, "Alt+F4")
    if road.demo.poll() is None:
        failures.append("the program still runs after Alt+F4")
    elif road.demo.returncode != 0:
        failures.append(f"the program ended with {road.demo.returncode} after Alt+F4")
    problem = report_problem("movanto", road.demo.err())
    if problem:
        failures.append(problem)
    road.demo.stop()
    road.demo, road.arranger = None, None
    return failures


@step(7, "a new start reopens the movie from the recent files with its objects")
def reopen(road):
    failures = []
    if not road.saved_as:
        return ["step 6 saved no movie under a new name"]
    if not start_program(road, failures, "the second start"):
        return failures
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "route", failures, "the recent files"):
        return failures
    time.sleep(3.0)
    if not find_arranger(road, failures, "the reopened movie"):
        tab, _ = rs.find_word(road.env, road.root, road.frame_box(), "Montage", "tabs")
        if tab:
            click(road.env, *centre(tab))
            time.sleep(2.0)
            failures.clear()
        if not find_arranger(road, failures, "the reopened movie"):
            return failures
    rgb = road.shot("reopened")
    for track, name, start_s, end_s in road.movie or []:
        if end_s - start_s < 0.3 or start_s > road.arranger.seconds_of(road.arranger.right - 2):
            continue
        if not object_at(road, track, (start_s + min(end_s, start_s + 2)) / 2, rgb):
            failures.append(f"the reopened movie shows no object of {name} on track {track + 1} at {start_s}-{end_s} s")
    again = save_as(road, "route-encore.OVQ", failures, "File › Enregistrer sous... after the reopening")
    if again:
        more, objects = judge_movie(again, "the reopened movie saved again")
        failures += more
        if road.movie and objects != road.movie:
            failures.append(f"the reopened movie saved again holds {objects}, not {road.movie}")
    return failures


# ---- steps 8 and 9: the movie out of the program ----


def movie_length(road):
    return max((o[3] for o in road.movie or []), default=0.0)


def newest_file(folders, pattern, since):
    """The newest file of that pattern below the folders, written after since; None without one."""
    found = [f for d in folders for f in glob.glob(os.path.join(d, "**", pattern), recursive=True)
             if os.path.getmtime(f) >= since]
    return max(found, key=os.path.getmtime) if found else None


def watch_progress(road, done, seconds, what):
    """Screen shots while the work runs, until done() answers: whether a progress bar (a thin
    horizontal strip that changes from shot to shot) showed meanwhile, and what done() answered.
    The shots are taken one after the other on a thread of their own while done() is asked, so
    that work of a second or less still shows its bar in a few of them."""
    progress, answer = False, None
    stop = threading.Event()

    def shoot():
        nonlocal progress
        last, i = road.shot(f"{what}-0"), 0
        while not stop.is_set():
            i += 1
            now = road.shot(f"{what}-{i % 2 + 1}")
            box = rs.changed_box(last, now)
            if box and box[3] - box[1] <= 30 and box[2] - box[0] >= 5:
                progress = True
            last = now

    shooter = threading.Thread(target=shoot)
    shooter.start()
    try:
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            answer = done()
            if answer:
                break
    finally:
        stop.set()
        shooter.join()
    return progress, answer


def export_mpeg(road, failures, what):
    """File › "Exporter le film..." as MPEG (DVD) with the proposed file: the file written and the
    end message's words, or None after noting why; and whether a progress bar showed."""
    started = time.time() - 1
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "Exporter", failures,
                     f"{what}: File › Exporter le film..."):
        return None, None, False
    # The format list, MPEG-2 (the DVD's) chosen first; then its settings with the proposed file.
    choice = end_message_window(road.env, 30, ("^Exporter le film$",))
    if not choice:
        failures.append(f"{what}: File › Exporter le film... opened no list of formats \"Exporter le film\"")
        return None, None, False
    xdo(road.env, "windowactivate", "--sync", choice)
    key_to_closing_window(road.env, choice, "Return")
    settings = end_message_window(road.env, 30, ("^Exportation MPEG$",))
    if not settings:
        failures.append(f"{what}: the MPEG-2 format opened no settings \"Exportation MPEG\"")
        return None, None, False
    xdo(road.env, "windowactivate", "--sync", settings)
    key_to_closing_window(road.env, settings, "Return")
    progress, message = watch_progress(road, lambda: end_message_window(road.env, 0.3), 240, "export")
    if not message:
        failures.append(f"{what}: the export ended with no message within 240 s")
        return None, None, progress
    readings = read_window(road.env, message, road.root, "export-end")
    close_message(road.env, message)
    target = newest_file([road.root, road.env["HOME"]], "*.mpg", started)
    if not target:
        failures.append(f"{what}: the export wrote no .mpg file; its message reads {readings!r}")
    return target, readings, progress


def export_sound(road, target, name):
    """The first 3 s of the export's sound as a mono WAVE (ffmpeg): its samples and rate, or None."""
    wave = os.path.join(road.root, name)
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", target, "-t", "3", "-vn", "-ac", "1",
                    wave], timeout=120)
    return rs.read_wave(wave) if os.path.exists(wave) else None


@step(8, "the export command writes the movie as MPEG (DVD) with a progress bar")
def export(road):
    failures = []
    if not road.running() or not road.movie:
        return ["the reopened movie of step 7 is not there"]
    target, readings, progress = export_mpeg(road, failures, "export")
    if not progress:
        failures.append("export: no progress bar showed while the movie was written")
    if not target:
        return failures
    if not names_in(readings, os.path.splitext(os.path.basename(target))[0]):
        failures.append(f"the end message does not name {os.path.basename(target)}: {readings!r}")
    probe = rs.ffprobe(target, "format=duration,format_name:stream=codec_type,codec_name")
    print(f"ffprobe reads the export {target}: {' '.join(probe.split())}")
    duration = re.search(r"duration=([\d.]+)", probe)
    if "mpeg" not in probe or not duration:
        return failures + [f"ffprobe does not read an MPEG program stream: {probe}"]
    # The length is the pictures the stream holds: the container's duration is estimated from the
    # last time stamp found, and a small picture sharing its packet with the one before carries none.
    counted = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                              "stream=nb_read_frames,r_frame_rate", "-of", "default=nw=1", target],
                             capture_output=True, text=True, timeout=120).stdout
    frames = re.search(r"nb_read_frames=(\d+)", counted)
    rate = re.search(r"r_frame_rate=(\d+)/(\d+)", counted)
    if not frames or not rate or not int(rate.group(1)):
        return failures + [f"ffprobe counts no pictures in the export: {counted}"]
    length = int(frames.group(1)) * int(rate.group(2)) / int(rate.group(1))
    print(f"the export holds {frames.group(1)} pictures at {rate.group(1)}/{rate.group(2)}: {length:.3f} s")
    if abs(length - movie_length(road)) > 1.0 / rs.FPS + 1e-3:
        failures.append(f"the export lasts {length:.3f} s ({frames.group(1)} pictures), "
                        f"the movie {movie_length(road):.3f} s")
    sound = export_sound(road, target, "export-sound.wav")
    if sound:
        samples, rate = sound
        road.export_sound = sound
        road.export_file = target
        levels = rs.tone_levels(samples, rate, (CLIP_TONE,))
        if levels[CLIP_TONE] < 0.05:
            failures.append(f"the export's sound does not hold the clip's tone ({levels})")
    else:
        failures.append("ffmpeg found no sound in the export")
    return failures


@step(9, "the \"Graver\" tab writes a DVD folder of one title of the movie's length")
def burn(road):
    failures = []
    if not road.running() or not road.movie:
        return ["the reopened movie of step 7 is not there"]
    folder = os.path.join(road.root, "MonDVD")
    tab, read = rs.find_word(road.env, road.root, road.frame_box(), "Graver", "burn-tab")
    if not tab:
        return [f"no \"Graver\" tab on the screen ({rs.shown(read)})"]
    click(road.env, *centre(tab))
    time.sleep(3.0)
    # The disc screen's own "Graver" button (not the tab) asks where the disc goes.
    # Below the tab row; its face read as light text and as dark text, since tesseract's sparse
    # reading of the whole screen may miss one word among the disc screen's buttons.
    start_button = None
    for attempt in range(3):
        for light in (True, False):
            found = rs.find_words(road.env, road.root, road.frame_box(), f"burn-buttons-{attempt}-{int(light)}", light)
            start_button = next((r for t, r in found if rs.folded(t) == "graver" and r[1] > tab[3] + 10), None)
            if start_button:
                break
        if start_button:
            break
        time.sleep(0.7)
    if not start_button:
        return ["the disc screen shows no \"Graver\" button to start"]
    click(road.env, *centre(start_button))
    dialog = end_message_window(road.env, 30, ("^Graver le disque$",))
    if not dialog:
        return ["the disc screen's \"Graver\" opened no dialog \"Graver le disque\""]
    # The first entry (no disc writer here) is a folder with its image; the folder field follows
    # the list, its proposal replaced as a whole.
    xdo(road.env, "windowactivate", "--sync", dialog)
    xdo(road.env, "key", "Tab")
    xdo(road.env, "key", "End")
    xdo(road.env, "key", "shift+Home")
    xdo(road.env, "type", "--delay", "15", folder)
    key_to_closing_window(road.env, dialog, "Return")
    progress, notice = watch_progress(
        road, lambda: end_message_window(road.env, 0.3, ("^Gravure termin", "^Gravure impossible")), 300, "burn")
    if not progress:
        failures.append("burn: no progress bar showed while the disc was made")
    if not notice:
        return failures + ["the burn ended with no message within 300 s"]
    title = xdo(road.env, "getwindowname", notice).stdout.strip()
    readings = read_window(road.env, notice, road.root, "burn-end", light_text=False)
    close_message(road.env, notice)
    if title != "Gravure terminée" or not names_in(readings, os.path.basename(folder)):
        failures.append(f"the end message \"{title}\" does not name {folder}: {readings!r}")
    done = subprocess.run(["lsdvd", "-x", folder], capture_output=True, text=True, timeout=60)
    titles = re.findall(r"^Title: (\d+), Length: (\d\d):(\d\d):(\d\d)\.(\d+)", done.stdout, re.M)
    print(f"lsdvd reads {len(titles)} titles: {titles}")
    if len(titles) != 1:
        return failures + [f"lsdvd -x reads {len(titles)} titles in {folder}: {done.stdout[-300:]} {done.stderr[-200:]}"]
    _, h, m, s, ms = titles[0]
    length = int(h) * 3600 + int(m) * 60 + int(s) + int(ms) / 1000
    if abs(length - movie_length(road)) > 0.5:
        failures.append(f"the disc's title lasts {length:.3f} s, the movie {movie_length(road):.3f} s")
    return failures


# ---- step 10: the movie with its media into a folder ----


@step(10, "Fichier › \"Enregistrer tout\" copies the movie with its clip, photo and MP3 into a folder")
def save_all(road):
    failures = []
    if not road.running():
        return ["the program is not running"]
    folder = os.path.join(road.root, "Sauvegarde")
    os.makedirs(folder)
    # Back from the disc screen of step 9 to the editing screen, whose file menu holds the movie's
    # commands.
    tab, read = rs.find_word(road.env, road.root, road.frame_box(), "Montage", "edit-tab")
    if not tab:
        return [f"no \"Montage\" tab on the screen ({rs.shown(read)})"]
    click(road.env, *centre(tab))
    time.sleep(3.0)
    road.focus()
    if not rs.choose(road.env, road.root, road.frame, "Fichier", "tout", failures, "Fichier › Enregistrer tout"):
        return failures
    if not choose_folder(road, "^Sauvegarde", folder, failures, "Enregistrer tout"):
        return failures
    movies, deadline = [], time.monotonic() + 60
    while time.monotonic() < deadline and not movies:
        movies = [n for n in os.listdir(folder) if n.lower().endswith(".ovq")]
        time.sleep(0.5)
    time.sleep(2.0)  # the media copies end before the movie file is written
    print("the folder holds", sorted(os.listdir(folder)))
    if not movies:
        return [f"Enregistrer tout wrote no movie into {folder}"]
    named = movie_media(os.path.join(folder, movies[0]))
    print("the copied movie names", named)
    # The program's own content (the title's template in its share folder) stays where it is.
    content = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(road.program))), "share")
    outside = [n for n in named if os.path.dirname(n).rstrip("/") != folder.rstrip("/")
               and not os.path.abspath(n).startswith(content + os.sep)]
    if outside or not named:
        failures.append(f"the copied movie names media outside {folder}: {outside or named}")
    for original in (road.clip, road.photo, road.music):
        copy = os.path.join(folder, os.path.basename(original))
        if copy in named and (not os.path.exists(copy) or open(copy, "rb").read() != open(original, "rb").read()):
            failures.append(f"{copy} is not a copy of {original}")
    if not any(os.path.basename(road.photo) == os.path.basename(n) for n in named):
        failures.append(f"the copied movie names no copy of the photo: {named}")
    return failures


# ---- step 11: the mixer ----


def band_level(samples, rate, frequency):
    """The dB of the sound's energy within 2 % of the frequency (numpy's FFT of the whole)."""
    spectrum = np.abs(np.fft.rfft(samples * np.hanning(len(samples)))) ** 2
    freqs = np.fft.rfftfreq(len(samples), 1.0 / rate)
    band = spectrum[(freqs > frequency * 0.98) & (freqs < frequency * 1.02)].sum()
    return 10 * np.log10(max(band, 1e-30))


MIXER_DRAG = 36  # pixels the MP3's fader goes down


@step(11, "the tool bar's \"Mixer\": the MP3's fader dragged down; the next export's MP3 tone is that much lower")
def mixer(road):
    failures = []
    if not road.running() or not road.export_sound:
        return ["step 8 left no export sound to compare with"]
    road.focus()
    window = mixer_window.click_mixer(road.env, road.root, road.program, failures, "the mixer")
    if not window:
        return failures
    # The MP3 lies on the fourth track: the odd half of the strips' second column.
    folder = os.path.join(os.path.dirname(os.path.abspath(road.program)), "..", "share", "movanto", "Bitmaps")
    box, thumb, size = mixer_window.mixer_fader(folder, 3)
    place = geometry(road.env, window, size=True)
    origin = mixer_window.client_origin(place, size)
    start_value = float(np.interp(70.0 / 76.0, mixer_window.L, mixer_window.P))  # 0 dB: where it starts
    mixer_window.drag_fader(road.env, origin, box, thumb, start_value, MIXER_DRAG)
    expected = mixer_window.pos_to_db(start_value - MIXER_DRAG / (box[3] - thumb))
    road.shot("mixer-dragged")
    # The mixer closes with its button; the export runs from the main frame's menu.
    mixer_window.toggle_mixer(road.env, road.root, road.program)
    if not gone(road.env, window, 10):
        failures.append("the tool bar's \"Mixer\" did not close the mixer window")
    road.focus()
    # Step 8's file moves aside: the export proposes the same name, and a question to overwrite
    # it is not what this step walks.
    if road.export_file and os.path.exists(road.export_file):
        os.replace(road.export_file, road.export_file + ".step8")
    target, _, _ = export_mpeg(road, failures, "the export after the drag")
    if not target:
        return failures
    print(f"the export after the drag: {target}: {' '.join(rs.ffprobe(target, 'stream=codec_type,codec_name').split())}")
    sound = export_sound(road, target, "export-mixed.wav")
    if not sound:
        return failures + [f"ffmpeg found no sound in the export after the drag ({target})"]
    before, after = road.export_sound, sound
    music = band_level(after[0], after[1], MUSIC_TONE) - band_level(before[0], before[1], MUSIC_TONE)
    clip = band_level(after[0], after[1], CLIP_TONE) - band_level(before[0], before[1], CLIP_TONE)
    print(f"the MP3's tone changed by {music:.2f} dB (the fader: {expected:.2f} dB), the clip's by {clip:.2f} dB")
    if abs(music - expected) > 0.5:
        failures.append(f"the fader drag changed the exported MP3 tone by {music:.2f} dB, not {expected:.2f} dB")
    if abs(clip) > 0.5:
        failures.append(f"the MP3's fader changed the clip's tone by {clip:.2f} dB")
    return failures


# ---- the run ----


def wanted_steps(text):
    """The step numbers of ROAD_STEPS ("1-4", "1,2,5"), all when it is empty."""
    if not text.strip():
        return sorted(STEPS)
    chosen = set()
    for part in text.split(","):
        if "-" in part:
            a, b = part.split("-", 1)
            chosen.update(range(int(a), int(b) + 1))
        elif part.strip():
            chosen.add(int(part))
    return [n for n in sorted(STEPS) if n in chosen]


def main(program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    if "fra" not in subprocess.run(["tesseract", "--list-langs"], capture_output=True, text=True).stdout.split():
        print("SKIP: tesseract's French data is not installed")
        return 0
    steps = wanted_steps(os.environ.get("ROAD_STEPS", ""))
    results = []
    with tempfile.TemporaryDirectory() as root:
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "MOVANTO_CAPTURE_DIR", "MOVANTO_AUDIO"):
            env.pop(name, None)
        env.update(HOME=os.path.join(root, "home"), MOVANTO_SHARED_DIR=os.path.join(root, "shared"),
                   XDG_RUNTIME_DIR=os.path.join(root, "run"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        road = Road(program, root, env)
        env["MOVANTO_AUDIO"] = "capture:" + road.capture
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            make_media(road)
            time.sleep(1.0)
            start_failures = []
            if not start_program(road, start_failures, "the first start"):
                results.append((0, "start", start_failures))
            else:
                for number in steps:
                    title, function = STEPS[number]
                    if number != 7 and not road.running():
                        results.append((number, title, ["not run: the program is not running"]))
                        continue
                    print(f"--- step {number}: {title}")
                    try:
                        failures = function(road)
                    except Exception as e:  # a step's own fault is its failure, the next ones still run
                        failures = [f"the step stopped: {type(e).__name__}: {e}"]
                    if road.demo and road.demo.poll() not in (None, 0):
                        failures.append(f"the program ended with {road.demo.returncode}: {road.demo.err()[-600:]}")
                    results.append((number, title, failures))
        finally:
            if road.demo:
                road.demo.stop()
            wm.terminate()
            wm.wait()
            xvfb.terminate()
            xvfb.wait()
    failed = 0
    for number, title, failures in results:
        print(f"step {number} {'ok  ' if not failures else 'FAIL'} {title}")
        for f in failures:
            print(f"    {f}")
        failed += bool(failures)
    print("ok" if not failed else f"{failed} of {len(results)} steps failed")
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
