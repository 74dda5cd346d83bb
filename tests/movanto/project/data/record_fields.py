#!/usr/bin/env python3
"""Reads the fixed records of a "KVOR" project file as an outside program would, from the layout
tables of the format (offset, width and type of every field), and compares them with the values
a test expects.

usage: record_fields.py FILE EXPECTED
EXPECTED holds one expectation a line, tab-separated: chunk id, which record of that id in file
order (0 is the first), field name, value (a number, or text for the text fields). Prints each
mismatch and exits 1 when there is one."""
import struct
import sys

I, U, Q, F, D, H, B = "<i", "<I", "<q", "<f", "<d", "<h", "<B"


def repeat(name, offset, fmt, count):
    return [("%s%d" % (name, i), offset + struct.calcsize(fmt) * i, fmt) for i in range(count)]


def text(name, offset, width):
    return [(name, offset, ("text", width))]


LAYOUTS = {
    b"objc": (324, [
        ("project_info_num", 0, I), ("sample_info_num", 4, I), ("start_sample", 8, I),
        ("end_sample", 12, I), ("start_time", 16, Q), ("end_time", 24, Q), ("file_backed", 36, I),
        ("head_word", 40, Q), ("flags", 48, U), ("source_word1", 52, I), ("source_word2", 56, I),
        ("group", 60, I), ("group2", 64, I), ("start_offset", 72, Q), ("end_offset", 80, Q),
        ("volume", 88, I), ("word92", 92, I), ("loop_start", 96, I), ("loop_end", 100, I),
        ("word108", 108, I), ("byte112", 112, I), ("byte116", 116, I)] + text("name", 120, 32) + [
        ("word152", 152, I), ("title_motion", 156, U), ("word160", 160, I), ("word164", 164, I), ("word168", 168, I),
        ("word172", 172, I), ("word176", 176, I), ("effect_word", 180, I), ("word184", 184, I),
        ("position_factor", 188, F), ("orig_loop_start", 192, I), ("orig_loop_end", 196, I),
        ("object_factor", 200, F), ("word204", 204, I), ("flags2", 208, U)] +
        repeat("curve_active", 212, U, 4) + [
        ("word228", 228, I), ("track_index", 232, I), ("picture_width", 236, I),
        ("picture_height", 240, I), ("word244", 244, I), ("aspect_ratio", 248, D),
        ("midi_number", 256, I), ("word264", 264, I), ("value272", 272, D), ("value280", 280, D),
        ("resample_factor", 288, D), ("audio_stream", 296, I), ("orig_start_sample", 316, I),
        ("orig_end_sample", 320, I)]),
    b"oeff": (236, [("mix_flags", 0, U), ("flags2", 4, U), ("flags3", 8, U)] +
              repeat("position", 12, I, 4) + [("legacy28", 28, I), ("legacy32", 32, I)] +
              repeat("mix_word", 40, I, 6) + [("time_stretch", 64, F), ("percent136", 136, F),
                                              ("percent140", 140, F)] +
              repeat("mix_pair", 144, I, 10) + repeat("active", 184, U, 4) +
              [("preprocessing", 200, U)] + repeat("crop", 204, I, 4) +
              [("version", 220, I), ("options", 224, U), ("mix_word6", 228, I), ("mix_word7", 232, I)]),
    b"oefa": (476, repeat("value", 0, I, 119)),
    b"oefc": (20, repeat("active", 0, U, 4) + [("version", 16, I)]),
    b"otrn": (8, [("tempo", 0, F), ("transpose", 4, I)]),
    b"usgr": (12, [("link_id", 0, I), ("link_leader", 4, I), ("object_word", 8, I)]),
    b"hcin": (8, [("hint", 0, I), ("hint2", 4, I)]),
    b"orul": (48, [("effect", 0, I), ("minus_one", 4, I), ("flags", 8, U)]),
    b"orup": (32, [("time", 0, Q), ("value", 8, I), ("value2", 12, I), ("effect", 16, I),
                   ("relative_position", 24, D)]),
    b"phoi": (1576, [("id", 0, I)] + text("description", 4, 512) + [
        ("fit_mode", 516, I), ("start_time", 520, Q), ("end_time", 528, Q), ("aspect_numerator", 536, I),
        ("aspect_denominator", 540, I), ("flags", 544, U)] + text("audio", 548, 1024)),
    b"trci": (420, [("processing", 0, U), ("pan_factor", 12, F), ("processing_word1", 20, I),
                    ("processing_word2", 24, I), ("track_word36", 36, I), ("track_flags", 40, U)] +
              text("name", 44, 40) + repeat("track_word", 84, I, 4) +
              [("pan", 100, F)] + repeat("eq_gain", 104, F, 3) + repeat("effects", 116, U, 4) +
              [("effect_word", 132, I), ("flags3", 152, U), ("track_word416", 416, I)]),
    b"brch": (292, [("start", 0, I), ("end", 4, I), ("start_bar", 8, H), ("start_beat", 10, H),
                    ("start_tick", 12, H), ("start_track", 14, H), ("end_bar", 16, H), ("end_beat", 18, H),
                    ("end_tick", 20, H), ("end_track", 22, H)] + text("kind", 24, 8) +
              text("name", 32, 256) + [("range_word", 288, I)]),
    b"crsr": (128, [("position", 0, Q), ("marker_word", 8, U)] + text("name", 12, 30) +
              text("second_text", 42, 22) + [("type", 64, I)] + repeat("display", 72, B, 48) +
              [("group", 120, I), ("number", 124, I)]),
    b"SVIP": (1804, [("size", 0, Q), ("tracks", 8, I), ("value12", 12, I), ("sample_rate", 16, I),
                     ("kind", 20, I), ("frame_rate", 24, D), ("tempo", 32, F), ("mode", 36, I),
                     ("build_date", 92, I), ("picture_width", 96, I), ("picture_height", 100, I),
                     ("aspect_ratio", 104, D), ("tracks2", 112, I), ("date_word", 116, I),
                     ("date_low", 120, U), ("date_high", 124, U)] + text("date_text", 128, 128) +
             [("date_flags", 256, U)] + text("file_name", 1292, 256)),
    b"PROI": (848, [("word_a", 0, I), ("word_b", 4, I), ("draw_mode", 8, I), ("word_c", 12, I),
                    ("word_d", 16, I), ("sample_rate", 20, I), ("version", 24, I), ("word_e", 28, I),
                    ("tempo", 32, F), ("ticks_per_quarter", 36, I), ("double_value", 40, I),
                    ("float_value", 44, F), ("raster_on", 48, H), ("raster_setting", 50, H),
                    ("word_f", 52, I), ("word_g", 56, I), ("word_h", 84, I)] +
             [f for v in range(3) for f in (("view%d_a" % v, 88 + 32 * v, I), ("view%d_b" % v, 92 + 32 * v, I),
                                            ("view%d_start" % v, 96 + 32 * v, Q),
                                            ("view%d_end" % v, 104 + 32 * v, Q))] +
             [("flags", 188, U), ("tempo_raster", 196, F)] + text("text200", 200, 260) +
             [("one", 472, D), ("word_i", 480, I), ("write_time", 484, I), ("shift_bits", 488, I),
              ("master_flags", 500, U), ("gain_left", 504, F), ("gain_right", 508, F), ("ninety1", 512, F),
              ("ninety2", 516, F), ("aux1_gain", 520, F), ("aux2_gain", 524, F), ("aux1_db", 528, F),
              ("aux2_db", 532, F), ("word_j", 536, I)] + text("text1", 540, 16) + text("text2", 556, 128) +
             repeat("word_k_to_r", 684, I, 8) +
             [("frame_rate", 720, D), ("initial_tempo", 728, D), ("word_s", 736, I), ("flags2", 740, U),
              ("word_t", 828, I), ("bar_numerator", 836, I), ("bar_denominator", 840, I)]),
    b"file": (2296, text("short_folder", 0, 130) + text("short_name", 130, 98) + text("short_volume", 228, 30) +
              [("media_kind", 258, H)] + text("source_folder", 260, 260) + text("source_name", 520, 260) +
              [("handled", 780, H), ("video_value", 1208, D), ("bpm_adapt_realtime", 1216, D),
               ("source_property", 1224, D), ("bpm_multiple_to_vip", 1232, D), ("bpm_initial", 1240, D),
               ("bpm", 1248, D), ("entry_flags", 1256, U)] + text("parent_video", 1260, 260) +
              text("folder", 1520, 260) + text("name", 1780, 256) + text("volume", 2036, 260)),
}
WAVE_HEADER = (824, [("length", 0, Q), ("samples", 8, I), ("first_bits", 12, I), ("first_sample_type", 16, I),
                     ("sample_rate", 24, I), ("media_flags", 28, U), ("bits", 32, I)] +
               text("data_file", 40, 260) + text("original_file", 300, 260) + text("source_file", 560, 260))
LAYOUTS[b"mphd"] = (296, [("number", 0, I)] + text("name", 4, 260) + [
    ("bar_numerator", 264, I), ("bar_denominator", 268, I), ("tempo", 272, D), ("ticks_per_quarter", 280, I),
    ("events", 284, I), ("length", 288, I)])
LAYOUTS[b"mevt"] = (32, [("time_word1", 0, I), ("time_word2", 4, I), ("message1", 8, U), ("message2", 12, U),
                         ("time", 16, D), ("length", 24, D)])
LAYOUTS[b"tvcr"] = (20, [("left", 0, I), ("top", 4, I), ("right", 8, I), ("bottom", 12, I), ("on", 16, I)])
LAYOUTS[b"bkmk"] = (4, [("mark", 0, I)])
LAYOUTS[b"OVKH"] = (8, [("word0", 0, I), ("flags2", 4, U)])
LAYOUTS[b"DTIO"] = (144, [("date_low", 0, U), ("date_high", 4, U)] + text("date_text", 8, 128) +
                    [("date_flags", 136, U)])
LAYOUTS[b"tmbi"] = (40, [("size", 0, U), ("width", 4, I), ("height", 8, I), ("planes", 12, H), ("bit_count", 14, H),
                         ("compression", 16, U), ("size_image", 20, U), ("x_pels_per_meter", 24, I),
                         ("y_pels_per_meter", 28, I), ("colours_used", 32, U), ("colours_important", 36, U)])
# The master-processing records: an equaliser band, the fifteen words of its filter state, the
# stored head of the mixer's settings.
for band in range(1, 6):
    LAYOUTS[b"teq%d" % band] = (16, [("gain_db", 0, F), ("frequency", 4, F), ("q", 8, F), ("type", 12, I)])
    LAYOUTS[b"tpq%d" % band] = (60, repeat("word", 0, F, 15))
LAYOUTS[b"comp"] = (116, repeat("word", 0, U, 29))
LAYOUTS[b"SHDP"] = WAVE_HEADER
LAYOUTS[b"SRAP"] = WAVE_HEADER


def records(data, start, end, found):
    """Every fixed record of the tree, by id in file order."""
    at = start
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = struct.unpack_from("<I", data, at + 4)[0]
        body = at + 8
        if body + size > end:
            raise ValueError("%r: size %d runs past its parent" % (cid, size))
        if cid in (b"RIFF", b"LIST"):
            records(data, body + 4, body + size, found)
        elif cid in (b"mpli", b"mprj"):
            records(data, body, body + size, found)
        else:
            found.setdefault(cid, []).append(data[body:body + size])
        at = body + size + (size & 1)


def value_of(payload, offset, fmt):
    if isinstance(fmt, tuple):
        field = payload[offset:offset + fmt[1]]
        end = field.find(b"\0")
        return None if end < 0 else field[:end].decode("latin-1")
    return struct.unpack_from(fmt, payload, offset)[0]


def matches(got, want, fmt):
    if isinstance(fmt, tuple):
        return got == want
    if fmt == F:
        return got == struct.unpack(F, struct.pack(F, float(want)))[0]
    if fmt == D:
        return got == float(want)
    return got == int(want, 0)


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"KVOR":
        print("not a KVOR form")
        return 1
    found = {}
    records(data, 12, 8 + struct.unpack_from("<I", data, 4)[0], found)
    faults, checked = [], 0
    for line in open(sys.argv[2], encoding="latin-1"):
        line = line.rstrip("\n")
        if not line:
            continue
        cid, index, name, want = line.split("\t", 3)
        cid = cid.encode("latin-1")
        size, fields = LAYOUTS[cid]
        field = {f[0]: f for f in fields}.get(name)
        if field is None:
            faults.append("%s: no field %s in its layout" % (cid.decode(), name))
            continue
        have = found.get(cid, [])
        if int(index) >= len(have):
            faults.append("%s #%s: only %d records" % (cid.decode(), index, len(have)))
            continue
        payload = have[int(index)]
        if len(payload) != size:
            faults.append("%s #%s: %d bytes, the record has %d" % (cid.decode(), index, len(payload), size))
            continue
        got = value_of(payload, field[1], field[2])
        checked += 1
        if not matches(got, want, field[2]):
            faults.append("%s #%s %s at %d: %r, expected %s" % (cid.decode(), index, name, field[1], got, want))
    print("%d fields checked" % checked)
    for f in faults:
        print("FAULT " + f)
    return 1 if faults or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
