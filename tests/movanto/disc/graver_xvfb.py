#!/usr/bin/python3
"""Runs movanto on an X server of its own with a 16:9 movie (movanto-edit from an ffmpeg testsrc
and a sox sine) on its command line, and burns it as the person does:
  - the tool bar's tab "Graver" shows the screen layout's window "DiscMaker" inside the frame, and ImageMagick's capture of the screen at that window's place
    shows the disc-maker component's list (its background with the movie's line of text);
  - xdotool clicks the component's "Graver" button: its dialog "Graver le disque" takes a folder
    typed by the person; the program encodes the movie through its export engine and the
    component authors the DVD folder and its image while its window "Gravure du disque" shows a
    bar growing (a screen recording), then "Gravure terminée" names the folder and the image
    (tesseract); lsdvd reads one 16:9 title of the movie's length from the image and the folder;
  - xdotool clicks the component's "Encodeur..." button: the program opens its MPEG encoder
    dialog for the disc's type over its encoder module; Escape closes it and the component hears
    the cancel (1 from the dialog, 0 from the callback);
  - xdotool picks "Blu-ray Disc" in the component's type list (the program switches its encoder
    module) and clicks "Graver" again, Return in its dialog: bd_list_titles reads one title of the movie's length with
    its clip from the image;
  - the person drags the frame by its caption by (10, 5): the component hears of its tab's move by
    (10, 5) (an xdotool windowmove is not passed to the program by the platform, so the drag is
    what moves the frame here);
  - Alt+F4 ends the program with 0.
Usage: graver_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

from export_end_message import (bar_lengths, close_message, end_message_window, names_in, read_window,  # noqa: E402
                                start_recording, stop_recording)
from movanto_layout_start_xvfb import inside, layout_windows, program_folders  # noqa: E402
from movanto_mainframe_xvfb import click_screen_tab, close_with_alt_f4, geometry, start_on_edit_screen  # noqa: E402
from movanto_mainframe_xvfb import windows as named_windows, xdo  # noqa: E402
from movie_files import make_arrangement  # noqa: E402
from xvfb_support import end_demos, key_to_closing_window, report, start_display  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import", "ffmpeg", "sox", "lsdvd", "crudini", "bd_list_titles", "xorriso", "spumux",
         "tesseract")
BACKGROUND = (236, 236, 236)  # the component's tab


def disc_window(env, control, frame, seconds=20):
    """The layout's "DiscMaker" window (visible, rect) and the frame's rect once it is shown."""
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        answer = layout_windows(env, control, frame)
        if answer:
            windows = answer[0]
            last = windows
            for visible, rect, name in windows.values():
                if name == "DiscMaker" and visible:
                    return rect, windows.get(1, (False, None, ""))[1], windows
        time.sleep(0.3)
    return None, None, last


def open_burn_tab(program, env, control, frame):
    """The editing screen's tool bar tab "Graver": disc_window's answer, or None when the tab did
    not lead to the disc screen (the layout's window 0x10)."""
    if not click_screen_tab(program, env, frame, "TopToolbar.ini", "IDC_VELNET_TAB3", 0x10):
        return None
    return disc_window(env, control, frame)


def wait_log(path, pattern, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            m = re.search(pattern, open(path, errors="replace").read(), re.M)
            if m:
                return m
        time.sleep(0.2)
    return None


def burn_to_folder(env, frame, root, folder, failures):
    """The burn dialog "Graver le disque" that "Graver" opens: its first entry (the folder with
    its image), the folder typed over the proposed one when given, Return; the progress window's
    bar read off a screen recording while the disc is made, and the end message "Gravure
    terminée" read by tesseract (the folder and its image named) and closed with Return."""
    dialog = end_message_window(env, 30, ("^Graver le disque$",))
    if not dialog:
        failures.append("Graver opened no dialog \"Graver le disque\"")
        return
    xdo(env, "windowactivate", "--sync", dialog)
    if folder:
        # The folder field follows the list; its proposal is replaced as a whole.
        xdo(env, "key", "Tab")
        xdo(env, "key", "End")
        xdo(env, "key", "shift+Home")
        xdo(env, "type", folder)
    place = geometry(env, frame, size=True)
    recording = os.path.join(root, "burn.mkv")
    recorder = None
    if place:
        # The progress window lies in the frame's middle, its bar a little below the middle line.
        cx, cy = place[0] + place[2] // 2, place[1] + place[3] // 2
        recorder = start_recording(env, recording, (cx - 200, cy - 10, cx + 200, cy + 30))
        # The burn starts once ffmpeg records: its file holds its first pictures.
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline and recorder.poll() is None and \
                (not os.path.exists(recording) or os.path.getsize(recording) < 4096):
            time.sleep(0.1)
    key_to_closing_window(env, dialog, "Return")
    notice = end_message_window(env, 180, ("^Gravure termin", "^Gravure impossible"))
    if recorder:
        stop_recording(recorder)
    if not notice:
        failures.append("the burn ended without a message within 180 s")
        return
    title = xdo(env, "getwindowname", notice).stdout.strip()
    if folder:
        readings = read_window(env, notice, root, "burn-end", light_text=False)
        if title != "Gravure terminée" or not names_in(readings, "dossier", os.path.basename(folder),
                                                        os.path.basename(folder) + ".iso"):
            failures.append(f"the end message \"{title}\" does not name {folder} and its image: {readings!r}")
        else:
            print(f"the end message names the folder and its image: {' '.join(readings[0].split())}")
        lengths = bar_lengths(recording) if recorder else []
        full = max(lengths) if lengths else 0
        between = sorted({n for n in lengths if 0 < n < full})
        if full < 50 or len(between) < 2:
            failures.append(f"the burn's progress bar did not grow through two lengths ({full} px): {between}")
        else:
            print(f"the burn's progress bar grew through {len(between)} lengths to {full} px")
    close_message(env, notice)


def list_entry(env, root, left, top, n, seconds=5):
    """The screen point of the n-th entry of the drop-down list that opened below (left, top): the
    n-th band of rows with dark text pixels (the selected entry's band is dark throughout)."""
    from PIL import Image
    shot = os.path.join(root, "list.png")
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.3)
        subprocess.run(["import", "-window", "root", "-crop", f"120x200+{left + 3}+{top}", "+repage", shot],
                       env=env, timeout=30)
        picture = Image.open(shot).convert("RGB")
        rows = [any(sum(picture.getpixel((x, y))) < 250 for x in range(2, 60)) for y in range(picture.height)]
        bands, start = [], None
        for y, dark in enumerate(rows + [False]):
            if dark and start is None:
                start = y
            elif not dark and start is not None:
                bands.append((start, y))
                start = None
        # The list's frame line at its top and bottom are bands of one row.
        bands = [b for b in bands if b[1] - b[0] > 2]
        if len(bands) >= n:
            return left + 30, top + (bands[n - 1][0] + bands[n - 1][1]) // 2
    return None


def main(program, edit):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        film = make_arrangement(edit, root, "Film", 4)
        log = os.path.join(root, "discwright.log")
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_DISCWRIGHT_LOG=log)
        demo = None
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                return report(["xdotool found no main frame within 30 s"])
            shown = open_burn_tab(program, env, control, frame)
            if not shown:
                return report(["the tab Graver did not lead to the disc screen"])
            rect, frame_rect, windows = shown
            if not rect:
                state = "running" if demo.process.poll() is None else f"ended with {demo.process.returncode}"
                return report([f"the burn tab shows no DiscMaker window: {windows}; the program is {state}, "
                               f"its standard error ends: {demo.err()[-1500:]}"])
            print(f"DiscMaker shown at {rect} in the frame {frame_rect}")
            if frame_rect and not inside(rect, frame_rect):
                failures.append(f"the DiscMaker window {rect} is not inside the frame {frame_rect}")
            left, top, right, bottom = rect
            if not wait_log(log, r"^ShowEditTab \d+", 10):
                failures.append("the component was not asked to show its tab")
            shot = os.path.join(root, "disc.png")
            from PIL import Image
            # The component follows its window's size on a timer: the window is read until its
            # list shows, at most 20 s.
            deadline = time.monotonic() + 20
            while True:
                subprocess.run(["import", "-window", "root", "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                                "+repage", shot], env=env, timeout=30)
                picture = Image.open(shot).convert("RGB")
                corner = picture.getpixel((3, 3))
                # The movie's line "Titre 1" below the disc's line, drawn in black from x 20.
                band = [picture.getpixel((x, y)) for x in range(20, 90) for y in range(34, 50)]
                dark = sum(1 for p in band if max(p) < 100)
                if (corner == BACKGROUND and dark >= 20) or time.monotonic() > deadline:
                    break
                time.sleep(0.3)
            if corner != BACKGROUND or dark < 20:
                failures.append(f"the DiscMaker window does not show the component's list: corner {corner}, "
                                f"{dark} dark pixels on the movie's line")
            else:
                print(f"the component's list is drawn at the layout's place ({dark} text pixels)")

            # "Graver": the button at the tab's bottom right. Its dialog asks where the disc goes:
            # the first entry (no writer here) is the folder with its image; the person types the
            # folder, and a window shows the progress until the end message names what was written.
            xdo(env, "mousemove", str(right - 60), str(bottom - 25))
            xdo(env, "click", "1")
            folder = os.path.join(root, "MonDVD")
            burn_to_folder(env, frame, root, folder, failures)
            done = wait_log(log, r"^Graver result: (.*)$", 180)
            if not done:
                failures.append("Graver gave no result within 180 s: " +
                                (open(log, errors="replace").read()[-600:] if os.path.exists(log) else ""))
            else:
                print("Graver:", done.group(1))
                image = done.group(1).split(" (")[0]
                if not image.endswith(".iso") or not os.path.exists(image):
                    failures.append(f"no disc image: {done.group(1)}")
                else:
                    out = subprocess.run(["lsdvd", "-x", image], capture_output=True, text=True).stdout
                    if not re.search(r"^Title: 01, Length: 00:00:0(3\.9[6-9]\d|4\.0[0-4]\d)", out, re.M) or \
                            "Aspect ratio: 16/9" not in out or re.search(r"^Title: 02", out, re.M):
                        failures.append(f"lsdvd of the image: {out}")
                    else:
                        print("lsdvd reads one 16:9 title of 4 s from the image")
                    # The DVD's main menu, made by the program: xorriso takes it out of the image,
                    # ffprobe finds its picture and the button's subpicture.
                    vob = os.path.join(root, "VIDEO_TS.VOB")
                    subprocess.run(["xorriso", "-osirrox", "on", "-indev", image, "-extract", "/VIDEO_TS/VIDEO_TS.VOB",
                                    vob], capture_output=True)
                    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                            "csv=p=0", vob], capture_output=True, text=True).stdout.split()
                    if not any(c.startswith("mpeg2video") for c in probe) or "dvd_subtitle" not in probe:
                        failures.append(f"the image's main menu: {probe}")
                    else:
                        print("the image's main menu holds MPEG-2 video and the button's subpicture")
                    # The folder itself is the DVD: lsdvd reads the same title in it.
                    out = subprocess.run(["lsdvd", "-x", folder], capture_output=True, text=True).stdout
                    if not re.search(r"^Title: 01, Length: 00:00:0(3\.9[6-9]\d|4\.0[0-4]\d)", out, re.M) or \
                            re.search(r"^Title: 02", out, re.M):
                        failures.append(f"lsdvd of the folder {folder}: {out}")
                    else:
                        print("lsdvd reads one title of 4 s from the DVD folder")
            if not wait_log(log, r"^Converted .*title_01\.mpg", 1):
                failures.append("the movie was not converted by the program")
            # "Encodeur...": left of "Graver"; the program's encoder dialog for the DVD opens.
            xdo(env, "mousemove", str(right - 170), str(bottom - 25))
            xdo(env, "click", "1")
            deadline = time.monotonic() + 20
            dialog = []
            while time.monotonic() < deadline and not dialog:
                dialog = named_windows(env, "encodeur MPEG")
                time.sleep(0.2)
            if not dialog:
                failures.append("Encodeur... opened no MPEG encoder dialog")
            else:
                print("Encodeur... opened the program's MPEG encoder dialog")
                key_to_closing_window(env, dialog[0], "Escape")
                if not wait_log(log, r"^Encoder settings result 0$", 20):
                    failures.append("the component heard no end of the encoder dialog: " +
                                    open(log, errors="replace").read()[-400:])
            # The type list left of "Encodeur...": the person picks its last entry, "Blu-ray Disc";
            # the program switches its encoder module to the Blu-ray clip and "Graver" makes a
            # Blu-ray image (its BDMV folder with the movie's clip).
            xdo(env, "mousemove", str(right - 300), str(bottom - 27))
            xdo(env, "click", "1")
            entry = list_entry(env, root, right - 370, bottom - 16, 5)
            if entry:
                xdo(env, "mousemove", str(entry[0]), str(entry[1]))
                xdo(env, "click", "1")
            if not wait_log(log, r"^Type chosen 12 result 0$", 10):
                failures.append("choosing Blu-ray in the type list did not reach the program: " +
                                open(log, errors="replace").read()[-400:])
            else:
                print("the type list chose Blu-ray and the program took it")
                before = open(log, errors="replace").read().count("Graver result:")
                xdo(env, "mousemove", str(right - 60), str(bottom - 25))
                xdo(env, "click", "1")
                burn_to_folder(env, frame, root, None, failures)
                deadline = time.monotonic() + 180
                results = []
                while time.monotonic() < deadline and len(results) <= before:
                    results = re.findall(r"^Graver result: (.*)$", open(log, errors="replace").read(), re.M)
                    time.sleep(0.3)
                if len(results) <= before:
                    failures.append("the Blu-ray Graver gave no result within 180 s")
                else:
                    image = results[before].split(" (")[0]
                    # libbluray reads the image through its UDF file system: one title of the movie's 4 s.
                    listing = subprocess.run(["bd_list_titles", "-a", image], capture_output=True,
                                             text=True).stdout if os.path.exists(image) else ""
                    if not re.search(r"duration: 00:00:0[34]", listing) or "clips:   1" not in listing:
                        failures.append(f"bd_list_titles of the Blu-ray image {results[before]}: {listing}")
                    else:
                        print("Graver made a Blu-ray image, bd_list_titles reads its title:", image)
                    if not wait_log(log, r"^Converted .*00000\.m2ts", 1):
                        failures.append("the program did not convert the movie into the Blu-ray clip")
            # The person drags the frame by its caption by (10, 5): the component hears of the
            # move of its tab with that difference.
            place = geometry(env, frame)
            if not place:
                failures.append("the frame went before the drag")
            else:
                reported = open(log, errors="replace").read().count("WindowMoved")
                x, y = place[0] + 500, place[1] + 8
                xdo(env, "mousemove", str(x), str(y))
                xdo(env, "mousedown", "1")
                time.sleep(0.1)
                xdo(env, "mousemove", str(x + 10), str(y + 5))
                time.sleep(0.2)
                xdo(env, "mouseup", "1")
                deadline = time.monotonic() + 5
                moves = []
                while time.monotonic() < deadline and not moves:
                    lines = [l for l in open(log, errors="replace").read().splitlines() if l.startswith("WindowMoved")]
                    moves = lines[reported:]
                    time.sleep(0.1)
                if not moves or not moves[0].endswith(" 10 5"):
                    failures.append(f"the drag of the frame by (10, 5) reached the component as {moves}")
                else:
                    print(f"the component heard of the drag: {moves[0]}")
            close_with_alt_f4(env, demo, frame, failures, "after Graver")
        finally:
            end_demos([demo] if demo else [], xvfb)
    return report(failures)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
