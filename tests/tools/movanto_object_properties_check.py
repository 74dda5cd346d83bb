#!/usr/bin/python3
"""The object properties dialog through movanto-edit's object-properties, which runs the movie
document's command 33072 as Ctrl+E does: on sox files the information page shows the bits and
channels soxi gives, the rate soxi gives, the size stat gives (in the dialog's "%.1f Ko" form) and
the last write date gives ("%d.%m.%Y %H:%M:%S", local time) (each file in a movie of its rate, which
reads it as it is); a name of 40 characters typed into
the dialog is kept as its first 29; a movie without objects shows no dialog.
Usage: movanto_object_properties_check.py PATH_TO_MOVANTO_EDIT"""
import os
import re
import subprocess
import sys
import tempfile

import edit_script
from edit_script import check, failures
from sound_files import sox, soxi

TOOL = sys.argv[1]


def edit(work, script, *args):
    return edit_script.edit(TOOL, work, script, *args)


def fields(out):
    """Each showing of the dialog: its fields by control id."""
    shown, current = [], None
    for line in out.splitlines():
        m = re.match(r'field (\d+) "(.*)"$', line)
        if not m:
            continue
        if m.group(1) == "532" or current is None:
            current = {}
            shown.append(current)
        current[int(m.group(1))] = m.group(2)
    return shown


def size_text(path):
    n = int(subprocess.run(["stat", "-c", "%s", path], capture_output=True, text=True, check=True).stdout)
    if n < 1024:
        return "%d octet(s)" % n
    return ("%.1f Mo" % (n / 1048576.0)) if n > 0xFFFFF else ("%.1f Ko" % (n / 1024.0))


def date_text(path):
    return subprocess.run(["date", "-r", path, "+%d.%m.%Y %H:%M:%S"], capture_output=True, text=True,
                          check=True).stdout.strip()


with tempfile.TemporaryDirectory() as work:
    for rate, bits, channels in ((48000, 16, 1), (44100, 24, 2)):
        wav = os.path.join(work, "tone%d.wav" % channels)
        sox("-n", "-r", str(rate), "-b", str(bits), "-c", str(channels), wav, "synth", "1.5", "sine", "440")
        name = "n" * 40
        rc, out, err = edit(work, "place %s 0 0\nselect 0 0\nobject-properties %s\nobject-properties\n" % (wav, name),
                            "--save", os.path.join(work, "m%d.ovq" % channels), "new:2:%d" % rate)
        check(rc == 0, "the script on %s ran: %s" % (wav, err))
        shown = fields(out)
        check(len(shown) == 2, "the dialog was shown twice: %s" % out)
        if len(shown) != 2:
            continue
        f = shown[0]
        b, c = soxi("-b", wav), soxi("-c", wav)
        check(f.get(534) == (b + " bit (Mono)" if c == "1" else "%s bit (%s canaux)" % (b, c)),
              "bits and channels as soxi (%s, %s): %s" % (b, c, f.get(534)))
        check(f.get(535) == soxi("-r", wav) + " échantillons/s", "the rate as soxi: %s" % f.get(535))
        check(f.get(545) == size_text(wav), "the size as stat: %s, %s" % (f.get(545), size_text(wav)))
        check(f.get(546) == date_text(wav), "the date as date: %s, %s" % (f.get(546), date_text(wav)))
        check(f.get(540) == "00h 00min 01s 500ms", "the file's duration: %s" % f.get(540))
        check(shown[1].get(532) == name[:29], "the name typed is kept as 29 characters: %s" % shown[1].get(532))
    rc, out, err = edit(work, "object-properties\n", "--save", os.path.join(work, "none.ovq"), "new:1")
    check(rc != 0 and "no object" in err and "field" not in out, "a movie without objects shows nothing: %d %s"
          % (rc, err))

if failures:
    sys.exit(1)
print("ok")
