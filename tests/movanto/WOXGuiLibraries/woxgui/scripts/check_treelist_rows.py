#!/usr/bin/env python3
"""Reads a painted tree-list capture (raw: width, height as int32, then BGRA rows top down) and
checks the rows against the painting rules: dotted tree lines on every second pixel (odd y for
vertical ones) at x + 10 and at the ancestors' x - v * indent + 10, the expand buttons and check
boxes at (x + 2, y + h/2 - 8), pictures at the label column, the full-row selection band.

usage: check_treelist_rows.py capture.raw layout.txt pictures.png
layout.txt: first line "indent h button line_rgb bk_rgb sel_rgb", then one line per shown row in
display order: "depth children expanded next_sibling ancestors check selected image"
where ancestors is a string of 0/1 for levels 1..depth (1 = that ancestor has a next sibling),
check is 0 none, 1 checked, 2 unchecked; image is the picture index or -1.
pictures.png: the strip the test made: button images 0..4 then normal 0, selected 0 (16 x 16)."""
import sys

import numpy as np
from PIL import Image


def rgb(hexa):
    v = int(hexa, 16)
    return (v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF)  # a COLORREF


def main():
    raw = open(sys.argv[1], "rb").read()
    w, h = np.frombuffer(raw[:8], dtype="<i4")
    img = np.frombuffer(raw[8:], dtype=np.uint8).reshape(h, w, 4)[:, :, 2::-1].astype(int)  # RGB
    lines = open(sys.argv[2]).read().split("\n")
    head = lines[0].split()
    indent, rowh, button = int(head[0]), int(head[1]), int(head[2])
    line_c, bk_c, sel_c = rgb(head[3]), rgb(head[4]), rgb(head[5])
    strip = np.array(Image.open(sys.argv[3]).convert("RGB")).astype(int)
    failures = []

    def px(x, y):
        return tuple(img[y, x])

    def expect(cond, what):
        if not cond:
            failures.append(what)

    def icon_at(x, y, k, what):
        src = strip[:, 16 * k:16 * k + 16]
        key = (src[:, :, 0] == 255) & (src[:, :, 1] == 0) & (src[:, :, 2] == 255)
        got = img[y:y + 16, x:x + 16]
        diff = np.abs(got - src).max(axis=2)
        bad = int(((diff > 0) & ~key).sum())
        expect(bad == 0, "%s: %d pixels differ from picture %d at %d,%d (%s for %s)"
               % (what, bad, k, x, y, tuple(got[8, 8]), tuple(src[8, 8])))

    def vline(x, y0, y1, on, what):
        for y in range(y0, y1):
            is_line = px(x, y) == line_c
            if y % 2 == 1:
                expect(is_line == on, "%s: pixel %d,%d %s" % (what, x, y, "missing" if on else "unexpected"))
            else:
                expect(not is_line, "%s: even pixel %d,%d set" % (what, x, y))

    for i, text in enumerate(l for l in lines[1:] if l.strip()):
        d, children, expanded, nxt, anc, check, selected, image = text.split()
        d, children, expanded, nxt, check, selected, image = (int(d), int(children), int(expanded), int(nxt),
                                                             int(check), int(selected), int(image))
        y = i * rowh
        x = d * indent
        mid = y + rowh // 2 + 1
        name = "row %d" % i
        if not children:
            vline(x + 10, y, mid, True, name + " upper line")
            vline(x + 10, mid + 1, y + rowh, bool(nxt), name + " lower line")
            for k in range(x + 10, x + 17):
                expect((px(k, mid) == line_c) == ((k - x - 10) % 2 == 0), "%s: connector pixel %d" % (name, k))
        else:
            expect(px(x + 10, y + 1) == line_c, name + ": line above the button")
            expect((px(x + 10, y + rowh - 1) == line_c) == bool(nxt), name + ": line below the button")
            icon_at(x + 2, y + rowh // 2 - 8, 2 if expanded else 1, name + " button")
        for v in range(1, d + 1):
            vline(x - v * indent + 10, y, y + rowh, anc[v - 1] == "1", "%s ancestor %d" % (name, v))
        lx = x + button
        if check:
            icon_at(lx + 2, y + rowh // 2 - 8, 3 if check == 1 else 4, name + " check box")
            lx += button
        if image >= 0:
            icon_at(lx, y, 6 if selected else 5, name + " picture")
        if selected:
            expect(px(w - 5, y + 5) == sel_c, name + ": selection band")
        else:
            expect(px(w - 5, y + 5) != sel_c, name + ": no band")
    if failures and len(sys.argv) > 4:
        Image.fromarray(img.astype(np.uint8)).save(sys.argv[4])
    if failures:
        print("\n".join(failures[:40]))
        return 1
    print("rows agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
