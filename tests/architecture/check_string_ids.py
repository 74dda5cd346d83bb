#!/usr/bin/env python3
"""Every string id the sources name with `#define IDS_... N` has a text in resources/strings.

A missing text shows as an empty message box, an empty question or an empty file-type box, so a
define without a text is refused unless it is one of the few ids that are meant to stay empty.
"""
import pathlib
import re
import sys

# Ids with no text on purpose: the caller either passes a default of its own or only uses the id
# as a tag, and the value that is not a string id at all.
WITHOUT_TEXT = {
    "IDS_PROGRESS_EXTRACT": "progress tag, shown without a text",
    "IDS_PROGRESS_CUT": "progress tag, shown without a text",
    "IDS_PROGRESS_DELETE": "progress tag, shown without a text",
    "IDS_PROGRESS_STRETCHING": "progress tag, shown without a text",
    "IDS_PRESET_NONE": "read with the default \"None\"",
    "IDS_IMPORT_DESCRIPTION_NONE": "the description line starts empty",
    "IDS_GRAPHICS_LAYOUT_TITLE": "an empty title means no title",
    "IDS_ECHO_COUNT": "a count of strings, not a string id",
}

DEFINE = re.compile(r"^\s*#define\s+(IDS_\w+)\s+(\d+)\b", re.M)


def main(root: pathlib.Path) -> int:
    ids = set()
    for table in (root / "resources" / "strings").glob("*.tsv"):
        for line in table.read_text(encoding="utf-8").splitlines():
            if line and not line.startswith("#"):
                ids.add(int(line.split("\t", 1)[0]))
    missing = []
    for folder in ("movanto", "components", "hdauthor"):
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for name, value in DEFINE.findall(source.read_text(encoding="utf-8", errors="replace")):
                if int(value) not in ids and name not in WITHOUT_TEXT:
                    missing.append(f"{source.relative_to(root)}: {name} {value}")
    for line in missing:
        print("no text for", line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
