#!/usr/bin/env python3
"""Makes an audio-CD image in a folder: sox tones padded to whole sectors in disc.bin and the
disc.cue that lists them as tracks. Arguments: the folder, then one sox synth tail per track,
e.g. "1.2 sine 330 vol 0.3"."""
import subprocess
import sys

folder, tones = sys.argv[1], sys.argv[2:]
starts = []
with open(folder + '/disc.bin', 'wb') as out:
    for tone in tones:
        raw = subprocess.run(['sox', '-n', '-r', '44100', '-b', '16', '-c', '2', '-e', 'signed', '-t', 'raw', '-',
                              'synth'] + tone.split(), check=True, capture_output=True).stdout
        raw += bytes(-len(raw) % 2352)
        starts.append(out.tell() // 2352)
        out.write(raw)


def msf(s):
    return '%02d:%02d:%02d' % (s // 4500, s // 75 % 60, s % 75)


with open(folder + '/disc.cue', 'w') as cue:
    cue.write('FILE "disc.bin" BINARY\n')
    for i, s in enumerate(starts):
        cue.write('  TRACK %02d AUDIO\n    INDEX 01 %s\n' % (i + 1, msf(s)))
