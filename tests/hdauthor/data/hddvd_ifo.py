#!/usr/bin/env python3
"""Reads an HD DVD information file (video manager or title set) on its own terms and checks its
layout field by field: header bytes outside the named fields zero, table pointers in file order,
every table inside the used sectors with its end address, zero padding, program chains with
consistent offsets, program maps, cell tables and colour entries, every chain's cells found in
the cell address table and on the VOBU map.

usage: hddvd_ifo.py vts FILE
       hddvd_ifo.py vmg FILE [VTS_FILE ...]   (title set files 1.. to check the copied attributes)
Prints 'key=value' lines, then 'OK'; on the first fault prints 'FAIL ...' and exits 1."""
import struct
import sys

SECTOR = 2048
out = []
chains = {}  # key -> [(object, cell, first, last)] of its cells


def fail(text):
    print("FAIL " + text)
    sys.exit(1)


def emit(key, value):
    out.append("%s=%s" % (key, value))


def emitted(key):
    for line in out:
        if line.startswith(key + "="):
            return line[len(key) + 1:]
    return ""


def u16(b, o):
    return struct.unpack_from(">H", b, o)[0]


def u32(b, o):
    return struct.unpack_from(">I", b, o)[0]


def hexs(b):
    return " ".join("%02X" % x for x in b)


def check_zero(b, start, end, what):
    for i in range(start, end):
        if b[i]:
            fail("%s: byte %d is 0x%02X, expected 0" % (what, i, b[i]))


def check_header_zero(h, named, what):
    used = bytearray(SECTOR)
    for start, size in named:
        for i in range(start, start + size):
            used[i] = 1
    for i in range(SECTOR):
        if not used[i] and h[i]:
            fail("%s header: unnamed byte %d is 0x%02X" % (what, i, h[i]))


def timecode(b):
    return "%02X%02X%02X%02X" % tuple(b[0:4])


def check_padding(data, start, size, limit, what):
    if start + size > limit:
        fail("%s: %d bytes overrun the next table" % (what, size))
    check_zero(data, start + size, limit, what + " padding")


def read_commands(b, o, what):
    pre, post, cell, zero, end = struct.unpack_from(">HHHHH", b, o)
    if zero:
        fail("%s: command table word 6 is %d" % (what, zero))
    n = pre + post + cell
    if end != 10 + 8 * n - 1:
        fail("%s: command table end address %d for %d commands" % (what, end, n))
    cmds = [hexs(b[o + 10 + 8 * i:o + 18 + 8 * i]) for i in range(n)]
    return cmds[:pre], cmds[pre:pre + post], cmds[pre + post:], end + 1


def read_pgc(b, o, key, limit):
    """One program chain at b[o:]; returns its size."""
    programs, cells = u16(b, o), u16(b, o + 2)
    emit(key + ".programs", programs)
    emit(key + ".cells", cells)
    emit(key + ".time", timecode(b[o + 4:o + 8]))
    emit(key + ".uop", "%08X" % u32(b, o + 8))
    audio = []
    for k in range(8):
        if b[o + 13 + 2 * k] != 0x10:
            fail("%s: audio entry %d byte 1 is 0x%02X" % (key, k, b[o + 13 + 2 * k]))
        audio.append("%02X" % b[o + 12 + 2 * k])
    emit(key + ".astreams", ",".join(audio))
    spu = []
    for k in range(32):
        e = b[o + 28 + 4 * k:o + 32 + 4 * k]
        if e[1] or e[2] or e[3] or e[0] not in (0, 0x40):
            fail("%s: subpicture entry %d is %s" % (key, k, hexs(e)))
        spu.append(e[0])
    emit(key + ".sstreams", sum(1 for x in spu if x))
    check_zero(b, o + 156, o + 168, key + " reserved")
    cmd_off, map_off, play_off, pos_off = struct.unpack_from(">HHHH", b, o + 168)
    colours = []
    for i in range(32):
        e = b[o + 176 + 4 * i:o + 180 + 4 * i]
        if e[0]:
            fail("%s: colour %d byte 0 is %d" % (key, i, e[0]))
        colours.append(hexs(e[1:4]).replace(" ", ""))
    if colours[16:] != colours[:16]:
        fail("%s: colours 16-31 do not repeat 0-15" % key)
    emit(key + ".colour0", colours[0])
    emit(key + ".colour15", colours[15])
    size = 304
    if cmd_off:
        if cmd_off != 304:
            fail("%s: command table at %d" % (key, cmd_off))
        pre, post, cell, length = read_commands(b, o + cmd_off, key)
        emit(key + ".pre", "|".join(pre))
        emit(key + ".post", "|".join(post))
        emit(key + ".cellcmd", "|".join(cell))
        size += length
    if programs != cells:
        fail("%s: %d programs for %d cells" % (key, programs, cells))
    if cells == 0:
        if map_off or play_off or pos_off:
            fail("%s: cell tables without cells" % key)
        return size
    if map_off != size or play_off != map_off + 2 * cells or pos_off != play_off + 28 * cells:
        fail("%s: offsets %d %d %d do not follow each other from %d" % (key, map_off, play_off, pos_off, size))
    for p in range(cells):
        if u16(b, o + map_off + 2 * p) != p + 1:
            fail("%s: program %d points at cell %d" % (key, p + 1, u16(b, o + map_off + 2 * p)))
    entries = []
    for c in range(cells):
        e = b[o + play_off + 28 * c:o + play_off + 28 * (c + 1)]
        if e[0] != (0x02 if c == 0 else 0x08):
            fail("%s: cell %d category byte 0x%02X" % (key, c + 1, e[0]))
        if (e[1], e[2]) not in ((0, 0), (0x20, 0xFF)) or e[3]:
            fail("%s: cell %d still bytes %s" % (key, c + 1, hexs(e[1:4])))
        check_zero(e, 12, 16, "%s cell %d" % (key, c + 1))
        check_zero(e, 24, 28, "%s cell %d" % (key, c + 1))
        first, last_start, last = u32(e, 8), u32(e, 16), u32(e, 20)
        if not first <= last_start <= last:
            fail("%s: cell %d sectors %d %d %d out of order" % (key, c + 1, first, last_start, last))
        entries.append("%s/%02X%02X/%d/%d/%d" % (timecode(e[4:8]), e[1], e[2], first, last_start, last))
    emit(key + ".cellplay", ";".join(entries))
    positions = []
    cell_list = []
    for c in range(cells):
        obj, cell = u16(b, o + pos_off + 4 * c), u16(b, o + pos_off + 4 * c + 2)
        positions.append("%d:%d" % (obj, cell))
        e = b[o + play_off + 28 * c:o + play_off + 28 * (c + 1)]
        cell_list.append((obj, cell, u32(e, 8), u32(e, 20), u32(e, 16)))
    chains[key] = cell_list
    emit(key + ".cellpos", ";".join(positions))
    size = pos_off + 4 * cells
    if o + size > limit:
        fail("%s: chain of %d bytes overruns its table" % (key, size))
    return size


def check_chains_against(prefixes, cadt, vobus, what):
    """Every cell of the chains whose key starts with one of prefixes is an entry of the cell
    address table with the same sectors, and its first VOBUs lie on the VOBU map."""
    entries = {}
    for e in cadt.split(";") if cadt else []:
        obj, cell, first, last = (int(x) for x in e.split(":"))
        entries[(obj, cell)] = (first, last)
    starts = set(int(x) for x in vobus.split(",")) if vobus else set()
    for key, cells in chains.items():
        if not key.startswith(prefixes):
            continue
        for obj, cell, first, last, last_start in cells:
            if entries.get((obj, cell)) != (first, last):
                fail("%s: %s cell %d:%d sectors %d-%d not in the cell address table" %
                     (what, key, obj, cell, first, last))
            if first not in starts or last_start not in starts:
                fail("%s: %s cell %d:%d starts off the VOBU map" % (what, key, obj, cell))


def read_cell_addresses(data, start, key):
    objects, zero, end = struct.unpack_from(">HHI", data, start)
    if zero or end < 7 or (end - 7) % 12:
        fail("%s: header %d %d %d" % (key, objects, zero, end))
    n = (end - 7) // 12
    entries, runs, last_obj = [], 0, None
    for i in range(n):
        obj, cell, first, last = struct.unpack_from(">HHII", data, start + 8 + 12 * i)
        if obj != last_obj:
            runs += 1
        last_obj = obj
        if first > last:
            fail("%s: entry %d first %d after last %d" % (key, i, first, last))
        entries.append("%d:%d:%d:%d" % (obj, cell, first, last))
    if runs != objects:
        fail("%s: %d objects counted, %d in the header" % (key, runs, objects))
    emit(key, ";".join(entries))
    return end + 1


def read_vobu_map(data, start, key):
    end = u32(data, start)
    if end < 3 or (end - 3) % 4:
        fail("%s: end address %d" % (key, end))
    n = (end - 3) // 4
    sectors = [u32(data, start + 4 + 4 * i) for i in range(n)]
    if sectors != sorted(sectors):
        fail("%s: sectors not rising" % key)
    emit(key, ",".join(str(s) for s in sectors))
    return end + 1


def check_file_shape(data, used, area_unit, what):
    if len(data) % (area_unit * SECTOR):
        fail("%s: %d bytes is not a whole number of %d-sector areas" % (what, len(data), area_unit))
    if used * SECTOR > len(data):
        fail("%s: %d used sectors in a file of %d" % (what, used, len(data) // SECTOR))
    if len(data) // SECTOR != (used + area_unit - 1) // area_unit * area_unit:
        fail("%s: area of %d sectors for %d used" % (what, len(data) // SECTOR, used))
    check_zero(data, used * SECTOR, len(data), what + " area padding")
    emit("file.sectors", len(data) // SECTOR)
    emit("ifo.sectors", used)


def place_tables(data, pointers, used, what):
    """pointers: (name, sector) in file order; absent ones 0. Each table starts where the
    previous one's sectors end; returns {name: (start, limit)}."""
    expected = 1
    where = {}
    present = [(n, s) for n, s in pointers if s]
    for i, (name, sector) in enumerate(present):
        if sector != expected:
            fail("%s: table %s at sector %d, expected %d" % (what, name, sector, expected))
        start = sector * SECTOR
        limit = (present[i + 1][1] if i + 1 < len(present) else used) * SECTOR
        where[name] = (start, limit)
        expected = limit // SECTOR
    if expected != used:
        fail("%s: tables end at sector %d, information has %d" % (what, expected, used))
    return where


def domain_attributes(h, at, sp_at, key, sp_byte1):
    emit(key + ".video", "%02X" % h[at])
    emit(key + ".picture", "%02X" % h[at + 2])
    audio = u16(h, at + 4)
    emit(key + ".audio", audio)
    named = [(at, 1), (at + 2, 1), (at + 4, 2), (sp_at, 2)]
    for k in range(min(audio, 8)):
        e = at + 6 + 8 * k
        emit("%s.audio%d" % (key, k), hexs(h[e:e + 8]))
        named += [(e, 3), (e + 7, 1)]
    spu = u16(h, sp_at)
    emit(key + ".subpictures", spu)
    for k in range(min(spu, 32)):
        e = sp_at + 2 + 6 * k
        if h[e + 1] != sp_byte1:
            fail("%s: subpicture %d byte 1 is 0x%02X" % (key, k, h[e + 1]))
        emit("%s.subpicture%d" % (key, k), "%02X" % h[e])
        named += [(e, 2)]
    return named


def read_menu_tables(data, where, what, types):
    """The menu chains of the one language unit, then the menus' cell address table and VOBU
    map. types: the menu-type byte the header must hold; None emits it instead."""
    start, limit = where["menu_pgci"]
    units, zero, end = struct.unpack_from(">HHI", data, start)
    if units != 1 or zero or u16(data, start + 8) or data[start + 10] or u32(data, start + 12) != 16 or \
            (types is not None and data[start + 11] != types):
        fail("%s menu pgci: header" % what)
    if types is None:
        emit("menu_pgci.types", "%02X" % data[start + 11])
    unit = start + 16
    menus_n, zero, unit_end = struct.unpack_from(">HHI", data, unit)
    emit("menu_pgci.menus", menus_n)
    at = 8 + 12 * menus_n
    for m in range(menus_n):
        p = unit + 8 + 12 * m
        emit("menu%d.pointer" % (m + 1), hexs(data[p:p + 2]))
        check_zero(data, p + 2, p + 8, "%s menu pointer" % what)
        if u32(data, p + 8) != at:
            fail("%s menu %d chain at %d, expected %d" % (what, m + 1, u32(data, p + 8), at))
        at += read_pgc(data, unit + at, "menu%d" % (m + 1), limit)
    if at != unit_end + 1 or 16 + at != end + 1:
        fail("%s menu pgci: end addresses %d %d for %d bytes" % (what, unit_end, end, at))
    check_padding(data, start, end + 1, limit, "%s menu pgci" % what)
    start, limit = where["menu_cadt"]
    check_padding(data, start, read_cell_addresses(data, start, "menu_cadt"), limit, "%s menu cadt" % what)
    start, limit = where["menu_vobu"]
    check_padding(data, start, read_vobu_map(data, start, "menu_vobu"), limit, "%s menu vobu" % what)


def read_vts(data):
    h = data[:SECTOR]
    if h[:12] != b"STANDARD-VTS":
        fail("vts: magic %r" % h[:12])
    used = u32(h, 28) + 1
    check_file_shape(data, used, 32, "vts")
    if h[33] != 0x10 or u32(h, 128) != 2047:
        fail("vts: fixed bytes 33=%02X 128=%d" % (h[33], u32(h, 128)))
    names = ["ptt", "pgcit", "menu_pgci", "menu_cadt", "menu_vobu", "title_cadt", "title_vobu"]
    offsets = [200, 204, 208, 216, 220, 224, 228]
    pointers = [(n, u32(h, o)) for n, o in zip(names, offsets)]
    for n, s in pointers:
        emit("ptr." + n, s)
    menus = u32(h, 192) != 0
    for field in ("menu_pgci", "menu_cadt", "menu_vobu"):
        if (dict(pointers)[field] != 0) != menus:
            fail("vts: %s pointer does not match the menu start" % field)
    for field in ("ptt", "pgcit", "title_cadt", "title_vobu"):
        if not dict(pointers)[field]:
            fail("vts: %s missing" % field)
    emit("last_sector", u32(h, 12))
    emit("menu_start", u32(h, 192))
    emit("title_start", u32(h, 196))
    area = len(data) // SECTOR
    if menus and u32(h, 192) != area:
        fail("vts: menus start at %d, not after the area %d" % (u32(h, 192), area))
    menu_sectors = u32(h, 196) - area
    title_sectors = u32(h, 12) + 1 - menu_sectors - 2 * area
    emit("menu_sectors", menu_sectors)
    emit("title_sectors", title_sectors)
    named = [(0, 16), (28, 4), (33, 1), (128, 4)] + [(o, 4) for o in [192, 196] + offsets]
    if menus:
        if u16(h, 232) != 1:
            fail("vts: menu video count %d" % u16(h, 232))
        named += [(232, 2)] + domain_attributes(h, 234, 306, "menu", 0x08)
    else:
        check_zero(h, 232, 532, "vts menu attributes")
    named += domain_attributes(h, 532, 602, "title", 0x00)
    check_header_zero(h, named, "vts")
    where = place_tables(data, pointers, used, "vts")

    start, limit = where["ptt"]
    count, zero, end, list_off = struct.unpack_from(">HHII", data, start)
    if count != 1 or zero or list_off != 12 or (end + 1 - 12) % 4:
        fail("vts ptt: header %d %d %d %d" % (count, zero, end, list_off))
    ptt = ["%04X %04X" % struct.unpack_from(">HH", data, start + 12 + 4 * i) for i in range((end + 1 - 12) // 4)]
    emit("ptt", ",".join(ptt))
    check_padding(data, start, end + 1, limit, "vts ptt")

    start, limit = where["pgcit"]
    count, zero, end = struct.unpack_from(">HHI", data, start)
    if count != 1 or zero or u32(data, start + 16) != 20:
        fail("vts pgcit: header %d %d, chain at %d" % (count, zero, u32(data, start + 16)))
    check_zero(data, start + 10, start + 16, "vts pgcit pointer")
    emit("pgcit.pointer", hexs(data[start + 8:start + 10]))
    size = read_pgc(data, start + 20, "title", limit)
    if 20 + size != end + 1:
        fail("vts pgcit: end address %d for %d bytes" % (end, 20 + size))
    check_padding(data, start, end + 1, limit, "vts pgcit")

    if menus:
        read_menu_tables(data, where, "vts", None)
    start, limit = where["title_cadt"]
    check_padding(data, start, read_cell_addresses(data, start, "title_cadt"), limit, "vts title cadt")
    start, limit = where["title_vobu"]
    check_padding(data, start, read_vobu_map(data, start, "title_vobu"), limit, "vts title vobu")
    check_chains_against(("title",), emitted("title_cadt"), emitted("title_vobu"), "vts")
    if menus:
        check_chains_against(("menu",), emitted("menu_cadt"), emitted("menu_vobu"), "vts")


def read_vmg(data, vts_files):
    h = data[:SECTOR]
    if h[:12] != b"HVDVD-VMG100":
        fail("vmg: magic %r" % h[:12])
    used = u32(h, 28) + 1
    check_file_shape(data, used, 32, "vmg")
    fixed = {33: 0x10, 42: 0x01, 1150: 0x80}
    for o, v in fixed.items():
        if h[o] != v:
            fail("vmg: byte %d is 0x%02X" % (o, h[o]))
    if u16(h, 38) != 1 or u16(h, 40) != 1 or u32(h, 128) != 2047 or u32(h, 132) != 1158:
        fail("vmg: fixed words")
    count = u16(h, 62)
    emit("titlesets", count)
    emit("last_sector", u32(h, 12))
    emit("menu_start", u32(h, 192))
    names = ["tt", "menu_pgci", "atrt", "menu_cadt", "menu_vobu"]
    offsets = [196, 200, 208, 224, 228]
    pointers = [(n, u32(h, o)) for n, o in zip(names, offsets)]
    for n, s in pointers:
        emit("ptr." + n, s)
    menus = u32(h, 192) != 0
    area = len(data) // SECTOR
    if menus and u32(h, 192) != area:
        fail("vmg: menus start at %d, not after the area %d" % (u32(h, 192), area))
    for field in ("menu_pgci", "menu_cadt", "menu_vobu"):
        if (dict(pointers)[field] != 0) != menus:
            fail("vmg: %s pointer does not match the menu start" % field)
    named = [(0, 16), (28, 4), (33, 1), (38, 2), (40, 2), (42, 1), (62, 2), (128, 4), (132, 4), (192, 4)]
    named += [(o, 4) for o in offsets] + [(1150, 1), (1158, 338)]
    if menus:
        if u16(h, 252) != 1 or h[343] != 0x08:
            fail("vmg: menu attribute fixed bytes")
        for o in (254, 256, 260, 261, 262, 267, 342):
            emit("menu.b%d" % o, "%02X" % h[o])
        emit("menu.audio", u16(h, 258))
        emit("menu.subpictures", u16(h, 340))
        named += [(252, 3), (256, 1), (258, 2), (260, 3), (267, 1), (340, 4)]
    check_header_zero(h, named, "vmg")
    menu_sectors = u32(h, 12) + 1 - 2 * area
    emit("menu_sectors", menu_sectors)

    fp = 1158
    if u32(h, fp) or u16(h, fp + 168) != 304:
        fail("vmg first play: cells or command offset")
    check_zero(h, fp + 8, fp + 168, "first play")
    check_zero(h, fp + 170, fp + 304, "first play")
    emit("firstplay.time", timecode(h[fp + 4:fp + 8]))
    pre, post, cell, length = read_commands(h, fp + 304, "first play")
    if len(pre) != 3 or post or cell or length != 34:
        fail("vmg first play: %d/%d/%d commands" % (len(pre), len(post), len(cell)))
    emit("firstplay", "|".join(pre))
    check_zero(h, fp + 338, SECTOR, "vmg header tail")

    where = place_tables(data, pointers, used, "vmg")
    start, limit = where["tt"]
    n, zero, end = struct.unpack_from(">HHI", data, start)
    if n != count or zero or end != 8 + 16 * n - 1:
        fail("vmg tt: header %d %d %d" % (n, zero, end))
    check_padding(data, start, end + 1, limit, "vmg tt")
    for t in range(n):
        e = data[start + 8 + 16 * t:start + 24 + 16 * t]
        if e[0] or e[1] != 1 or e[2] or e[3] or e[6] or e[7] or u16(e, 8) != t + 1 or u16(e, 10) != 1:
            fail("vmg tt entry %d: %s" % (t + 1, hexs(e)))
        emit("tt%d.cells" % (t + 1), u16(e, 4))
        emit("tt%d.start" % (t + 1), u32(e, 12))

    start, limit = where["atrt"]
    n, zero, end = struct.unpack_from(">HHI", data, start)
    if n != count or zero or end != 8 + 4 * n + 926 * n - 1:
        fail("vmg atrt: header %d %d %d" % (n, zero, end))
    check_padding(data, start, end + 1, limit, "vmg atrt")
    for t in range(n):
        off = u32(data, start + 8 + 4 * t)
        if off != 8 + 4 * n + 926 * t or u32(data, start + off) != 925:
            fail("vmg atrt entry %d at %d" % (t + 1, off))
        if t < len(vts_files):
            vts = open(vts_files[t], "rb").read()
            if data[start + off + 4:start + off + 8] != vts[34:38]:
                fail("vmg atrt entry %d: bytes 34-37 differ from the title set file" % (t + 1))
            if data[start + off + 8:start + off + 926] != vts[232:1150]:
                fail("vmg atrt entry %d: attributes differ from the title set file" % (t + 1))
            table = u32(vts, 224) * SECTOR
            tt = where["tt"][0] + 8 + 16 * t
            if u16(data, tt + 4) != (u32(vts, table + 4) - 7) // 12:
                fail("vmg tt entry %d: cell count differs from the title set's table" % (t + 1))

    if menus:
        read_menu_tables(data, where, "vmg", 0x80)
        check_chains_against(("menu",), emitted("menu_cadt"), emitted("menu_vobu"), "vmg")


def main(argv):
    if len(argv) < 3 or argv[1] not in ("vts", "vmg"):
        fail(__doc__)
    data = open(argv[2], "rb").read()
    if len(data) < SECTOR:
        fail("file of %d bytes" % len(data))
    if argv[1] == "vts":
        read_vts(data)
    else:
        read_vmg(data, argv[3:])
    for line in out:
        print(line)
    print("OK")


if __name__ == "__main__":
    main(sys.argv)
