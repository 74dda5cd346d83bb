#!/usr/bin/python3
"""Drops files from the desktop on arrangerdemo's window on an X server of its own: xdnd_source.py
(python3-xlib) acts as the drag source and drops three sox-made WAVE files on track 2 at 10 s of a
movie that movanto-edit made (a 30 s file on track 0). The demo's model dump then shows them back
to back on track 2 from the drop point (10 s, within the samples one pixel spans), each as long as
soxi says in samples; one Ctrl+Z (xdotool) takes all three back. A drop on the desktop beside the
window reaches nothing.

Usage: arrangerdemo_drop_xvfb.py ARRANGERDEMO MOVANTO_EDIT   (exits 0 with "SKIP" when a tool is missing)
"""

import os
import signal
import shutil
import subprocess
import sys
import tempfile
import time

import xvfb_support
from arrangerdemo_xvfb import parse_dump
from xvfb_support import request_dump
from xvfb_support import Demo

RATE = 48000
HERE = os.path.dirname(os.path.abspath(__file__))


def soxi_samples(path):
    return int(subprocess.run(["soxi", "-s", path], capture_output=True, text=True, check=True).stdout)


def xdnd(env, x, y, paths):
    return subprocess.run(["/usr/bin/python3", os.path.join(HERE, "xdnd_source.py"), str(x), str(y), *paths],
                          env=env, capture_output=True, text=True, timeout=60)


def main(demo_program, edit_program):
    for tool in ("sox", "soxi", "xdotool"):
        if not shutil.which(tool):
            print("SKIP:", tool, "is not installed")
            return 0
    try:
        import Xlib  # noqa: F401
    except ImportError:
        print("SKIP: python3-xlib is not installed")
        return 0
    xvfb, env = xvfb_support.start_display(screen="1024x600x24")
    if not env:
        return 0
    failures, demos = [], []
    with tempfile.TemporaryDirectory() as work:
        bed = os.path.join(work, "bed.wav")
        subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", "16", bed, "synth", "30", "sine", "220",
                        "vol", "0.3"], check=True)
        waves = []
        for name, seconds in (("un.wav", "1.5"), ("deux.wav", "0.75"), ("trois.wav", "2.25")):
            path = os.path.join(work, name)
            subprocess.run(["sox", "-q", "-n", "-r", str(RATE), "-c", "2", "-b", "16", path, "synth", seconds,
                            "sine", "440", "vol", "0.5"], check=True)
            waves.append(path)
        film = os.path.join(work, "film.ovq")
        script = os.path.join(work, "script.txt")
        dump = os.path.join(work, "dump.txt")
        with open(script, "w") as f:
            f.write(f"place {bed} 0 0\n")
        done, problem = xvfb_support.run_tool([edit_program, "--save", film, "new:4", script], env)
        if problem:
            print("FAIL:", problem)
            return 1
        demo = Demo([demo_program, film, "--dump", dump, "--size", "1000x480"], env)
        demos.append(demo)
        try:
            deadline = time.monotonic() + 60
            window = None
            while time.monotonic() < deadline and not window and demo.poll() is None:
                found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Film.OVQ"], env=env,
                                       capture_output=True, text=True).stdout.split()
                window = found[0] if found else None
                time.sleep(0.2)
            if not window:
                raise RuntimeError("no arrangement window on the X server")
            geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                      capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split())
            ox, oy = int(values["X"]), int(values["Y"])
            time.sleep(0.5)
            tracks, before = parse_dump(request_dump(demo, dump) or "")
            row = tracks[2]
            start, end = row["span"]
            x = ox + row["x"] + round((10 * RATE - start) * row["width"] / (end - start))
            y = oy + row["y"] + row["height"] // 2
            dropped = xdnd(env, x, y, waves)
            if dropped.returncode != 0:
                raise RuntimeError(f"the drop did not go through: {dropped.stdout.strip()} {dropped.stderr.strip()}")
            text = None
            for _ in range(50):
                time.sleep(0.1)
                text = request_dump(demo, dump)
                if text and len(parse_dump(text)[1]) > len(before):
                    break
            _, after = parse_dump(text or "")
            placed = sorted((o["start"], o["end"]) for o in after if o["track"] == 2)
            lengths = [soxi_samples(w) for w in waves]
            per_pixel = (end - start) / row["width"]
            if len(placed) != 3:
                failures.append(f"track 2 holds {placed} after the drop, three objects expected")
            else:
                if abs(placed[0][0] - 10 * RATE) > per_pixel:
                    failures.append(f"the first file starts at {placed[0][0]}, not at 10 s ({10 * RATE})")
                for (s, e), n, (following, _) in zip(placed, lengths, placed[1:] + [(None, None)]):
                    if e - s != n:
                        failures.append(f"an object of {e - s} samples where soxi says {n}")
                    if following is not None and following != e:
                        failures.append(f"a gap or overlap between {e} and {following}")
            # One undo takes back the whole drop.
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, capture_output=True)
            subprocess.run(["xdotool", "key", "--window", window, "ctrl+z"], env=env, check=True)
            undone = None
            for _ in range(30):
                time.sleep(0.1)
                undone = parse_dump(request_dump(demo, dump) or "")[1]
                if not [o for o in undone if o["track"] == 2]:
                    break
            if [o for o in undone if o["track"] == 2] or len(undone) != len(before):
                failures.append(f"after one Ctrl+Z the objects are {undone}, before the drop {before}")
            # Beside the window no XDND-aware window is there: nothing is dropped.
            beside = xdnd(env, ox + 1010, oy + 500, waves[:1])
            if beside.returncode == 0:
                failures.append("a drop beside the window went somewhere")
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
    if len(sys.argv) != 3:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
