#!/usr/bin/env python3
"""Writes a movie file ("KVOR" arrangement, ".OVQ") of many objects as an outside program would,
from the layout tables of the format (record_fields.py): the header, the media list naming one
WAVE file, the tracks with one object list per object, and the settings record.

usage: large_movie_writer.py MOVIE WAVE OBJECTS [TRACKS]

The other tracks hold the objects, 1 s each, 1.2 s apart; the first track holds one object named
"cible" of 2 s in the middle of the movie (on a whole second); all play the WAVE file from its
start."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "movanto", "project", "data"))
import record_fields  # noqa: E402

RATE = 48000
TARGET = "cible"


def record(cid, values):
    """The record of the chunk id with the named fields set (the others zero), whole."""
    size, fields = record_fields.LAYOUTS[cid]
    b = bytearray(size)
    layout = {name: (offset, fmt) for name, offset, fmt in fields}
    for name, value in values.items():
        offset, fmt = layout[name]
        if isinstance(fmt, tuple):
            raw = value.encode()[:fmt[1] - 1]
            b[offset:offset + len(raw)] = raw
        else:
            struct.pack_into(fmt, b, offset, value)
    return bytes(b)


def chunk(cid, payload):
    return cid + struct.pack("<I", len(payload)) + payload + (b"\0" if len(payload) & 1 else b"")


def form_list(kind, payload):
    return chunk(b"LIST", kind + payload)


def object_list(name, start, end, length):
    return form_list(b"objs", chunk(b"objc", record(b"objc", {
        "start_sample": 0, "end_sample": length, "start_time": start, "end_time": end, "file_backed": 128,
        "flags": 2048, "source_word1": -30000, "source_word2": 30000, "volume": 65535, "name": name,
        "word176": -1, "position_factor": 1.0, "word204": 512, "word228": -1, "word264": -1, "audio_stream": -1,
        "orig_end_sample": length})))


def layout(objects, tracks):
    """(track, name, start, end) of every object, in samples: the one of the first track first."""
    placed = []
    for i in range(objects - 1):
        track = 1 + i % (tracks - 1)
        start = (i // (tracks - 1)) * (RATE * 6 // 5)
        placed.append((track, "son", start, start + RATE))
    # In the middle of the movie, where the arranger's zoom closes in.
    middle = max(end for _, _, _, end in placed) // 2 // RATE * RATE
    return [(0, TARGET, middle, middle + 2 * RATE)] + placed


def movie(wave, objects, tracks=16):
    folder, name = os.path.split(os.path.abspath(wave))
    placed = layout(objects, tracks)
    size = max(end for _, _, _, end in placed)
    header = chunk(b"SVIP", record(b"SVIP", {
        "size": size, "tracks": tracks, "sample_rate": RATE, "kind": 15, "build_date": 20270103, "frame_rate": 25.0, "tempo": 120.0,
        "picture_width": 720, "picture_height": 576, "aspect_ratio": 4.0 / 3.0, "tracks2": tracks,
        "date_low": 0xFFFFFFFF, "date_high": 0xFFFFFFFF}))
    media = form_list(b"phys", chunk(b"file", record(b"file", {
        "short_folder": folder, "short_name": name, "source_folder": folder, "source_name": name,
        "video_value": -1.0, "bpm_multiple_to_vip": 1.0, "bpm": 120.0, "folder": folder, "name": name})))
    per_track = [[] for _ in range(tracks)]
    for track, label, start, end in placed:
        per_track[track].append(object_list(label, start, end, end - start))
    track_info = chunk(b"trci", record(b"trci", {"processing": 64, "pan_factor": 1.000030517578125}))
    trks = b"".join(form_list(b"trck", track_info + b"".join(lists)) for lists in per_track)
    trks += form_list(b"mtrc", b"")
    settings = chunk(b"PROI", record(b"PROI", {
        "word_a": 1, "draw_mode": 2, "sample_rate": RATE, "version": 4, "word_e": 4, "tempo": 120.0,
        "ticks_per_quarter": 96, "raster_on": 1, "raster_setting": 2, "word_g": 6, "view0_end": 1, "view1_end": 1,
        "view2_end": 1, "one": 1.0, "gain_left": 0.5, "gain_right": 0.5, "ninety1": 90.0, "ninety2": 90.0,
        "aux1_gain": 1.0, "aux2_gain": 1.0, "frame_rate": 25.0, "bar_numerator": 4, "bar_denominator": 4}))
    body = header + media + form_list(b"trks", trks) + form_list(b"brcs", b"") + form_list(b"crss", b"") + settings
    return chunk(b"RIFF", b"KVOR" + body), placed


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__)
        return 2
    data, _ = movie(argv[2], int(argv[3]), int(argv[4]) if len(argv) == 5 else 16)
    with open(argv[1], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
