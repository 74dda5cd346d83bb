#!/usr/bin/python3
"""The quick export configuration dialog of movanto-dialog over the .woxv writer on an X server of
its own: the window ImageMagick's import captures equals the headless capture of the same dialog
(compare -metric AE gives 0), and Enter typed by xdotool accepts it with the writer's state block
that the headless OK gives.

Usage: export_quickconf_xvfb.py MOVANTO_DIALOG   (exits 0 with "SKIP" when Xvfb, xdotool, import or
compare is missing)
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

from xvfb_support import differing_pixels, report, run_tool, start_display


def window_of(env, name, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env, capture_output=True,
                           text=True, timeout=20)
        if r.returncode == 0 and r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.2)
    return None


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
                shot, ae, deadline = os.path.join(root, "x.png"), -1, time.monotonic() + 20
                while ae != 0 and time.monotonic() < deadline:
                    subprocess.run(["import", "-window", window, shot], env=env, capture_output=True, timeout=30)
                    ae = differing_pixels(shot, headless_png)
                    if ae != 0:
                        time.sleep(0.3)
                if ae != 0:
                    failures.append(f"{ae} pixels differ from the headless capture")
                subprocess.run(["xdotool", "windowactivate", "--sync", window], env=env, capture_output=True,
                               timeout=20)
                subprocess.run(["xdotool", "key", "--window", window, "Return"], env=env, capture_output=True,
                               timeout=20)
            out, err = proc.communicate(timeout=30)
            if proc.returncode != 0:
                failures.append(f"movanto-dialog ended with {proc.returncode}: {err[-500:]}")
            elif out.split("\n")[:2] != headless[:2]:
                failures.append(f"Enter gave {out[:300]!r}, the headless OK {done.stdout[:300]!r}")
        finally:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            xvfb.terminate()
            xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
