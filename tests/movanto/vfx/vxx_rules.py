#!/usr/bin/env python3
"""Which plug-in description files are valid, by configparser and the rules of the description:
prints "<file> 1" or "<file> 0" for every file named on the command line."""
import configparser
import os
import re
import sys

SECTION = "ORVEL VFX Plugin"
GUID = re.compile(r"\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}")


def valid(path):
    ext = os.path.splitext(path)[1].lower()
    fallback = ext in (".t3d", ".m3d")
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        with open(path, encoding="latin-1") as f:
            parser.read_file(f)
    except (configparser.Error, OSError):
        return fallback
    if not parser.has_section(SECTION):
        return fallback
    s = parser[SECTION]
    kind = s.get("PluginType", "").strip().lower()
    interface = s.get("Interface", "").strip().lower()
    creation = s.get("Creation", "").strip().lower()
    dll = s.get("ComDll", "").strip()
    key = s.get("RegKey", "").strip()
    ok = kind in ("transition", "singlefx") and interface == "iwoxvfxplugin" and creation in ("cocreate", "comdll")
    if creation == "comdll":
        ok = ok and dll != "" and len(dll) < 260 and not re.search(r"[/\\:]", dll) and dll not in (".", "..")
    if creation == "cocreate":
        ok = ok and GUID.fullmatch(key) is not None
    return ok or fallback


for name in sys.argv[1:]:
    print(os.path.basename(name), 1 if valid(name) else 0)
