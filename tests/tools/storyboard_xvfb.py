#!/usr/bin/python3
"""Runs arrangerdemo --multiline (the multi-line storyboard's draw-mode window) on an X server of its
own (Xvfb) on an empty movie file that movanto-edit made. The dump the demo writes on SIGUSR1 names
the slides with their window rectangles: an empty arrangement has exactly the hint cell. On
ImageMagick's screenshot (PIL) that cell is filled with RGB(255, 250, 250) and carries a text whose
ink is centred in it both ways (within 3 pixels); the list's background beside it is not the hint
colour, and the grid lines run along the cell's right and bottom edges. SIGTERM ends the demo with
status 0.

With --slides the movie holds, on its first track, twelve objects: ffmpeg clips (testsrc,
rgbtestsrc, smptebars, smptehdbars, gradients, two colours; most from a source start past 0) and
ImageMagick pictures (swirl, plasma, radial gradient, rose, gradient), and a sox WAV on the second
track: there is one slide per picture and video object of the first track, in timeline order along
the rows, the sound having none, and once the
frame cache has delivered the clips' frames (they arrive after the first paint and redraw their
slides), each slide's thumbnail is ffmpeg's frame at the object's source start (a clip) or
ImageMagick's picture scaled to it, PSNR >= 28 dB. Dragging slide 3 before slide 1 (xdotool)
puts its object first with the track closed up behind it, no gap; Ctrl+Z restores the order.

With --program (MOVANTO in place of ARRANGERDEMO) the program itself runs on a movie of an ffmpeg
colour clip and an ImageMagick picture: the "Scènes" command (34734, as the main screen's tool bar
button sends it) turns its movie window into the multi-line storyboard, whose slides show the
clip's first frame once the frame cache delivered it and the picture (PSNR >= 28 dB against
ffmpeg's frame and ImageMagick's scaling), a right click on the clip's slide opens the object
menu (Escape closes it), space pressed with the keyboard in the storyboard plays the movie and
space again stops it (soxi reads at least a second of the audio capture: the key reached the
movie, not the storyboard's own controls), and "Timeline" (34736) brings back the arranger's
picture as it was, pixel for pixel (checked on a second round: the arranger's own clip thumbnail
appears once the frame is cached).

Usage: storyboard_xvfb.py ARRANGERDEMO MOVANTO_EDIT [--slides]
       storyboard_xvfb.py MOVANTO MOVANTO_EDIT --program   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
import xvfb_support
from xvfb_support import Demo

HINT = (255, 250, 250)


def slides(text):
    out = []
    for line in text.splitlines():
        words = shlex.split(line)
        if words and words[0] == "slide":
            slide = {"name": words[2], "rect": tuple(int(v) for v in words[3:7]), "selected": words[8] == "1"}
            if len(words) >= 14 and words[9] == "thumb":
                slide["thumb"] = tuple(int(v) for v in words[10:14])
            out.append(slide)
    return out


def objects(text, track):
    """The track's objects of the dump as (start, end, source start, source end), in list order."""
    out = []
    for line in text.splitlines():
        words = shlex.split(line)
        if words and words[0] == "object" and int(words[1]) == track:
            source = words.index("source")
            out.append((int(words[3]), int(words[4]), int(words[source + 1]), int(words[source + 2])))
    return out


def check_hint(shot, origin, rect, failures):
    picture = Image.open(shot).convert("RGB")
    ox, oy = origin
    left, top, right, bottom = rect
    ink = []
    hint = 0
    for y in range(top + 1, bottom - 1):
        for x in range(left + 1, right - 1):
            p = picture.getpixel((ox + x, oy + y))
            if p == HINT:
                hint += 1
            else:
                ink.append((x, y))
    area = (right - left - 2) * (bottom - top - 2)
    if hint < area * 0.8:
        failures.append(f"only {hint} of {area} pixels of the hint cell are {HINT}")
    if not ink:
        failures.append("the hint cell carries no text")
        return
    ix = (min(p[0] for p in ink) + max(p[0] for p in ink)) / 2
    iy = (min(p[1] for p in ink) + max(p[1] for p in ink)) / 2
    cx, cy = (left + right - 1) / 2, (top + bottom - 1) / 2
    if abs(ix - cx) > 3 or abs(iy - cy) > 3:
        failures.append(f"the hint text's centre ({ix}, {iy}) is not the cell's ({cx}, {cy})")
    beside = picture.getpixel((ox + right + 10, oy + (top + bottom) // 2))
    if beside == HINT:
        failures.append("the list beside the hint cell has the hint colour too")
    # A grid line one pixel right of and below the cell (the cell size is the slide size + 1).
    lines = [picture.getpixel((ox + right, oy + (top + bottom) // 2)), picture.getpixel((ox + (left + right) // 2, oy + bottom))]
    background = picture.getpixel((ox + right + 10, oy + bottom + 10))
    if any(line == background for line in lines):
        failures.append(f"no grid line along the cell's edges: {lines} on background {background}")


RATE = 48000
FPS = 25
# The first track's objects: (file, source start in seconds); each object is one second long and
# they lie back to back from 0.
CLIPS = [("testsrc.avi", 1), ("swirl.bmp", 0), ("smptebars.avi", 2), ("colour.avi", 0), ("plasma.bmp", 0),
         ("rgbtestsrc.avi", 1), ("radial.bmp", 0), ("smptehdbars.avi", 0), ("green.avi", 2), ("rose.bmp", 0),
         ("gradients.avi", 2), ("gradient.bmp", 0)]


def make_media(work):
    def ffmpeg(source, name):
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source, "-c:v",
                        "rawvideo", "-pix_fmt", "bgr24", os.path.join(work, name)], check=True, timeout=60)
    ffmpeg("testsrc=d=3:r=25:s=320x240", "testsrc.avi")
    ffmpeg("smptebars=d=3:r=25:s=320x240", "smptebars.avi")
    ffmpeg("color=c=0x3070c0:d=3:r=25:s=320x240", "colour.avi")
    ffmpeg("rgbtestsrc=d=3:r=25:s=320x240", "rgbtestsrc.avi")
    ffmpeg("smptehdbars=d=3:r=25:s=320x240", "smptehdbars.avi")
    ffmpeg("color=c=0x40a040:d=3:r=25:s=320x240", "green.avi")
    ffmpeg("gradients=d=3:r=25:s=320x240:seed=5", "gradients.avi")
    for name, recipe in (("swirl.bmp", ["-size", "320x240", "gradient:navy-orange", "-swirl", "120"]),
                         ("plasma.bmp", ["-size", "320x240", "-seed", "7", "plasma:red-blue", "-blur", "0x2"]),
                         ("radial.bmp", ["-size", "320x240", "radial-gradient:white-darkgreen"]),
                         ("rose.bmp", ["rose:", "-resize", "320x240!"]),
                         ("gradient.bmp", ["-size", "320x240", "gradient:yellow-purple", "-rotate", "90",
                                           "-resize", "320x240!"])):
        subprocess.run(["convert", *recipe, "-type", "TrueColor", os.path.join(work, name)], check=True, timeout=60)
    subprocess.run(["sox", "-n", "-r", str(RATE), "-c", "2", "-b", "16", os.path.join(work, "tone.wav"), "synth", "2",
                    "sine", "440", "vol", "0.5"], check=True, timeout=60)


def expected_picture(work, name, source, width, height):
    """ffmpeg's frame at the source start (a clip) or ImageMagick's picture, scaled to the size."""
    path = os.path.join(work, name)
    if name.endswith(".avi"):
        raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf",
                              f"select=eq(n\\,{source * FPS}),scale={width}:{height}", "-frames:v", "1", "-f",
                              "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    else:
        raw = subprocess.run(["convert", path, "-resize", f"{width}x{height}!", "-depth", "8", "rgb:-"],
                             capture_output=True, check=True).stdout
    return np.frombuffer(raw, np.uint8).reshape(height, width, 3).astype(float)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return 99.0 if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def thumbnail_scores(env, work, origin, shown):
    """Each slide's PSNR against its expected picture on a fresh screenshot."""
    shot = os.path.join(work, "slides.png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, timeout=30)
    if os.environ.get("MOVANTO_KEEP_CAPTURES"):
        shutil.copy(shot, os.path.join(os.environ["MOVANTO_KEEP_CAPTURES"], "storyboard-slides.png"))
    screen = np.asarray(Image.open(shot).convert("RGB")).astype(float)
    ox, oy = origin
    scores = []
    for slide, (name, source) in zip(shown, CLIPS):
        left, top, right, bottom = slide["thumb"]
        seen = screen[oy + top:oy + bottom, ox + left:ox + right]
        scores.append(psnr(seen, expected_picture(work, name, source, right - left, bottom - top)))
    return scores


def demo_window(env, demo):
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and demo.poll() is None:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "arrangerdemo"], env=env,
                               capture_output=True, text=True).stdout.split()
        if found:
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[0]], env=env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split())
            return found[0], (int(values["X"]), int(values["Y"]))
        time.sleep(0.2)
    raise RuntimeError("no storyboard window on the X server")


def closed_up(track):
    """The objects lie back to back from 0 in timeline order."""
    ordered = sorted(track)
    return ordered[0][0] == 0 and all(a[1] == b[0] for a, b in zip(ordered, ordered[1:]))


def timeline_order(track):
    return [o[2:] for o in sorted(track)]


def check_slides(demo_program, edit_program):
    for tool in ("import", "xdotool", "ffmpeg", "convert", "sox"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = xvfb_support.start_display(screen="1024x600x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        make_media(work)
        film = os.path.join(work, "slides.ovq")
        dump = os.path.join(work, "dump.txt")
        lines = []
        for n, (name, source) in enumerate(CLIPS):
            verb = "place-picture" if name.endswith(".bmp") else "place"
            lines.append(f"{verb} {os.path.join(work, name)} 0 {n}s")
            lines.append(f"source {source}s {source + 1}s")
        lines.append(f"place {os.path.join(work, 'tone.wav')} 1 0")
        script = os.path.join(work, "script.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        done, problem = xvfb_support.run_tool([edit_program, "--save", film, "new:2", script], env)
        if problem:
            print("FAIL:", problem)
            return 1
        demo = Demo([demo_program, film, "--multiline", "--dump", dump, "--size", "900x500"], env)
        demos.append(demo)
        try:
            window, origin = demo_window(env, demo)
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            if text is None:
                raise RuntimeError("no dump after SIGUSR1")
            shown = slides(text)
            before = objects(text, 0)
            wanted = [(s * RATE, (s + 1) * RATE) for _, s in CLIPS]
            if timeline_order(before) != wanted or not closed_up(before):
                raise RuntimeError(f"movanto-edit made the first track {before}, not the clips back to back")
            if len(shown) != len(CLIPS) or any("thumb" not in s for s in shown):
                raise RuntimeError(f"the movie of {len(CLIPS)} picture and video objects on track 1 and a sound on "
                                   f"track 2 shows the slides {shown}")
            # Slides in timeline order: left to right along a row, the rows from the top.
            places = [(s["rect"][1], s["rect"][0]) for s in shown]
            if places != sorted(places) or len(set(p[0] for p in places)) < 2:
                failures.append(f"the slides are not in timeline order: {shown}")
            scores = []
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                scores = thumbnail_scores(env, work, origin, shown)
                if min(scores) >= 28:
                    break
                time.sleep(0.5)
            print("thumbnail PSNR:", ", ".join(f"{name} {score:.1f} dB" for (name, _), score in zip(CLIPS, scores)))
            for (name, source), score in zip(CLIPS, scores):
                if score < 28:
                    failures.append(f"the slide of {name} (source start {source} s) is {score:.1f} dB from its picture")
            # Slide 3 dragged onto the left part of slide 1.
            third, first = shown[2]["rect"], shown[0]["rect"]
            ox, oy = origin
            start = (ox + (third[0] + third[2]) // 2, oy + (third[1] + third[3]) // 2)
            end = (ox + first[0] + 4, oy + (first[1] + first[3]) // 2)
            xdo = lambda *args: subprocess.run(["xdotool", *map(str, args)], env=env, check=True, timeout=20)
            xdo("mousemove", *start)
            time.sleep(0.2)
            xdo("mousedown", 1)
            for step in range(1, 11):
                xdo("mousemove", start[0] + (end[0] - start[0]) * step // 10, start[1] + (end[1] - start[1]) * step // 10)
                time.sleep(0.05)
            time.sleep(0.2)
            xdo("mouseup", 1)
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            after = objects(text or "", 0)
            moved = [wanted[2], wanted[0], wanted[1], *wanted[3:]]
            if timeline_order(after) != moved or not closed_up(after):
                failures.append(f"after dragging slide 3 before slide 1 the track is {after}, not {moved} back to back")
            xdo("key", "--window", window, "ctrl+z")
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            undone = objects(text or "", 0)
            if timeline_order(undone) != wanted or not closed_up(undone):
                failures.append(f"Ctrl+Z after the drag leaves the track {undone}, not {wanted}")
            demo.process.send_signal(signal.SIGTERM)
            demo.wait(30)
        except (RuntimeError, subprocess.TimeoutExpired, subprocess.CalledProcessError, KeyError, ValueError) as e:
            failures.append(str(e))
            demo.stop()
        finally:
            if demo.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.judge(xvfb_support.report(failures), demos)


SCENES, TIMELINE = 34734, 34736  # the main screen's "Scènes" and "Timeline" buttons


def movie_rect(env, control, frame):
    """Where the program shows its one movie window on the screen, or None."""
    from movanto_layout_start_xvfb import layout_windows
    answer = layout_windows(env, control, frame)
    movies = [m for m in (answer[1] if answer else []) if m[0]]
    return movies[0][1] if len(movies) == 1 else None


def screen_part(env, work, name, rect):
    """The rectangle's part of a screenshot (PIL), taken without touching the program."""
    shot = os.path.join(work, name + ".png")
    subprocess.run(["import", "-window", "root", shot], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(shot, os.path.join(keep, "storyboard-" + name + ".png"))
    return Image.open(shot).convert("RGB").crop(rect)


def movie_shot(env, control, frame, work, name):
    """The movie window's part of a screenshot (PIL), or None when the program showed no movie."""
    rect = movie_rect(env, control, frame)
    return screen_part(env, work, name, rect) if rect else None


def colourful_boxes(picture):
    """The bounding boxes (left, top, right, bottom) of the strongly coloured pixels, one per run of
    columns holding any, left to right; rows coloured nearly all along (the window's caption) are
    left out."""
    data = np.asarray(picture).astype(int)
    mask = (data.max(axis=2) - data.min(axis=2)) > 80
    mask[mask.mean(axis=1) > 0.6] = False
    columns = mask.any(axis=0)
    boxes = []
    x = 0
    while x < len(columns):
        if not columns[x]:
            x += 1
            continue
        end = x
        while end < len(columns) and columns[end]:
            end += 1
        rows = np.where(mask[:, x:end].any(axis=1))[0]
        boxes.append((x, int(rows[0]), end, int(rows[-1]) + 1))
        x = end
    return boxes


def check_program(program, edit_program):
    """The movie view of the program switched to the multi-line storyboard and back."""
    for tool in ("import", "xdotool", "xwininfo", "crudini", "convert", "sox", "soxi"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    from movanto_mainframe_xvfb import close_with_alt_f4, own_folders, start_on_edit_screen
    from movanto_monitor_xvfb import send_commands
    failures = []
    with tempfile.TemporaryDirectory() as work:
        picture = os.path.join(work, "swirl.bmp")
        subprocess.run(["convert", "-size", "320x240", "gradient:navy-orange", "-swirl", "120", picture], check=True,
                       timeout=60)
        clip = os.path.join(work, "colour.avi")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "color=c=0x3070c0:d=2:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip],
                       check=True, timeout=60)
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "4", "sine", "440",
                        "gain", "-12"], check=True, timeout=60)
        film = os.path.join(work, "Film.OVQ")
        made = subprocess.run([edit_program, "new:2", "-", "--save", film],
                              input=f"place {clip} 0 0\nsource 0 1s\nplace-picture {picture} 0 1s\nplace {tone} 1 0\n",
                              text=True, capture_output=True, env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120)
        if made.returncode:
            print("FAIL: movanto-edit:", made.stderr)
            return 1
        xvfb, env = xvfb_support.start_display(screen="1280x1024x24")
        if not env:
            return 0
        own_folders(env, work)
        control = env["MOVANTO_CAPTURE_DIR"]
        played = os.path.join(work, "played.wav")
        env["MOVANTO_AUDIO"] = "capture:" + played
        space_pressed = False
        try:
            demo, frame = start_on_edit_screen(program, env, [film])
            if not frame:
                failures.append("xdotool found no main frame within 60 s")
                return xvfb_support.report(failures)
            time.sleep(2.0)
            rect = movie_rect(env, control, frame)
            before = screen_part(env, work, "timeline", rect) if rect else None
            if before is None:
                failures.append("the program shows no movie window")
            else:
                if not send_commands(env, control, frame, SCENES):
                    failures.append("the program did not take the Scènes command within 10 s")
                # The clip's slide, then the picture's: ffmpeg's frame and ImageMagick's picture.
                # Nothing moves the pointer or asks the program meanwhile: the clip's frame comes
                # after the first paint and must redraw its slide by itself.
                shown = [("colour.avi", 0), ("swirl.bmp", 0)]
                scores, boxes, after = [], [], None
                deadline = time.monotonic() + 20
                while time.monotonic() < deadline:
                    time.sleep(0.5)
                    after = screen_part(env, work, "scenes", rect)
                    boxes = [b for b in (colourful_boxes(after) if after is not None else [])
                             if b[2] - b[0] > 8 and b[3] - b[1] > 8]
                    if len(boxes) == len(shown):
                        scores = [psnr(np.asarray(after.crop(b)).astype(float),
                                       expected_picture(work, name, source, b[2] - b[0], b[3] - b[1]))
                                  for b, (name, source) in zip(boxes, shown)]
                        if min(scores) >= 28:
                            break
                print("after the Scènes command: slide boxes", boxes, "PSNR", ", ".join(f"{v:.1f}" for v in scores))
                if not scores or min(scores) < 28:
                    failures.append(f"the movie window does not show the clip's frame and the picture as slides after "
                                    f"the Scènes command (boxes {boxes}, PSNR {scores})")
                if len(boxes) == len(shown):
                    # A right click on the clip's slide opens the object menu (a window of its
                    # own over the movie); Escape closes it again.
                    b = boxes[0]
                    point = (rect[0] + (b[0] + b[2]) // 2, rect[1] + (b[1] + b[3]) // 2)
                    still = os.path.join(work, "menu-before.png")
                    subprocess.run(["import", "-window", "root", still], env=env, check=True, timeout=30)
                    subprocess.run(["xdotool", "mousemove", str(point[0]), str(point[1]), "click", "3"], env=env,
                                   check=True, timeout=20)
                    menu = os.path.join(work, "menu.png")
                    opened = False
                    deadline = time.monotonic() + 5
                    while not opened and time.monotonic() < deadline:
                        time.sleep(0.3)
                        subprocess.run(["import", "-window", "root", menu], env=env, check=True, timeout=30)
                        opened = xvfb_support.differing_pixels(still, menu) > 2000
                    if os.environ.get("MOVANTO_KEEP_CAPTURES"):
                        shutil.copy(menu, os.path.join(os.environ["MOVANTO_KEEP_CAPTURES"], "storyboard-menu.png"))
                    print("a right click on the clip's slide", "opens" if opened else "does not open", "its menu")
                    if not opened:
                        failures.append("a right click on the clip's slide shows no object menu")
                    subprocess.run(["xdotool", "key", "Escape"], env=env, check=True, timeout=20)
                    time.sleep(0.5)
                    # The keyboard in the storyboard (a click on the picture's slide): space plays
                    # the movie and stops it again.
                    # Without a window manager the focus stays where the closed menu left it.
                    subprocess.run(["xdotool", "windowfocus", frame], env=env, check=True, timeout=20)
                    b = boxes[1]
                    subprocess.run(["xdotool", "mousemove", str(rect[0] + (b[0] + b[2]) // 2),
                                    str(rect[1] + (b[1] + b[3]) // 2), "click", "1"], env=env, check=True, timeout=20)
                    time.sleep(0.5)
                    subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=20)
                    # Playing begins when the capture grows (later on a busy machine); then it
                    # runs on for well over a second.
                    deadline = time.monotonic() + 10
                    while time.monotonic() < deadline and (not os.path.exists(played)
                                                           or os.path.getsize(played) < 64 * 1024):
                        time.sleep(0.1)
                    time.sleep(1.5)
                    subprocess.run(["xdotool", "key", "space"], env=env, check=True, timeout=20)
                    time.sleep(0.5)
                    space_pressed = True
                if not send_commands(env, control, frame, TIMELINE):
                    failures.append("the program did not take the Timeline command within 10 s")
                time.sleep(1.5)
                back = movie_shot(env, control, frame, work, "timeline-again")
                # The arranger shows the clip's own thumbnail only once the frame is in the cache,
                # which the slide's request put there: the picture compared is the arranger's as
                # the first round left it, before a second Scènes and Timeline.
                again = None
                if back is not None and send_commands(env, control, frame, SCENES):
                    time.sleep(1.5)
                    if send_commands(env, control, frame, TIMELINE):
                        time.sleep(1.5)
                        again = movie_shot(env, control, frame, work, "timeline-third")
                if again is None or xvfb_support.differing_pixels(os.path.join(work, "timeline-again.png"),
                                                                  os.path.join(work, "timeline-third.png")) > 2000:
                    failures.append("the Timeline command did not bring the arranger's picture back")
            close_with_alt_f4(env, demo, frame, failures, "storyboard in the program")
            if space_pressed:
                # The capture is complete once the program ended.
                seconds = None
                if os.path.exists(played):
                    done = subprocess.run(["soxi", "-D", played], capture_output=True, text=True, timeout=20)
                    seconds = float(done.stdout) if done.returncode == 0 and done.stdout.strip() else None
                print("space in the storyboard played", seconds, "s into the capture (soxi)")
                if seconds is None or seconds < 1.0:
                    failures.append(f"space pressed in the storyboard played {seconds} s into the capture")
        finally:
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.report(failures)


def main(demo_program, edit_program):
    for tool in ("import", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    xvfb, env = xvfb_support.start_display(screen="1024x600x24")
    if not env:
        return 0
    failures = []
    demos = []
    with tempfile.TemporaryDirectory() as work:
        film = os.path.join(work, "empty.ovq")
        script = os.path.join(work, "script.txt")
        dump = os.path.join(work, "dump.txt")
        shot = os.path.join(work, "screen.png")
        open(script, "w").close()
        done, problem = xvfb_support.run_tool([edit_program, "--save", film, "new:2", script], env)
        if problem:
            print("FAIL:", problem)
            return 1
        demo = Demo([demo_program, film, "--multiline", "--dump", dump, "--size", "800x480"], env)
        demos.append(demo)
        try:
            deadline = time.monotonic() + 60
            window = None
            while time.monotonic() < deadline and not window and demo.poll() is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "arrangerdemo"], env=env,
                                       capture_output=True, text=True).stdout.split()
                window = found[0] if found else None
                time.sleep(0.2)
            if not window:
                raise RuntimeError("no storyboard window on the X server")
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split())
            origin = (int(values["X"]), int(values["Y"]))
            time.sleep(0.5)
            text = xvfb_support.request_dump(demo, dump)
            if text is None:
                raise RuntimeError("no dump after SIGUSR1")
            shown = slides(text)
            if [s["name"] for s in shown] != ["EMPTY_VIP_HINT"]:
                failures.append(f"an empty arrangement shows the slides {shown}, not the one hint cell")
            else:
                subprocess.run(["import", "-window", "root", shot], env=env, check=True)
                check_hint(shot, origin, shown[0]["rect"], failures)
            demo.process.send_signal(signal.SIGTERM)
            demo.wait(30)
        except (RuntimeError, subprocess.TimeoutExpired, KeyError, ValueError) as e:
            failures.append(str(e))
            demo.stop()
        finally:
            if demo.poll() is None:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return xvfb_support.judge(xvfb_support.report(failures), demos)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[3] == "--program":
        sys.exit(check_program(sys.argv[1], sys.argv[2]))
    if len(sys.argv) == 4 and sys.argv[3] == "--slides":
        sys.exit(check_slides(sys.argv[1], sys.argv[2]))
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
