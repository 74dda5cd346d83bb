#!/usr/bin/python3
"""Runs movanto on an X server of its own, as a person records television:
- the DVB-T tuner over the transport-stream files of dvb_folder.py (MOVANTO_DVB_MUXES) is the
  capture device of the settings ("VideoDriver" of "VCR"), its channel list the archive a search
  over the muxes leaves (dvb_channel_archive, in a program folder of the check's own);
- on the import screen "Magnétoscope" (found by tesseract) opens the recorder window "ORVEL ...";
- the bar's record button (4185, its red disc), 10 s later again (its red square): ffprobe reads
  the recording as an MPEG program stream of MPEG-2 video and MP2 sound of 10 s ± 0.5; the "R"
  key records as the button does;
- where the container's shape bitmap is magenta (its top-left corner, a notch at the top) the
  screen shows what lies behind the container, elsewhere the container's ground (ImageMagick);
- "Infos" hides the status bar: "VidRecFlags" loses 0x80;
- the recorder's window is at least 845 x 738 (xwininfo), also after xdotool sizes it to
  400 x 300; its frame (import, convert ... txt:) is a one-pixel RGB(120,120,120) line around
  bands of RGB(20,20,20) at the corners and mid-edges; moved by xdotool, its place is remembered;
- "Plein écran" covers the screen, the right-button menu's "Mode Plein écran" brings the window
  back to its place;
- the bar's "Retour" closes the recorder, the program goes on; at its end crudini reads "VidRecFlags" with
  the first-opening bit 0x8 and the recorder's place and size;
- "-rec" starts the program as the recorder: its window stands at the remembered place, the
  video monitor is not beside it, and its close button "X" ends the program with 0.

Usage: recorder_xvfb.py MOVANTO DVB_CHANNEL_ARCHIVE   (exits 0 with "SKIP" when a tool is missing)
"""

import glob
import json
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(TESTS, "tools"))
sys.path.insert(0, os.path.join(TESTS, "road"))

import road_screen as rs  # noqa: E402

FRAME = 4  # the sizing border of the platform's frame
from effect_pages_xvfb import centre, click, folded, on_own_display, words  # noqa: E402
from movanto_layout_start_xvfb import layout_windows  # noqa: E402
from movanto_mainframe_xvfb import crudini, geometry, print_program_windows, print_stacks, settings_file, start, windows, xdo  # noqa: E402
from movanto_video_drop_xvfb import screen  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "ffprobe", "import", "convert", "tesseract")
IMPORT = 0x80  # the layout's import window
MONITOR = 0x2  # the layout's video monitor
DEVICE = "Tuner DVB-T (fichiers TS)"
RECORD_SECONDS = 10
# The bar's controls: the container fills the band of 99 pixels below the picture, the bar stands
# 4 pixels below its top; rectangles (left, top, right, bottom) in the bar.
BAND = 99
BAR_TOP = 4
BAR_RECTS = {"back": (8, 4, 72, 28), "record": (304, 4, 344, 28), "info": (76, 4, 132, 28), "timer": (442, 32, 506, 56)}
CONTAINER_GROUND = (44, 46, 52)


def bar_point(g, name, dx=None, dy=None):
    """The screen point of a bar control (its centre, or an offset from its left and top)."""
    left, top, right, bottom = BAR_RECTS[name]
    client_bottom = g[1] + FRAME + (g[3] - 2 * FRAME)
    bar_top = client_bottom - BAND + BAR_TOP
    x = g[0] + FRAME + (left + right) // 2 if dx is None else g[0] + FRAME + left + dx
    y = bar_top + (top + bottom) // 2 if dy is None else bar_top + top + dy
    return x, y


def container_pixel(path, g, x, y):
    """A pixel of a capture at (x, y) of the controls container."""
    client_bottom = g[1] + FRAME + (g[3] - 2 * FRAME)
    return pixel(path, g[0] + FRAME + x, client_bottom - BAND + y)


def shadow_program_folder(root):
    """A program folder of links to the program's own, with a channel-list folder of its own."""
    real = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(sys.argv[1]))), "share", "movanto")
    shadow = os.path.join(root, "program")

    def mirror(src, dst, keep):
        os.makedirs(dst, exist_ok=True)
        for name in os.listdir(src):
            if name == keep[0] and len(keep) > 1:
                mirror(os.path.join(src, name), os.path.join(dst, name), keep[1:])
            elif name != keep[0]:
                os.symlink(os.path.join(src, name), os.path.join(dst, name))
    mirror(real, shadow, ["Bitmaps", "Default", "SatFiles"])
    os.makedirs(os.path.join(shadow, "Bitmaps", "Default", "SatFiles"), exist_ok=True)
    return shadow


def recorder_button(env, root, panel):
    """The import screen's "Magnétoscope" button: the leftmost word that reads so, since the
    description beside the buttons ("...sur le magnétoscope numérique du PC") holds it too."""
    read = []
    for _ in range(3):
        read = words(screen(env, root, "import.png"), panel, root, "import", light_text=False)
        found = [rect for text, rect in read if folded(text) == folded("Magnétoscope")]
        if found:
            return min(found), read
        time.sleep(0.5)
    return None, read


def button_word(env, root, box, wanted, name):
    """The recorder's push button that reads as wanted: black text on its light face, read at a
    dark cut since the window's ground around the buttons is a dark grey."""
    read = []
    for attempt in range(3):
        read = rs.find_words(env, root, box, f"{name}-{attempt}", False, 40)
        found = [rect for text, rect in read if rs.loose(text) == rs.loose(wanted)]
        if found:
            return found[0], read
        time.sleep(0.7)
    return None, read


MIN_W, MIN_H = 845, 738
MOVED_TO = (100, 60)


def pixel(path, x, y):
    """ImageMagick's reading of one pixel of a capture, as (r, g, b)."""
    out = subprocess.run(["convert", path, "-crop", f"1x1+{x}+{y}", "+repage", "-depth", "8", "txt:"],
                         capture_output=True, text=True, timeout=30).stdout
    m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1] if out else "")
    return tuple(int(v) for v in m.groups()) if m else None


def recorder_frame(env, root, recorder, failures):
    """The least size held against xdotool, the frame's line and bands, the place remembered."""
    g = geometry(env, recorder, size=True)
    print(f"the recorder opens at {g}")
    if not g or g[2] < MIN_W or g[3] < MIN_H:
        failures.append(f"the recorder opens at {g}, less than {MIN_W} x {MIN_H}")
    xdo(env, "windowsize", recorder, "400", "300")
    time.sleep(1.5)
    g = geometry(env, recorder, size=True)
    print(f"sized to 400 x 300 by xdotool, the recorder is {g}")
    if not g or g[2] < MIN_W or g[3] < MIN_H:
        failures.append(f"xdotool's 400 x 300 left the recorder at {g}, less than {MIN_W} x {MIN_H}")
        return
    xdo(env, "windowmove", recorder, str(MOVED_TO[0]), str(MOVED_TO[1]))
    time.sleep(1.5)
    g = geometry(env, recorder, size=True)
    if not g or tuple(g[:2]) != MOVED_TO:
        failures.append(f"moved to {MOVED_TO} by xdotool, the recorder stands at {g}")
        return
    path = os.path.join(root, "recorder-frame.png")
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    left, top, w, h = g
    right, bottom = left + w - 1, top + h - 1
    mid_x, mid_y = left + w // 2, top + h // 2
    # (outer pixel, a pixel of the band inside it) at each corner and mid-edge.
    spots = {
        "top-left": ((left, top), (left + 2, top + 2)),
        "top": ((mid_x, top), (mid_x, top + 2)),
        "top-right": ((right, top), (right - 2, top + 2)),
        "right": ((right, mid_y), (right - 2, mid_y)),
        "bottom-right": ((right, bottom), (right - 2, bottom - 2)),
        "bottom": ((mid_x, bottom), (mid_x, bottom - 2)),
        "bottom-left": ((left, bottom), (left + 2, bottom - 2)),
        "left": ((left, mid_y), (left + 2, mid_y)),
    }
    for name, (line, band) in spots.items():
        a, b = pixel(path, *line), pixel(path, *band)
        if a != (120, 120, 120) or b != (20, 20, 20):
            failures.append(f"the frame at its {name}: line {a}, band {b} (wanted (120, 120, 120), (20, 20, 20))")
    return g


def full_screen_and_back(env, root, recorder, placed, failures):
    """"Plein écran" (4951) covers the screen; the right-button menu's "Mode Plein écran" brings
    the recorder back to its place."""
    box = rs.window_rect(env, recorder)
    # The window buttons stand in the band above the picture.
    button, read = rs.find_word(env, root, (box[0], box[1], box[2], box[1] + 50), "écran", "fullscreen",
                                light=False)
    if not button:
        failures.append(f"no \"Plein écran\" in the recorder window: {rs.shown(read)}")
        return None
    click(env, *centre(button))
    time.sleep(1.5)
    # A window hidden and shown again gets a new X window: it is found by its name again.
    recorder = rs.new_window(env, "^ORVEL", 10)
    g = geometry(env, recorder, size=True) if recorder else None
    print(f"full screen: the recorder at {g}")
    if not g or tuple(g) != (0, 0, 1280, 1024):
        failures.append(f"\"Plein écran\" left the recorder at {g}, not over the screen")
        return None
    xdo(env, "mousemove", "640", "500")
    xdo(env, "click", "3")
    time.sleep(1.0)
    entry, read = button_word(env, root, (640, 500, 1100, 900), "Mode", "menu")
    if not entry:
        failures.append(f"the right-button menu shows no \"Mode Plein écran\": {rs.shown(read)}")
        xdo(env, "key", "Escape")
        return None
    click(env, *centre(entry))
    time.sleep(1.5)
    recorder = rs.new_window(env, "^ORVEL", 10)
    g = geometry(env, recorder, size=True) if recorder else None
    print(f"back from full screen: the recorder at {g}")
    if not g or tuple(g) != tuple(placed):
        failures.append(f"\"Mode Plein écran\" brought the recorder back at {g}, not at {placed}")
        return None
    return recorder


def started_as_recorder(program, env, control, ini, placed, failures):
    """"-rec": the recorder where it was left, no video monitor beside it, its close the end."""
    # The last run's Alt+F4 may still be held at the server (its releases lost): let them go.
    xdo(env, "keyup", "alt+F4")
    demo, frame = start(program, env, ("-rec",))
    if not frame:
        failures.append("with -rec xdotool found no main frame within 60 s")
        return demo
    # The name's accent reaches X as the server's text encoding makes it: the plain part is sought.
    recorder = rs.new_window(env, "^ORVEL Magn.+toscope$", 30)
    if not recorder:
        failures.append("-rec opened no window \"ORVEL Magnétoscope\" within 30 s")
        print_program_windows(env, "no recorder with -rec")
        return demo
    time.sleep(1.5)
    g = geometry(env, recorder, size=True)
    print(f"-rec: the recorder at {g}, remembered {placed}")
    if placed and (not g or tuple(g) != tuple(placed)):
        failures.append(f"-rec: the recorder stands at {g}, the settings remember {placed}")
    answer = layout_windows(env, control, frame)
    monitor = answer[0].get(MONITOR) if answer else None
    if monitor and monitor[0]:
        failures.append(f"-rec: the video monitor shows beside the recorder at {monitor[1]}")
    # Its close button "X" at the right end of the band above the picture (the frame's 4 pixels,
    # the inset of 7, the button's 26 x 24 at 8 pixels from the top).
    if g:
        click(env, g[0] + g[2] - FRAME - 7 - 13, g[1] + FRAME + 8 + 12)
    try:
        code = demo.wait(timeout=60)
        if code != 0:
            failures.append(f"-rec: the program ended with {code}: {demo.err()[-1500:]}")
    except subprocess.TimeoutExpired:
        still = rs.new_window(env, "^ORVEL", 0.2)
        failures.append(f"-rec: the recorder's \"X\" did not end the program within 60 s "
                        f"(the recorder {'is still there' if still else 'went'})")
        print_program_windows(env, "no end with -rec")
        return demo
    return None


def close_by_keyboard(env, window, pattern):
    """Alt+F4 on the window as a person presses it; whether it went within 10 s."""
    xdo(env, "windowactivate", window)
    xdo(env, "key", "alt+F4")
    deadline = time.monotonic() + 10
    while rs.new_window(env, pattern, 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    return not rs.new_window(env, pattern, 0.2)


def container_shape(env, root, g, failures):
    """Where "vcr/BottomBarRegion.bmp" is magenta the container is not: the screen shows what
    lies behind it there, beside the container's own ground."""
    path = os.path.join(root, "container.png")
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    cut = {"top-left corner": (1, 1), "notch": (420, 2)}
    kept = {"beside the corner": (14, 1), "beside the notch": (380, 2)}
    for name, (x, y) in kept.items():
        p = container_pixel(path, g, x, y)
        if p != CONTAINER_GROUND:
            failures.append(f"the container {name} at ({x}, {y}) shows {p}, not its ground {CONTAINER_GROUND}")
    for name, (x, y) in cut.items():
        p = container_pixel(path, g, x, y)
        print(f"the container's {name} at ({x}, {y}) shows {p}")
        if p is None or p == CONTAINER_GROUND:
            failures.append(f"the container's {name} at ({x}, {y}) shows its own ground {p}: the shape is not cut")


def record_by_key(env, root, recorder, before, failures):
    """"R" on the recorder records as its button does, "R" again stops: a new file ffprobe reads."""
    xdo(env, "windowactivate", recorder)
    time.sleep(0.5)
    xdo(env, "key", "r")
    time.sleep(4.0)
    xdo(env, "key", "r")
    time.sleep(2.0)
    new = [f for f in glob.glob(os.path.join(root, "**", "*.MPG"), recursive=True)
           if f not in before and os.path.getsize(f) > 0]
    if not new:
        failures.append("the key \"R\" recorded nothing")
        return
    duration = float(json.loads(probe(new[0], "-show_entries", "format=duration", "-of", "json") or "{}")
                     .get("format", {}).get("duration", 0) or 0)
    print(f"recorded by the key: {new[0]} {duration:.2f} s")
    if not 2.0 <= duration <= 6.5:
        failures.append(f"the recording made by \"R\" lasts {duration:.2f} s for about 4 s")


def channel_list(env, root, recorder, box, failures):
    """The recorder's "Timer" opens the timer dialog, whose "Liste des chaînes..." opens the
    station list over the recorder; both closed again."""
    click(env, *bar_point(box, "timer"))
    dialog = rs.new_window(env, "^Timer$", 15)
    if not dialog:
        failures.append("the recorder's \"Timer\" opened no timer dialog within 15 s")
        return
    time.sleep(1.0)
    listed, read = rs.find_word(env, root, rs.window_rect(env, dialog), "chaînes...", "timer-dialog")
    if not listed:
        failures.append(f"no \"Liste des chaînes...\" in the timer dialog: {rs.shown(read)}")
    else:
        click(env, *centre(listed))
        stations = rs.new_window(env, "^Liste des stations", 15)
        if not stations:
            failures.append("\"Liste des chaînes...\" opened no station list over the recorder within 15 s")
        elif not close_by_keyboard(env, stations, "^Liste des stations"):
            failures.append("Alt+F4 did not close the station list")
    # The recorder, the station list's parent, comes to the front when the list goes: a click on
    # the timer dialog's caption where the recorder leaves it free brings it back.
    left, top, right, bottom = rs.window_rect(env, dialog)
    click(env, right - 40, top + 8)
    time.sleep(1.0)
    cancel, read = rs.find_word(env, root, rs.window_rect(env, dialog), "Annuler", "timer-cancel")
    if not cancel:
        failures.append(f"no \"Annuler\" in the timer dialog: {rs.shown(read)}")
        return
    click(env, *centre(cancel))
    deadline = time.monotonic() + 10
    while rs.new_window(env, "^Timer$", 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    if rs.new_window(env, "^Timer$", 0.2):
        failures.append("« Annuler » did not close the timer dialog")


def probe(path, *args):
    return subprocess.run(["ffprobe", "-v", "error", *args, path], capture_output=True, text=True).stdout


def run(program, archive_tool, root, env, control, failures):
    muxes = os.path.join(root, "muxes")
    subprocess.run([sys.executable, os.path.join(HERE, "dvb_folder.py"), "make", muxes], check=True)
    env["MOVANTO_DVB_MUXES"] = muxes
    env["MOVANTO_PROGRAM_DIR"] = shadow_program_folder(root)
    archive = os.path.join(env["MOVANTO_PROGRAM_DIR"], "Bitmaps", "Default", "SatFiles", "DVBT_ChannelList.dat")
    made = subprocess.run([archive_tool, archive, "506000", "522000"], env=dict(env, MOVANTO_HEADLESS="1"),
                          capture_output=True, text=True, timeout=120)
    if made.returncode != 0:
        failures.append(f"no channel list for the check: {made.stdout} {made.stderr[-400:]}")
        return None
    # A first headless run makes the user's settings; the tuner becomes the capture device.
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=60)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if not ini:
        failures.append("the first run made no settings file")
        return None
    subprocess.run(["crudini", "--set", ini, "VCR", "VideoDriver", DEVICE], check=True)
    before = {k: crudini(ini, s, k) for s, k in (("Video", "DDrawStretchForMaximized"),
                                                 ("Video Settings", "Realtime Precision"),
                                                 ("Video Settings", "AntiCroppingShowFrame"))}
    demo, frame = start(program, env)
    if not frame:
        failures.append("xdotool found no main frame within 60 s")
        return demo
    time.sleep(1.5)
    answer = layout_windows(env, control, frame)
    if not answer or IMPORT not in answer[0] or not answer[0][IMPORT][0]:
        failures.append(f"a fresh start does not show the import screen: {answer}")
        return demo
    panel = answer[0][IMPORT][1]
    monitor = answer[0].get(MONITOR)
    button, read = recorder_button(env, root, panel)
    if not button:
        failures.append(f"tesseract finds no \"Magnétoscope\" on the import screen: {[t for t, _ in read]}")
        return demo
    click(env, *centre(button))
    recorder = rs.new_window(env, "^ORVEL", 30)
    if not recorder:
        failures.append("\"Magnétoscope\" opened no recorder window within 30 s")
        shown = [f"{w} {xdo(env, 'getwindowname', w).stdout.strip()!r}" for w in windows(env, ".*")[:30]]
        print("the windows shown instead:", shown)
        print("its standard error ends:", demo.err()[-3000:])
        print_program_windows(env, "no recorder")
        return demo
    placed = recorder_frame(env, root, recorder, failures)
    if not placed:
        return demo
    recorder = full_screen_and_back(env, root, recorder, placed, failures)
    if not recorder:
        return demo
    box = rs.window_rect(env, recorder)
    g = geometry(env, recorder, size=True)
    container_shape(env, root, g, failures)
    before_files = set(glob.glob(os.path.join(root, "**", "*.MPG"), recursive=True))
    click(env, *bar_point(g, "record"))
    started = time.monotonic()
    # The pair's partner stands while the recording runs: a red square, red where the disc is not
    # (its corner).
    time.sleep(2.0)
    shot = os.path.join(root, "recording.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, timeout=30)
    corner = pixel(shot, *bar_point(g, "record", dx=20 - 5, dy=12 - 5))
    print(f"the record button's corner while recording: {corner}")
    if not corner or corner[0] < 150 or corner[1] > 90:
        failures.append(f"the record button does not show the recording (corner {corner}): no recording runs")
    time.sleep(max(0.0, RECORD_SECONDS - (time.monotonic() - started)))
    click(env, *bar_point(g, "record"))
    time.sleep(2.0)
    files = [f for f in glob.glob(os.path.join(root, "**", "*.MPG"), recursive=True) if os.path.getsize(f) > 0]
    if not files:
        failures.append("the recording left no .MPG file")
    else:
        mpg = max(files, key=os.path.getmtime)
        streams = json.loads(probe(mpg, "-show_entries", "stream=codec_name:format=format_name,duration",
                                   "-of", "json") or "{}")
        codecs = sorted({s.get("codec_name") for s in streams.get("streams", [])})
        fmt = streams.get("format", {})
        duration = float(fmt.get("duration", 0) or 0)
        print(f"the recording {mpg}: {fmt.get('format_name')} {codecs} {duration:.2f} s")
        # The program stream's DVD navigation packs show as a stream of their own.
        if fmt.get("format_name") != "mpeg" or [c for c in codecs if c != "dvd_nav_packet"] != ["mp2", "mpeg2video"]:
            failures.append(f"ffprobe reads the recording as {fmt.get('format_name')} {codecs}")
        if not (RECORD_SECONDS - 0.5 <= duration <= RECORD_SECONDS + 0.5):
            failures.append(f"the recording lasts {duration:.2f} s for about {RECORD_SECONDS} s recorded")
    record_by_key(env, root, recorder, before_files | set(files), failures)
    # "Infos" hides the status bar.
    click(env, *bar_point(g, "info"))
    time.sleep(0.5)
    channel_list(env, root, recorder, g, failures)
    # The recorder taken to the front by a click on its caption, as a person does; its bar's
    # "Retour" closes it.
    click(env, box[0] + 60, box[1] + 8)
    time.sleep(0.5)
    click(env, *bar_point(g, "back"))
    deadline = time.monotonic() + 20
    while rs.new_window(env, "^ORVEL", 0.2) and time.monotonic() < deadline:
        time.sleep(0.3)
    if rs.new_window(env, "^ORVEL", 0.2):
        failures.append("\"Retour\" did not close the recorder")
    if demo.process.poll() is None:
        # The video monitor is back where the layout had it before the recorder.
        time.sleep(1.0)
        again = layout_windows(env, control, frame)
        back = again[0].get(MONITOR) if again else None
        if not back or back[:2] != monitor[:2]:
            failures.append(f"after the recorder the monitor is {back}, before it was {monitor}")
    if demo.process.poll() is not None:
        failures.append(f"the program ended with the recorder ({demo.process.returncode}): {demo.err()[-1500:]}")
        return demo
    xdo(env, "windowactivate", frame)
    xdo(env, "key", "--window", frame, "alt+F4")
    try:
        code = demo.wait(timeout=60)
        if code != 0:
            failures.append(f"the program ended with {code}: {demo.err()[-1500:]}")
    except subprocess.TimeoutExpired:
        failures.append("Alt+F4 did not end the program within 60 s")
        shown = [f"{w} {xdo(env, 'getwindowname', w).stdout.strip()!r}" for w in windows(env, ".*")[:30]]
        print("the windows shown:", shown)
        print_stacks(demo, "no end")
        return demo
    after = {k: crudini(ini, s, k) for s, k in (("Video", "DDrawStretchForMaximized"),
                                                ("Video Settings", "Realtime Precision"),
                                                ("Video Settings", "AntiCroppingShowFrame"))}
    if after != before:
        failures.append(f"the recorder left the video settings {after}, before {before}")
    flags = crudini(ini, "Video Settings", "VidRecFlags")
    print(f"VidRecFlags after the first opening: {flags}")
    if flags is None or not int(flags, 0) & 0x8:
        failures.append(f"\"VidRecFlags\" is {flags}: the first opening is not kept")
    if flags is not None and int(flags, 0) & 0x80:
        failures.append(f"\"VidRecFlags\" is {flags}: \"Infos\" did not hide the status bar")
    placed = [crudini(ini, "Video Settings", f"VidRecVideoMonitor{k}") for k in ("XPos", "YPos", "Width", "Height")]
    print(f"the recorder's remembered placement: {placed}")
    try:
        placed = [int(v) for v in placed]
    except (TypeError, ValueError):
        failures.append(f"the recorder's placement is not remembered: {placed}")
        placed = None
    if placed and (tuple(placed[:2]) != MOVED_TO or placed[2] < MIN_W or placed[3] < MIN_H):
        failures.append(f"the remembered placement {placed} is not where the recorder was left")
    return started_as_recorder(program, env, control, ini, placed, failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(on_own_display(TOOLS, run, sys.argv[1], sys.argv[2]))
