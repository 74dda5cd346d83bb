#!/usr/bin/env python3
"""The capture devices the capture controller lists, beside v4l2-ctl's own list of the kernel's
video nodes: the test-pattern camera is always there (MOVANTO_TEST_CAPTURE=1); each capture node
v4l2-ctl shows is listed with its name, bus and node. Without a node the comparison is skipped
(exit 77) once the camera was found."""
import os
import re
import subprocess
import sys

SKIP = 77


def listed(tool):
    env = dict(os.environ, MOVANTO_TEST_CAPTURE="1", MOVANTO_HEADLESS="1")
    out = subprocess.run([tool, "list"], env=env, capture_output=True, text=True, timeout=60, check=True).stdout
    rows = []
    for line in out.splitlines():
        parts = line.split("\t")
        if parts[0] == "video" and len(parts) == 5:
            rows.append({"name": parts[1], "bus": parts[2], "node": parts[3], "kind": int(parts[4], 16)})
    return rows


def v4l2_nodes():
    """(name, bus, node) of each capture node v4l2-ctl lists."""
    try:
        run = subprocess.run(["v4l2-ctl", "--list-devices"], capture_output=True, text=True, timeout=30)
    except FileNotFoundError:
        return None
    nodes = []
    name = bus = None
    for line in run.stdout.splitlines():
        if line and not line[0].isspace():
            m = re.match(r"^(.*) \((.*)\):$", line.strip())
            name, bus = (m.group(1), m.group(2)) if m else (line.strip().rstrip(":"), "")
        elif line.strip().startswith("/dev/video") and name is not None:
            node = line.strip()
            info = subprocess.run(["v4l2-ctl", "-d", node, "--info"], capture_output=True, text=True, timeout=30).stdout
            # Only the nodes whose own capabilities capture video.
            caps = info.split("Device Caps", 1)[-1]
            if "Video Capture" in caps:
                nodes.append((name, bus, node))
    return nodes


def main():
    tool = sys.argv[1]
    rows = listed(tool)
    camera = [r for r in rows if r["name"] == "Movanto Test Pattern Camera"]
    if len(camera) != 1 or camera[0]["bus"] != "virtual" or camera[0]["kind"] & 0x0F != 1:
        print("FAIL: the test-pattern camera is not listed once with its bus:", rows)
        return 1
    nodes = v4l2_nodes()
    if not nodes:
        print("SKIP: v4l2-ctl shows no capture node on this machine; the test camera is listed")
        return SKIP
    failures = 0
    for name, bus, node in nodes:
        match = [r for r in rows if r["node"] == node]
        if len(match) != 1 or match[0]["name"] != name or match[0]["bus"] != bus:
            print("FAIL: %s (%s, %s) is listed as %s" % (node, name, bus, match))
            failures += 1
    extra = [r for r in rows if r["node"] and r["node"] not in [n[2] for n in nodes]]
    if extra:
        print("FAIL: nodes listed that v4l2-ctl does not show:", extra)
        failures += 1
    print("devices: camera and %d node(s) checked" % len(nodes))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
