#!/usr/bin/env python3
"""explorerdemo --watch-devices on a mount table a test writes (MOVANTO_MOUNTINFO): a DVD-Video
folder made by dvdauthor from `ffmpeg -target pal-dvd` clips is a drive of its own. Its mountinfo
line removed: the folder tree keeps the drive line but nothing below it, and the list that showed
the disc leaves for the drive list. The line added again: the list moves to the disc location
"vb::", line feed, the drive root, and shows as many titles as lsdvd reads."""
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading

DEMO = sys.argv[1]
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "explorer", "disc"))
import disc_check  # noqa: E402  (the DVD fixture)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def unescape(text):
    return text.replace("\\n", "\n").replace("\\t", "\t").replace("\\\\", "\\")


def reader(stream, out):
    for line in stream:
        out.put(line.rstrip("\n"))


def next_state(lines, timeout=10):
    """The next block the demo printed: its device line, location, list lines and tree drives."""
    state = {"device": None, "location": None, "lines": [], "tree": {}}
    while True:
        line = lines.get(timeout=timeout)
        if os.environ.get("DEVICE_CHECK_TRACE"):
            print(line)
        if line == "end":
            return state
        kind, _, rest = line.partition(" ")
        if kind == "device":
            state["device"] = rest
        elif kind == "location":
            state["location"] = unescape(rest)
        elif kind == "line":
            state["lines"].append(unescape(rest).strip())
        elif kind == "tree":
            path, _, below = rest.rpartition("\t")
            state["tree"][unescape(path)] = int(below)


def write_table(path, text):
    """Replaces the mount table in one step, as the kernel's table changes."""
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def main():
    for tool in ("ffmpeg", "dvdauthor"):
        if not shutil.which(tool):
            print(tool, "is missing: skipped")
            return 0
    with tempfile.TemporaryDirectory() as root:
        disc = disc_check.make_dvd(root)
        titles = None
        if shutil.which("lsdvd"):
            out = subprocess.run(["lsdvd", disc], capture_output=True, text=True).stdout
            titles = len(re.findall(r"^Title: \d+", out, re.M))
        base = "22 1 8:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
        with_disc = base + "40 22 11:0 / %s ro,relatime - udf /dev/sr0 ro\n" % disc.replace(" ", "\\040")
        table = os.path.join(root, "mountinfo")
        write_table(table, with_disc)
        env = dict(os.environ, MOVANTO_MOUNTINFO=table, MOVANTO_HEADLESS="1")
        demo = subprocess.Popen([DEMO, "--watch-devices", "40", "--list", "fs::%s/VIDEO_TS/" % disc,
                                 "--tree", "fs::%s/VIDEO_TS/" % disc], stdout=subprocess.PIPE, text=True, env=env)
        lines = queue.Queue()
        threading.Thread(target=reader, args=(demo.stdout, lines), daemon=True).start()
        try:
            start = next_state(lines)
            check(lines.get(timeout=10) == "ready", "the demo is ready")
            check(start["tree"].get(disc, 0) > 0, "the tree is open below the disc's drive line: %r" % start["tree"])

            write_table(table, base)
            gone = next_state(lines)
            check(gone["device"] is not None and gone["device"].startswith("removal"), "a removal: %r" % gone["device"])
            check(gone["tree"].get(disc) == 0, "nothing below the removed drive's line: %r" % gone["tree"])
            check(gone["location"] == "fs::\\", "the list left the removed drive: %r" % gone["location"])
            check(all(not l.startswith("Film") for l in gone["lines"]), "no title listed: %r" % gone["lines"])

            write_table(table, with_disc)
            came = next_state(lines)
            check(came["device"] is not None and came["device"].startswith("arrival"), "an arrival: %r" % came["device"])
            check(came["location"] == "vb::\n%s/" % disc, "the list opened the disc: %r" % came["location"])
            films = [l for l in came["lines"] if l.startswith("Film")]
            check(films == ["Film 01", "Film 02"], "the disc's titles: %r" % came["lines"])
            if titles is not None:
                check(len(films) == titles, "as many titles as lsdvd reads (%d): %r" % (titles, films))
            check(gone["device"].split()[1] == came["device"].split()[1], "one unit for the drive")
        except queue.Empty:
            check(False, "the demo answered in time")
        finally:
            demo.kill()
            demo.wait()
    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("device changes: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
