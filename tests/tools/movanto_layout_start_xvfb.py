#!/usr/bin/python3
"""Runs movanto on an X server of its own and asks the running program for its screen layout's
windows and its movie windows (the "windows-request" of its check folder). A first start, on the
import screen, shows the import window inside the main frame and hides the one empty movie; after
"initialTab" 1 is set in the settings (crudini) and the frame's place moved to (200, 150), a start
on a movie file that movanto-edit made shows the arrangement selector, no import window, the
frame where the settings put it (xwininfo), and that movie as the only movie window, along the
MDI client's sides and bottom; a start on a
file that is no movie says so in a requester (OK by Return) and shows the empty movie after all.

Usage: movanto_layout_start_xvfb.py MOVANTO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from movanto_mainframe_xvfb import ask_program, close_with_alt_f4, crudini, geometry, settings_file, start
from movanto_mainframe_xvfb import windows as x_windows
from xvfb_support import report, run_tool, start_display

TOOLS = ("Xvfb", "xdotool", "xwininfo", "crudini", "sox")
IMPORT, SELECTOR, CLIENT, MOVIE, MONITOR = 0x80, 0x100, 0x1000, 0x8, 0x2


def layout_windows(env, control, frame):
    """The program's answer: {id: (visible, rect, name)} and the movie windows [(visible, rect, title)];
    None when it gave none within 10 s (a pointer move wakes its idle time)."""
    answer = ask_program(env, control, "windows-request", "windows.txt", window=frame)
    if not answer:
        return None
    windows, movies = {}, []
    for line in open(answer, encoding="utf-8", errors="replace").read().splitlines():
        fields = line.split(" ", 6)
        if fields[0] in ("keys", "transport", "control"):
            continue
        entry = (fields[1] == "1", tuple(int(v) for v in fields[2:6]), fields[6] if len(fields) > 6 else "")
        if fields[0] == "movie":
            movies.append(entry)
        else:
            windows[int(fields[0], 16)] = entry
    return windows, movies


def movie_titles(env, frame):
    """The titles of the program's movie windows, in its own list (the check folder of the
    environment's MOVANTO_CAPTURE_DIR); None when it gave none."""
    answer = layout_windows(env, env["MOVANTO_CAPTURE_DIR"], frame)
    return [title for _, _, title in answer[1]] if answer else None


def settled_windows(env, control, frame, checks, seconds=10):
    """The program's window list once the checks (each taking a failure list, the windows and the
    movies) find nothing, asked again for up to `seconds` while the start-up is still placing its
    windows; the last answer (None when there was none) and what its checks found."""
    deadline = time.monotonic() + seconds
    while True:
        answer = layout_windows(env, control, frame)
        found = []
        if answer is not None:
            for check in checks:
                check(found, *answer)
        if (answer is not None and not found) or time.monotonic() >= deadline:
            return answer, found
        time.sleep(0.3)


def program_folders(root):
    """The settings, shared and run folders of a program of its own below root (the run folder
    keeps its single-instance mark apart from other movantos), and its check folder."""
    run, control = os.path.join(root, "run"), os.path.join(root, "control")
    os.mkdir(run, 0o700)
    os.mkdir(control)
    return dict(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run), control


def inside(inner, outer):
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


def check_movies(failures, what, windows, movies, shown):
    """The movies' frames are the layout's window 8: shown on the editing screen inside the MDI
    client, hidden on the import screen. On the editing screen the movie takes the client's left
    side and bottom and reaches the movie selector that ends the bottom row at the client's right,
    4 pixels apart and beside neither over nor under it."""
    client, movie = windows.get(CLIENT), windows.get(MOVIE)
    if not client or not client[0]:
        failures.append(f"{what}: the MDI client is not a shown layout window: {windows}")
        return
    if not movie or any(m[0] != shown for m in movies) or movie[0] != shown:
        failures.append(f"{what}: the movie window is {'hidden' if shown else 'shown'}: {movie}, {movies}")
        return
    if not shown:
        print(f"{what}: the movie window is hidden")
        return
    selector = windows.get(SELECTOR)
    right = selector[1][0] - 4 if selector and selector[0] else client[1][2]
    if not inside(movie[1], client[1]):
        failures.append(f"{what}: the movie {movie[1]} is not inside the MDI client {client[1]}")
    elif (movie[1][0], movie[1][2], movie[1][3]) != (client[1][0], right, client[1][3]):
        failures.append(f"{what}: the movie {movie[1]} does not take the MDI client's left and bottom {client[1]} "
                        f"and reach {right}")
    elif selector and selector[0] and (selector[1][1], selector[1][2], selector[1][3]) != (
            movie[1][1], client[1][2], client[1][3]):
        failures.append(f"{what}: the selector {selector[1]} does not end the movie's row {movie[1]} at the "
                        f"MDI client's right and bottom {client[1]}")
    else:
        print(f"{what}: the movie is shown at {movie[1]} along the MDI client {client[1]}, the selector beside it")


def check_shown(failures, what, windows, wanted, name, absent):
    frame = windows.get(1)
    shown = windows.get(wanted)
    if not frame:
        failures.append(f"{what}: the main frame is not a layout window")
    elif not shown or not shown[0]:
        failures.append(f"{what}: the {name} is not shown: {windows}")
    elif not inside(shown[1], frame[1]):
        failures.append(f"{what}: the {name} {shown[1]} is not inside the frame {frame[1]}")
    else:
        print(f"{what}: the {name} is shown at {shown[1]} inside the frame {frame[1]}")
    if absent in windows and windows[absent][0]:
        failures.append(f"{what}: window {absent:#x} of the other screen is shown")


def main(program, edit_program):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        base, control = program_folders(root)
        wave, script, film = (os.path.join(root, n) for n in ("tone.wav", "script.txt", "vacances.ovq"))
        subprocess.run(["sox", "-q", "-n", "-r", "48000", "-c", "2", "-b", "16", wave, "synth", "2", "sine", "440",
                        "vol", "0.5"], check=True, timeout=30)
        with open(script, "w") as f:
            f.write(f"place {wave} 1 48000\n")
        done, problem = run_tool([edit_program, "--save", film, "new:4", script],
                                 dict(os.environ, MOVANTO_HEADLESS="1", **base))
        if problem:
            return report([problem])
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(base, MOVANTO_CAPTURE_DIR=control)
        demos = []
        try:
            # First start: the import screen with its import window, and the one empty movie.
            demo, frame = start(program, env)
            demos.append(demo)
            if not frame:
                return report(["xdotool found no main frame within 60 s"])
            def first(found, windows, movies):
                check_shown(found, "first start", windows, IMPORT, "import window", SELECTOR)
                check_movies(found, "first start", windows, movies, False)
                if len(movies) != 1:
                    found.append(f"first start: {len(movies)} movie windows, one empty movie expected: {movies}")
            answer, found = settled_windows(env, control, frame, [first])
            if answer is None:
                return report(["the program gave no list of its windows"])
            failures += found
            if not close_with_alt_f4(env, demo, frame, failures, "first start"):
                return report(failures)

            # Second start on the editing screen, the frame moved, a movie named.
            ini = settings_file(base["MOVANTO_SHARED_DIR"])
            if not ini:
                return report(failures + ["no settings file was written"])
            width = int(crudini(ini, "MainFrame", "Right")) - int(crudini(ini, "MainFrame", "Left"))
            height = int(crudini(ini, "MainFrame", "Bottom")) - int(crudini(ini, "MainFrame", "Top"))
            for section, key, value in (("SaveLayout", "initialTab", 1), ("MainFrame", "Left", 200),
                                        ("MainFrame", "Top", 150), ("MainFrame", "Right", 200 + width),
                                        ("MainFrame", "Bottom", 150 + height)):
                subprocess.run(["crudini", "--set", ini, section, key, str(value)], check=True, timeout=20)
            demo, frame = start(program, env, [film])
            demos.append(demo)
            if not frame:
                return report(failures + ["the second start showed no main frame"])
            def second(found, windows, movies):
                check_shown(found, "second start", windows, SELECTOR, "arrangement selector", IMPORT)
                # The video monitor, layout window 2, shows on the editing screen beside the movie.
                check_shown(found, "second start", windows, MONITOR, "video monitor", IMPORT)
                check_movies(found, "second start", windows, movies, True)
            answer, found = settled_windows(env, control, frame, [second])
            if answer is None:
                return report(failures + ["the second start gave no list of its windows"])
            failures += found
            windows, movies = answer
            placed = geometry(env, frame)
            if placed != (200, 150):
                failures.append(f"second start: the layout placed the frame at {placed}, not (200, 150)")
            titles = [m[2] for m in movies]
            if titles != [os.path.basename(film)]:
                failures.append(f"second start: the movie windows are {titles}, only the named movie expected")
            else:
                print("second start: the named movie is the only movie window")
            if not close_with_alt_f4(env, demo, frame, failures, "second start"):
                return report(failures)

            # A named file that is no movie: the program says so, and the empty movie comes after all.
            junk = os.path.join(root, "junk.ovq")
            with open(junk, "w") as f:
                f.write("RIFF junk")
            demo, frame = start(program, env, [junk])
            demos.append(demo)
            if not frame:
                return report(failures + ["the start on a file that is no movie showed no main frame"])
            # The program says it cannot read the file: OK (Return) to its requester.
            deadline, said = time.monotonic() + 10, []
            while time.monotonic() < deadline and not said:
                said = [w for w in x_windows(env, ".") if w != frame]
                time.sleep(0.1)
            if not said:
                failures.append("a file that is no movie was opened without a word")
            else:
                subprocess.run(["xdotool", "windowfocus", said[0], "key", "Return"], env=env, timeout=20)
                while time.monotonic() < deadline + 10 and said[0] in x_windows(env, "."):
                    time.sleep(0.1)
            time.sleep(1.0)
            answer = layout_windows(env, control, frame)
            movies = answer[1] if answer else None
            if not movies or len(movies) != 1:
                failures.append(f"a file that is no movie left the movie windows {movies}, one empty movie expected")
            else:
                print("a file that is no movie: the one empty movie", movies[0][2])
            # After the requester the keyboard focus is on no window of the program: a click on
            # the frame's status line gives it back.
            left, top, width, height = geometry(env, frame, size=True)
            subprocess.run(["xdotool", "mousemove", str(left + width // 2), str(top + height - 8), "click", "1"],
                           env=env, timeout=20)
            close_with_alt_f4(env, demo, frame, failures, "third start")
        finally:
            for d in demos:
                d.stop()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
