#!/usr/bin/python3
"""Runs movanto-dialog on an X server of its own (Xvfb, SDL's X11 driver): xdotool clicks each tab
button of the settings dialog, the dialog's capture then equals the headless capture of the same
page (ImageMagick's compare -metric AE gives 0). All waits poll for what they wait for.

Usage: movanto_dialog_xvfb.py MOVANTO_DIALOG   (exits 0 with "SKIP" when Xvfb, xdotool or compare
is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time
from xvfb_support import X_DISPLAY_ENV, Demo, differing_pixels, report, run_tool, start_xvfb, wait_for

PAGES = ["playback", "folders", "options", "display"]


def settings_file(root):
    path = os.path.join(root, "settings.ini")
    with open(path, "w") as f:
        f.write("[Paths]\n")
        for key in ("VipDirectory", "ExportDirectory", "HDDirectory", "TempDirectory"):
            os.makedirs(os.path.join(root, key), exist_ok=True)
            f.write(f"{key}={root}/{key}/\n")
    return path


def main():
    tool = sys.argv[1]
    for needed in ("Xvfb", "xdotool", "compare"):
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
            settings = settings_file(root)
            headless = dict(os.environ, MOVANTO_HEADLESS="1")
            # Headless, each tab is clicked by an injected mouse click on the first page.
            for index, page in enumerate(PAGES):
                _, problem = run_tool([tool, "--settings", settings, "settings", "--click-tab", str(index),
                                       "--capture", os.path.join(root, f"headless-{page}.png"), "--cancel"],
                                      headless)
                if problem:
                    failures.append(f"headless tab {index}: {problem}")
                    return report(failures)
            env = dict(os.environ, DISPLAY=display, **X_DISPLAY_ENV)
            env.pop("MOVANTO_HEADLESS", None)
            control = os.path.join(root, "control")
            demo = Demo([tool, "--settings", settings, "settings", "--control-dir", control, "--cancel"], env)
            try:
                if not wait_for(os.path.join(control, "ready")):
                    failures.append("the dialog never reported ready")
                else:
                    tabs = {}
                    with open(os.path.join(control, "ready")) as f:
                        for line in f:
                            parts = line.split()
                            if parts[0] == "tab":
                                tabs[int(parts[1])] = [int(v) for v in parts[2:]]
                    # The last page first, so that every page is reached by a click.
                    # The last page first, so that every page is reached by a click. The click is
                    # repeated while the capture is not yet the page (a first click may only
                    # activate the window); polled, with a deadline.
                    for index in [3, 2, 1, 0]:
                        left, top, right, bottom = tabs[index]
                        expected = os.path.join(root, f"headless-{PAGES[index]}.png")
                        captured = os.path.join(control, "captured")
                        ae, deadline = -1, time.monotonic() + 20
                        while ae != 0 and time.monotonic() < deadline:
                            subprocess.run(["xdotool", "mousemove", str((left + right) // 2),
                                            str((top + bottom) // 2), "click", "1"], env=env, capture_output=True,
                                           timeout=20)
                            for _ in range(10):
                                if os.path.exists(captured):
                                    os.remove(captured)
                                open(os.path.join(control, "capture-request"), "w").close()
                                if not wait_for(captured):
                                    break
                                shot = os.path.join(root, f"x-{index}.png")
                                os.replace(os.path.join(control, "capture.png"), shot)
                                ae = differing_pixels(shot, expected)
                                if ae == 0:
                                    break
                                time.sleep(0.1)
                        if ae != 0:
                            failures.append(f"tab {index}: {ae} pixels differ from the headless capture")
                            keep = os.environ.get("MOVANTO_KEEP_CAPTURES")
                            if keep:
                                shutil.copy(shot, os.path.join(keep, f"x-{index}.png"))
                                shutil.copy(expected, os.path.join(keep, f"h-{index}.png"))
                open(os.path.join(control, "quit"), "w").close()
                demo.wait(timeout=30)
                if demo.problem():
                    failures.append(demo.problem())
            finally:
                demo.stop()
    finally:
        xvfb.terminate()
        xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
