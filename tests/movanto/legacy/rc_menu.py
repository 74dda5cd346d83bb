#!/usr/bin/python3
"""Python's read of a menu in a .rc file: prints its entries one a line, "DEPTH ID TEXT" for a
command, "DEPTH popup TEXT" for a sub-menu (its entries follow, one deeper), "DEPTH sep" for a
separator; the texts with the .rc's escapes taken (\\t, \\", "" and \\\\).

Usage: rc_menu.py FILE.rc MENU_ID
"""

import re
import sys


def unquote(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            out.append({"t": "\t", "n": "\n", "\\": "\\", '"': '"'}.get(text[i + 1], text[i + 1]))
            i += 2
        elif c == '"' and text[i + 1:i + 2] == '"':
            out.append('"')
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main(path, menu_id):
    lines = open(path, encoding="utf-8").read().splitlines()
    start = next(i for i, l in enumerate(lines) if re.match(rf"\s*{menu_id}\s+MENU\b", l))
    depth = -1
    for line in lines[start + 1:]:
        s = line.strip()
        if s in ("BEGIN", "{"):
            depth += 1
            continue
        if s in ("END", "}"):
            depth -= 1
            if depth < 0:
                break
            continue
        if re.match(r"MENUITEM\s+SEPARATOR", s):
            print(f"{depth} sep")
            continue
        m = re.match(r'(MENUITEM|POPUP)\s+"((?:[^"\\]|\\.|"")*)"\s*(?:,\s*(\d+))?', s)
        if not m:
            continue
        text = unquote(m.group(2))
        if m.group(1) == "POPUP":
            print(f"{depth} popup {text}")
        else:
            print(f"{depth} {m.group(3)} {text}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
