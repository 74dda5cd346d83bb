#!/usr/bin/python3
"""The jobs a scripted arrangement of two MIDI objects should deliver, modelled from mido's
reading of the song, against the engine's delivery log.

  make DIR                 writes DIR/song.mid (format 0, 480 ticks, 120 BPM)
  check SONG LOG STOP_MS   compares LOG with the model (STOP_MS: engine time of the stop)

The arrangement (48 kHz, 120 BPM, 4/4): object A on channel 0 plays the song from 0 s to 2 s,
quantised to 16 notes per bar; object B plays the song's first 0.5 s as a loop, three passes,
mapped to channel 1. Playback starts at 0.5 s (both objects are chased) and stops at 1.8 s.
"""
import math
import sys

import mido

START = 0.5
STOP = 1.8
GRID_MS = 4 * 60000 / (120 * 16)
LOOP = 0.5
B_END = 1.5
A_END = 2.0
SKIPPED_CHASE = {0, 6, 32, 38, 98, 99, 100, 101}


def make(folder):
    mid = mido.MidiFile(type=0, ticks_per_beat=480)
    tr = mido.MidiTrack()
    mid.tracks.append(tr)
    tr.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
    script = [
        (0.0, mido.Message('program_change', channel=0, program=10)),
        (0.0, mido.Message('control_change', channel=0, control=7, value=100)),
        (0.25, mido.Message('control_change', channel=0, control=10, value=30)),
        (0.3, mido.Message('note_on', channel=0, note=60, velocity=100)),
        (0.6, mido.Message('note_off', channel=0, note=60, velocity=0)),
        (0.9, mido.Message('note_on', channel=0, note=64, velocity=90)),
        (1.2, mido.Message('note_off', channel=0, note=64, velocity=0)),
        (1.3, mido.Message('note_on', channel=0, note=67, velocity=80)),
        (1.9, mido.Message('note_on', channel=0, note=72, velocity=70)),
        (1.95, mido.Message('note_off', channel=0, note=72, velocity=0)),
    ]
    now = 0
    for t, msg in script:
        tick = round(t * 960)  # 480 ticks a beat, two beats a second
        tr.append(msg.copy(time=tick - now))
        now = tick
    mid.save(folder + '/song.mid')


def song_events(path):
    out, t = [], 0.0
    for msg in mido.MidiFile(path):
        t += msg.time
        if not msg.is_meta:
            out.append((t, msg))
    return out


def triple(msg, channel):
    if msg.type == 'note_on' and msg.velocity > 0:
        return (0x90 | channel, msg.note, msg.velocity)
    if msg.type in ('note_on', 'note_off'):
        return (0x80 | channel, msg.note, 0)
    if msg.type == 'control_change':
        return (0xB0 | channel, msg.control, msg.value)
    if msg.type == 'program_change':
        return (0xC0 | channel, msg.program, 0)
    raise ValueError(msg)


def chase(events, until, channel):
    program, controllers = None, {}
    for t, msg in events:
        if t >= until:
            break
        if msg.type == 'program_change':
            program = msg.program
        elif msg.type == 'control_change':
            controllers[msg.control] = msg.value
    jobs = []
    if program is not None:
        jobs.append((0, 0xC0 | channel, program, 0))
    for cc in sorted(controllers):
        if cc not in SKIPPED_CHASE:
            jobs.append((0, 0xB0 | channel, cc, controllers[cc]))
    return jobs


def ms(position):
    return (position - START) * 1000


def model(events, stop_ms):
    jobs = []
    # Object A: chased, then quantised notes; its note-offs move with their note-ons.
    jobs += chase(events, START, 0)
    shift, sounding = {}, set()
    for t, msg in events:
        if t < START or t >= min(STOP, A_END):
            continue
        st, d1, d2 = triple(msg, 0)
        due = ms(t)
        if st == 0x90:
            q = math.floor(t * 1000 / GRID_MS + 0.5) * GRID_MS
            shift[d1] = q - t * 1000
            due += shift[d1]
            sounding.add(d1)
        elif st == 0x80:
            due += shift.get(d1, 0)
            sounding.discard(d1)
        jobs.append((due, st, d1, d2))
    # Notes still sounding at the stop end 8 ms after it.
    jobs += [(stop_ms + 8, 0x80, n, 0) for n in sorted(sounding)]
    # Object B: chased, then pass after pass of the loop; a pass reaching the loop end ends its
    # notes 1 ms after the wrap, the object's end (a buffer edge) at once.
    jobs += chase(events, START, 1)
    sounding = set()
    for k in range(int(B_END / LOOP)):
        begin = k * LOOP
        for t, msg in events:
            pos = begin + t
            if t >= LOOP or pos < START:
                continue
            st, d1, d2 = triple(msg, 1)
            if st & 0xF0 == 0x90:
                sounding.add(d1)
            elif st & 0xF0 == 0x80:
                sounding.discard(d1)
            jobs.append((ms(pos), st, d1, d2))
        wrap = begin + LOOP
        if wrap >= START:
            extra = 1 if wrap < B_END else 0
            jobs += [(ms(wrap) + extra, 0x81, n, 0) for n in sorted(sounding)]
            sounding = set()
    return jobs


def check(song, log, stop_ms):
    want = sorted(model(song_events(song), stop_ms))
    rows = []
    with open(log) as f:
        for line in f:
            order, st, a, b, due, done = (int(x) for x in line.split())
            rows.append((st, a, b, due, done))
    if len(rows) != len(want):
        print('arrangement: %d jobs logged, the model has %d' % (len(rows), len(want)))
        print('logged: %r' % sorted((r[3],) + r[:3] for r in rows))
        print('model:  %r' % want)
        return 1
    late = 0
    for r in rows:
        hit = next((k for k, w in enumerate(want) if w[1:] == r[:3] and abs(w[0] - r[3]) <= 2), None)
        if hit is None:
            print('arrangement: job %r (due %d) not in the model within 2 ms' % (r[:3], r[3]))
            print('model: %r' % want)
            return 1
        want.pop(hit)
        # Jobs queued ahead go out at their time; the stop sends what is left at once.
        if r[3] < stop_ms:
            if r[4] < r[3]:
                print('arrangement: job %r delivered early' % (r,))
                return 1
            late = max(late, r[4] - r[3])
    # Lateness depends on the machine's load; only a stalled clock (a second) fails here.
    if late > 1000:
        print('arrangement: a job came %d ms late' % late)
        return 1
    print('arrangement: %d jobs as modelled, at most %d ms late' % (len(rows), late))
    return 0


def main():
    if sys.argv[1] == 'make':
        make(sys.argv[2])
        return 0
    if sys.argv[1] == 'check':
        return check(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    return 2


if __name__ == '__main__':
    sys.exit(main())
