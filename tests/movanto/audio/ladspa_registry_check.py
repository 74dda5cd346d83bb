#!/usr/bin/env python3
"""Lists the installed LADSPA plug-ins a host can use as audio transforms, with ladspa-sdk's own
tools: every plug-in `listplugins` names whose ports `analyseplugin` shows as one audio input and
one audio output, or two and two. A unique id met again is left out (the first one stays).
Prints one Name a line, in listplugins' order. LADSPA_PATH must be set.
"""
import re
import subprocess
import sys


def main():
    listed = subprocess.run(["listplugins"], capture_output=True, text=True, check=True).stdout
    seen = set()
    library = None
    for line in listed.splitlines():
        if line.endswith(":") and not line.startswith("\t"):
            library = line[:-1]
            continue
        m = re.match(r"^\t(.*) \((\d+)/(.*)\)$", line)
        if not m or library is None:
            continue
        uid, label = int(m.group(2)), m.group(3)
        out = subprocess.run(["analyseplugin", library, label], capture_output=True, text=True).stdout
        name = re.search(r'^Plugin Name: "(.*)"$', out, re.M)
        ins = len(re.findall(r"\binput, audio\b", out))
        outs = len(re.findall(r"\boutput, audio\b", out))
        if not name or (ins, outs) not in ((1, 1), (2, 2)):
            continue
        if uid in seen:
            continue
        seen.add(uid)
        print(name.group(1))


if __name__ == "__main__":
    try:
        main()
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(str(e))
