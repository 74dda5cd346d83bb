#!/usr/bin/python3
"""Judges aspects and fits from outside: ffprobe's sample_aspect_ratio and display_aspect_ratio of
the clips, and the white box numpy finds in ffmpeg's scale-and-pad of a white source."""
import json
import os
import subprocess
import sys

import numpy as np


def ratio(text):
    a, b = text.split(':')
    return float(a) / float(b)


bad = 0
cases = 0
lines = open(sys.argv[1]).read().splitlines()
work = sys.argv[2]
for line in lines:
    f = line.split()
    if f[0] == 'A':
        path, par, dar = f[1], float(f[2]), float(f[3])
        info = json.loads(subprocess.check_output(
            ['ffprobe', '-v', 'error', '-select_streams', 'v:0', '-show_entries',
             'stream=width,height,sample_aspect_ratio,display_aspect_ratio', '-of', 'json', path]))
        s = info['streams'][0]
        sar = ratio(s.get('sample_aspect_ratio', '1:1'))
        want_dar = ratio(s['display_aspect_ratio']) if 'display_aspect_ratio' in s else s['width'] / s['height']
        if abs(sar - par) > 1e-3 or abs(want_dar - dar) > 1e-3:
            bad += 1
            print('aspect', path, 'ours', par, dar, 'ffprobe', sar, want_dar)
        cases += 1
    elif f[0] == 'F':
        sw, sh, dw, dh, l, t, r, b, cw, ch = map(int, f[1:])
        raw = os.path.join(work, 'fit.raw')
        for mode in ('decrease', 'increase'):
            vf = 'scale=%d:%d:force_original_aspect_ratio=%s' % (dw, dh, mode)
            if mode == 'decrease':
                vf += ',pad=%d:%d:-1:-1:color=black' % (dw, dh)
            subprocess.check_call(['ffmpeg', '-v', 'error', '-y', '-f', 'lavfi', '-i',
                                   'color=white:s=%dx%d:d=0.04' % (sw, sh), '-vf', vf, '-frames:v', '1',
                                   '-pix_fmt', 'gray', '-f', 'rawvideo', raw])
            data = np.fromfile(raw, dtype=np.uint8)
            if mode == 'decrease':
                img = data.reshape(dh, dw)
                ys, xs = np.nonzero(img > 128)
                box = (xs.min(), ys.min(), xs.max() + 1, ys.max() + 1)
                if max(abs(box[0] - l), abs(box[1] - t), abs(box[2] - r), abs(box[3] - b)) > 1:
                    bad += 1
                    print('fit', (sw, sh), (dw, dh), 'ours', (l, t, r, b), 'ffmpeg', box)
            else:
                # the covering size: ffmpeg's scaled frame
                out = json.loads(subprocess.check_output(
                    ['ffprobe', '-v', 'error', '-f', 'lavfi', '-i',
                     'color=white:s=%dx%d:d=0.04,%s' % (sw, sh, vf), '-show_entries', 'stream=width,height',
                     '-of', 'json']))['streams'][0]
                if abs(out['width'] - cw) > 1 or abs(out['height'] - ch) > 1:
                    bad += 1
                    print('cover', (sw, sh), (dw, dh), 'ours', (cw, ch), 'ffmpeg', (out['width'], out['height']))
            cases += 1
print('cases', cases, 'bad', bad)
sys.exit(1 if bad or cases < 40 else 0)
