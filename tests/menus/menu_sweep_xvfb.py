#!/usr/bin/python3
"""Chooses every entry of every menu of the menu bar and presses every tool-bar button of the
editing screen, as a person does, on movanto (the program ./run.sh starts) under Xvfb with openbox,
on a movie holding a clip, a picture, a title and a sound. For each command the program stays
alive and either
  - shows a window: a dialog, a message or a window of its screen layout comes up (it is closed
    again), or the screen's layout windows change;
  - changes the movie: saved again (the save command), the movie file walked chunk by chunk with
    struct (the movie format's walker, riff_walk.py) differs from the one saved before, its time of
    writing left aside; a save command writes the movie file itself;
  - changes what the screen shows otherwise (a page of the explorer, the arranger's view, the
    monitor's frame: ImageMagick's screenshots before and after differ in 2000 pixels or more);
  - or is greyed in its menu (disabled on the tool bar);
  - or, checked in its menu, is the current choice of its kind (the screen shown, the insert mode)
    and stays checked: choosing it again keeps what is chosen.
An enabled command that does none of these fails, unless the list idle_commands.txt beside this
file names it with its reason; a listed command that now works is told, to be taken off the
list. The entries' texts, ids and states come from the program itself ("menus-request" in its
check folder: the menus as their pull-downs would grey them, and the tool bar's controls);
the menus are opened with a click on their menu-bar button, the entry clicked where its row is.
Every wait polls a condition against a deadline.

Usage: menu_sweep_xvfb.py MOVANTO MOVANTO_EDIT [ENTRY ...]
  ENTRY runs only that entry: a command id ("33120"), "menu:ID" or "button:ID".
  (exits 0 with "SKIP" when a tool is missing)"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

from movie_chunks import movie_chunks  # noqa: E402  (the movie format's walker, the time of writing aside)
from movanto_mainframe_xvfb import (ask_program, click_edit_tab, focus, select_all_in_tracks, start,  # noqa: E402
                                    start_on_edit_screen, testsrc_movie, wait_windows, windows, xdo)
from xvfb_support import differing_pixels, start_display  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "ffmpeg", "sox")
SAVE = 33116  # "Enregistrer le film"
EXIT = 57665  # "Quitter": ends the program, which is what it is for
TITLE_EDITOR = "diteur de titres$"  # xdotool matches bytes: the accented letter is left out
KNOWN = os.path.join(HERE, "idle_commands.txt")


def poll(condition, timeout, step=0.05):
    """condition()'s first true answer within the time-out, else its last answer."""
    deadline = time.monotonic() + timeout
    while True:
        answer = condition()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(step)


def known_idle():
    """{"menu:ID" or "button:ID": reason} of the commands known to do nothing yet."""
    known = {}
    for line in open(KNOWN, encoding="utf-8"):
        line = line.strip()
        if line and not line.startswith("#"):
            key, reason = line.split(None, 1)
            known[key] = reason
    return known


class Program:
    """The running program on its display, on a fresh copy of the sweep's movie."""

    def __init__(self, program, env, root, pristine):
        self.program, self.env, self.root, self.pristine = program, env, root, pristine
        self.film = os.path.join(root, "Film.OVQ")
        self.demo = self.frame = None
        self.starts = 0
        self.stale = False  # a request the program has not served yet
        self.unsaved = ""  # why the last save came to nothing

    def control(self):
        return self.env["MOVANTO_CAPTURE_DIR"]

    def alive(self):
        return self.demo is not None and self.demo.process.poll() is None

    def start(self):
        self.stop()
        self.stale = False
        shutil.copy(self.pristine, self.film)
        # Requests the stopped program did not take would go to the new one at its first idle time.
        for name in os.listdir(self.control()):
            os.remove(os.path.join(self.control(), name))
        self.starts += 1
        # A run folder of its own each time: a stopped program's single-instance mark stays behind.
        run = os.path.join(self.root, "run%d" % self.starts)
        os.makedirs(run, 0o700)
        self.env["XDG_RUNTIME_DIR"] = run
        folders = [self.env[k] for k in ("HOME", "XDG_CONFIG_HOME", "MOVANTO_SHARED_DIR")]
        if self.starts == 1:
            self.demo, self.frame = start_on_edit_screen(self.program, self.env, [self.film])
            # The settings as this start found them: a command may write its own (the monitor's
            # size), and each later start begins from these.
            for folder in filter(os.path.isdir, folders):
                shutil.copytree(folder, folder + ".first", symlinks=True)
        else:
            for folder in folders:
                shutil.rmtree(folder, ignore_errors=True)
                if os.path.isdir(folder + ".first"):
                    shutil.copytree(folder + ".first", folder, symlinks=True)
            # The frame, then the tab "Montage"; once more when that did not come.
            for _ in range(2):
                self.demo, self.frame = start(self.program, self.env, [self.film])
                if self.frame and click_edit_tab(self.program, self.env, self.frame):
                    break
                self.stop()
                self.frame = None
        if not self.frame:
            raise RuntimeError("the program showed no editing screen: " + (self.demo.err()[-800:] if self.demo else ""))
        # Saved again without a command between: the same file, or "changed" would tell nothing.
        # What the program finds about its media after the start (the clip's frames, thumbnails)
        # goes into the file too: the first saves may differ until it has all.
        self.baseline, again = self.save(timeout=60), None
        for _ in range(20):
            again = self.save(timeout=60)
            if again is None or self.baseline is None or again[1] == self.baseline[1]:
                break
            self.baseline = again
        if again is None or self.baseline is None or again[1] != self.baseline[1]:
            keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
            if keep:
                subprocess.run(["import", "-window", "root", os.path.join(keep, "start.png")], env=self.env)
                for name, saved in (("first.ovq", self.baseline), ("second.ovq", again)):
                    if saved:
                        open(os.path.join(keep, name), "wb").write(saved[0])
            raise RuntimeError("saves in a row wrote different files" if again and self.baseline else
                               "the save command wrote no movie: " + self.unsaved)

    def stop(self):
        if self.alive():
            self.demo.process.send_signal(signal.SIGKILL)
            self.demo.process.wait(timeout=30)
        self.demo = None

    def ask(self, request, answer, timeout=10):
        path = ask_program(self.env, self.control(), request, answer, window=self.frame, timeout=timeout)
        return open(path, encoding="utf-8", errors="replace").read() if path else None

    def menus(self):
        """The program's menus and tool-bar buttons: ({button: rect}, [entries], [buttons])."""
        text = self.ask("menus-request", "menus.txt")
        if text is None:
            return None
        bars, entries, buttons = {}, [], []
        for line in text.splitlines():
            f = line.split(" ")
            if f[0] == "bar":
                bars[int(f[1])] = tuple(int(v) for v in f[2:6])
            elif f[0] == "item":
                entries.append(dict(button=int(f[1]), path=[int(v) for v in f[2].split(".")], id=int(f[3]),
                                    grey=f[4] == "grey", checked=f[4] == "check", kind=f[5],
                                    text=" ".join(f[6:]).split("\t")[0]))
            elif f[0] == "button":
                buttons.append(dict(id=int(f[1]), visible=f[2] == "1", enabled=f[3] == "1",
                                    rect=tuple(int(v) for v in f[4:8]), cls=f[8], text=" ".join(f[9:])))
        return bars, entries, buttons

    def state(self):
        """What the screen shows: (the program's X windows shown, its visible layout windows and
        movie windows, whether a dialog holds the activation); None without an answer."""
        text = self.ask("windows-request", "windows.txt")
        if text is None:
            return None
        layout, dialog = [], False
        for line in text.splitlines():
            f = line.split(" ")
            if f[0] == "control":
                dialog = True
            elif f[0] == "movie" or (f[0].startswith("0x") and f[1] == "1"):
                layout.append(f[0] if f[0] != "movie" else "movie " + " ".join(f[6:]))
        return set(windows(self.env, ".*")), sorted(layout), dialog

    def post(self, command):
        """Leaves the command for the program. The request is written aside and renamed into
        place: the program renames it away as it takes it, and a file taken between its making
        and its writing would be read empty, the command lost."""
        request = os.path.join(self.control(), "command-request")
        with open(request + ".part", "w") as f:
            f.write("%d\n" % command)
        os.rename(request + ".part", request)
        return request

    def save(self, timeout=15):
        """The movie saved by the program's save command: its walked chunks, None when no save
        came within the time-out (a dialog in the way); self.unsaved then tells whether the
        program took the command."""
        def written_file():
            now = os.stat(self.film)
            return now.st_ino, now.st_mtime_ns

        stamp = written_file()
        request = self.post(SAVE)
        step = [0]

        def written():
            step[0] += 1
            xdo(self.env, "mousemove", "--window", self.frame, str(300 + step[0] % 20), "400")
            return written_file() != stamp

        if not poll(written, timeout):
            taken = "took the save command and wrote nothing" if not os.path.exists(request) else \
                "did not take the save command"
            self.unsaved = "the program %s within %d s" % (taken, timeout)
            return None
        # The writer renames its finished file into place: what is there is whole.
        return movie_chunks(self.film)


# The menu windows' border, and the separators' heights of the skinned menus (all their entries
# have one height) and of the platform's own menus (entries 18 pixels high).
BORDER, SKINNED_SEPARATOR, ITEM_HEIGHT, SEPARATOR_HEIGHT = 3, 10, 18, 9


def row_heights(items, window_height):
    """The rows' heights of a menu window of that height showing the items: a skinned menu's
    common entry height (derived from the window) with its 10-pixel separators, else the
    platform's 18 and 9. None when neither fits."""
    separators = sum(1 for e in items if e["kind"] == "sep")
    entries = len(items) - separators
    for separator in (SKINNED_SEPARATOR, SEPARATOR_HEIGHT):
        rest = window_height - 2 * BORDER - separator * separators
        if entries and rest > 0 and rest % entries == 0 and (separator == SKINNED_SEPARATOR or
                                                             rest // entries == ITEM_HEIGHT):
            return [separator if e["kind"] == "sep" else rest // entries for e in items]
    return None


def popup_windows(env):
    """The X server's top-level windows: {id: (left, top, width, height)}."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                             timeout=20).stdout
    return {w: (int(x), int(y), int(width), int(height)) for w, width, height, x, y in
            re.findall(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+(-?\d+)\+(-?\d+)\s+\+-?\d+\+-?\d+\s*$", listing, re.M)}


def new_popup(env, before):
    """The menu window that came up since before (its place), or None."""
    def shown():
        now = popup_windows(env)
        fresh = [now[w] for w in now if w not in before and now[w][2] > 20 and now[w][3] > 2 * BORDER]
        return fresh[0] if len(fresh) == 1 else None
    return poll(shown, 10)


def choose_menu_entry(p, bars, entries, entry):
    """Opens the entry's menu with a click on its menu-bar button, goes down its submenus with the
    pointer and clicks the entry. False when a menu did not come up or its height is not that of
    its rows (the rows' places would be wrong)."""
    levels = {}
    for e in entries:
        if e["button"] == entry["button"]:
            levels.setdefault(tuple(e["path"][:-1]), []).append(e)
    left, top, right, bottom = bars[entry["button"]]
    focus(p.env, p.frame)
    before = popup_windows(p.env)
    xdo(p.env, "mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")
    target = entry["path"]
    for depth, index in enumerate(target):
        place = new_popup(p.env, before)
        items = levels[tuple(target[:depth])]
        heights = row_heights(items, place[3]) if place else None
        if not heights:
            print(f"the menu of {entry['text']!r} at depth {depth}: {place}, rows of {len(items)} entries do not fit")
            return False
        before = popup_windows(p.env)
        x = place[0] + place[2] // 2
        y = place[1] + BORDER + sum(heights[:index]) + heights[index] // 2
        xdo(p.env, "mousemove", str(x), str(y))
    xdo(p.env, "click", "1")
    return True


def press_button(p, button):
    left, top, right, bottom = button["rect"]
    focus(p.env, p.frame)
    xdo(p.env, "mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")
    return True


def close_new_windows(p, before):
    """Closes what the command showed: Escape in each new window, then the window manager's close."""
    for window in windows(p.env, ".*"):
        if window in before:
            continue
        for keys in ("Escape", "alt+F4"):
            xdo(p.env, "windowactivate", window)
            xdo(p.env, "windowfocus", window)
            xdo(p.env, "key", keys)
            if poll(lambda: window not in windows(p.env, ".*"), 4):
                break


SCREEN_CHANGE = 2000  # pixels: the least a window or a page that comes up changes on the screen


def screen(p, name):
    """The screen now, the pointer out of the frame's way (no tool tip, no highlight)."""
    path = os.path.join(p.root, name)
    xdo(p.env, "mousemove", "1275", "1020")
    subprocess.run(["import", "-window", "root", path], env=p.env, capture_output=True, timeout=30)
    return path


def settled_screen(p, name, timeout=6):
    """The screen once two shots in a row agree (what the program paints late after a start, the
    clip's frames in its tiles, has come), or the last shot after the time-out."""
    shot = screen(p, name)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(0.3)
        again = screen(p, "again-" + name)
        if 0 <= differing_pixels(shot, again) < SCREEN_CHANGE // 10:
            break
        os.replace(again, shot)
    return shot


def transport(p):
    """The current movie's transport line as the program tells it (position, rate, play range,
    range markers), or "?"."""
    text = p.ask("windows-request", "windows.txt")
    line = next((line for line in (text or "").splitlines() if line.startswith("transport ")), None)
    return line[len("transport "):] if line else "?"


def judge(p, run):
    """Runs one command (run() chooses it) and answers what it did: "window", "changed",
    "screen" (a page or view of the screen changed), "saved", "ended" (the exit), "nothing", or a
    failure text starting with "FAIL"."""
    before = p.state()
    if before is None:
        return "FAIL: the program gave no window list before the command"
    shot = settled_screen(p, "before.png")
    stamp = os.stat(p.film).st_mtime_ns
    if not run():
        return "FAIL: the menu did not open"
    # The command has run once the program answers at its idle time again; a dialog's own loop
    # answers too, but a file dialog's does not: its window is seen on the X server.
    after = poll(lambda: p.state() if p.alive() else "gone", 10)
    if after == "gone" or not p.alive():
        return "ended" if p.demo.process.returncode == 0 else \
            "FAIL: the program ended with %s: %s" % (p.demo.process.returncode, p.demo.err()[-600:])
    # The program's new X windows come through the window manager a little after it maps them.
    shown = poll(lambda: set(windows(p.env, ".*")) - before[0], 1.0 if after else 5.0, 0.1)
    if shown or after is None or after[2] or after[1] != before[1]:
        if after is None and not shown:
            keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
            if keep:
                subprocess.run(["import", "-window", "root", os.path.join(keep, "no-answer.png")], env=p.env)
            return "FAIL: the program answered nothing after the command and shows no new window"
        close_new_windows(p, before[0])
        return "window"
    if os.stat(p.film).st_mtime_ns != stamp:
        p.baseline = p.save() or p.baseline
        return "saved"
    # A command may keep the program busy a while (a folder of the explorer read anew): the save
    # comes behind it.
    saved = p.save(timeout=45)
    if saved is None and set(windows(p.env, ".*")) - before[0]:
        # A window that came up slowly holds the save back.
        close_new_windows(p, before[0])
        return "window"
    if saved is None and differing_pixels(shot, screen(p, "after.png")) > SCREEN_CHANGE:
        p.stale = True  # the save waits behind what the command began (another page loading)
        return "screen"
    if saved is None:
        return "FAIL: the save after the command wrote nothing: " + p.unsaved
    if saved[2]:
        return "FAIL: the saved movie's walk found faults: %s" % saved[2][:3]
    changed = saved[1] != p.baseline[1]
    if not changed:
        # What the movie file does not keep but the screen shows: another page of the explorer, a
        # view moved or zoomed, a frame in the monitor (which a loaded machine decodes late).
        if poll(lambda: differing_pixels(shot, screen(p, "after.png")) > SCREEN_CHANGE, 3, 0.3):
            return "screen"
    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
    if keep and changed:
        open(os.path.join(keep, "before.ovq"), "wb").write(p.baseline[0])
        open(os.path.join(keep, "after.ovq"), "wb").write(saved[0])
    p.baseline = saved
    return "changed" if changed else "nothing"


def make_movie(program, edit, env, root):
    """The sweep's movie: an ffmpeg testsrc picture with a title over it made as a person does
    (Ctrl+T on the picture, the title editor's OK, Ctrl+S), then a clip and a sox sound added by
    movanto-edit."""
    film, problem = testsrc_movie(edit, root, 4)
    if problem:
        raise RuntimeError(problem)
    demo, frame = start_on_edit_screen(program, env, [film])
    try:
        if not frame:
            raise RuntimeError("no editing screen for the title: " + demo.err()[-800:])
        failures = []
        select_all_in_tracks(env, frame, failures)
        if failures:
            raise RuntimeError(failures[0])
        xdo(env, "key", "ctrl+t")
        editor = wait_windows(env, TITLE_EDITOR, timeout=20)
        if not editor:
            raise RuntimeError("Ctrl+T opened no title editor")
        xdo(env, "windowactivate", "--sync", editor[0])
        xdo(env, "key", "--window", editor[0], "Return")
        if not poll(lambda: not windows(env, TITLE_EDITOR), 10):
            raise RuntimeError("the title editor's OK did not close it")
        stamp = os.stat(film).st_mtime_ns
        focus(env, frame)
        xdo(env, "key", "ctrl+s")
        if not poll(lambda: os.stat(film).st_mtime_ns != stamp, 15):
            raise RuntimeError("Ctrl+S did not save the title")
        time.sleep(0.2)
    finally:
        if demo.process.poll() is None:
            demo.process.send_signal(signal.SIGKILL)
            demo.process.wait(timeout=30)
    clip, tone = os.path.join(root, "Mire.avi"), os.path.join(root, "Ton.wav")
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc=d=2:r=25:s=320x240", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip], check=True)
    subprocess.run(["sox", "-n", "-r", "48000", "-c", "2", "-b", "16", tone, "synth", "2", "sine", "440", "vol",
                    "0.3"], check=True)
    script = os.path.join(root, "ajouts.txt")
    with open(script, "w") as f:
        # The cursor inside the clip, every object selected: the cutting commands have a place to cut
        # and the object commands their objects.
        f.write(f"place {clip} 1 0\nplace {tone} 3 0\ncursor 48000\nrange 24000 72000\nselect-all\n")
    pristine = os.path.join(root, "Pristine.OVQ")
    made = subprocess.run([edit, "--save", pristine, film, script], capture_output=True, text=True,
                          env=dict(os.environ, MOVANTO_HEADLESS="1"), timeout=120, stdin=subprocess.DEVNULL)
    if made.returncode:
        raise RuntimeError("movanto-edit: " + made.stderr)
    data, _, faults = movie_chunks(pristine)
    if faults or b"titl" not in data or data.count(b"objc") < 4:
        raise RuntimeError(f"the sweep's movie is not a clip, a picture, a title and a sound: {faults}")
    return pristine


# Each command's progress goes to a log of its own beside the test (a command that hangs shows as
# the last one begun); what failed is printed at once, with the commands just before it, and again
# at the end.
PROGRESS = os.environ.get("MOVANTO_SWEEP_LOG", os.path.abspath("menu_sweep.log"))
_recent = []


def progress(line):
    _recent.append(line)
    del _recent[:-12]
    with open(PROGRESS, "a") as f:
        f.write(line + "\n")


def failed(failures, what):
    failures.append(what)
    print("FAIL:", what, flush=True)
    print("  after:", *_recent[-8:], sep="\n    ", flush=True)


def wanted(kind, command, only):
    return not only or str(command) in only or f"{kind}:{command}" in only


def main(program, edit, only):
    for tool in TOOLS:
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    known = known_idle()
    failures, results = [], {}
    open(PROGRESS, "w").close()
    print("each command's outcome:", PROGRESS, flush=True)
    with tempfile.TemporaryDirectory(prefix="menu-sweep") as folder:
        root = os.path.realpath(folder)
        checks = os.path.join(root, "checks")
        os.makedirs(checks)
        xvfb, env = start_display(screen="1280x1024x24")
        if not env:
            return 0
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), MOVANTO_CAPTURE_DIR=checks,
                   XDG_RUNTIME_DIR=os.path.join(root, "run0"))
        os.makedirs(env["XDG_RUNTIME_DIR"], 0o700)
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        p = None
        try:
            pristine = make_movie(program, edit, env, root)
            p = Program(program, env, root, pristine)
            p.start()
            listing = p.menus()
            if not listing:
                return fail(["the program gave no menu list"])
            bars, entries, buttons = listing
            todo = [("menu", e["id"], e) for e in entries if e["kind"] == "cmd" and e["id"] != 0]
            todo += [("button", b["id"], b) for b in buttons if b["id"] > 0 and b["visible"]]
            # The exit comes last: it ends the program.
            todo.sort(key=lambda t: t[1] == EXIT)
            for kind, command, first in todo:
                if not wanted(kind, command, only):
                    continue
                key = f"{kind}:{command}"
                if not p.alive():
                    p.start()
                listing = p.menus()
                if not listing:
                    failures.append(f"{key}: the program gave no menu list")
                    p.start()
                    continue
                bars, entries, buttons = listing
                if kind == "menu":
                    now = next((e for e in entries if e["id"] == command and e["button"] == first["button"]), None)
                    label = f"{key} {(now or first)['text']!r}"
                    enabled = now is not None and not now["grey"]
                    run = lambda: choose_menu_entry(p, bars, entries, now)  # noqa: E731
                else:
                    now = next((b for b in buttons if b["id"] == command), None)
                    label = f"{key} {first['text']!r}"
                    enabled = now is not None and now["enabled"]
                    run = lambda: press_button(p, now)  # noqa: E731
                if enabled:
                    progress(f"{label} ...")
                results[key] = judge(p, run) if enabled else "greyed"
                if results[key] == "nothing" and key not in known and not now.get("checked") and p.alive():
                    # Once more on the same movie (it is as it was): a loaded machine may lose the
                    # click of a menu row as it comes up, which a person would simply click again.
                    # What the program showed both times is told when the second choice works.
                    first_range = transport(p)
                    listing = p.menus()
                    if listing:
                        bars, entries, buttons = listing
                        results[key] = judge(p, run)
                        if results[key] != "nothing":
                            print(f"NOTE: {label} did nothing when first chosen (transport {first_range}), "
                                  f"then {results[key]} (transport {transport(p)})", flush=True)
                if results[key] == "nothing" and kind == "menu" and now["checked"] and p.alive():
                    # The current choice chosen again: it is to stay the one checked.
                    again = p.menus()
                    still = again and next(
                        (e for e in again[1] if e["id"] == command and e["button"] == now["button"]), None)
                    results[key] = "current" if still and still["checked"] else "nothing"
                outcome = results[key]
                progress(f"{label}: {outcome}")
                if outcome.startswith("FAIL: the save after") and key in known:
                    # A listed command that leaves the program refusing the save a while (it is
                    # still at work, or stuck): the list says what it does not do yet.
                    print(f"NOTE: {label} is listed ({known[key]}); after it, {outcome[6:]}")
                elif outcome.startswith("FAIL"):
                    failed(failures, f"{label}: {outcome[6:]}")
                elif outcome == "ended" and command != EXIT:
                    failed(failures, f"{label}: the program ended")
                elif outcome == "nothing" and key not in known:
                    failed(failures, f"{label}: enabled, and it shows no window and leaves the movie as it was "
                                     f"(chosen twice; transport {transport(p) if p.alive() else '?'})")
                elif outcome != "nothing" and key in known:
                    print(f"NOTE: {label} is listed as doing nothing ({known[key]}), but it is {outcome} now: "
                          f"take it off {os.path.basename(KNOWN)} when it stays so")
                    keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
                    if keep and outcome == "screen":
                        for name in ("before.png", "after.png"):
                            shutil.copy(os.path.join(root, name),
                                        os.path.join(keep, key.replace(":", "-") + "-" + name))
                # Each command starts from the same movie and screen.
                unchanged = outcome in ("nothing", "greyed", "saved", "current")
                if command != EXIT and (not unchanged or p.stale or not p.alive()):
                    p.start()
        except RuntimeError as problem:
            failures.append(str(problem))
        finally:
            if p:
                p.stop()
            wm.terminate()
            xvfb.terminate()
    if not results and not failures:
        failures.append(f"no menu entry or button matches {only}")
    return fail(failures)


def fail(failures):
    for f in failures:
        print("FAIL:", f)
    if os.path.exists(PROGRESS):
        with open(PROGRESS) as f:
            print(sum(1 for line in f if not line.endswith(" ...\n")), "commands judged")
    if failures:
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
