#!/usr/bin/python3
"""Outside reader of the requesters' remembered answers.

dump FILE      prints the entries of section "Hidden Dialogs" as key=value lines (file order,
               as configparser.RawConfigParser reads them), or NONE without the section.
box ID TEXT    the box key: ID, "*", the first 8 hex digits of hashlib.md5 of TEXT (UTF-8).
line FILE N    the source-line key: hashlib.md5 of FILE followed by N, 32 hex digits.
"""
import configparser
import hashlib
import sys


def main():
    what = sys.argv[1]
    if what == "dump":
        parser = configparser.RawConfigParser(strict=False, interpolation=None)
        parser.optionxform = str
        try:
            with open(sys.argv[2], encoding="utf-8") as f:
                parser.read_file(f)
        except FileNotFoundError:
            pass
        if not parser.has_section("Hidden Dialogs"):
            print("NONE")
            return
        for key, value in parser.items("Hidden Dialogs"):
            print(f"{key}={value}")
    elif what == "box":
        digest = hashlib.md5(sys.argv[3].encode("utf-8")).hexdigest()
        print(sys.argv[2] + ("*" + digest[:8] if sys.argv[3] else ""))
    elif what == "line":
        print(hashlib.md5((sys.argv[2] + sys.argv[3]).encode("utf-8")).hexdigest())


if __name__ == "__main__":
    main()
