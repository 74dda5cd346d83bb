#!/usr/bin/env python3
"""Styles run over three clips ffmpeg made, imported one after the other as the movie properties
import them (movanto-style --import), the saved movie exported with movanto-export and read by
outside tools:

  scene  the scene style (one "cut" entry, no music): the first track's boundaries lie where
         ffmpeg's select='gt(scene,0.3)',showinfo sees the cuts of each clip, within one frame;
         the DV export's duration (ffprobe) is the movie's end.
  music  the music style (a bar entry, cut transitions) over a sox click track at 120 BPM, as Ogg
         with its bars and beats in "_MarkerCount"/"Marker%lu" comments (vorbiscomment): the
         WAVE export's duration (soxi) is the movie's end within a frame; sox stats finds the last
         half second quieter than the second before it and its click below the same beat's a bar
         earlier (the music fades); every clip is one bar (2 s) long and every cut lies on a bar
         within a frame, where aubioonset hears a click within a frame.

  style_music_check.py MOVANTO_STYLE MOVANTO_EXPORT scene|music
"""
import configparser
import os
import re
import subprocess
import sys
import tempfile

RATE = 48000
FRAME = RATE // 25
BAR = 2 * RATE  # 120 BPM, four beats


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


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
    r = run(['ffmpeg', '-v', 'info', '-i', path, '-vf', "select='gt(scene,0.3)',showinfo", '-an', '-f', 'null', '-'])
    return [float(t) for t in re.findall(r'pts_time:([0-9.]+)', r.stderr)]


def make_click_track(folder, tmp, seconds=50):
    # A loud high click on each bar, a softer low one on the other beats.
    hi, lo, bar, wav = (os.path.join(tmp, n) for n in ('hi.wav', 'lo.wav', 'bar.wav', 'music.wav'))
    subprocess.run(['sox', '-n', '-r', str(RATE), '-c', '1', hi, 'synth', '0.03', 'sine', '2000',
                    'fade', '0', '0.03', '0.025', 'pad', '0', '0.47'], check=True)
    subprocess.run(['sox', '-n', '-r', str(RATE), '-c', '1', lo, 'synth', '0.03', 'sine', '1000', 'vol', '0.5',
                    'fade', '0', '0.03', '0.025', 'pad', '0', '0.47'], check=True)
    subprocess.run(['sox', hi, lo, lo, lo, bar], check=True)
    subprocess.run(['sox', bar, wav, 'repeat', str(seconds // 2 - 1)], check=True)
    ogg = os.path.join(folder, 'clicks.ogg')
    subprocess.run(['sox', '-V1', wav, '-C', '5', ogg], check=True)
    tags, n = [], 0
    for beat in range(1, seconds * 2):
        n += 1
        tags += ['-t', 'Marker%d=%d %s' % (n, beat * RATE // 2, 'BAR' if beat % 4 == 0 else 'QUARTER')]
    subprocess.run(['vorbiscomment', '-w', '-t', '_MarkerCount=%d' % n] + tags + [ogg], check=True)
    for f in (hi, lo, bar, wav):
        os.remove(f)


def write_style(folder, sections):
    os.makedirs(folder)
    ini = configparser.ConfigParser()
    ini.optionxform = str
    for name, values in sections.items():
        ini[name] = values
    with open(os.path.join(folder, 'style.ini'), 'w') as f:
        ini.write(f)


def apply_style(tool, tmp, style, clips, save):
    styles, music = os.path.join(tmp, 'Styles'), os.path.join(tmp, 'Music')
    r = run([tool, '--styles', styles, '--music', music, '--save', save, '--import', style] + clips, cwd=tmp)
    if r.returncode != 0:
        print(r.stdout, r.stderr)
        return None
    pieces = [tuple(map(int, m)) for m in re.findall(r'piece (-?\d+) (-?\d+)', r.stdout)]
    end = int(re.search(r'end (-?\d+)', r.stdout).group(1))
    return pieces, end


def export(tool, tmp, movie, out):
    r = run([tool, movie, out], cwd=tmp)
    if r.returncode != 0 or not os.path.exists(out):
        print('movanto-export failed', r.stdout, r.stderr)
        return False
    return True


def level_db(path, start, length, what='RMS lev dB'):
    r = run(['sox', path, '-n', 'trim', str(start), str(length), 'stats'])
    m = re.search(what + r'\s+(-?[0-9.inf]+)', r.stderr)
    return float(m.group(1)) if m else None


def check_scene(style_tool, export_tool, tmp, clips):
    pieces_end = apply_style(style_tool, tmp, 'Scènes', clips, os.path.join(tmp, 'scene.OVQ'))
    if not pieces_end:
        return 1
    pieces, end = pieces_end
    expected, offset = [], 0.0
    for c in clips:
        cuts = ffmpeg_cuts(c)
        if len(cuts) != 2:
            print('ffmpeg did not find the two cuts of', c, cuts)
            return 1
        expected += [offset + t for t in cuts] + [offset + 12.0]
        offset += 12.0
    boundaries = [p[1] for p in pieces]
    print('boundaries', [b / RATE for b in boundaries], 'ffmpeg', expected)
    if len(boundaries) != len(expected) or any(abs(b - e * RATE) > FRAME for b, e in zip(boundaries, expected)):
        print('the first track is not cut where ffmpeg sees the scenes')
        return 1
    dv = os.path.join(tmp, 'scene.avi')
    if not export(export_tool, tmp, os.path.join(tmp, 'scene.OVQ'), dv):
        return 1
    duration = float(run(['ffprobe', '-v', 'error', '-show_entries', 'format=duration', '-of', 'csv=p=0', dv]).stdout)
    os.remove(dv)
    print('DV duration', duration, 'movie end', end / RATE)
    if abs(duration * RATE - end) > FRAME:
        print('the DV export is not as long as the movie')
        return 1
    return 0


def check_music(style_tool, export_tool, tmp, clips):
    pieces_end = apply_style(style_tool, tmp, 'Musique', clips, os.path.join(tmp, 'music.OVQ'))
    if not pieces_end:
        return 1
    pieces, end = pieces_end
    wav = os.path.join(tmp, 'music.wav')
    if not export(export_tool, tmp, os.path.join(tmp, 'music.OVQ'), wav):
        return 1
    return judge_music_export(wav, pieces, end)


def judge_music_export(wav, pieces, end):
    """The WAVE export of a music style run: as long as the movie, fading out, its clips one bar
    long and every cut on a bar where aubioonset hears a click. pieces: the first track's clips
    (start, end) in samples."""
    duration = float(run(['soxi', '-D', wav]).stdout)
    print('pieces', [(a / RATE, b / RATE) for a, b in pieces], 'end', end / RATE, 'WAVE', duration)
    if abs(duration * RATE - end) > FRAME:
        print('the WAVE export is not as long as the movie')
        return 1
    # The original sound goes on at its level; the music fades over the last second: the last
    # half second is quieter, and its click is well below the same beat's a bar earlier.
    tail, before = level_db(wav, duration - 0.5, 0.5), level_db(wav, duration - 1.5, 1.0)
    click, earlier = (level_db(wav, t, 0.03, 'Pk lev dB') for t in (duration - 0.5, duration - 2.5))
    print('RMS of the last half second', tail, 'dB, of the second before', before, 'dB; the last click',
          click, 'dB, a bar earlier', earlier, 'dB')
    if None in (tail, before, click, earlier) or not tail < before or not click < earlier - 3.0:
        print('the music does not fade out')
        return 1
    onsets = [float(t) for t in run(['aubioonset', '-i', wav]).stdout.split()]
    cuts = [p[1] for p in pieces[:-1]]
    if len(cuts) < 3:
        print('too few cuts to judge:', cuts)
        return 1
    # The bar entry asks for clips of one bar: the scene cuts alone (every 4 s) would be on bars too.
    for a, b in pieces:
        if abs((b - a) - BAR) > FRAME:
            print('the clip', a / RATE, b / RATE, 'is not one bar long')
            return 1
    for c in cuts:
        if abs(c - round(c / BAR) * BAR) > FRAME:
            print('cut at', c / RATE, 's is not on a bar')
            return 1
        if not any(abs(o * RATE - c) <= FRAME for o in onsets):
            print('aubioonset hears no click at the cut at', c / RATE, 's:', onsets)
            return 1
    return 0


def main():
    style_tool, export_tool, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as tmp:
        clips = []
        for i in range(3):
            clips.append(os.path.join(tmp, 'clip%d.avi' % (i + 1)))
            make_clip(clips[-1])
        styles, music = os.path.join(tmp, 'Styles'), os.path.join(tmp, 'Music')
        os.makedirs(music)
        write_style(os.path.join(styles, 'Scenes'), {'Style': {'name': 'Scènes'},
                                                     '1': {'name': 'Coupe', 'type': '4', 'file1': 'cut'}})
        write_style(os.path.join(styles, 'Musique'), {'Style': {'name': 'Musique'},
                                                      'Sound': {'file': 'clicks.ogg'},
                                                      '1': {'name': 'Barres', 'type': '13', 'minlength': '1'},
                                                      '2': {'name': 'Coupe', 'type': '4', 'file1': 'cut'}})
        make_click_track(music, tmp)
        status = check_scene(style_tool, export_tool, tmp, clips) if mode == 'scene' else \
            check_music(style_tool, export_tool, tmp, clips)
    print('ok' if status == 0 else 'FAILED')
    return status


if __name__ == '__main__':
    sys.exit(main())
