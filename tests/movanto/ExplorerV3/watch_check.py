#!/usr/bin/env python3
"""explorerdemo --watch beside inotifywait and find: creations, renames and deletions up to three
levels deep, as inotifywait -m -r sees them, bring a refill within two ticks, and the refill lists
what find lists of the folder."""
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

DEMO = sys.argv[1]


def reader(stream, out):
    for line in stream:
        out.put((time.monotonic(), line.rstrip("\n")))


def main():
    if not shutil.which("inotifywait"):
        print("inotifywait is missing: skipped")
        return 0
    failures = []
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "a", "b", "c"))
        events = queue.Queue()
        watcher = subprocess.Popen(["inotifywait", "-m", "-r", "-q", "-e", "create,delete,moved_to,moved_from",
                                    "--format", "%e %w%f", root], stdout=subprocess.PIPE, text=True)
        threading.Thread(target=reader, args=(watcher.stdout, events), daemon=True).start()
        demo = subprocess.Popen([DEMO, "--watch", "30", "--list", root + "/"], stdout=subprocess.PIPE, text=True)
        lines = queue.Queue()
        threading.Thread(target=reader, args=(demo.stdout, lines), daemon=True).start()
        assert lines.get(timeout=10)[1] == "ready"
        time.sleep(1.5)  # inotifywait has set up its watches

        def refill_after(t0, timeout):
            """The last complete refill that began after t0, waiting up to timeout seconds."""
            got, current, start = None, None, None
            deadline = time.monotonic() + timeout
            while time.monotonic() < deadline:
                try:
                    t, line = lines.get(timeout=0.1)
                except queue.Empty:
                    if got is not None:
                        return got
                    continue
                if line == "refill":
                    current, start = [], t
                elif line == "end" and current is not None:
                    if start >= t0:
                        got = current
                    current = None
                elif current is not None:
                    cells = line.split("\t")
                    current.append((cells[0], cells[3]))
            return got

        def find_listing():
            out = subprocess.run(["find", root, "-mindepth", "1", "-maxdepth", "1", "-printf", "%y\t%f\n"],
                                 capture_output=True, text=True, check=True).stdout
            return sorted(("2" if k == "d" else "1", n) for k, n in (l.split("\t") for l in out.splitlines()))

        steps = [
            ("create 3 deep", lambda: open(os.path.join(root, "a", "b", "c", "x.avi"), "w").close()),
            ("rename 3 deep", lambda: os.rename(os.path.join(root, "a", "b", "c", "x.avi"),
                                                os.path.join(root, "a", "b", "c", "y.avi"))),
            ("new folder, then a file in it", lambda: (os.makedirs(os.path.join(root, "a", "n")),
                                                       time.sleep(0.3),
                                                       open(os.path.join(root, "a", "n", "z.wav"), "w").close())),
            ("move up to the top", lambda: os.rename(os.path.join(root, "a", "b", "c", "y.avi"),
                                                     os.path.join(root, "top.avi"))),
            ("delete 2 deep", lambda: shutil.rmtree(os.path.join(root, "a", "n"))),
            ("delete at the top", lambda: os.remove(os.path.join(root, "top.avi"))),
        ]
        for what, change in steps:
            while not events.empty():
                events.get()
            change()
            try:
                t_event, event = events.get(timeout=5)
            except queue.Empty:
                failures.append("%s: inotifywait saw nothing" % what)
                continue
            got = refill_after(t_event - 1.0, 2.6)
            if got is None:
                failures.append("%s (%s): no refill within two ticks" % (what, event))
            elif sorted(got) != find_listing():
                failures.append("%s: refill %s, find %s" % (what, sorted(got), find_listing()))
        demo.kill()
        watcher.kill()
    for f in failures:
        print(f)
    print("folder watch:", "FAILED" if failures else "refills follow inotifywait and equal find")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
