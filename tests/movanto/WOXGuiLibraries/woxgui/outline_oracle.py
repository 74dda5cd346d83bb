#!/usr/bin/python3
"""Writes a random button outline into a tool-bar description and says where its buttons go.

Usage: outline_oracle.py SEED FOLDER [BUTTONTYPE]

FOLDER/Outline.ini gets, through configparser, one section per button (type, rect) and the
section TREE_ELEMENTS: dotted keys of two-digit places, one to three levels, sometimes with a gap,
a list of more than 99 siblings, names of controls that are not described, empty values. Then the
file is read back with configparser and the outline taken from it by the key rules (a list ends at
the first missing or empty key and after 99), and the buttons are stacked: each element below its
previous sibling plus that sibling's expanded subtree (described heights), the first child below
its parent, 10 pixels of indent per level relative to the parent, the children of a collapsed
group with their bottom on the top edge; an element after one without control keeps its top.

Prints to stdout:
  T <depth> <name>            the outline, depth first
  P                           a layout follows (the first as loaded, nothing expanded)
  X <name>                    before a P: the group whose flag is turned round first
  R <name> <l> <t> <r> <b>    every described button's rectangle in that layout
"""

import configparser
import random
import sys

LEVEL_FIELDS = {1: "01.01", 2: "01.01.00", 3: "01.01.00.00"}


def generate(rng, path, button_type):
    levels = rng.randint(1, 3)
    keys = {}
    described = {}
    counter = [0]

    def new_name():
        counter[0] += 1
        return "IDC_B%03d" % counter[0]

    def fill(prefix_fields, level):
        # prefix_fields: the fields before this level's place (the prefix included)
        many = rng.random() < 0.08 and level == 1
        count = rng.randint(100, 110) if many else rng.randint(3 if level == 1 else 1, 6 if level == 1 else 4)
        gap_at = rng.randint(2, count) if (count > 1 and rng.random() < 0.25) else None
        for n in range(1, count + 1):
            if n == gap_at:
                continue
            fields = prefix_fields + ["%02d" % n] + ["00"] * (levels - level)
            key = ".".join(fields)
            roll = rng.random()
            if roll < 0.05:
                keys[key] = ""  # an empty value ends the list as well
                continue
            name = new_name()
            keys[key] = name
            if roll > 0.12:  # else a name without a control section
                w = rng.randint(40, 120)
                h = rng.randint(8, 40)
                x = rng.randint(0, 30)
                y = rng.randint(0, 400)
                described[name] = (x, y, x + w, y + h)
            if level < levels and rng.random() < 0.6:
                fill(prefix_fields + ["%02d" % n], level + 1)

    fill(["01"], 1)
    config = configparser.ConfigParser(interpolation=None)
    config.optionxform = str
    config["dialog"] = {}
    for name, (l, t, r, b) in described.items():
        config[name] = {"type": button_type, "rect": "%d,%d,%d,%d" % (l, t, r, b)}
    config["IDC_NOTE"] = {"type": "CWOX_Static", "rect": "0,0,5,5"}
    config["TREE_ELEMENTS"] = {k: keys[k] for k in sorted(keys)}
    with open(path, "w") as f:
        config.write(f)


class Element:
    def __init__(self, name):
        self.name = name
        self.children = []
        self.expanded = False


def read_outline(path):
    config = configparser.ConfigParser(interpolation=None)
    config.optionxform = str
    config.read(path)
    section = config["TREE_ELEMENTS"]
    first = sorted(section.keys())[0]
    fields = first.split(".")
    root = Element("")

    def build(parent, path_fields, level):
        for n in range(1, 100):
            key = ".".join([fields[0]] + path_fields + ["%02d" % n] + ["00"] * (len(fields) - 2 - len(path_fields)))
            value = section.get(key, "").strip()
            if not value:
                return
            element = Element(value)
            parent.children.append(element)
            if len(path_fields) + 2 < len(fields):
                build(element, path_fields + ["%02d" % n], level + 1)

    build(root, [], 1)
    rects = {}
    for name in config.sections():
        if config[name].get("type") == "CWOX_UniButton" or name.startswith("IDC_B"):
            if "rect" in config[name]:
                rects[name] = tuple(int(v) for v in config[name]["rect"].split(","))
    return root, rects


def walk(element, depth, out):
    for child in element.children:
        out.append((depth, child))
        walk(child, depth + 1, out)


def stack(root, described, positions):
    def height(element):
        total = 0
        for c in element.children:
            if c.name not in described:
                continue
            total += described[c.name][3] - described[c.name][1]
            if c.expanded and c.children:
                total += height(c)
        return total

    def hide(element):
        for c in element.children:
            if c.name not in described:
                continue
            l, t, r, b = positions[c.name]
            positions[c.name] = (l, -(b - t), r, 0)
            hide(c)

    def place(element, parent_rect, depth):
        previous = None
        for c in element.children:
            if c.name in described:
                l, t, r, b = positions[c.name]
                w, h = r - l, b - t
                if previous is not None:
                    if previous.name in described:
                        t = positions[previous.name][3] + (height(previous) if previous.expanded else 0)
                elif parent_rect is not None:
                    t = parent_rect[3]
                else:
                    t = 0
                l = (parent_rect[0] if parent_rect is not None else 0) + 10 * depth
                positions[c.name] = (l, t, l + w, t + h)
                if c.children:
                    if c.expanded:
                        place(c, positions[c.name], depth + 1)
                    else:
                        hide(c)
            previous = c

    place(root, None, 0)


def main():
    rng = random.Random(int(sys.argv[1]))
    path = sys.argv[2] + "/Outline.ini"
    generate(rng, path, sys.argv[3] if len(sys.argv) > 3 else "CWOX_UniButton")
    root, described = read_outline(path)
    order = []
    walk(root, 0, order)
    for depth, element in order:
        print("T", depth, element.name)
    positions = dict(described)
    groups = [e for _, e in order if e.children and e.name in described]
    rounds = [[]] + [[rng.choice(groups)] for _ in range(4)] if groups else [[]]
    for toggles in rounds:
        for g in toggles:
            g.expanded = not g.expanded
            print("X", g.name)
        stack(root, described, positions)
        print("P")
        for name in sorted(described):
            print("R", name, *positions[name])


if __name__ == "__main__":
    main()
