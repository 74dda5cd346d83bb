#!/usr/bin/env python3
"""Outside checks of our standard MIDI files through mido and midicsv.

make DIR          writes fmt0.mid, fmt1.mid, fmt2.mid made by mido, and fmt1_smpte25.mid and
                  fmt0_smpte29.mid: the same with SMPTE divisions patched into their headers
compare MID DUMP  our events (DUMP: "seconds status d1 d2" per line, in our merged order)
                  against mido's reading of MID: same events, same order, times within 1 ms
csv MID DUMP      the same through midicsv's text (channel messages and system-exclusive)
delivery MID LOG OFFSET
                  the engine's delivery log (order status data1 data2 due delivered, in ms) of
                  MID's events sent at OFFSET ms: every event due within 2 ms of mido's time,
                  delivered in due order, never early
onsets OURS REF OFFSET
                  note onsets (aubioonset) of our engine's WAV render and of fluidsynth's render
                  of the same events, ours OFFSET ms later: the same onsets within 10 ms
"""
import subprocess
import sys

import mido


def make(folder):
    # Format 0: running status (mido writes it), system-exclusive, three tempo changes.
    f0 = mido.MidiFile(type=0, ticks_per_beat=480)
    t = mido.MidiTrack()
    t.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    t.append(mido.Message('program_change', channel=0, program=5, time=0))
    for i in range(8):
        t.append(mido.Message('note_on', note=60 + i, velocity=90, time=120))
        t.append(mido.Message('note_on', note=60 + i, velocity=0, time=60))
    t.append(mido.MetaMessage('set_tempo', tempo=1000000, time=0))
    t.append(mido.Message('sysex', data=[0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00], time=30))
    t.append(mido.Message('control_change', channel=3, control=7, value=100, time=200))
    t.append(mido.Message('pitchwheel', channel=3, pitch=-2000, time=17))
    t.append(mido.MetaMessage('set_tempo', tempo=350000, time=100))
    t.append(mido.Message('aftertouch', channel=3, value=44, time=333))
    t.append(mido.Message('note_off', channel=3, note=50, velocity=12, time=1000))
    f0.tracks.append(t)
    f0.save(folder + '/fmt0.mid')
    # Format 1: a tempo track and two music tracks with events on the same ticks.
    f1 = mido.MidiFile(type=1, ticks_per_beat=384)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage('set_tempo', tempo=600000, time=0))
    tempo.append(mido.MetaMessage('time_signature', numerator=3, denominator=4, time=0))
    tempo.append(mido.MetaMessage('set_tempo', tempo=400000, time=1536))
    tempo.append(mido.MetaMessage('set_tempo', tempo=750000, time=700))
    f1.tracks.append(tempo)
    for ch in (1, 2):
        tr = mido.MidiTrack()
        tr.append(mido.MetaMessage('track_name', name='part %d' % ch, time=0))
        for i in range(40):
            tr.append(mido.Message('note_on', channel=ch, note=40 + i, velocity=64 + ch, time=96))
            tr.append(mido.Message('note_off', channel=ch, note=40 + i, velocity=0, time=96 if ch == 1 else 77))
        tr.append(mido.Message('sysex', data=[0x7E, 0x7F, 0x09, 0x01], time=5))
        f1.tracks.append(tr)
    f1.save(folder + '/fmt1.mid')
    # Format 2: the same tracks read as one merged song.
    f1.type = 2
    f1.save(folder + '/fmt2.mid')
    # A first tempo change after tick 0: the music before it runs at 120 BPM.
    late = mido.MidiFile(type=1, ticks_per_beat=480)
    tempo = mido.MidiTrack()
    tempo.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
    tempo.append(mido.MetaMessage('set_tempo', tempo=1000000, time=960))
    tempo.append(mido.MetaMessage('set_tempo', tempo=300000, time=1000))
    late.tracks.append(tempo)
    late.tracks.append(notes_track(0, 30, 100, 140))
    late.save(folder + '/late_tempo.mid')
    # Format 1 with notes in track 0 beside its tempo events, and a second music track.
    own = mido.MidiFile(type=1, ticks_per_beat=960)
    first = notes_track(4, 25, 240, 360)
    first.insert(0, mido.MetaMessage('set_tempo', tempo=700000, time=0))
    first.insert(9, mido.MetaMessage('set_tempo', tempo=450000, time=0))
    own.tracks.append(first)
    own.tracks.append(notes_track(5, 25, 400, 170))
    own.save(folder + '/track0_notes.mid')
    # mido writes no SMPTE divisions: patch them into the headers of its files, with and without
    # tempo events (which SMPTE timing does not follow).
    patch_division(folder + '/fmt1.mid', folder + '/fmt1_smpte25.mid', 0xE728)  # -25 fps, 40 a frame
    patch_division(folder + '/fmt0.mid', folder + '/fmt0_smpte29.mid', 0xE364)  # -29 fps, 100 a frame
    plain = mido.MidiFile(type=1, ticks_per_beat=96)
    plain.tracks.append(notes_track(2, 30, 37, 11))
    plain.tracks.append(notes_track(3, 30, 13, 50))
    plain.save(folder + '/plain.mid')
    for name, division in SMPTE_FILES.items():
        source = folder + ('/late_tempo.mid' if name.endswith('_tempo') else '/plain.mid')
        patch_division(source, folder + '/' + name + '.mid', division)


def notes_track(channel, count, step, length):
    """A track of count notes on the channel, step ticks apart, each length ticks long."""
    tr = mido.MidiTrack()
    for i in range(count):
        tr.append(mido.Message('note_on', channel=channel, note=50 + i % 30, velocity=70, time=step if i else 0))
        tr.append(mido.Message('note_off', channel=channel, note=50 + i % 30, velocity=0, time=length))
    return tr


# SMPTE files by name: the frames-per-second code and the ticks per frame of the header.
SMPTE_FILES = {
    'smpte24': 0xE828, 'smpte25': 0xE764, 'smpte29': 0xE350, 'smpte30': 0xE20A,
    'smpte24_tempo': 0xE818, 'smpte25_tempo': 0xE728, 'smpte29_tempo': 0xE364, 'smpte30_tempo': 0xE250,
}


def patch_division(source, target, division):
    with open(source, 'rb') as f:
        data = bytearray(f.read())
    assert data[:4] == b'MThd'
    data[12:14] = division.to_bytes(2, 'big')
    with open(target, 'wb') as f:
        f.write(data)


def smpte_ticks_per_second(division):
    """Ticks per second of an SMPTE division (mido reads it as a negative number): frames per
    second (the code 29 is 29.97, the NTSC rate 30000/1001) times ticks per frame; None for ticks
    per quarter, which the tempo map times."""
    if division >= 0:
        return None
    division &= 0xFFFF
    fps = 256 - (division >> 8)
    per_frame = division & 0xFF
    return (30000 / 1001 if fps == 29 else fps) * per_frame


def expand(msg):
    """mido message -> our event tuples (status, d1, d2)."""
    if msg.type == 'sysex':
        return [(0xF0, 0xF0, 0)] + [(0xF0, b, 0) for b in msg.data] + [(0xF0, 0xF7, 0)]
    b = msg.bytes()
    b += [0] * (3 - len(b))
    return [(b[0], b[1], b[2])]


def mido_events(path):
    """The channel and system-exclusive events of every track, merged in time order (the lower
    track first on one tick), with their times in seconds: SMPTE ticks at their fixed rate,
    other files through the tempo events of track 0 (120 BPM before the first)."""
    mid = mido.MidiFile(path)
    per_second = smpte_ticks_per_second(mid.ticks_per_beat)
    if mid.type == 2:  # mido plays no format-2 files: merge and time through track 0's tempi
        mid.type = 1
    merged = mido.merge_tracks(mid.tracks)
    tempi = []
    tick = 0
    for msg in mid.tracks[0]:
        tick += msg.time
        if msg.type == 'set_tempo':
            if tempi and tempi[-1][0] == tick:
                tempi.pop()
            tempi.append((tick, msg.tempo))
    if not tempi or tempi[0][0] != 0:
        tempi.insert(0, (0, 500000))
    out = []
    tick = 0
    for msg in merged:
        tick += msg.time
        if msg.is_meta:
            continue
        if per_second:
            seconds = tick / per_second
        else:
            seconds, last_tick, tempo = 0.0, 0, tempi[0][1]
            for t, tp in tempi[1:]:
                if t > tick:
                    break
                seconds += mido.tick2second(t - last_tick, mid.ticks_per_beat, tempo)
                last_tick, tempo = t, tp
            seconds += mido.tick2second(tick - last_tick, mid.ticks_per_beat, tempo)
        for e in expand(msg):
            out.append((seconds,) + e)
    if not per_second:
        # Cross-check our tempo walk against mido's own playback times (the tempo events lie in
        # track 0).
        own = []
        now = 0.0
        for msg in mid:
            now += msg.time
            if not msg.is_meta:
                own.extend((now,) + e for e in expand(msg))
        assert len(own) == len(out), 'mido disagrees with itself'
        for a, b in zip(sorted(own), sorted(out)):
            assert abs(a[0] - b[0]) < 1e-6, (a, b)
    return out


def csv_events(path):
    text = subprocess.run(['midicsv', path], check=True, capture_output=True, text=True).stdout
    division, tempi, rows = 480, [], []
    for line in text.splitlines():
        f = [x.strip() for x in line.split(',')]
        track, tick, kind = int(f[0]), int(f[1]), f[2]
        if kind == 'Header':
            division = int(f[5])
        elif kind == 'Tempo':
            tempi.append((tick, int(f[3])))
        else:
            rows.append((tick, track, kind, f[3:]))
    codes = {'Note_on_c': 0x90, 'Note_off_c': 0x80, 'Control_c': 0xB0, 'Program_c': 0xC0,
             'Channel_aftertouch_c': 0xD0, 'Pitch_bend_c': 0xE0, 'Poly_aftertouch_c': 0xA0}
    out = []
    tempi = tempi or [(0, 500000)]
    for tick, _, kind, args in rows:
        seconds, last, tempo = 0.0, 0, tempi[0][1]
        for t, tp in tempi[1:]:
            if t > tick:
                break
            seconds += (t - last) * tempo / 1e6 / division
            last, tempo = t, tp
        seconds += (tick - last) * tempo / 1e6 / division
        if kind in codes:
            v = [int(x) for x in args]
            st = codes[kind] | v[0]
            if kind == 'Pitch_bend_c':
                out.append((seconds, st, v[1] & 0x7F, v[1] >> 7))
            elif len(v) == 2:
                out.append((seconds, st, v[1], 0))
            else:
                out.append((seconds, st, v[1], v[2]))
        elif kind == 'System_exclusive':
            data = [int(x) for x in args[1:]]
            out.append((seconds, 0xF0, 0xF0, 0))
            out.extend((seconds, 0xF0, b, 0) for b in data[:-1] if b != 0xF7)
            out.append((seconds, 0xF0, 0xF7, 0))
    return out


def ours(dump):
    rows = []
    with open(dump) as f:
        for line in f:
            s, st, a, b = line.split()
            rows.append((float(s), int(st), int(a), int(b)))
    return rows


def compare(theirs, mine, label):
    if len(theirs) != len(mine):
        print('%s: %d events, ours %d' % (label, len(theirs), len(mine)))
        return 1
    for i, (t, m) in enumerate(zip(theirs, mine)):
        if t[1:] != m[1:] or abs(t[0] - m[0]) > 0.001:
            print('%s: event %d differs: %r, ours %r' % (label, i, t, m))
            return 1
    return 0


def delivery(path, log, offset):
    theirs = mido_events(path)
    rows = []
    with open(log) as f:
        for line in f:
            order, st, a, b, due, done = (int(x) for x in line.split())
            rows.append((order, st, a, b, due, done))
    if len(rows) != len(theirs):
        print('delivery: %d jobs logged, mido has %d events' % (len(rows), len(theirs)))
        return 1
    worst = 0
    for i, r in enumerate(rows):
        if i and rows[i - 1][4] > r[4]:
            print('delivery: job %d delivered before an earlier one' % i)
            return 1
        if r[5] < r[4]:
            print('delivery: job %d delivered early: %r' % (i, r))
            return 1
        worst = max(worst, r[5] - r[4])
    # Jobs of equal due time keep their queueing order; match each to mido's events by content.
    pending = sorted(((round(t[0] * 1000) + offset, t[1], t[2], t[3]) for t in theirs))
    for r in rows:
        hit = next((k for k, p in enumerate(pending)
                    if p[1:] == r[1:4] and abs(p[0] - r[4]) <= 2), None)
        if hit is None:
            print('delivery: job %r not in mido\'s events within 2 ms' % (r,))
            return 1
        pending.pop(hit)
    # Lateness depends on the machine's load; only a stalled clock (a second) fails here.
    if worst > 1000:
        print('delivery: a job came %d ms late' % worst)
        return 1
    print('delivery: %d jobs, at most %d ms late' % (len(rows), worst))
    return 0


def onset_list(wav):
    text = subprocess.run(['aubioonset', '-i', wav], check=True, capture_output=True, text=True).stdout
    return [float(x) for x in text.split()]


def onsets(ours_wav, ref_wav, offset):
    ours, ref = onset_list(ours_wav), onset_list(ref_wav)
    ref = [t + offset / 1000.0 for t in ref]
    if not ref or len(ours) != len(ref):
        print('onsets: ours %r, fluidsynth %r' % (ours, ref))
        return 1
    for a, b in zip(ours, ref):
        if abs(a - b) > 0.010:
            print('onsets: %.4f against %.4f' % (a, b))
            return 1
    return 0


def main():
    if sys.argv[1] == 'make':
        make(sys.argv[2])
        return 0
    if sys.argv[1] == 'compare':
        return compare(mido_events(sys.argv[2]), ours(sys.argv[3]), 'mido')
    if sys.argv[1] == 'csv':
        return compare(csv_events(sys.argv[2]), ours(sys.argv[3]), 'midicsv')
    if sys.argv[1] == 'onsets':
        return onsets(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    if sys.argv[1] == 'delivery':
        return delivery(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    return 2


sys.exit(main())
