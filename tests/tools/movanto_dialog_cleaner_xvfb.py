#!/usr/bin/python3
"""Drives the deletion assistant of movanto-dialog on an X server of its own (Xvfb, SDL's X11
driver) with xdotool, on the cleaner's python-built tree: the search for superfluous files is
clicked, then "Sélectionner tout"; the results page then equals the headless capture after the
same presses (ImageMagick's compare -metric AE gives 0). "Supprimer" and Return at the question
delete exactly the ticked file, watched by inotifywait; every other file keeps its sha256sum, and
the assistant closes. All waits poll for what they wait for.

Usage: movanto_dialog_cleaner_xvfb.py MOVANTO_DIALOG   (exits 0 with "SKIP" when Xvfb, xdotool,
compare or inotifywait is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from xvfb_support import X_DISPLAY_ENV, Demo, differing_pixels, report, run_tool, start_xvfb, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
MAKER = os.path.join(HERE, "..", "movanto", "dialogs", "cleaner", "make_cleaner_tree.py")
MODE_CHOSEN, MODE_SEARCH, NEXT, SELECT_ALL = 5304, 5305, 5302, 8204


def settings_file(root, tree):
    path = os.path.join(root, "settings.ini")
    with open(path, "w") as f:
        f.write(f"[Paths]\nExportDirectory={tree}/export/\nTempDirectory={tree}/temp/\n"
                f"[VideoCapture]\nCaptureDirectory={tree}/capture/\n")
    return path


def sums(tree):
    out = subprocess.run(f"cd '{tree}' && find . -type f | sort | xargs -d '\\n' sha256sum", shell=True,
                         capture_output=True, text=True).stdout
    return dict((line[66:], line[:64]) for line in out.splitlines())


def main():
    tool = sys.argv[1]
    for needed in ("Xvfb", "xdotool", "compare", "inotifywait"):
        if not shutil.which(needed):
            print("SKIP:", needed, "is not installed")
            return 0
    xvfb, display = start_xvfb("1024x768x24")
    if not display:
        print("SKIP: Xvfb did not start")
        return 0
    failures = []
    try:
        with tempfile.TemporaryDirectory() as root:
            tree = os.path.join(root, "tree")
            subprocess.run(["/usr/bin/python3", MAKER, tree], check=True)
            settings = settings_file(root, tree)
            headless = dict(os.environ, MOVANTO_HEADLESS="1")
            expected = os.path.join(root, "headless.png")
            r, problem = run_tool([tool, "--settings", settings, "cleaner", "--check", f"{MODE_CHOSEN}=0", "--check",
                                   f"{MODE_SEARCH}=1", "--press", str(NEXT), "--press", str(SELECT_ALL), "--capture",
                                   expected, "--cancel"], headless)
            if problem or "page 2" not in r.stdout:
                failures.append(f"headless run: {problem or r.stdout}")
            before = sums(tree)

            env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
            env.pop("MOVANTO_HEADLESS", None)
            control = os.path.join(root, "control")
            log, ready_log = os.path.join(root, "deleted"), os.path.join(root, "watching")
            watcher = subprocess.Popen(["inotifywait", "-m", "-r", "-e", "delete", "--format", "%w%f", tree],
                                       stdout=open(log, "w"), stderr=open(ready_log, "w"))
            deadline = time.monotonic() + 20
            while "established" not in open(ready_log).read() and time.monotonic() < deadline:
                time.sleep(0.02)
            demo = Demo([tool, "--settings", settings, "cleaner", "--control-dir", control], env)
            try:
                if not wait_for(os.path.join(control, "ready")):
                    failures.append("the assistant never reported ready")
                    raise RuntimeError
                controls = {}
                with open(os.path.join(control, "ready")) as f:
                    for line in f:
                        parts = line.split()
                        controls[int(parts[1])] = [int(v) for v in parts[2:]]

                def click(cid):
                    left, top, right, bottom = controls[cid]
                    subprocess.run(["xdotool", "mousemove", str((left + right) // 2), str((top + bottom) // 2),
                                    "click", "1"], env=env, capture_output=True, timeout=20)

                def capture():
                    captured = os.path.join(control, "captured")
                    if os.path.exists(captured):
                        os.remove(captured)
                    open(os.path.join(control, "capture-request"), "w").close()
                    if not wait_for(captured):
                        return None, (-1, -1)
                    page, mode = (int(v) for v in open(captured).read().split())
                    shot = os.path.join(root, "x.png")
                    os.replace(os.path.join(control, "capture.png"), shot)
                    return shot, (page, mode)

                # The search for superfluous files; a first click may only activate the window, so
                # each click is repeated until the page shows what it does (polled, with a deadline).
                steps = [(MODE_SEARCH, lambda state, ae: state == (0, 1)), (NEXT, lambda state, ae: state[0] == 2),
                         (SELECT_ALL, lambda state, ae: ae == 0)]
                for cid, done in steps:
                    ok, end = False, time.monotonic() + 30
                    while not ok and time.monotonic() < end:
                        click(cid)
                        for _ in range(20):
                            # The mouse leaves the window so that nothing is highlighted.
                            subprocess.run(["xdotool", "mousemove", "0", "0"], env=env, capture_output=True)
                            shot, state = capture()
                            ae = differing_pixels(shot, expected) if shot else -1
                            if done(state, ae):
                                ok = True
                                break
                            time.sleep(0.1)
                    if not ok:
                        failures.append(f"pressing {cid} did not give its page ({state}, {ae} pixels differ)")
                        keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
                        if keep and shot:
                            shutil.copy(shot, os.path.join(keep, f"x-{cid}.png"))
                            shutil.copy(expected, os.path.join(keep, "headless.png"))
                        raise RuntimeError
                # "Supprimer", then Return takes the question's first button, "Oui".
                click(NEXT)
                end = time.monotonic() + 30
                while demo.poll() is None and time.monotonic() < end:
                    subprocess.run(["xdotool", "key", "Return"], env=env, capture_output=True, timeout=20)
                    time.sleep(0.3)
                out, err = demo.communicate(timeout=30)
                if "closed" not in out:
                    failures.append(f"the assistant did not close after the deletion: {out} {err[-2000:]}")
            except RuntimeError:
                pass
            finally:
                if demo.poll() is None:
                    open(os.path.join(control, "quit"), "w").close()
                    try:
                        demo.wait(timeout=20)
                    except subprocess.TimeoutExpired:
                        demo.stop()
                demo.wait()
                if demo.problem():
                    failures.append(demo.problem())
            # A marker deleted last: once inotifywait names it, it has named the others.
            marker = os.path.join(tree, "marker")
            open(marker, "w").close()
            os.remove(marker)
            end = time.monotonic() + 20
            while marker not in open(log).read() and time.monotonic() < end:
                time.sleep(0.02)
            watcher.terminate()
            watcher.wait()
            deleted = set(line for line in open(log).read().splitlines() if line != marker)
            if not failures and deleted != {os.path.join(tree, "export", "out.mp4")}:
                failures.append(f"deleted {sorted(deleted)}, not exactly the ticked file")
            after = sums(tree)
            for name, digest in after.items():
                if before.get(name) != digest:
                    failures.append(f"{name} changed")
    finally:
        xvfb.terminate()
        xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
