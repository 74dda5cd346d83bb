#!/usr/bin/python3
"""Replays a tree-list trace with an independent model of the control and checks every result,
notification list, display order, selection, element rectangle (view modes 0, 1, 3; flows 1, 2)
and clamped and snapped scroll position line for line. Prints "agree" or the first difference.

The model: rows 20 px high in a 200 x 100 item area, indent 10, cells 50 x 30, no header; sorting
is sorted(key=str.lower)."""
import sys

ROW, INDENT, CW, CH, AW, AH = 20, 10, 50, 30, 200, 100
SHOWN, SELECTED, EXPANDED = 0x1, 0x2, 0x4


class Node:
    def __init__(self, nid, label, parent):
        self.id, self.label, self.parent = nid, label, parent
        self.children, self.state, self.rect = [], SHOWN, None


class Model:
    def __init__(self):
        self.root = Node(-1, "", None)
        self.root.state = SHOWN | EXPANDED
        self.nodes = []

    def display(self, node=None, enter_all=False):
        """Pre-order below node, entering expanded elements (shown or not)."""
        out = []
        def walk(n):
            for c in n.children:
                out.append(c)
                if enter_all or c.state & EXPANDED:
                    walk(c)
        walk(node or self.root)
        return out

    def visible(self):
        return [n for n in self.display() if n.state & SHOWN]

    def subtree(self, n):
        out = [n]
        for c in n.children:
            out += self.subtree(c)
        return out

    def selected(self):
        d = self.display()
        first = next((n for n in d if n.state & SELECTED), None)
        if first is None:
            return []
        out = [first]
        i = d.index(first)
        out += [n for n in d[i + 1:] if n.state & SHOWN and n.state & SELECTED]
        return out

    def collapse(self, n, recursive, told):
        if n.state & EXPANDED:
            n.state &= ~EXPANDED
            told.append(8)
        for c in n.children:
            if recursive:
                self.collapse(c, True, told)
            else:
                for g in self.subtree(c)[1:]:
                    if g.state & SELECTED:
                        g.state &= ~SELECTED
                        c.state |= SELECTED
            if c.state & SELECTED:
                c.state &= ~SELECTED
                n.state |= SELECTED

    # ---- layout ----
    def layout(self, mode, flow):
        placed = {}
        def cells(parent, start_y):
            x, y, right, bottom = 0, start_y, 0, start_y
            for c in parent.children:
                placed[c.id] = (x, y, x + CW, y + CH)
                right, bottom = max(right, x + CW), max(bottom, y + CH)
                if flow == 1:
                    x += CW
                    if AW < x + CW:
                        x, y = 0, y + CH
                else:
                    y += CH
                    if AH < y - start_y + CH:
                        y, x = start_y, x + CW
            return x, y, right, bottom
        if mode == 0:
            y, width = 0, 0
            def walk(n, depth):
                nonlocal y, width
                for c in n.children:
                    if not c.state & SHOWN:
                        continue
                    left = INDENT * depth
                    placed[c.id] = (left, y, AW, y + ROW)  # every label is narrower than the area
                    y += ROW
                    width = max(width, AW)
                    if c.state & EXPANDED:
                        walk(c, depth + 1)
            walk(self.root, 0)
            size = (width, y)
        elif mode == 1:
            _, _, r, b = cells(self.root, 0)
            size = (r, b)
        else:
            y, width = 0, 0
            for c in self.root.children:
                placed[c.id] = (0, y, AW, y + ROW)
                y += ROW
                width = max(width, AW)
                if c.state & EXPANDED and c.children:
                    ex, ey, _, eb = cells(c, y)
                    y = (ey + (CH if ex != 0 else 0)) if flow == 1 else eb
            size = (width, y)
        return placed, size

    def snap(self, mode, flow, placed, size, y):
        y = 0 if y <= 0 else min(y, max(0, size[1] - AH))
        if y <= 0 or (mode == 0 and flow == 2):
            return y
        frm = y
        stack = list(reversed(self.root.children))
        while stack:
            e = stack.pop()
            if mode != 3 and not e.state & SHOWN:
                continue
            r = placed.get(e.id)
            if r and frm <= r[1] <= frm + AH and r[3] > r[1]:
                return r[1]
            enter = mode in (0, 3) and e.state & EXPANDED and r and r[3] < frm + AH
            if enter and (mode == 0 or e.parent is self.root):
                stack += list(reversed(e.children))
        return y


def main(path):
    m = Model()
    lines = open(path).read().splitlines()
    expect_notify = None
    placed = size = None
    mode = flow = None
    for no, line in enumerate(lines, 1):
        f = line.split()
        def fail(msg):
            print("line %d: %s\n  trace: %s" % (no, msg, line))
            sys.exit(1)
        op = f[0]
        if op == "insert":
            parent = m.root if f[1] == "-1" else m.nodes[int(f[1])]
            n = Node(len(m.nodes), f[2], parent)
            if int(f[4]) != n.id:
                fail("id %d expected" % n.id)
            parent.children.append(n)
            m.nodes.append(n)
            expect_notify = []
        elif op == "delete":
            n = m.nodes[int(f[1])]
            n.parent.children.remove(n)
            n.parent = None
            if f[3] != "1":
                fail("delete answers 1")
            expect_notify = [15]
        elif op == "expand":
            n = m.nodes[int(f[1])]
            told = []
            if n.state & EXPANDED:
                m.collapse(n, False, told)
            elif n.children:
                n.state |= EXPANDED
                told.append(9)
            if f[3] != "1":
                fail("expand answers 1")
            expect_notify = told
        elif op == "select":
            for x in m.nodes:
                x.state &= ~SELECTED
            m.nodes[int(f[1])].state |= SELECTED
            expect_notify = [11]
        elif op == "sort":
            start = m.root if f[1] == "-1" else m.nodes[int(f[1])]
            ascending = f[2] == "1"
            def sort(n):
                n.children = sorted(n.children, key=lambda c: c.label.lower(), reverse=not ascending)
                for c in n.children:
                    sort(c)
            sort(start)
            expect_notify = []
        elif op == "hide":
            n = m.nodes[int(f[1])]
            if int(f[3]) != n.state:
                fail("previous state %d expected" % n.state)
            n.state ^= SHOWN
            expect_notify = []
        elif op == "collapseall":
            told = []
            for c in list(m.root.children):
                m.collapse(c, True, told)
            expect_notify = told
        elif op == "notify":
            got = [int(x) for x in f[1:]]
            if got != expect_notify:
                fail("notifications %s expected" % expect_notify)
        elif op == "order":
            want = [n.id for n in m.visible()]
            if [int(x) for x in f[1:]] != want:
                fail("display order %s expected" % want)
        elif op == "selected":
            want = [n.id for n in m.selected()]
            if [int(x) for x in f[1:]] != want:
                fail("selection %s expected" % want)
        elif op == "rects":
            mode, flow = int(f[1]), int(f[2])
            placed, size = m.layout(mode, flow)
            got = {}
            i = 3
            while f[i] != "size":
                k, v = f[i].split(":")
                got[int(k)] = tuple(int(x) for x in v.split(","))
                i += 1
            if got != placed:
                diff = sorted(set(got.items()) ^ set(placed.items()))
                fail("rectangles differ: %s" % diff[:4])
            if tuple(int(x) for x in f[i + 1].split(",")) != size:
                fail("content size %s expected" % (size,))
        elif op == "scroll":
            want = m.snap(mode, flow, placed, size, int(f[1]))
            if int(f[2]) != want:
                fail("position %d expected" % want)
        else:
            fail("unknown line")
    print("agree (%d lines)" % len(lines))


if __name__ == "__main__":
    main(sys.argv[1])
