#!/usr/bin/env python3
"""Splits of paths read from a file (path, drive, directory, file name, extension, full path; tab
separated) against Python's own path readers: posixpath for native paths, ntpath.splitdrive for the
server and share of network paths, urllib.parse for URLs. Prints each disagreement; exit 1 on any."""
import ntpath
import posixpath
import sys
import urllib.parse


def expected(path):
    if path.startswith("//"):
        drive, rest = ntpath.splitdrive(path)
        if not rest and drive.count("/") == 3:
            rest = "/"  # a bare share stands at its root
    elif "://" in path:
        u = urllib.parse.urlsplit(path)
        drive, rest = u.scheme + "://" + u.netloc, u.path
        if not rest:
            return drive, "", "", ""
    else:
        drive, rest = "", path
    head, base = posixpath.split(rest)
    directory = head if head.endswith("/") or not head else head + "/"
    name, ext = posixpath.splitext(base)
    return drive, directory, name, ext


def main():
    bad = 0
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            path, *parts = line.rstrip("\n").split("\t")
            full = parts.pop()
            want = expected(path)
            if tuple(parts) != want or full != "".join(want):
                bad += 1
                print("%r: split %r, full %r; expected %r" % (path, parts, full, want))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
