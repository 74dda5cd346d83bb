#!/usr/bin/python3
"""The quick export configuration dialog of movanto-dialog over the .woxv writer on an X server of
its own: the window ImageMagick's import captures equals the headless capture of the same dialog
(compare -metric AE gives 0), and Enter typed by xdotool accepts it with the writer's state block
that the headless OK gives. Then each resolution, chosen by xdotool in the clicked combo box, is in
the writer's state accepted by Return, as in the headless OK after selecting that item, and the
state's width and height (read by the field table of the writer's settings) are the item's.
OK and Annuler stand beside Réinitialiser, and Return in the target edit, after a new name is
typed there, accepts the dialog with that name. On the form that asks what happens with the
written file, a mode that copies into a device's folder, taken by xdotool in the clicked combo box,
with a folder typed into the enabled folder edit and the anti-flicker box clicked, is accepted by
Return with that mode, that folder and the filter, as the headless OK with the same changes.

Pillow finds every control the dialog shows drawn at its rectangle in the X server's capture, and
each item of the frame-rate and aspect-ratio combo boxes is taken as each resolution is.

Usage: export_quickconf_xvfb.py MOVANTO_DIALOG   (exits 0 with "SKIP" when Xvfb, xdotool, import or
compare is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from export_checks import jpeg_export_settings
from xvfb_support import differing_pixels, key_to_closing_window, report, run_tool, start_display


def window_of(env, name, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env, capture_output=True,
                           text=True, timeout=20)
        if r.returncode == 0 and r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.2)
    return None


def shown_windows(env, wanted, seconds=10):
    """Waits until the count of the program's shown top-level windows satisfies wanted."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "movanto-dialog"], env=env,
                           capture_output=True, text=True, timeout=20)
        if wanted(len(r.stdout.split())):
            return True
        time.sleep(0.1)
    return False


def wait_drawn(env, window, png, shot, seconds=20):
    """Polls the window until ImageMagick's capture of it equals the headless capture PNG: the
    dialog is then placed and drawn and takes input where its controls are. Answers the pixels
    that still differ (0 when equal)."""
    ae, deadline = -1, time.monotonic() + seconds
    while ae != 0 and time.monotonic() < deadline:
        subprocess.run(["import", "-window", window, shot], env=env, capture_output=True, timeout=30)
        ae = differing_pixels(shot, png)
        if ae != 0:
            time.sleep(0.3)
    return ae


def control_rects(tool, settings, root, extra=()):
    """The controls of the headless dialog, from its window's top left corner:
    {id: ((l, t, r, b), selected item or None, [item texts] or None)}."""
    where = os.path.join(root, "controls")
    shutil.rmtree(where, ignore_errors=True)
    _, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", *extra, "--control-dir", where,
                           "--cancel"], dict(os.environ, MOVANTO_HEADLESS="1"))
    if problem:
        return None
    rects = {}
    with open(os.path.join(where, "controls")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and parts[0] == "control":
                ident, selected, items = int(parts[1]), None, None
                if len(parts) == 10 and parts[6] == "selected":
                    selected = int(parts[7])
                    with open(os.path.join(where, f"combo-{ident}"), encoding="utf-8") as texts:
                        items = texts.read().split("\n")[:int(parts[9])]
                rects[ident] = (tuple(int(p) for p in parts[2:6]), selected, items)
    return rects


def controls_drawn(shot, rects):
    """Pillow reads the X server's capture: every control the dialog shows is drawn at its
    rectangle (more than one colour there), and the caption is the writer's."""
    try:
        from PIL import Image
    except ImportError:
        return []
    problems = []
    with Image.open(shot) as img:
        for ident in (5713, 5539, 5541, 1007, 3868, 1006, 3869, 1014, 3870, 1003, 3858, 1004, 1000, 1001, 1002,
                      34520, 1010, 1011, 6788, 387, 5543, 1, 2):
            if ident not in rects:
                problems.append(f"control {ident} is not on the dialog")
                continue
            l, t, r, b = rects[ident][0]
            colours = img.convert("RGB").crop((l, t, r, b)).getcolors(maxcolors=4096)
            if colours is not None and len(colours) < 2:
                problems.append(f"nothing drawn at control {ident} ({l},{t}-{r},{b})")
    return problems


def status_block(out):
    """The writer's settings block from movanto-dialog's "status" line, by the writer's field table
    (a block that is not the writer's gives None)."""
    for line in out.split("\n"):
        if line.startswith("status "):
            fields = jpeg_export_settings(bytes.fromhex(line[7:]))
            if fields is None or fields["kind"] != 1024 or fields["size"] != 136:
                return None
            return fields
    return None


def holds_item(status, ident, text):
    """Whether the writer's settings hold the item's value: "640x480", "29.97", "16:9" or "2.21"."""
    if status is None:
        return False
    if ident == 1007:
        width, height = (int(v) for v in text.split("x"))
        return (status["width"], status["height"]) == (width, height)
    if ident == 1006:
        return abs(status["rate"] - float(text)) < 0.005
    if ":" in text:
        width, height = (float(v) for v in text.split(":"))
        return abs(status["aspect"] - width / height) < 1e-3
    return abs(status["aspect"] - float(text)) < 1e-3


def pick_item(tool, settings, env, rect, selected, index, headless_png, shot, ident, name):
    """Clicks the combo box, walks from its selected item to the wanted one with the arrow keys, takes
    it with Return and accepts the dialog with Return: what movanto-dialog prints, or a problem."""
    left, top, right, bottom = rect
    proc = subprocess.Popen([tool, "--settings", settings, "quickconf", "woxv"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        window = window_of(env, "Exportation")
        if not window:
            proc.kill()
            _, err = proc.communicate(timeout=30)
            return None, f"no quick configuration window for choosing the {name} (movanto-dialog: {err[-500:]!r})"
        # A click before the dialog is placed and drawn can land beside the combo box.
        if wait_drawn(env, window, headless_png, shot) != 0:
            return None, f"the quick configuration window for choosing the {name} does not show the headless capture"
        xdo = lambda *a: subprocess.run(["xdotool"] + list(a), env=env, capture_output=True, timeout=20)
        xdo("mousemove", "--window", window, str((left + right) // 2), str((top + bottom) // 2))
        xdo("click", "1")
        # The keys go to the list once it is open: its window is the program's second one.
        if not shown_windows(env, lambda n: n >= 2):
            return None, f"the clicked {name} combo opened no list"
        step = "Down" if index > selected else "Up"
        for _ in range(abs(index - selected)):
            xdo("key", "--window", window, step)
        time.sleep(0.3)
        xdo("key", "--window", window, "Return")
        if not shown_windows(env, lambda n: n == 1):
            return None, f"Return left the {name} list open"
        # The list's Return stays in the list: the dialog is still open and takes the next one.
        time.sleep(0.3)
        if proc.poll() is None:
            key_to_closing_window(env, window, "Return")
        out, err = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    if proc.returncode != 0:
        return None, f"choosing the {name}: movanto-dialog ended with {proc.returncode}: {err[-500:]}"
    return out, None


def every_item(tool, settings, env, rects, headless_png, shot, ident, name):
    """Each item of the combo box, chosen by xdotool, is in the writer's settings accepted by Return:
    the block the headless OK gives after selecting that item, holding the item's value."""
    if ident not in rects or rects[ident][1] is None:
        return [f"the headless dialog lists no {name} combo"]
    rect, selected, items = rects[ident]
    if len(items) < 2:
        return [f"the {name} combo lists {len(items)} items"]
    problems = []
    for index, text in enumerate(items):
        expected, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", "--select",
                                      f"{ident}={index}", "--ok"], dict(os.environ, MOVANTO_HEADLESS="1"))
        if problem:
            problems.append(f"headless selection of {name} {text!r}: {problem}")
            continue
        if not holds_item(status_block(expected.stdout), ident, text):
            problems.append(f"the headless selection of {name} {text!r} gave {expected.stdout[:300]!r}")
        if index == selected:
            continue  # Return on the opened dialog is checked as it stands
        out, problem = pick_item(tool, settings, env, rect, selected, index, headless_png, shot, ident, name)
        if problem:
            problems.append(problem)
            continue
        lines, wanted = out.split("\n"), expected.stdout.split("\n")
        if len(lines) < 2 or not lines[0].startswith("accepted ") or lines[1] != wanted[1]:
            problems.append(f"the chosen {name} {text!r} gave {out[:200]!r}, "
                            f"the headless selection {expected.stdout[:200]!r}")
        elif not holds_item(status_block(out), ident, text):
            problems.append(f"the chosen {name} {text!r} is not in the writer's settings: {out[:300]!r}")
    return problems


def buttons_placed(rects):
    """OK and Annuler stand on the row of Réinitialiser, right of it, each of its height."""
    reset = rects.get(387)
    if not reset:
        return ["the headless dialog lists no Réinitialiser"]
    problems = []
    left = reset[0][2]
    for ident, name in ((1, "OK"), (2, "Annuler")):
        r = rects.get(ident)
        if not r:
            problems.append(f"no {name} button")
            continue
        (l, t, rr, b) = r[0]
        if (t, b) != (reset[0][1], reset[0][3]) or l <= left or rr - l < 40:
            problems.append(f"{name} at {l},{t}-{rr},{b}, Réinitialiser at {reset[0]}")
        left = rr
    return problems


def return_in_the_target(tool, settings, env, rects, headless_png, shot, root):
    """Return in the target edit after typing a new name accepts the dialog with that name."""
    target = rects.get(1000)
    if not target:
        return ["the headless dialog lists no target edit"]
    proc = subprocess.Popen([tool, "--settings", settings, "quickconf", "woxv"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        window = window_of(env, "Exportation")
        if not window or wait_drawn(env, window, headless_png, shot) != 0:
            return ["no quick configuration window for typing"]
        (l, t, r, b) = target[0]
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, capture_output=True, timeout=20)
        xdo("mousemove", "--window", window, str((l + r) // 2), str((t + b) // 2))
        xdo("click", "1")
        xdo("key", "--window", window, "End")
        for _ in range(len(".woxv")):
            xdo("key", "--window", window, "BackSpace")
        xdo("type", "--window", window, "2.woxv")
        key_to_closing_window(env, window, "Return")
        out, err = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    wanted = f"accepted {root}/export2.woxv"
    if proc.returncode != 0 or out.split("\n")[0] != wanted:
        return [f"Return in the typed target gave {proc.returncode} {out[:200]!r}, wanted {wanted!r}: {err[-300:]}"]
    return []


# The transfer form offering e-mail and the three device folders (8, 16, 32, 64): the list holds
# "Ne pas reproduire" first, then the modes in their order, so 32 is three items down.
PLAY_OUT = ["--play-out", "0x78"]


def folder_play_out(tool, settings, env, root):
    """Mode 32 chosen in the clicked play-out combo, a folder typed into the folder edit, the
    anti-flicker box clicked, then Return: the same end as the headless OK with those changes."""
    png = os.path.join(root, "transfer.png")
    folder = os.path.join(root, "phone")
    headless = dict(os.environ, MOVANTO_HEADLESS="1")
    _, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", *PLAY_OUT, "--capture", png, "--cancel"],
                          headless)
    if problem:
        return [f"headless transfer form: {problem}"]
    expected, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", *PLAY_OUT, "--select", "5337=3",
                                  "--set", f"6402={folder}", "--check", "34520=1", "--ok"], headless)
    if problem:
        return [f"headless transfer form: {problem}"]
    wanted = expected.stdout.split("\n")
    if f"playout 32 {folder}" not in wanted or "antiflicker 1" not in wanted:
        return [f"the headless transfer form gave {expected.stdout[:300]!r}"]
    rects = control_rects(tool, settings, os.path.join(root, "transfer"), PLAY_OUT)
    if not rects or any(i not in rects for i in (5337, 6402, 34520)):
        return ["the headless transfer form lists no play-out combo, folder edit or anti-flicker box"]
    proc = subprocess.Popen([tool, "--settings", settings, "quickconf", "woxv", *PLAY_OUT], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        window = window_of(env, "Exportation")
        if not window or wait_drawn(env, window, png, os.path.join(root, "transfer_x.png")) != 0:
            return ["the transfer form on the X server does not show the headless capture"]
        xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, capture_output=True, timeout=20)
        click = lambda r: (xdo("mousemove", "--window", window, str((r[0] + r[2]) // 2), str((r[1] + r[3]) // 2)),
                           xdo("click", "1"))
        click(rects[5337][0])
        if not shown_windows(env, lambda n: n >= 2):
            return ["the clicked play-out combo opened no list"]
        for _ in range(3):
            xdo("key", "--window", window, "Down")
            time.sleep(0.1)
        xdo("key", "--window", window, "Return")
        if not shown_windows(env, lambda n: n == 1):
            return ["Return left the play-out list open"]
        click(rects[34520][0])
        click(rects[6402][0])
        xdo("type", "--window", window, folder)
        key_to_closing_window(env, window, "Return")
        out, err = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    lines = out.split("\n")
    if proc.returncode != 0 or lines[:1] != wanted[:1] or f"playout 32 {folder}" not in lines or \
            "antiflicker 1" not in lines:
        return [f"the transfer form gave {proc.returncode} {out[:300]!r}, the headless OK {expected.stdout[:300]!r}: "
                f"{err[-300:]}"]
    return []


def main():
    tool = sys.argv[1]
    for needed in ("import", "compare"):
        if not shutil.which(needed):
            print("SKIP:", needed, "is not installed")
            return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        settings = os.path.join(root, "settings.ini")
        with open(settings, "w") as f:
            f.write(f"[Paths]\nExportDirectory={root}/\n")
        headless_png = os.path.join(root, "headless.png")
        done, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", "--capture", headless_png,
                                  "--ok"], dict(os.environ, MOVANTO_HEADLESS="1"))
        if problem:
            return report([f"headless: {problem}"])
        headless = done.stdout.split("\n")
        xvfb, env = start_display(screen="1024x768x24")
        if not xvfb:
            return 0
        proc = subprocess.Popen([tool, "--settings", settings, "quickconf", "woxv"], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # The caption of the .woxv writer's export type.
            window = window_of(env, "^Exportation ORVEL Video$")
            if not window:
                failures.append("no window \"Exportation ORVEL Video\"")
            else:
                # Polled: the first frames may still be on their way to the server.
                ae = wait_drawn(env, window, headless_png, os.path.join(root, "x.png"))
                if ae != 0:
                    failures.append(f"{ae} pixels differ from the headless capture")
                subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, capture_output=True,
                               timeout=20)
                key_to_closing_window(env, window, "Return")
            out, err = proc.communicate(timeout=30)
            if proc.returncode != 0:
                failures.append(f"movanto-dialog ended with {proc.returncode}: {err[-500:]}")
            elif out.split("\n")[:2] != headless[:2]:
                failures.append(f"Enter gave {out[:300]!r}, the headless OK {done.stdout[:300]!r}")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            if not failures:
                rects = control_rects(tool, settings, root)
                if not rects:
                    failures.append("no control list from the headless dialog")
                else:
                    failures += buttons_placed(rects)
                    failures += controls_drawn(os.path.join(root, "x.png"), rects)
                    for ident, name in ((1007, "resolution"), (1006, "frame rate"), (1014, "aspect ratio")):
                        failures += every_item(tool, settings, env, rects, headless_png,
                                               os.path.join(root, "choose.png"), ident, name)
                    failures += return_in_the_target(tool, settings, env, rects, headless_png,
                                                     os.path.join(root, "typed.png"), root)
                    failures += folder_play_out(tool, settings, env, root)
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
