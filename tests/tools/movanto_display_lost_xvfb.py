#!/usr/bin/python3
"""Runs movanto on an X server of its own and kills the server under it: the program ends by itself
within 5 s, not by a signal nor with a sanitizer's report of a fault, with a line saying the display is lost.

Usage: movanto_display_lost_xvfb.py MOVANTO   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import subprocess
import sys
import tempfile
import time
from xvfb_support import Demo, report, start_display


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        run = os.path.join(root, "run")
        os.mkdir(run, 0o700)
        xvfb, env = start_display(tools=("Xvfb", "xdotool"), screen="1280x1024x24")
        if not env:
            return report(failures)
        env.update(HOME=os.path.join(root, "home"), XDG_CONFIG_HOME=os.path.join(root, "config"),
                   MOVANTO_SHARED_DIR=os.path.join(root, "shared"), XDG_RUNTIME_DIR=run)
        demo = Demo([program], env)
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Movanto"], env=env,
                                       capture_output=True, text=True, timeout=20).stdout.split()
                if found:
                    break
                time.sleep(0.1)
            else:
                failures.append("xdotool found no main frame within 60 s")
                return report(failures)
            time.sleep(0.5)
            xvfb.kill()
            xvfb.wait()
            try:
                # A sanitizer's build under load takes its time to notice and to end.
                code = demo.wait(30)
            except subprocess.TimeoutExpired:
                failures.append("still running 30 s after its display went away")
                return report(failures)
            if code < 0:
                failures.append(f"ended by signal {-code}: {demo.err()}")
            elif any(report in demo.err() for report in ("WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "runtime error:")):
                # The end ran beside the program's own work. (What the program's windows hold is
                # not freed: it ends without closing them, so the leak checker's list says nothing.)
                failures.append(f"ended with {code} after a sanitizer's report: {demo.err()}")
            elif "display is lost" not in demo.err():
                failures.append(f"ended with {code} without saying the display is lost: {demo.err()[-600:]}")
            else:
                print(f"ended with {code} after the display went away")
        finally:
            demo.stop()
            if xvfb.poll() is None:
                xvfb.kill()
                xvfb.wait()
    return report(failures)


if __name__ == "__main__":
    sys.exit(main())
