#!/usr/bin/python3
"""Runs movanto on an X server of its own and plays a movie movanto-edit made of an ffmpeg testsrc
clip (a frame counter and a moving colour band), in the default display mode and in the
"Compatibilité" mode (Video/VideoOptimizationMode 0 written by crudini before the start):
- the monitor's video area is found black on an empty movie first; a movie opened shows its frame
  at the play cursor (frame 0) there at once, and a click into the tracks shows frame 0 too (PSNR
  >= 30 dB against ffmpeg's frame scaled to the picture);
- during the play (space) the monitor's picture is ffmpeg's frame of the played time: each shot's
  best frame (PSNR >= 25 dB) comes later than the one before, at about 25 frames a second of
  wall time, and the arranger's cursor line moves right; space stops it;
- the disc screen ("Graver", 1076) and back (34291), then a click in the ruler: the monitor shows a
  frame of the clip again (>= 25 dB), not the one shown before.
Then a movie of an H.264 MP4, a DV AVI and two cross-fading JPEG photos is played for about 3 s
and stopped: the program is still there afterwards and ends with 0 on Alt+F4. Last a grey 16:9
clip in the default 4:3 movie: the monitor shows it letterboxed (its picture 16:9, black bands
above and below inside the movie's 4:3 area), not stretched to 4:3.

Usage: movanto_monitor_playback_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool
is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

from movanto_layout_start_xvfb import MONITOR, layout_windows, program_folders
from movanto_mainframe_xvfb import click_into_tracks, close_with_alt_f4, focus, settings_file, start, xdo
from movanto_screen_tabs_xvfb import click_tab, read_lines
from movanto_toolbar_buttons_xvfb import find_bar, skin_folder
from movanto_video_drop_xvfb import best_match, black_area, psnr
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "ffmpeg", "import", "tesseract")
RATE, SECONDS = 25, 10
ARRANGER_WINDOW, DISC_WINDOW = 0x8, 0x10  # the screen layout's window ids
RULER_DOWN = 52  # a point of the movie window's ruler below the window's top


def ffmpeg(*args):
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", *args], check=True, timeout=120)


def all_frames(path, width, height):
    """Every frame of the clip scaled to the size by ffmpeg, as uint8 RGB arrays."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-i", path, "-vf", f"scale={width}:{height}",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True,
                         timeout=120).stdout
    return np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)


def screen(env, root, name):
    path = os.path.join(root, name + ".png")
    subprocess.run(["import", "-window", "root", path], env=env, check=True, timeout=30)
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep:
        shutil.copy(path, os.path.join(keep, "monitor-playback-" + name + ".png"))
    return np.asarray(Image.open(path).convert("RGB")).astype(float)


def shown_frame(shot, picture, area, frames):
    """The clip's frame the monitor's picture is most like, with its PSNR (the rows seen of the
    picture only: the transport's slider may lie over its bottom)."""
    rows = (max(picture[1], area[1]), min(picture[3], area[3]))
    seen = shot[rows[0]:rows[1], picture[0]:picture[2]]
    cut = slice(rows[0] - picture[1], rows[1] - picture[1])
    values = [psnr(seen, f[cut].astype(float)) for f in frames]
    best = int(np.argmax(values))
    return best, values[best]


def cursor_columns(before, shot, movie):
    """The columns of the movie window whose lower rows (the empty second track) changed from
    before the play over most of their height: the play cursor's line."""
    left, top, right, bottom = movie
    rows = slice(top + (bottom - top) // 2, bottom - 40)
    changed = np.abs(shot[rows, left:right] - before[rows, left:right]).sum(axis=2) > 30
    return [left + int(c) for c in np.nonzero(changed.mean(axis=0) > 0.7)[0]]


def empty_monitor_area(failures, env, root, control, frame, what):
    """The monitor's rectangle and its video area, black on the empty movie; None when not found."""
    answer = layout_windows(env, control, frame)
    if not answer or MONITOR not in answer[0]:
        failures.append(f"{what}: the program did not show the monitor: {answer}")
        return None
    monitor = answer[0][MONITOR][1]
    area = black_area(screen(env, root, what), monitor)
    if not area:
        failures.append(f"{what}: the monitor at {monitor} shows no black video area")
        return None
    return monitor, area


def film_monitor_area(failures, env, control, frame, what, empty):
    """The video area found on the empty movie, where the film's monitor stands as it did then."""
    answer = layout_windows(env, control, frame)
    if not answer or MONITOR not in answer[0]:
        failures.append(f"{what}: the program did not show the monitor: {answer}")
        return None, answer
    if answer[0][MONITOR][1] != empty[0]:
        failures.append(f"{what}: the monitor stands at {answer[0][MONITOR][1]}, not at {empty[0]} as with the "
                        "empty movie")
        return None, answer
    return empty[1], answer


def check_playback(failures, env, root, control, frame, clip, what, disc_visit, program, empty):
    area, answer = film_monitor_area(failures, env, control, frame, what, empty)
    if not area:
        return
    if len(answer[1]) != 1:
        failures.append(f"{what}: the program did not show one movie: {answer}")
        return
    movie = answer[1][0][1]
    first = {}

    def reference(w, h):
        if (w, h) not in first:
            first[(w, h)] = all_frames(clip, w, h)[0].astype(float)
        return first[(w, h)]

    # The opened movie's picture at its play cursor, before anything was clicked.
    value, _ = best_match(screen(env, root, what + "-opened"), area, reference)
    print(f"{what}: the opened movie's monitor shows frame 0 at {value:.1f} dB")
    if value < 30:
        failures.append(f"{what}: the opened movie's monitor does not show the frame at its play cursor "
                        f"({value:.1f} dB)")
    if not click_into_tracks(env, frame):
        failures.append(f"{what}: the program did not say where the tracks are")
        return
    time.sleep(1.0)
    still = screen(env, root, what + "-still")
    value, picture = best_match(still, area, reference)
    print(f"{what}: before the play the monitor's picture {picture} is frame 0 at {value:.1f} dB")
    if value < 30:
        failures.append(f"{what}: before the play the monitor does not show frame 0 ({value:.1f} dB)")
        return
    frames = all_frames(clip, picture[2] - picture[0], picture[3] - picture[1])

    xdo(env, "key", "space")
    started = time.monotonic()
    seen = []
    # Shots over 3.5 s, and at least four of them within 8 s of the 10 s clip: on a busy machine
    # a shot and its comparison can take a second.
    while time.monotonic() - started < 3.5 or (len(seen) < 4 and time.monotonic() - started < 8.0):
        time.sleep(0.3)
        shot = screen(env, root, f"{what}-play{len(seen)}")
        at = time.monotonic() - started
        n, value = shown_frame(shot, picture, area, frames)
        columns = cursor_columns(still, shot, movie)
        seen.append((at, n, value, columns[0] if columns else None))
        print(f"{what}: {at:.1f} s after space: frame {n} at {value:.1f} dB, the cursor at {columns[:3]}")
    xdo(env, "key", "space")
    time.sleep(1.0)
    matched = [(at, n) for at, n, value, _ in seen if value >= 25]
    if len(matched) < len(seen) - 1:
        failures.append(f"{what}: during the play the monitor showed no frame of the clip in "
                        f"{len(seen) - len(matched)} of {len(seen)} shots")
    numbers = [n for _, n in matched]
    if len(set(numbers)) < 3 or any(b < a for a, b in zip(numbers, numbers[1:])):
        failures.append(f"{what}: the monitor's frames during the play do not move on: {numbers}")
    elif len(matched) >= 2:
        # Counted from the last shot still showing the first frame: how late the play starts (a
        # busy or sanitized machine) is not its rate.
        first = max(i for i, (_, n) in enumerate(matched) if n == matched[0][1])
        rate = (matched[-1][1] - matched[first][1]) / max(matched[-1][0] - matched[first][0], 0.1)
        print(f"{what}: the picture moved at {rate:.1f} frames a second of wall time")
        if not RATE * 0.5 <= rate <= RATE * 1.5:
            failures.append(f"{what}: the picture moved at {rate:.1f} frames a second, not about {RATE}")
    cursors = [c for *_, c in seen if c is not None]
    if len(set(cursors)) < 3 or any(b < a for a, b in zip(cursors, cursors[1:])):
        failures.append(f"{what}: the arranger's cursor line does not move right during the play: {cursors}")

    if not disc_visit:
        return
    check_disc_visit(failures, env, root, control, frame, program, what, (movie, picture, area, frames))


def check_letterbox(failures, env, root, control, frame, what, empty):
    """The grey 16:9 clip's picture inside the monitor's 4:3 area: as wide as the area's picture,
    9/16 of that high, centred with a band above it."""
    area, _ = film_monitor_area(failures, env, control, frame, what, empty)
    if not area:
        return
    if not click_into_tracks(env, frame):
        failures.append(f"{what}: the program did not say where the tracks are")
        return
    time.sleep(1.0)
    left, top, right, bottom = area
    grey = screen(env, root, what + "-still")[top:bottom, left:right].astype(int).sum(axis=2) > 200
    rows = np.nonzero(grey.mean(axis=1) > 0.5)[0]
    cols = np.nonzero(grey.mean(axis=0) > 0.3)[0]
    if not len(rows) or not len(cols):
        failures.append(f"{what}: the monitor shows nothing of the grey clip in {area}")
        return
    width, height = cols[-1] - cols[0] + 1, rows[-1] - rows[0] + 1
    band = width * (3 / 4 - 9 / 16) / 2
    print(f"{what}: the picture is {width}x{height} at {rows[0]} below the area's top (band {band:.0f} wanted)")
    if abs(height - width * 9 / 16) > 4 or abs(rows[0] - band) > 4:
        failures.append(f"{what}: the 16:9 clip is shown {width}x{height} with a band of {rows[0]} above it, "
                        f"not letterboxed ({width}x{width * 9 / 16:.0f}, band {band:.0f})")


def ruler_frame(env, root, frame, movie, x, name, view):
    """A click at x in the movie window's ruler: the clip's frame the monitor then shows, with its
    PSNR."""
    focus(env, frame)
    xdo(env, "mousemove", str(x), str(movie[1] + RULER_DOWN), "click", "1")
    time.sleep(1.5)
    _, picture, area, frames = view
    return shown_frame(screen(env, root, name), picture, area, frames)


def screen_shown(env, control, frame, window, timeout=10):
    """The layout's window once the program says it is shown, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        answer = layout_windows(env, control, frame)
        if answer and answer[0].get(window, (False,))[0]:
            return answer[0][window]
        time.sleep(0.3)
    return None


def first_title(shot_path, box, root):
    """The screen point of the disc screen's first title ("Titre 1") in the box, found by tesseract,
    its left end where the line's dark letters begin; None when it is not read."""
    picture = Image.open(shot_path).convert("RGB")
    for y, text in read_lines(picture, box, root, "disc-titles", scale=3, threshold=150):
        if text.startswith("titre1"):
            row = np.asarray(picture.convert("L"), dtype=int)[int(y) - 3:int(y) + 4, box[0]:box[2]]
            dark = np.nonzero((row < 100).any(axis=0))[0]
            if len(dark):
                return box[0] + int(dark[0]) + 8, int(y)
    return None


def check_disc_visit(failures, env, root, control, frame, program, what, view):
    """The disc screen through its tab, its first title clicked so that its preview plays, the
    editing screen again through "Montage": a click in the ruler shows the frame that the same
    click showed before the visit."""
    movie, picture, area, frames = view
    before, _ = shown_frame(screen(env, root, what + "-stopped"), picture, area, frames)
    # A point of the ruler well away from the frame shown before, and one away from that point.
    width = movie[2] - movie[0]
    x = movie[0] + width * (3 if before < RATE * SECONDS // 2 else 1) // 4
    other = movie[0] + width * (1 if before < RATE * SECONDS // 2 else 3) // 4
    wanted, value = ruler_frame(env, root, frame, movie, x, what + "-ruler", view)
    print(f"{what}: before the disc screen a cursor in the ruler shows frame {wanted} at {value:.1f} dB")
    if value < 25 or abs(wanted - before) < RATE // 2:
        failures.append(f"{what}: before the disc screen a cursor in the ruler shows no frame of its time "
                        f"(frame {wanted} at {value:.1f} dB, frame {before} before)")
        return
    away, value = ruler_frame(env, root, frame, movie, other, what + "-ruler-away", view)
    if value < 25 or abs(away - wanted) < RATE // 2:
        failures.append(f"{what}: a cursor further in the ruler does not move the monitor's picture "
                        f"(frame {away} at {value:.1f} dB, frame {wanted} before)")
        return

    folder = skin_folder(program)
    screen(env, root, "editing")
    bar = find_bar(os.path.join(root, "editing.png"), os.path.join(folder, "toolbar_background.bmp"))
    if not bar:
        failures.append(f"{what}: the screenshot shows no tool bar with the skin bitmap's left band")
        return
    click_tab(env, bar, folder, "TopToolbar.ini", "IDC_VELNET_TAB3")
    disc = screen_shown(env, control, frame, DISC_WINDOW)
    if not disc:
        failures.append(f"{what}: the tab \"Graver\" did not show the disc screen")
        return
    time.sleep(1.5)
    left, top, right, bottom = disc[1]
    title = None
    for _ in range(10):
        screen(env, root, "disc")
        title = first_title(os.path.join(root, "disc.png"), (left, top, left + (right - left) // 3, bottom), root)
        if title:
            break
        time.sleep(0.5)
    if not title:
        failures.append(f"{what}: the disc screen at {disc[1]} shows no line \"Titre 1\"")
        return
    shown = screen(env, root, "disc")
    xdo(env, "mousemove", str(title[0]), str(title[1]), "click", "1")
    time.sleep(1.0)
    played = []
    for i in range(2):
        time.sleep(0.8)
        played.append(screen(env, root, f"disc-preview{i}"))
    # The preview plays beside the list: the disc window's right part changes from shot to shot.
    part = (slice(top, bottom), slice(left + (right - left) // 3, right))
    changed = [int((np.abs(a[part] - b[part]).sum(axis=2) > 30).sum()) for a, b in
               ((shown, played[0]), (played[0], played[1]))]
    print(f"{what}: the first title clicked at {title}; pixels changed beside the list {changed}")
    if min(changed) < 500:
        failures.append(f"{what}: a click on \"Titre 1\" at {title} plays no preview (pixels changed {changed})")
        return
    click_tab(env, bar, folder, "TopToolbarBurn.ini", "IDC_VELNET_TAB2")
    if not screen_shown(env, control, frame, ARRANGER_WINDOW):
        failures.append(f"{what}: the tab \"Montage\" did not show the editing screen again")
        return
    time.sleep(2.0)
    n, value = ruler_frame(env, root, frame, movie, x, what + "-after-disc", view)
    print(f"{what}: after the disc screen the same cursor in the ruler shows frame {n} at {value:.1f} dB "
          f"(frame {wanted} before the visit)")
    if value < 25 or abs(n - wanted) > 1:
        failures.append(f"{what}: after the disc screen the monitor does not show the cursor's frame "
                        f"(frame {n} at {value:.1f} dB, frame {wanted} before the visit)")

def crash_movie(root, edit_program, env):
    """A movie of an H.264+AAC MP4, a DV AVI and two cross-fading JPEG photos: (path, None), or
    (None, what failed)."""
    mp4, dv = os.path.join(root, "clip.mp4"), os.path.join(root, "camera.avi")
    photos = [os.path.join(root, f"photo{i}.jpg") for i in (1, 2)]
    ffmpeg("-f", "lavfi", "-i", "testsrc=d=4:r=25:s=1280x720", "-f", "lavfi", "-i", "sine=f=440:d=4",
           "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", mp4)
    ffmpeg("-f", "lavfi", "-i", "testsrc2=d=3:r=25:s=720x576", "-f", "lavfi", "-i", "sine=f=660:d=3:sample_rate=48000",
           "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-shortest", dv)
    ffmpeg("-f", "lavfi", "-i", "smptebars=s=1024x768", "-frames:v", "1", photos[0])
    ffmpeg("-f", "lavfi", "-i", "mandelbrot=s=800x600", "-frames:v", "1", photos[1])
    # The photos overlap by 5 s: the second fades in over the first. Played from the start, the
    # second is prepared ahead while the first clips play.
    script, film = os.path.join(root, "crash.txt"), os.path.join(root, "crash.ovq")
    with open(script, "w") as f:
        f.write(f"place {mp4} 0 0\nplace {dv} 0 4s\nplace {photos[0]} 0 7s\nplace {photos[1]} 0 12s\n"
                "transition 0:1 1\n")
    _, problem = run_tool([edit_program, "--save", film, "new:2", script], dict(env, MOVANTO_HEADLESS="1"))
    return (None, problem) if problem else (film, None)


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        clip, script, film = (os.path.join(root, n) for n in ("testsrc.avi", "film.txt", "film.ovq"))
        ffmpeg("-f", "lavfi", "-i", f"testsrc=d={SECONDS}:r={RATE}:s=320x240", "-f", "lavfi", "-i",
               f"sine=f=440:d={SECONDS}:sample_rate=48000", "-c:v", "rawvideo", "-pix_fmt", "bgr24", "-c:a",
               "pcm_s16le", "-shortest", clip)
        with open(script, "w") as f:
            f.write(f"place {clip} 0 0\n")
        _, problem = run_tool([edit_program, "--save", film, "new:2", script], dict(os.environ, MOVANTO_HEADLESS="1",
                                                                                    **base))
        if problem:
            return report([problem])
        blank = os.path.join(root, "empty.ovq")
        with open(os.path.join(root, "empty.txt"), "w") as f:
            f.write("")
        _, problem = run_tool([edit_program, "--save", blank, "new:2", os.path.join(root, "empty.txt")],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        crash, problem = crash_movie(root, edit_program, dict(os.environ, **base))
        if problem:
            return report([problem])
        wide_clip, wide_script, wide = (os.path.join(root, n) for n in ("wide.avi", "wide.txt", "wide.ovq"))
        ffmpeg("-f", "lavfi", "-i", f"color=c=gray:d=2:r={RATE}:s=320x180", "-c:v", "rawvideo", "-pix_fmt", "bgr24",
               wide_clip)
        with open(wide_script, "w") as f:
            f.write(f"place {wide_clip} 0 0\n")
        _, problem = run_tool([edit_program, "--save", wide, "new:1", wide_script],
                              dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control, MOVANTO_AUDIO="capture:" + os.path.join(root, "played.wav"))
        demo = None
        empty = None
        try:
            for what, settings, movie, disc in (
                    ("empty movie", [], blank, False),
                    ("default mode", [], film, True),
                    ("Compatibilité", [("Video", "VideoOptimizationMode", "0")], film, False),
                    ("crash movie", [], crash, False),
                    ("16:9 clip", [], wide, False)):
                demo, frame = start_film(program, env, settings, movie)
                if not frame:
                    failures.append(f"{what}: xdotool found no main frame within 60 s")
                    break
                time.sleep(1.5)
                if movie is blank:
                    empty = empty_monitor_area(failures, env, root, control, frame, what)
                    if not empty:
                        break
                elif movie is crash:
                    check_crash_movie(failures, env, frame, demo)
                elif movie is wide:
                    check_letterbox(failures, env, root, control, frame, what, empty)
                else:
                    check_playback(failures, env, root, control, frame, clip, what, disc, program, empty)
                if demo.poll() is not None:
                    failures.append(f"{what}: the program ended during the check ({demo.poll()}): {demo.err()[-1500:]}")
                    demo = None
                    continue
                xdo(env, "key", "Escape")
                close_with_alt_f4(env, demo, frame, failures, what)
                demo.stop()
                demo = None
        finally:
            if demo:
                demo.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


def start_film(program, env, settings, film):
    """The program started on the editing screen with the film, the settings written before."""
    subprocess.run([program], env=dict(env, MOVANTO_HEADLESS="1"), capture_output=True, timeout=20)
    ini = settings_file(env["MOVANTO_SHARED_DIR"])
    if ini:
        for section, key, value in (("SaveLayout", "initialTab", "1"), *settings):
            subprocess.run(["crudini", "--set", ini, section, key, value], check=True, timeout=20)
    return start(program, env, [film])


def check_crash_movie(failures, env, frame, demo):
    """Played from the start for about 3 s, then stopped: the program is still there."""
    if not click_into_tracks(env, frame):
        failures.append("crash movie: the program did not say where the tracks are")
        return
    xdo(env, "key", "space")
    time.sleep(3.0)
    xdo(env, "key", "space")
    time.sleep(2.0)
    state = demo.poll()
    print(f"crash movie: played for 3 s and stopped; the program is {'running' if state is None else state}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
