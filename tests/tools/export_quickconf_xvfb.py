#!/usr/bin/python3
"""The quick export configuration dialog of movanto-dialog over the .woxv writer on an X server of
its own: the window ImageMagick's import captures equals the headless capture of the same dialog
(compare -metric AE gives 0), and Enter typed by xdotool accepts it with the writer's state block
that the headless OK gives. Then the next resolution, chosen by xdotool in the clicked combo box,
is in the writer's state accepted by Return, as in the headless OK after selecting that item.
OK and Annuler stand beside Réinitialiser, and Return in the target edit, after a new name is
typed there, accepts the dialog with that name.

Usage: export_quickconf_xvfb.py MOVANTO_DIALOG   (exits 0 with "SKIP" when Xvfb, xdotool, import or
compare is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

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


def control_rects(tool, settings, root):
    """The controls of the headless dialog, from its window's top left corner:
    {id: ((l, t, r, b), selected item or None)}."""
    where = os.path.join(root, "controls")
    _, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", "--control-dir", where, "--cancel"],
                          dict(os.environ, MOVANTO_HEADLESS="1"))
    if problem:
        return None
    rects = {}
    with open(os.path.join(where, "controls")) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 6 and parts[0] == "control":
                selected = int(parts[7]) if len(parts) == 8 and parts[6] == "selected" else None
                rects[int(parts[1])] = (tuple(int(p) for p in parts[2:6]), selected)
    return rects


def chosen_resolution(tool, settings, env, rects, headless_png, shot):
    """Clicks the resolution combo, takes the next item with Down and Return and accepts the dialog
    with Return; the writer's state must be that of the headless OK after selecting that item."""
    if 1007 not in rects or rects[1007][1] is None:
        return ["the headless dialog lists no resolution combo"]
    (left, top, right, bottom), selected = rects[1007]
    expected, problem = run_tool([tool, "--settings", settings, "quickconf", "woxv", "--select",
                                  f"1007={selected + 1}", "--ok"], dict(os.environ, MOVANTO_HEADLESS="1"))
    if problem:
        return [f"headless selection: {problem}"]
    proc = subprocess.Popen([tool, "--settings", settings, "quickconf", "woxv"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        window = window_of(env, "Exportation")
        if not window:
            proc.kill()
            _, err = proc.communicate(timeout=30)
            return [f"no quick configuration window for choosing (movanto-dialog: {err[-500:]!r})"]
        # A click before the dialog is placed and drawn can land beside the combo box.
        if wait_drawn(env, window, headless_png, shot) != 0:
            return ["the quick configuration window for choosing does not show the headless capture"]
        xdo = lambda *a: subprocess.run(["xdotool"] + list(a), env=env, capture_output=True, timeout=20)
        xdo("mousemove", "--window", window, str((left + right) // 2), str((top + bottom) // 2))
        xdo("click", "1")
        # The keys go to the list once it is open: its window is the program's second one.
        if not shown_windows(env, lambda n: n >= 2):
            return ["the clicked resolution combo opened no list"]
        xdo("key", "--window", window, "Down")
        time.sleep(0.3)
        xdo("key", "--window", window, "Return")
        if not shown_windows(env, lambda n: n == 1):
            return ["Return left the resolution list open"]
        end = time.monotonic() + 5
        while proc.poll() is None and time.monotonic() < end:
            time.sleep(0.2)
        if proc.poll() is None:
            key_to_closing_window(env, window, "Return")
        out, err = proc.communicate(timeout=30)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    if proc.returncode != 0:
        return [f"choosing: movanto-dialog ended with {proc.returncode}: {err[-500:]}"]
    lines, wanted = out.split("\n"), expected.stdout.split("\n")
    if len(lines) < 2 or not lines[0].startswith("accepted ") or lines[1] != wanted[1]:
        return [f"the chosen resolution gave {out[:200]!r}, the headless selection {expected.stdout[:200]!r}"]
    return []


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
        (l, t, rr, b), _ = r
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
        (l, t, r, b), _ = target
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
            window = window_of(env, "Exportation")
            if not window:
                failures.append("no quick configuration window")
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
                    failures += chosen_resolution(tool, settings, env, rects, headless_png,
                                                  os.path.join(root, "choose.png"))
                    failures += return_in_the_target(tool, settings, env, rects, headless_png,
                                                     os.path.join(root, "typed.png"), root)
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
