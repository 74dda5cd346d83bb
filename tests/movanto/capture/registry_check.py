#!/usr/bin/python3
"""Reads the capture presets' stored choice from the platform's registry store (its text form:
"[key]" lines, then "name"=dword:xxxxxxxx, @=hex:.. values) and checks it against what the test
saved: registry_check.py <user.reg> <preset key path> <type> <setup> [<exporter sub-key>]."""
import sys


def read_store(path):
    keys, current = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1]
                keys.setdefault(current.lower(), {})
                continue
            name, _, value = line.partition("=")
            keys[current.lower()][name.strip('"') if name != "@" else "@"] = value
    return keys


def dword(text):
    if not text.startswith("dword:"):
        raise SystemExit("not a dword: %r" % text)
    return int(text[len("dword:"):], 16)


def main():
    store, path, kind, setup = sys.argv[1], sys.argv[2], int(sys.argv[3], 0), int(sys.argv[4], 0)
    keys = read_store(store)
    values = keys.get(path.lower())
    if values is None:
        print("no key %s; keys: %s" % (path, sorted(keys)))
        return 1
    if dword(values.get("Type", "")) != kind or dword(values.get("Setup", "")) != setup:
        print("Type/Setup %r/%r, expected %#x/%#x" % (values.get("Type"), values.get("Setup"), kind, setup))
        return 1
    if len(sys.argv) > 5:
        sub = keys.get((path + "\\" + sys.argv[5]).lower())
        if not sub or not sub.get("@", "").startswith("hex:"):
            print("no exporter settings under %s\\%s" % (path, sys.argv[5]))
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
