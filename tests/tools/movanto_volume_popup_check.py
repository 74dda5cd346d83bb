#!/usr/bin/python3
"""The movie's volume popup through movanto-edit: on two sox tones at -30 dBFS placed on two
tracks, the popup's slider at its top stores 655350 on every audio object (the tool's dump) and
the mixdown is 10 times as loud as the mixdown at unity (numpy's rms); the middle position stores
unity; a movie without sound gets no popup.
Usage: movanto_volume_popup_check.py PATH_TO_MOVANTO_EDIT"""
import os
import subprocess
import sys
import tempfile

import numpy as np

import edit_script
from edit_script import check, failures
from sound_files import frames, sox

TOOL = sys.argv[1]


def edit(work, script, *args):
    return edit_script.edit(TOOL, work, script, *args)


def rms(x):
    return float(np.sqrt(np.mean(x.astype(float) ** 2)))


with tempfile.TemporaryDirectory() as work:
    tone = os.path.join(work, "tone.wav")
    sox("-n", "-r", "48000", "-b", "16", "-c", "1", tone, "synth", "2", "sine", "440", "vol", "-30dB")
    two = "place %s 0 0\nsource 0 2s\nplace %s 1 2s\nsource 0 2s\n" % (tone, tone)
    levels = {}
    for position, volume in ((400, 65535), (600, 655350), (0, 655)):
        mix = os.path.join(work, "mix%d.wav" % position)
        rc, dump, err = edit(work, two + "volume-popup %d\ndump\n" % position, "--save",
                             os.path.join(work, "m%d.ovq" % position), "--mixdown", mix, "new:2")
        check(rc == 0, "the script with the popup at %d ran: %s" % (position, err))
        if rc != 0:
            continue
        objects = [l for l in dump.splitlines() if l.startswith("track")]
        check(len(objects) == 2 and all(l.endswith("volume %d" % volume) for l in objects),
              "position %d stores %d on both objects: %s" % (position, volume, dump))
        levels[position] = rms(frames(mix))
    if len(levels) == 3:
        for position, gain in ((600, 10.0), (0, 655 / 65535)):
            ratio = levels[position] / levels[400]
            check(abs(ratio - gain) < 0.005 * gain, "position %d: mixdown rms %.4f times unity's, expected %.4f"
                  % (position, ratio, gain))
    rc, _, err = edit(work, "volume-popup 600\n", "--save", os.path.join(work, "none.ovq"), "new:1")
    check(rc != 0 and "no audio object" in err, "a movie without sound gets no popup: %d %s" % (rc, err))
    rc, _, err = edit(work, two + "volume-popup 601\n", "--save", os.path.join(work, "bad.ovq"), "new:2")
    check(rc != 0 and "slider position" in err, "a position beyond the slider is refused: %s" % err)

if failures:
    sys.exit(1)
print("ok")
