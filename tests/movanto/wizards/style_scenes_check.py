#!/usr/bin/env python3
"""The scene style run over a clip ffmpeg made, as the movie properties run it (movanto-style),
beside ffmpeg's own scene detection: the first track's clip boundaries lie where
select='gt(scene,0.3)',showinfo reports the cuts, within one frame, and the clips still cover the
whole clip without gaps.

  style_scenes_check.py MOVANTO_STYLE
"""
import configparser
import os
import re
import subprocess
import sys
import tempfile

RATE = 48000
FRAME = RATE // 25


def make_clip(path):
    # 12 s at 25 fps: testsrc2, then a solid red and a solid blue segment; a 1 kHz tone.
    subprocess.run(
        ['ffmpeg', '-v', 'error', '-y',
         '-f', 'lavfi', '-i', 'testsrc2=size=320x240:rate=25:duration=4',
         '-f', 'lavfi', '-i', 'color=c=red:size=320x240:rate=25:duration=4',
         '-f', 'lavfi', '-i', 'color=c=blue:size=320x240:rate=25:duration=4',
         '-f', 'lavfi', '-i', 'sine=frequency=1000:sample_rate=48000:duration=12',
         '-filter_complex', '[0:v][1:v][2:v]concat=n=3:v=1:a=0[v]',
         '-map', '[v]', '-map', '3:a', '-c:v', 'mjpeg', '-q:v', '3', '-c:a', 'pcm_s16le', path],
        check=True)


def ffmpeg_cuts(path):
    r = subprocess.run(['ffmpeg', '-v', 'info', '-i', path, '-vf', "select='gt(scene,0.3)',showinfo",
                        '-an', '-f', 'null', '-'], capture_output=True, text=True)
    return [float(t) for t in re.findall(r'pts_time:([0-9.]+)', r.stderr)]


def write_style(folder):
    os.makedirs(folder)
    ini = configparser.ConfigParser()
    ini.optionxform = str
    ini['Style'] = {'name': 'Scènes'}
    ini['1'] = {'name': 'Coupe', 'type': '4', 'file1': 'cut'}
    with open(os.path.join(folder, 'style.ini'), 'w') as f:
        ini.write(f)


def main():
    tool = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        clip = os.path.join(tmp, 'clip.avi')
        make_clip(clip)
        styles = os.path.join(tmp, 'Styles')
        write_style(os.path.join(styles, 'Scenes'))
        run = subprocess.run([tool, '--styles', styles, 'Scènes', clip], capture_output=True, text=True)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        pieces = [tuple(map(int, m)) for m in re.findall(r'piece (-?\d+) (-?\d+)', run.stdout)]
        cuts = ffmpeg_cuts(clip)
        print('pieces', pieces)
        print('ffmpeg cuts', cuts)
        if len(cuts) != 2:
            print('ffmpeg did not find the two cuts of the fixture')
            return 1
        boundaries = [p[0] for p in pieces[1:]]
        if len(boundaries) != len(cuts):
            print('expected', len(cuts), 'boundaries, got', boundaries)
            return 1
        for b, c in zip(boundaries, cuts):
            if abs(b - c * RATE) > FRAME:
                print('boundary', b, 'is more than a frame from the cut at', c, 's')
                return 1
        for a, b in zip(pieces, pieces[1:]):
            if a[1] != b[0]:
                print('gap or overlap between', a, b)
                return 1
        if pieces[0][0] != 0 or abs(pieces[-1][1] - 12 * RATE) > FRAME:
            print('the clips do not cover the clip:', pieces[0], pieces[-1])
            return 1
    print('ok')
    return 0


if __name__ == '__main__':
    sys.exit(main())
