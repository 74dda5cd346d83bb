#!/usr/bin/env python3
"""The explorer engine knows nothing of the explorer's windows: a source of
movanto/explorer/engine/ includes, of movanto/explorer/, only the engine's own headers."""
import os
import re
import sys

root = sys.argv[1]
engine = os.path.join(root, "movanto", "explorer", "engine")
include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
bad = []
for folder, _, files in os.walk(engine):
    for name in files:
        path = os.path.join(folder, name)
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = include.match(line)
                if not m:
                    continue
                target = m.group(1)
                if target.startswith("explorer/") and not target.startswith("explorer/engine/"):
                    bad.append("%s:%d includes %s" % (os.path.relpath(path, root), number, target))
                local = os.path.normpath(os.path.join(folder, target))
                if os.path.exists(local) and not local.startswith(engine + os.sep):
                    bad.append("%s:%d includes %s" % (os.path.relpath(path, root), number, target))
for line in bad:
    print(line)
sys.exit(1 if bad else 0)
