#!/usr/bin/python3
"""Writes the default GUI skin into resources/skin/ (or the folder given as the first argument).

Every picture is drawn here from plain shapes and gradients with numpy and written field by
field (BMP, 24-bit bottom-up; PNG, 8-bit RGBA with straight alpha, which the loader
premultiplies), so the output has the same bytes on every run.
"""

import os
import struct
import sys
import zlib

import numpy as np

# One calm look: slate blues and greys with a soft teal accent.
INK = (232, 236, 240)
DIALOG_TOP = (58, 66, 80)
DIALOG_BOTTOM = (38, 44, 56)
DIALOG_EDGE = (96, 110, 130)
FACE_TOP = (92, 104, 124)
FACE_BOTTOM = (70, 80, 98)
FACE_EDGE = (130, 146, 168)
ACCENT = (84, 170, 176)
WELL = (30, 34, 44)


def gradient(height, width, top, bottom):
    t = np.linspace(0.0, 1.0, height).reshape(height, 1, 1)
    img = (1 - t) * np.array(top, float) + t * np.array(bottom, float)
    return np.repeat(img, width, axis=1)


def rounded_mask(height, width, radius):
    y, x = np.mgrid[0:height, 0:width].astype(float) + 0.5
    cx = np.clip(x, radius, width - radius)
    cy = np.clip(y, radius, height - radius)
    dist = np.hypot(x - cx, y - cy)
    return np.clip(radius - dist + 0.5, 0.0, 1.0)


def framed(height, width, top, bottom, edge, border=1):
    img = gradient(height, width, top, bottom)
    img[:border, :] = edge
    img[-border:, :] = edge
    img[:, :border] = edge
    img[:, -border:] = edge
    return img


def to_bytes(img):
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def write_bmp(path, img):
    rgb = to_bytes(img)
    height, width = rgb.shape[:2]
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = rgb[y, :, ::-1].tobytes()  # BGR
        rows.append(row + b"\0" * (stride - len(row)))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def write_png(path, rgba):
    data = to_bytes(rgba)
    height, width = data.shape[:2]
    raw = b"".join(b"\0" + data[y].tobytes() for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def with_alpha(img, alpha):
    return np.concatenate([img, (alpha * 255.0)[..., None]], axis=2)


def button(top, bottom, edge):
    # 48x24 face, rounded; the corners show the dialog colour behind it (drawn nine-part, 6 borders).
    h, w = 24, 48
    face = framed(h, w, top, bottom, edge)
    mask = rounded_mask(h, w, 5)[..., None]
    behind = gradient(h, w, DIALOG_TOP, DIALOG_TOP)
    return mask * face + (1 - mask) * behind


def dialog_background():
    h, w = 64, 64
    img = gradient(h, w, DIALOG_TOP, DIALOG_BOTTOM)
    img[:8, :] = gradient(8, w, (74, 84, 102), DIALOG_TOP)  # caption band
    for b, colour in ((0, DIALOG_EDGE), (1, (50, 58, 72))):
        img[b, :] = colour
        img[-1 - b, :] = colour
        img[:, b] = colour
        img[:, -1 - b] = colour
    return img


def fader_track():
    h, w = 8, 64
    img = gradient(h, w, WELL, (52, 60, 74))
    img[0, :] = (22, 26, 34)
    img[-1, :] = (88, 100, 118)
    img[3:5, 2:-2] = ACCENT
    return img


def fader_thumb(colour):
    h, w = 20, 12
    face = framed(h, w, colour, FACE_BOTTOM, FACE_EDGE)
    face[9:11, 3:-3] = INK
    return with_alpha(face, rounded_mask(h, w, 3))


def disc(size, top, bottom, edge):
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    r = size / 2.0
    dist = np.hypot(x - r, y - r)
    img = gradient(size, size, top, bottom)
    ring = np.clip(1.5 - np.abs(dist - (r - 1.5)), 0, 1)[..., None]
    img = ring * np.array(edge, float) + (1 - ring) * img
    return with_alpha(img, np.clip(r - dist + 0.5, 0, 1))


def meter(lit):
    h, w = 8, 64
    img = np.zeros((h, w, 3))
    x = np.arange(w)
    green, amber, red = np.array((90, 200, 120)), np.array((230, 190, 80)), np.array((220, 90, 80))
    colour = np.where((x < 44)[:, None], green, np.where((x < 56)[:, None], amber, red)).astype(float)
    if not lit:
        colour = colour * 0.25 + np.array(WELL) * 0.75
    img[:, :] = colour
    img[:, 3::4] = WELL  # gaps between the LEDs
    img[0, :] = img[-1, :] = WELL
    return img


def arrows():
    # Up triangle over down triangle, 16x16 each, on a transparent ground.
    h, w = 32, 16
    y, x = np.mgrid[0:h, 0:w].astype(float) + 0.5
    up = (y > 4) & (y < 12) & (np.abs(x - 8) < (y - 4))
    down = (y > 20) & (y < 28) & (np.abs(x - 8) < (28 - y))
    img = np.zeros((h, w, 3)) + np.array(INK, float)
    return with_alpha(img, (up | down).astype(float))


def colour_wheel():
    size = 64
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    r = size / 2.0
    dx, dy = x - r, y - r
    hue = (np.degrees(np.arctan2(dy, dx)) % 360.0) / 60.0
    sat = np.clip(np.hypot(dx, dy) / r, 0, 1)
    c = sat
    xx = c * (1 - np.abs(hue % 2 - 1))
    zero = np.zeros_like(c)
    sector = np.floor(hue).astype(int) % 6
    choices = [(c, xx, zero), (xx, c, zero), (zero, c, xx), (zero, xx, c), (xx, zero, c), (c, zero, xx)]
    rgb = np.zeros((size, size, 3))
    for i, (a, b, d) in enumerate(choices):
        m = sector == i
        rgb[m] = np.stack([a[m], b[m], d[m]], axis=1)
    rgb = (rgb + (1 - sat)[..., None]) * 255.0
    return with_alpha(rgb, np.clip(r - np.hypot(dx, dy) + 0.5, 0, 1))


def colour_table():
    h, w = 64, 96
    hue = np.linspace(0, 6, w, endpoint=False)
    light = np.linspace(1, 0, h).reshape(h, 1)
    img = np.zeros((h, w, 3))
    for channel, offset in enumerate((0.0, 4.0, 2.0)):  # r, g, b as phase-shifted ramps
        k = (hue + offset) % 6
        img[:, :, channel] = np.clip(np.abs(k - 3) - 1, 0, 1)[None, :]
    return img * light[..., None] * 255.0


def tree_buttons():
    # Closed (+) and open (-) boxes, 9x9 each, side by side.
    img = np.zeros((9, 18, 3)) + np.array(WELL, float)
    for ox in (0, 9):
        img[0, ox:ox + 9] = img[8, ox:ox + 9] = FACE_EDGE
        img[:, ox] = img[:, ox + 8] = FACE_EDGE
        img[4, ox + 2:ox + 7] = INK
    img[2:7, 4] = INK
    return img


def header_strip():
    # Three 48x20 frames stacked: normal, hot (lighter), pressed (the gradient turned over).
    return np.concatenate([framed(20, 48, FACE_TOP, FACE_BOTTOM, FACE_EDGE),
                           framed(20, 48, (108, 122, 144), FACE_TOP, ACCENT),
                           framed(20, 48, FACE_BOTTOM, FACE_TOP, ACCENT)], axis=0)


def tree_list_buttons():
    # The tree-list control's default buttons: five 16x16 images on the magenta key (0 unused,
    # 1 collapsed box with a plus, 2 expanded box with a minus, 3 checked box, 4 unchecked box).
    img = np.zeros((16, 80, 3)) + np.array((255, 0, 255), float)
    for i in range(1, 5):
        ox = 16 * i
        lo, hi = (4, 12) if i <= 2 else (2, 14)
        img[lo:hi, ox + lo:ox + hi] = WELL
        img[lo, ox + lo:ox + hi] = img[hi - 1, ox + lo:ox + hi] = FACE_EDGE
        img[lo:hi, ox + lo] = img[lo:hi, ox + hi - 1] = FACE_EDGE
    img[7:9, 16 + 6:16 + 10] = INK  # plus
    img[6:10, 16 + 7:16 + 9] = INK
    img[7:9, 32 + 6:32 + 10] = INK  # minus
    for k in range(6):  # the check mark of image 3
        x, y = 48 + 4 + k, (8 + k if k < 2 else 10 - (k - 2) * 1)
        img[y - 1:y + 1, x] = ACCENT
    return img


def drag_cursor(can_drop):
    # 32x32 RGBA: an arrow with its tip at (1, 1); a plus box below it when a drop is possible,
    # a struck-through ring when not.
    rgba = np.zeros((32, 32, 4))
    y, x = np.mgrid[0:32, 0:32].astype(float) + 0.5
    arrow = (x >= 1) & (y >= 1) & (x - 1 <= (y - 1) * 0.62) & (y <= 17) | \
            (x >= 5) & (x <= 8) & (y >= 12) & (y <= 22) & (x - 5 <= (y - 12) * 0.3 + 1)
    rgba[arrow] = (255, 255, 255, 255)
    edge = arrow & ~(np.roll(arrow, 1, 0) & np.roll(arrow, -1, 0) & np.roll(arrow, 1, 1) & np.roll(arrow, -1, 1))
    rgba[edge] = (0, 0, 0, 255)
    if can_drop:
        box = (x >= 16) & (x < 28) & (y >= 18) & (y < 30)
        rgba[box] = (*ACCENT, 255)
        rgba[((x >= 21) & (x < 23) & (y >= 20) & (y < 28)) | ((x >= 18) & (x < 26) & (y >= 23) & (y < 25))] = \
            (255, 255, 255, 255)
    else:
        d = np.hypot(x - 23, y - 24)
        ring = (d <= 7) & (d >= 4.5) | (d <= 7) & (np.abs((x - 23) - (y - 24)) <= 1.2)
        rgba[ring] = (200, 40, 40, 255)
    return rgba


def folder_icon():
    # 16x16 RGBA: a closed folder, its tab up on the left, a lighter front flap and a dark edge.
    rgba = np.zeros((16, 16, 4))
    y, x = np.mgrid[0:16, 0:16]
    back = ((x >= 1) & (x <= 14) & (y >= 4) & (y <= 13)) | ((x >= 1) & (x <= 6) & (y >= 2) & (y <= 4))
    front = (x >= 1) & (x <= 14) & (y >= 6) & (y <= 13)
    rgba[back] = (200, 150, 40, 255)
    rgba[front] = (240, 196, 80, 255)
    rgba[front & (y == 6)] = (252, 224, 140, 255)
    solid = back | front
    edge = solid & ~(np.roll(solid, 1, 0) & np.roll(solid, -1, 0) & np.roll(solid, 1, 1) & np.roll(solid, -1, 1))
    rgba[edge] = (110, 76, 16, 255)
    rgba[front & ~edge & (y == 6) & (x >= 2)] = (252, 224, 140, 255)
    rgba[(y == 6) & (x >= 1) & (x <= 14)] = (110, 76, 16, 255)  # the flap's upper fold
    return rgba


def save_icon():
    # 16x16 RGBA: a blue diskette, its label light at the top and the shutter dark at the bottom.
    rgba = np.zeros((16, 16, 4))
    y, x = np.mgrid[0:16, 0:16]
    body = (x >= 1) & (x <= 14) & (y >= 1) & (y <= 14) & ~((x == 14) & (y == 1))
    rgba[body] = (40, 80, 170, 255)
    rgba[(x >= 4) & (x <= 11) & (y >= 2) & (y <= 6)] = (235, 240, 250, 255)
    rgba[(x >= 4) & (x <= 11) & (y >= 9) & (y <= 14)] = (20, 36, 80, 255)
    rgba[(x >= 8) & (x <= 9) & (y >= 10) & (y <= 13)] = (150, 170, 210, 255)
    edge = body & ~(np.roll(body, 1, 0) & np.roll(body, -1, 0) & np.roll(body, 1, 1) & np.roll(body, -1, 1))
    rgba[edge] = (16, 30, 70, 255)
    return rgba


def program_icon():
    # 32x32 RGBA: the program's icon, a dark film frame with sprocket holes and an eighth note.
    rgba = np.zeros((32, 32, 4))
    y, x = np.mgrid[0:32, 0:32]
    frame = (x >= 2) & (x <= 29) & (y >= 4) & (y <= 27)
    rgba[frame] = (40, 44, 52, 255)
    holes = frame & ((y <= 6) | (y >= 25)) & (x % 4 == 1) & (x >= 4) & (x <= 28)
    rgba[holes] = (232, 236, 240, 255)
    head = np.hypot((x - 13) / 1.3, y - 20) <= 3
    stem = (x >= 16) & (x <= 17) & (y >= 9) & (y <= 20)
    flag = (x >= 17) & (x <= 21) & (y >= 9) & (y <= 11 + (x - 17) // 2)
    rgba[head | stem | flag] = (236, 160, 40, 255)
    return rgba


def delete_icon():
    # 16x16 RGBA: a red cross of two thick diagonals.
    rgba = np.zeros((16, 16, 4))
    y, x = np.mgrid[0:16, 0:16]
    inside = (x >= 2) & (x <= 13) & (y >= 2) & (y <= 13)
    cross = inside & ((np.abs(x - y) <= 1) | (np.abs(x + y - 15) <= 1))
    rgba[cross] = (200, 40, 40, 255)
    return rgba


def write_bmp8(path, img):
    """A picture of at most 256 colours as an 8-bit BMP with its palette (the colours in order of
    their first appearance, rows bottom-up)."""
    rgb = to_bytes(img)
    height, width = rgb.shape[:2]
    flat = rgb.reshape(-1, 3)
    colours, first, index = np.unique(flat, axis=0, return_index=True, return_inverse=True)
    if len(colours) > 256:
        sys.exit(f"{path}: {len(colours)} colours do not fit a palette")
    order = np.argsort(first)
    rank = np.empty_like(order)
    rank[order] = np.arange(len(order))
    indices = rank[index.reshape(-1)].reshape(height, width).astype(np.uint8)
    palette = b"".join(bytes((int(c[2]), int(c[1]), int(c[0]), 0)) for c in colours[order])
    stride = (width + 3) & ~3
    pixels = b"".join(indices[y].tobytes() + b"\0" * (stride - width) for y in range(height - 1, -1, -1))
    offset = 54 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(pixels), 2835, 2835, len(order), 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + pixels)


def scaled_strip(strip, cell, size):
    """Every picture of a strip of (width, height) cells scaled to size (width, height), nearest
    pixel, in the strip's order."""
    (cw, ch), (w, h) = cell, size
    n = strip.shape[1] // cw
    ys = (np.arange(h) * ch) // h
    xs = (np.arange(w) * cw) // w
    out = np.zeros((h, w * n, 3))
    for i in range(n):
        out[:, i * w:(i + 1) * w] = strip[:, i * cw:(i + 1) * cw][ys][:, xs]
    return out


def recorder_icon_strips():
    """The TV recorder explorer's pictures: the explorer's strips in the recorder's thumbnail sizes,
    152 x 114 from the large one and 70 x 70 from the small one, on the magenta key."""
    return (scaled_strip(explorer_large_icon_strip(), (48, 36), (152, 114)),
            scaled_strip(explorer_small_icon_strip(), (16, 16), (70, 70)))


# ---- The skinned menus' popup icons ("Bitmaps/PopupIcons.bmp") ----
POPUP_ICON_COUNT = 41  # icon indexes 0..40, one row each


def popup_icons():
    """16 x 16 cells on a 17-pixel grid with a 1-pixel border: the cell of icon i in column c
    (0 disabled, 1 normal, 2 highlighted) has its top-left corner at (17 c + 1, 17 i + 1). Each
    icon is a rounded tile of its own hue with a white mark; the disabled look is its grey."""
    import colorsys
    height, width = 17 * POPUP_ICON_COUNT + 1, 17 * 3 + 1
    img = np.full((height, width, 3), (0xC0, 0xC0, 0xC0), dtype=float)
    tile = rounded_mask(16, 16, 3)
    for i in range(POPUP_ICON_COUNT):
        r, g, b = colorsys.hsv_to_rgb((i * 0.137) % 1.0, 0.55, 0.85)
        base = np.array([r, g, b]) * 255
        mark = np.zeros((16, 16), dtype=bool)
        # A mark of the icon's number: bars of the bits of i + 1.
        for bit in range(6):
            if (i + 1) >> bit & 1:
                mark[3 + 2 * bit, 4:12] = True
        for c, colour in enumerate((np.full(3, base.mean()), base, np.minimum(base * 1.25, 255))):
            x0, y0 = 17 * c + 1, 17 * i + 1
            cell = img[y0:y0 + 16, x0:x0 + 16]
            cell[tile > 0.5] = colour
            cell[mark & (tile > 0.5)] = (255, 255, 255) if c else (0xE0, 0xE0, 0xE0)
    return img


def write_popup_icons(bitmaps):
    write_bmp(os.path.join(bitmaps, "PopupIcons.bmp"), popup_icons())


def write_program_images(folder):
    # The program's own pictures, compiled in by id through resources/images/images.tsv.
    os.makedirs(folder, exist_ok=True)
    large, small = recorder_icon_strips()
    write_bmp8(os.path.join(folder, "recorder_icons_large.bmp"), large)
    write_bmp8(os.path.join(folder, "recorder_icons_small.bmp"), small)
    write_bmp(os.path.join(folder, "tree_list_buttons.bmp"), tree_list_buttons())
    write_png(os.path.join(folder, "drag_drop.png"), drag_cursor(True))
    write_png(os.path.join(folder, "drag_nodrop.png"), drag_cursor(False))
    write_png(os.path.join(folder, "folder.png"), folder_icon())
    write_png(os.path.join(folder, "preset_save.png"), save_icon())
    write_png(os.path.join(folder, "preset_delete.png"), delete_icon())
    write_png(os.path.join(folder, "program.png"), program_icon())


# ---- Time-code field: the units button's icons ----
# A 3 x 5 pixel font for the two-letter names of the time formats.
UNIT_GLYPHS = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "9": ["111", "101", "111", "001", "111"], "A": ["010", "101", "111", "101", "101"],
    "B": ["110", "101", "110", "101", "110"], "C": ["111", "100", "100", "100", "111"],
    "D": ["110", "101", "101", "101", "110"], "F": ["111", "100", "110", "100", "100"],
    "H": ["101", "101", "111", "101", "101"], "M": ["101", "111", "111", "101", "101"],
    "S": ["111", "100", "111", "001", "111"], "T": ["111", "010", "010", "010", "010"],
    ":": ["000", "010", "000", "010", "000"],
}
# By icon index: 0 unknown, then 24, 30 drop, 29.97, 30 fps, milliseconds, samples, CD,
# feet of 40 and 16 frames, bars, hours with milliseconds, h:m:s, m:s, two-digit milliseconds.
UNIT_LABELS = ["", "24", "DF", "29", "30", "MS", "SA", "CD", "F4", "F1", "BT", "HM", "HS", "M:", "M2"]
UNIT_ICON_W, UNIT_ICON_H = 19, 16
UNIT_BACK = (0xF0, 0xF0, 0xF0)
UNIT_FRAME = (0xA0, 0xA0, 0xA0)
UNIT_INK = (0x30, 0x30, 0x30)


def smpte_units_strip():
    # One icon per label side by side, each as wide as the field's units button, drawn on the
    # button's own background so that it is copied as it is.
    w, h = UNIT_ICON_W, UNIT_ICON_H
    img = np.zeros((h, w * len(UNIT_LABELS), 3))
    img[:, :] = UNIT_BACK
    for i, label in enumerate(UNIT_LABELS):
        icon = img[:, i * w:(i + 1) * w]
        icon[2, 2:w - 2] = UNIT_FRAME
        icon[h - 3, 2:w - 2] = UNIT_FRAME
        icon[2:h - 2, 2] = UNIT_FRAME
        icon[2:h - 2, w - 3] = UNIT_FRAME
        width = 4 * len(label) - 1
        x0, y0 = (w - width) // 2, (h - 5) // 2
        for n, ch in enumerate(label):
            for y, bits in enumerate(UNIT_GLYPHS[ch]):
                for x, bit in enumerate(bits):
                    if bit == "1":
                        icon[y0 + y, x0 + 4 * n + x] = UNIT_INK
    return img


def smpte_drag_cursor():
    # 32x32 RGBA: a double arrow up and down with its hot spot at the centre (15, 15), for
    # dragging a field of the time-code field up or down.
    rgba = np.zeros((32, 32, 4))
    y, x = np.mgrid[0:32, 0:32].astype(float) + 0.5
    dx, dy = np.abs(x - 15.5), np.abs(y - 15.5)
    shape = ((dy >= 9) & (dy <= 15) & (dx <= 15 - dy)) | ((dx <= 1.5) & (dy <= 10))
    rgba[shape] = (255, 255, 255, 255)
    edge = shape & ~(np.roll(shape, 1, 0) & np.roll(shape, -1, 0) & np.roll(shape, 1, 1) & np.roll(shape, -1, 1))
    rgba[edge] = (0, 0, 0, 255)
    return rgba


def write_smpte_units(folder):
    os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(folder, "smpte_units.bmp"), smpte_units_strip())
    write_png(os.path.join(folder, "smpte_drag.png"), smpte_drag_cursor())


def edit_frame():
    img = framed(24, 32, WELL, WELL, (88, 100, 118))
    img[1, 1:-1] = (22, 26, 34)
    return img


# name in [general], file, picture maker, writer
def icon_strip():
    # Five 16x16 frames of a filling ring on the magenta key, for animated button icons.
    h, w, n = 16, 16, 5
    img = np.zeros((h, w * n, 3))
    img[:, :] = (255, 0, 255)
    y, x = np.mgrid[0:h, 0:w].astype(float) + 0.5
    dist = np.hypot(x - 8, y - 8)
    angle = (np.degrees(np.arctan2(x - 8, 8 - y)) + 360.0) % 360.0
    for i in range(n):
        ring = (dist > 3.5) & (dist < 7.0)
        lit = ring & (angle < 72.0 * (i + 1))
        frame = img[:, i * w:(i + 1) * w]
        frame[ring] = FACE_EDGE
        frame[lit] = ACCENT
    return img


# The news button's light: six frames of a row of four small lamps below its text, two for each
# kind of news, dim then lit: offers (0, 1), support notes (2, 3), tips (4, 5). Frame 0 is also the
# still light without news.
NEWS_LIGHT_FRAME = (24, 3)
NEWS_LIGHT_COLOURS = [(236, 142, 40), (70, 150, 236), (96, 196, 92)]


def news_light_strip():
    w, h = NEWS_LIGHT_FRAME
    img = np.zeros((h, w * 6, 3))
    img[:, :] = (255, 0, 255)
    for kind, colour in enumerate(NEWS_LIGHT_COLOURS):
        for lit in (0, 1):
            frame = img[:, (2 * kind + lit) * w:(2 * kind + lit + 1) * w]
            shade = np.array(colour, float) * (1.0 if lit else 0.35)
            for lamp in range(4):
                frame[:, lamp * 6 + 1:lamp * 6 + 5] = shade
    return img


# ---- Value controls: extended knob, bar-mode fader, LED meter, captioned frame ----
def knob_extended_strip():
    # Face, arc and pointer side by side (48 + 48 + 8 pixels wide), opaque 24-bit.
    size = 48
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    dist = np.hypot(x - size / 2.0, y - size / 2.0)
    face = np.array(WELL, float) * np.ones((size, size, 3))
    inside = (dist < size / 2.0 - 6)[..., None]
    face = np.where(inside, gradient(size, size, FACE_TOP, FACE_BOTTOM), face)
    arc = face.copy()
    ring = ((dist >= size / 2.0 - 5) & (dist < size / 2.0 - 1))[..., None]
    arc = np.where(ring, np.array(ACCENT, float), arc)
    pointer = np.array(FACE_TOP, float) * np.ones((24, 8, 3))
    pointer[10:22, 3:5] = INK  # pointing down: the knob's angle 0
    strip = np.zeros((size, 104, 3))
    strip[:, 0:48] = face
    strip[:, 48:96] = arc
    strip[:24, 96:104] = pointer
    strip[24:, 96:104] = WELL
    return strip


def fader_bar():
    # The band a bar-mode fader shows between its default and its value: 320 x 24.
    img = gradient(24, 320, ACCENT, (40, 110, 116))
    img[0, :] = img[-1, :] = (22, 26, 34)
    return img


def led_meter(lit):
    # Two bars of square LEDs, 120 x 16: green, amber, red; unlit ones dimmed.
    h, w = 16, 120
    x = np.arange(w)
    green, amber, red = np.array((90, 200, 120)), np.array((230, 190, 80)), np.array((220, 90, 80))
    colour = np.where((x < 84)[:, None], green, np.where((x < 104)[:, None], amber, red)).astype(float)
    if not lit:
        colour = colour * 0.2 + np.array(WELL) * 0.8
    img = np.zeros((h, w, 3)) + np.array(WELL, float)
    for top in (1, 9):
        img[top:top + 6, :] = colour
    img[:, 4::5] = WELL
    return img


def value_control_bitmaps():
    # Keys dib80 and up: the template cache reads dib0 to dib99.
    return [
        ("dib80", "knob_extended.bmp", knob_extended_strip, write_bmp),
        ("dib81", "fader_bar.bmp", fader_bar, write_bmp),
        ("dib82", "meter_led_off.bmp", lambda: led_meter(False), write_bmp),
        ("dib83", "meter_led_on.bmp", lambda: led_meter(True), write_bmp),
    ]


def value_control_templates():
    return """
[dlgValueControls]
controlClass=CWOX_BeautyDialog
baseTemplate=dlgDefault
options=WOXBDLG_OPT_INIT|WOXBDLG_OPT_PREINITGENERIC
flags=WOXBDLG_FLG_MOUSE_REFLECT

[faderHorizontal]
controlClass=CWOX_Fader
baseTemplate=faderDefault
flags=WOXF_HORIZONTAL

[knobExtended]
controlClass=CWOX_Knob
options=WOXK_OPT_INIT|WOXK_OPT_POSITIONINDICATORDIB|WOXK_OPT_KNOBDIB
flags=WOXK_EXTENDEDDESIGN|WOXK_MOUSEROTATE
backgroundKnobDib=dib80
placement=0,0,48,48
PostionIndicatorDibPlacement=48,0,96,48
knobDibPlacement=96,0,104,24

[faderBar]
controlClass=CWOX_Fader
options=WOXF_OPT_BKGDIB|WOXF_OPT_THUMBDIB
flags=WOXF_HORIZONTAL|WOXF_SMART_CONTROL
backgroundFaderDib=dib3
backgroundDIB.placement=0,0,64,8
thumbFaderDib=dib81
thumbDIB.placement=0,0,320,24

[meterLed]
controlClass=CWOX_PeakMeterCtrl
options=WOXPM_OPT_INIT|WOXPM_OPT_SETBARS
flags=WOXP_HORIZONTAL|WOXP_DRAWPEAKMAX|WOXP_DRAWPEAKMAXDIB
backgroundPeakmeterDib=dib82
ledPeakmeterDib=dib83
barCount=2
barThickness=6
barDistance=2
barOffset=1

[frameCaption]
controlClass=CWOX_ColorFrame
options=WOXCOLF_OPT_SETFLAGS|WOXCOLF_OPT_FRAMECOLOR|WOXCOLF_OPT_BKGCOLOR|WOXCOLF_OPT_SETFONT|WOXCOLF_OPT_CAPTIONHEIGHT
flags=WOXCOLF_FLG_EXTENDEDDESIGN|WOXCOLF_FLG_SOLID
frameColor=96,110,130
backgroundColor=30,34,44
font.name=DejaVu Sans
font.height=12
captionColor=232,236,240
captionHeight=16
"""


def value_control_demo():
    # A dialog of value controls for skindemo --description: an extended knob, a bar-mode fader,
    # an LED meter and, last so that it lies below them, a captioned frame.
    return """[dialog]
controlTemplateFile=woxgui_templates.ini
template=dlgValueControls
[IDC_VALUE_SLIDER]
type=CWOX_Fader
template=faderHorizontal
style=WS_VISIBLE
rect=16,24,336,48
[IDC_VALUE_KNOB]
type=CWOX_Knob
template=knobExtended
style=WS_VISIBLE
rect=16,80,64,128
[IDC_VALUE_FADER]
type=CWOX_Fader
template=faderBar
style=WS_VISIBLE
rect=16,140,336,164
[IDC_VALUE_METER]
type=CWOX_PeakMeterCtrl
template=meterLed
style=WS_VISIBLE
rect=80,96,200,112
[IDC_VALUE_FRAME]
type=CWOX_ColorFrame
template=frameCaption
style=WS_VISIBLE
text=Valeurs
rect=8,60,352,180
"""


BITMAPS = [
    ("dibStandard", "button_standard.bmp", lambda: button(FACE_TOP, FACE_BOTTOM, FACE_EDGE), write_bmp),
    ("dibPressed", "button_pressed.bmp", lambda: button(FACE_BOTTOM, FACE_TOP, ACCENT), write_bmp),
    ("dibHilite", "button_hilite.bmp", lambda: button((108, 122, 144), FACE_BOTTOM, ACCENT), write_bmp),
    ("dibDisabled", "button_disabled.bmp", lambda: button((64, 70, 82), (58, 64, 76), (80, 88, 100)),
     write_bmp),
    # The tab buttons of the tabbed dialogs carry dark text (the dialogs' tab text colour), so
    # their faces are light: silver, the current tab brighter with the accent edge.
    ("dib16", "tab_standard.bmp", lambda: button((214, 218, 224), (178, 184, 194), (120, 128, 140)),
     write_bmp),
    ("dib17", "tab_pressed.bmp", lambda: button((248, 250, 252), (222, 226, 232), ACCENT), write_bmp),
    ("dib18", "tab_hilite.bmp", lambda: button((236, 240, 244), (196, 202, 212), ACCENT), write_bmp),
    ("dib1", "dialog_background.bmp", dialog_background, write_bmp),
    ("dib2", "edit_frame.bmp", edit_frame, write_bmp),
    ("dib3", "fader_track.bmp", fader_track, write_bmp),
    ("dib4", "fader_thumb.png", lambda: fader_thumb(FACE_TOP), write_png),
    ("dib5", "fader_thumb_disabled.png", lambda: fader_thumb((64, 70, 82)), write_png),
    ("dib6", "knob.png", lambda: disc(32, FACE_TOP, FACE_BOTTOM, FACE_EDGE), write_png),
    ("dib7", "knob_indicator.png", lambda: disc(6, ACCENT, ACCENT, ACCENT), write_png),
    ("dib8", "meter_background.bmp", lambda: meter(False), write_bmp),
    ("dib9", "meter_leds.bmp", lambda: meter(True), write_bmp),
    ("dib10", "arrows.png", arrows, write_png),
    ("dib11", "colour_wheel.png", colour_wheel, write_png),
    ("dib12", "colour_table.bmp", colour_table, write_bmp),
    ("dib13", "tree_buttons.bmp", tree_buttons, write_bmp),
    ("dib14", "header.bmp", header_strip, write_bmp),
    ("dib15", "icon_strip.bmp", icon_strip, write_bmp),
    ("dib19", "news_light.bmp", news_light_strip, write_bmp),
]
BITMAPS += value_control_bitmaps()

NINE_PART = "{p}.borders={b}\n{p}.center=WOXDIB_IMG_STRETCH\n"

TEMPLATES = f"""
[dlgDefault]
controlClass=CWOX_BeautyDialog
options=WOXBDLG_OPT_INIT|WOXBDLG_OPT_PREINITGENERIC
backgroundColor=38,44,56
backgroundDialogDib=dib1
regionDialogDib=dib1
{NINE_PART.format(p="background", b="8,8,8,8")}
[btnDefault]
controlClass=CWOX_UniButton
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT
standardButtonDib=dibStandard
pressedButtonDib=dibPressed
hiliteButtonDib=dibHilite
disabledButtonDib=dibDisabled
secondButtonDib=dibDisabled
thirdButtonDib=dibDisabled
backgroundColor=58,66,80
textColor=232,236,240
pressedColor=255,255,255
mouseOverColor=255,255,255
hiliteColor=84,170,176
disabledColor=120,128,140
{NINE_PART.format(p="genericDrawing", b="6,6,6,6")}
[btnSmall]
controlClass=CWOX_UniButton
baseTemplate=btnDefault
placement=0,0,16,16

[btnTab]
controlClass=CWOX_UniButton
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT
standardButtonDib=dib16
pressedButtonDib=dib17
hiliteButtonDib=dib18
disabledButtonDib=dibDisabled
secondButtonDib=dibDisabled
thirdButtonDib=dibDisabled
backgroundColor=214,218,224
textColor=67,75,85
pressedColor=30,34,44
mouseOverColor=30,34,44
hiliteColor=30,34,44
disabledColor=120,128,140
{NINE_PART.format(p="genericDrawing", b="6,6,6,6")}
[staticDefault]
controlClass=CWOX_Static
options=WOXS_OPT_BKGCOLOR|WOXS_OPT_DISABLEDCOLOR
backgroundStaticDib=dib2
textColor=232,236,240
backgroundColor=58,66,80
disabledColor=120,128,140

[staticCaption]
controlClass=CWOX_Static
baseTemplate=staticDefault
textHeight=16

[staticLines]
controlClass=CWOX_Static
baseTemplate=staticDefault
flags=WOXS_MULTILINE|WOXS_TEXTALIGN_LEFT|WOXS_NO_PREFIX

[WOX_STC_EXP_DEFAULT_FRAME]
controlClass=CWOX_Static
baseTemplate=staticDefault
optionsToAdd=WOXS_OPT_MINTEXTEXT|WOXS_OPT_MAXTEXTEXT
flags=WOXS_MULTILINE
minimumTextExtend=200,90
maximumTextExtend=200,90

[frameDefault]
controlClass=CWOX_ColorFrame
options=WOXCOLF_OPT_SETFLAGS|WOXCOLF_OPT_FRAMECOLOR|WOXCOLF_OPT_BKGCOLOR
graphicColorFrameDib=dib2
frameColor=96,110,130
backgroundColor=30,34,44

[faderDefault]
controlClass=CWOX_Fader
options=WOXF_OPT_BKGDIB|WOXF_OPT_THUMBDIB|WOXF_OPT_THUMBDIS|WOXF_OPT_PREGENERICSTRUCT
backgroundFaderDib=dib3
backgroundDefaultFaderDib=dib3
thumbFaderDib=dib4
thumbDefaultFaderDib=dib4
thumbDisabledFaderDib=dib5
postionIndicatorDib=dib7
backgroundDIB.placement=0,0,64,8
thumbDIB.placement=0,0,12,20
thumbDIBDisabled.placement=0,0,12,20
{NINE_PART.format(p="genericBackground", b="3,3,3,3")}
[knobDefault]
controlClass=CWOX_Knob
options=WOXK_OPT_INIT|WOXK_OPT_POSITIONINDICATORDIB|WOXK_OPT_KNOBCOLOR
backgroundKnobDib=dib6
postionIndicatorDib=dib7
placement=0,0,32,32
PostionIndicatorDibPlacement=0,0,6,6
colorPen=84,170,176
colorDefault=232,236,240

[spinDefault]
controlClass=CWOX_SpinButtonCtrl
options=WOXSP_OPT_SETDIBS
defaultUpSpinButtonDib=dib10
defaultDownSpinButtonDib=dib10
pressedUpSpinButtonDib=dib10
pressedDownSpinButtonDib=dib10
highliteUpSpinButtonDib=dib10
highliteDownSpinButtonDib=dib10

[meterDefault]
controlClass=CWOX_PeakMeterCtrl
options=WOXPM_OPT_INIT
backgroundPeakmeterDib=dib8
ledPeakmeterDib=dib9

[colourWheelDefault]
controlClass=CWOX_ColorWheel
options=WOXCW_OPT_INIT|WOXCW_OPT_BACKGROUND_COLOR|WOXCW_OPT_LINE_COLOR
backgroundKnobDib=dib11
backgroundColor=38,44,56
lineColor=232,236,240

[colourTableDefault]
controlClass=CWOX_FarbTafelCtrl
options=WOXFTC_OPTION_INIT
backgroundFarbTafelDib=dib12

[editDefault]
controlClass=CWOX_Edit
options=WOXE_OPT_CUSTOMCOLORS
backgroundEditDib=dib2
textColor=232,236,240
backgroundColor=30,34,44
dialogColor=38,44,56

[richEditDefault]
controlClass=CWOX_RichEditCtrlEx
options=WOXRE_OPT_INIT|WOXRE_OPT_BACKGROUNDCOLOR|WOXRE_OPT_WOXSCROLLBARH|WOXRE_OPT_WOXSCROLLBARV
sizeScrollBars=16,16
colorBackground=30,34,44
scrollBarH.template=scrollHorizontal
scrollBarV.template=scrollVertical

[scrollButtonLess]
controlClass=CWOX_UniButton
baseTemplate=btnSmall

[scrollButtonMore]
controlClass=CWOX_UniButton
baseTemplate=btnSmall

[scrollThumb]
controlClass=CWOX_Fader
baseTemplate=faderDefault

[scrollVertical]
controlClass=CWOX_ScrollBar
options=WOXSB_OPT_INIT|WOXSB_OPT_BUTTONLESS|WOXSB_OPT_BUTTONMORE|WOXSB_OPT_FADERSCROLL
flags=WOXSB_FLAG_VERTICAL
buttonLess.template=scrollButtonLess
buttonMore.template=scrollButtonMore
faderScroll.template=scrollThumb

[scrollHorizontal]
controlClass=CWOX_ScrollBar
baseTemplate=scrollVertical
flags=WOXSB_FLAG_HORIZONTAL

[listDefault]
controlClass=CWOX_ListBox
options=WOXL_OPT_SETCOLOR|WOXL_OPT_SETITEMHEIGHT|WOXL_OPT_WOXSCROLLBARS
flags=WOXL_FLG_WOX_VSCROLLBAR|WOXL_FLG_WOX_HSCROLLBAR
itemHeight=18
textColor=232,236,240
selectedTextColor=255,255,255
backgroundColor=30,34,44
backgroundSelectedColor=84,170,176
vScrollBar.template=scrollVertical
hScrollBar.template=scrollHorizontal

[menuDefault]
controlClass=CWOX_Menu
options=WOXM_OPT_TEXTCOLOR|WOXM_OPT_ITEMMARGINS
flags=WOXM_FLG_OWNERDRAW
ItemMargins=6,2,6,2
TextColor=232,236,240
SelTextColor=255,255,255
BkgColor=38,44,56
SelBkgColor=84,170,176

[comboDefault]
controlClass=CWOX_ComboBox
options=WOXCB_OPT_MENUPROPS
standardComboBoxDib=dibStandard
pressedComboBoxDib=dibPressed
hiliteComboBoxDib=dibHilite
disabledComboBoxDib=dibDisabled
menuTemplate=menuDefault

[dateTimeDefault]
controlClass=CWOX_DateTimeCtrl
options=WOXDTC_OPTION_INIT|WOXDTC_OPTION_BACKGROUND
flags=WOXDTC_FLAG_CUSTOMDROPDOWN
backgroundDateTimeDib=dib2
dropdown.template=btnSmall
spin.template=spinDefault
{NINE_PART.format(p="background", b="3,3,3,3")}
[treeListDefault]
controlClass=CWOX_TLCView
standardWOXTLCViewDib=dib2
pressedWOXTLCViewDib=dibPressed
hiliteWOXTLCViewDib=dibHilite
parentButtonsWOXTLCViewDib=dib13
headerWOXTLCViewDib=dib14
DynamicVScroll.template=scrollVertical
DynamicHScroll.template=scrollHorizontal
textColor=232,236,240
backgroundColor=30,34,44
selectedTextColor=255,255,255
selectedBkgColor=84,170,176
lineColor=64,72,88
frameColor=96,110,130
placementParentClosed=0,0,9,9
placementParentOpened=9,0,18,9
headerPlacement=0,0,48,20
headerBorders=4,4,4,4
"""

# The sample dialog: 360x220, OK and Cancel kept 10 pixels off the bottom right, the fader
# following the width; the caption has no rule.
# Buttons beyond the plain one: a check button with an etched marker, a button whose bitmap glows
# while the mouse is over it, one with an animated icon from the strip, and the news button with
# its light (the program runs its frames).
BUTTON_TEMPLATES = """
[btnMarker]
controlClass=CWOX_UniButton
baseTemplate=btnDefault
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT|WOXB_OPT_SETMARKER|WOXB_OPT_TEXTOFFSET
flags=WOXB_STATUS
markerRect=6,7,16,17
markerStyle=WOXB_MST_BORDER
markerColor=84,170,176
textOffset=14,0,0,0

[btnAnimated]
controlClass=CWOX_UniButton
baseTemplate=btnDefault
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT|WOXB_OPT_SETANIMATION
flags=WOXB_ANIMATION_CTRL
animationType=1,400,0,0

[btnIcon]
controlClass=CWOX_UniButton
baseTemplate=btnDefault
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT|WOXB_OPT_SETICONDIB|WOXB_OPT_SETICONOFFSET|WOXB_OPT_SETICONANIMATION|WOXB_OPT_STARTICONANIMATION|WOXB_OPT_TEXTOFFSET
iconStaticDib=dib15
iconPlacement=0,0,80,16
iconCount=5
iconFlags=WOXICON_FLG_DRAW_TRANSPARENT
iconOffset=6,4,0,0
iconAnimation=0,4,0,120
textOffset=16,0,0,0

[btnNews]
controlClass=CWOX_UniButton
baseTemplate=btnDefault
options=WOXB_OPT_TEXTCOLOR|WOXB_OPT_PREGENERICSTRUCT|WOXB_OPT_SETICONDIB|WOXB_OPT_SETICONOFFSET
iconStaticDib=dib19
iconPlacement=0,0,144,3
iconCount=6
iconFlags=WOXICON_FLG_DRAW_TRANSPARENT
iconOffset=23,19,0,0
"""

# The description tools/skindemo shows by default: every button look of the skin.
SKIN_DEMO = """[dialog]
controlTemplateFile=woxgui_templates.ini
template=dlgDefault
[IDC_TITLE_CAPTION]
type=CWOX_Static
template=staticCaption
style=WS_VISIBLE
text=Movanto
rect=20,12,340,36
[IDC_MARKER]
type=CWOX_UniButton
template=btnMarker
style=WS_VISIBLE
text=Repère
id=1001
rect=20,60,140,84
[IDC_ANIMATED]
type=CWOX_UniButton
template=btnAnimated
style=WS_VISIBLE
text=Survol
id=1002
rect=160,60,280,84
[IDC_ICON]
type=CWOX_UniButton
template=btnIcon
style=WS_VISIBLE
text=Lecture
id=1003
rect=20,100,140,124
[IDOK]
type=CWOX_UniButton
template=btnDefault
style=WS_VISIBLE
text=OK
id=1
rect=270,186,350,210
"""

SAMPLE = """[dialog]
controlTemplateFile=woxgui_templates.ini
template=dlgDefault
ALIGNMENT1=IDOK,,WOXGUI_RIGHT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,90,34,10,10
ALIGNMENT2=IDCANCEL,,WOXGUI_RIGHT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,180,34,100,10
ALIGNMENT3=IDC_FADER,,WOXGUI_LEFT,0,WOXGUI_RIGHT,0,WOXGUI_SIZEX,-20,0,20,0
[IDC_TITLE_CAPTION]
type=CWOX_Static
template=staticCaption
style=WS_VISIBLE
text=Movanto
rect=20,12,340,36
[IDC_LABEL]
type=CWOX_Static
template=staticDefault
style=WS_VISIBLE
text=Volume
rect=20,64,200,84
[IDC_FADER]
type=CWOX_Fader
template=faderDefault
style=WS_VISIBLE
rect=20,90,340,114
[IDOK]
type=CWOX_UniButton
template=btnDefault
style=WS_VISIBLE
text=OK
id=1
rect=270,186,350,210
[IDCANCEL]
type=CWOX_UniButton
template=btnDefault
style=WS_VISIBLE
text=Annuler
id=2
rect=180,186,260,210
"""

# The frame of effect dialogs: the skinned background alone; the effect's dialog is its child.
DSPFX_WINDOW = """[dialog]
controlTemplateFile=woxgui_templates.ini
template=dlgDefault
"""

CAPTION_FONT = "[font]\n"

# ---- The transport strip under the video monitor ----
# One picture per button state holds the whole strip: the normal design rectangle is the top
# 800x80, the extended one (with the status buttons) the top 800x110; the slider thumb lies
# below both.
# Every control's rectangle in the skin is "left,top,w,h" and covers w + 1 by h + 1 pixels.
STRIP_W, STRIP_H, STRIP_EXT_H, STRIP_PICTURE_H = 800, 80, 110, 130

# name, (left, top, w, h), glyph, extra keys
TRANSPORT_CONTROLS = [
    ("ctrl_scroll", (8, 4, 783, 15), None, {"fullhoriz": "8,8", "thumb": "0,112,13,15"}),
    ("ctrl_windpos1", (8, 26, 27, 27), "home", {}),
    ("ctrl_windreverse", (40, 26, 27, 27), "rewind", {}),
    ("ctrl_stop", (72, 26, 27, 27), "stop", {}),
    ("ctrl_play", (104, 26, 27, 27), "play", {}),
    ("ctrl_windforward", (136, 26, 27, 27), "forward", {}),
    ("ctrl_record", (168, 26, 27, 27), "record", {}),
    ("ctrl_setinpoint", (208, 26, 23, 27), "in", {}),
    ("ctrl_setoutpoint", (236, 26, 23, 27), "out", {}),
    ("ctrl_gotoinpoint", (264, 26, 23, 27), "goin", {}),
    ("ctrl_gotooutpoint", (292, 26, 23, 27), "goout", {}),
    ("ctrl_playaroundframe", (320, 26, 23, 27), "around", {}),
    ("ctrl_playall", (348, 26, 23, 27), "all", {}),
    ("ctrl_takebutton", (380, 26, 55, 27), None,
     {"normcolor": "232,236,240", "actcolor": "255,255,255", "discolor": "120,128,140", "textheight": "12"}),
    ("ctrl_takemenu", (436, 26, 13, 27), "menu", {}),
    ("ctrl_scissors", (456, 26, 23, 27), "cut", {}),
    ("ctrl_scissorsmenu", (480, 26, 13, 27), "menu", {}),
    ("ctrl_selreverse", (500, 26, 19, 27), "prev", {}),
    ("ctrl_selforward", (520, 26, 19, 27), "next", {}),
    ("ctrl_jog", (548, 26, 119, 27), None, {"inner": "550,28,115,23"}),
    ("ctrl_shuttle", (548, 56, 119, 19), None, {"inner": "550,58,115,15"}),
    ("ctrl_smptestatic", (676, 26, 115, 21), None,
     {"textcolor": "84,220,176", "textheight": "14", "align_right": "1"}),
    ("ctrl_mute", (676, 52, 23, 23), "mute", {"align_right": "1"}),
    ("ctrl_overview", (704, 52, 23, 23), "overview", {"align_right": "1", "hideshow": "16"}),
    ("ctrl_vollbild", (732, 52, 23, 23), "full", {"align_right": "1"}),
    ("ctrl_enhanced", (760, 52, 31, 23), "more", {"align_right": "1"}),
    ("ctrl_enhanced_normal", (760, 52, 31, 23), "more", {"align_right": "1"}),
    ("ctrl_explorer", (8, 56, 59, 19), "explorer", {}),
    ("ctrl_explorer_arr", (8, 56, 59, 19), "arrange", {}),
    ("ctrl_file2arr_append", (72, 56, 59, 19), "append", {}),
    ("ctrl_file2arr_insert", (72, 56, 59, 19), "insert", {}),
    ("ctrl_file2arr_insert_track", (72, 56, 59, 19), "track", {}),
    ("ctrl_file2arr_insert_range", (72, 56, 59, 19), "range", {}),
    ("ctrl_file2arr_replace", (72, 56, 59, 19), "replace", {}),
    ("ctrl_file2arr_overwrite", (72, 56, 59, 19), "overwrite", {}),
    ("ctrl_file2arr", (136, 56, 19, 19), "menu", {}),
    ("ctrl_jogstatus", (548, 84, 55, 19), "jogmode", {}),
    ("ctrl_shuttlestatus", (612, 84, 55, 19), "shuttlemode", {}),
]

# The same keys on screens of the 1280 and of the 800 class.
TRANSPORT_SCREEN_KEYS = {
    "1280.ctrl_smptestatic.textheight": "16",
    "800.ctrl_smptestatic.textheight": "11",
    "800.ctrl_takebutton.textheight": "10",
}

STRIP_FILES = ("zavir_standard.bmp", "zavir_down.bmp", "zavir_disabled.bmp", "zavir_highlighted.bmp")


def strip_base():
    img = np.zeros((STRIP_PICTURE_H, STRIP_W, 3)) + np.array(WELL, float)
    img[:STRIP_EXT_H] = gradient(STRIP_EXT_H, STRIP_W, DIALOG_TOP, DIALOG_BOTTOM)
    img[0, :] = DIALOG_EDGE
    img[STRIP_H - 1, :] = DIALOG_EDGE
    img[STRIP_EXT_H - 1, :] = DIALOG_EDGE
    return img


def glyph_mask(kind, h, w):
    """A plain shape per button kind, 1 inside."""
    y, x = np.mgrid[0:h, 0:w].astype(float) + 0.5
    cx, cy = w / 2.0, h / 2.0
    s = min(h, w) * 0.28
    def tri(x0, direction):
        # A triangle with its tip at x0 + direction * 2s.
        u = (x - x0) * direction
        return (u >= 0) & (u <= 2 * s) & (np.abs(y - cy) <= s - u / 2)
    def box(x0, x1, y0, y1):
        return (x >= x0) & (x < x1) & (y >= y0) & (y < y1)
    if kind == "play":
        return tri(cx - s, 1)
    if kind == "stop":
        return box(cx - s, cx + s, cy - s, cy + s)
    if kind == "record":
        return (x - cx) ** 2 + (y - cy) ** 2 <= s * s
    if kind == "forward":
        return tri(cx - 2 * s, 1) | tri(cx, 1)
    if kind == "rewind":
        return tri(cx + 2 * s, -1) | tri(cx, -1)
    if kind == "home":
        return tri(cx + s, -1) | box(cx - s - 2, cx - s, cy - s, cy + s)
    if kind in ("in", "goin"):
        m = box(cx - s, cx - s + 2, cy - s, cy + s) | box(cx - s, cx + s * 0.6, cy - s, cy - s + 2) | \
            box(cx - s, cx + s * 0.6, cy + s - 2, cy + s)
        return m | (tri(cx - s * 0.2, 1) & (x > cx)) if kind == "goin" else m
    if kind in ("out", "goout"):
        m = box(cx + s - 2, cx + s, cy - s, cy + s) | box(cx - s * 0.6, cx + s, cy - s, cy - s + 2) | \
            box(cx - s * 0.6, cx + s, cy + s - 2, cy + s)
        return m | (tri(cx + s * 0.2, -1) & (x < cx)) if kind == "goout" else m
    if kind == "around":
        return box(cx - 1, cx + 1, cy - s, cy + s) | tri(cx - 2 * s, 1) | tri(cx + 2 * s, -1)
    if kind == "all":
        return box(cx - s, cx + s, cy - s, cy - s + 2) | tri(cx - s, 1)
    if kind == "menu":
        return tri(cx - s * 0.5, 1) & False | ((y >= cy - 1) & (y <= cy + s * 0.6) &
                                               (np.abs(x - cx) <= (cy + s * 0.6 - y) * 0.9))
    if kind == "cut":
        return ((x - cx + s * 0.5) ** 2 + (y - cy - s * 0.5) ** 2 <= 9) | \
               ((x - cx - s * 0.5) ** 2 + (y - cy - s * 0.5) ** 2 <= 9) | (np.abs(np.abs(x - cx) - (cy - y) * 0.5) < 1)
    if kind in ("prev", "next"):
        return tri(cx + s * 0.6, -1) if kind == "prev" else tri(cx - s * 0.6, 1)
    if kind == "mute":
        return box(cx - s, cx - s * 0.3, cy - s * 0.4, cy + s * 0.4) | tri(cx + s, -1) & (x > cx - s * 0.3)
    if kind == "overview":
        return box(cx - s, cx + s, cy - s * 0.6, cy - s * 0.2) | box(cx - s, cx + s, cy + s * 0.2, cy + s * 0.6)
    if kind == "full":
        return box(cx - s, cx + s, cy - s, cy + s) & ~box(cx - s + 2, cx + s - 2, cy - s + 2, cy + s - 2)
    if kind == "more":
        return tri(cx - s * 1.5, 1) | tri(cx + s * 0.2 - s, 1)
    # Text-like buttons (explorer, insert modes, status): three bars of different length.
    n = sum(map(ord, kind)) % 5
    return box(cx - s * 1.8, cx + s * (0.4 + 0.3 * n), cy - 1, cy + 1) | box(cx - s * 1.8, cx - s * 1.8 + 3, cy - s, cy + s)


def strip_pictures():
    """The four strip pictures: standard, down, disabled, highlighted."""
    looks = [
        (FACE_TOP, FACE_BOTTOM, FACE_EDGE, INK),
        (FACE_BOTTOM, FACE_TOP, ACCENT, (255, 255, 255)),
        ((64, 70, 82), (58, 64, 76), (80, 88, 100), (120, 128, 140)),
        ((108, 122, 144), FACE_BOTTOM, ACCENT, (255, 255, 255)),
    ]
    pictures = []
    for state, (top, bottom, edge, ink) in enumerate(looks):
        img = strip_base()
        for name, (left, ytop, w, h), glyph, extra in TRANSPORT_CONTROLS:
            cw, ch = w + 1, h + 1
            if name == "ctrl_scroll":
                img[ytop:ytop + ch, left:left + cw] = fader_track_strip(ch, cw, state)
                continue
            if name in ("ctrl_jog", "ctrl_shuttle"):
                img[ytop:ytop + ch, left:left + cw] = framed(ch, cw, WELL, WELL, edge if state else FACE_EDGE, 2)
                continue
            if name == "ctrl_smptestatic":
                img[ytop:ytop + ch, left:left + cw] = framed(ch, cw, WELL, WELL, (88, 100, 118))
                continue
            face = button(top, bottom, edge)
            # Stretch the 64x24 button face to the control (nearest sample), then the glyph.
            ys = (np.arange(ch) * face.shape[0] // ch)
            xs = (np.arange(cw) * face.shape[1] // cw)
            part = face[ys][:, xs, :3].copy()
            if glyph:
                m = glyph_mask(glyph, ch, cw)
                part[m] = ink
            img[ytop:ytop + ch, left:left + cw] = part
        # The slider thumb lives below the strip in every picture (rectangle 0,112,13,15).
        img[112:128, 0:14] = framed(16, 14, (150, 164, 186) if state == 3 else FACE_TOP, FACE_BOTTOM, ACCENT)
        pictures.append(img)
    return pictures


def fader_track_strip(h, w, state):
    img = np.zeros((h, w, 3)) + np.array(WELL, float)
    img[0, :] = (22, 26, 34)
    img[-1, :] = (88, 100, 118)
    mid = h // 2
    img[mid - 1:mid + 1, 2:-2] = ACCENT if state != 2 else (80, 88, 100)
    if state == 1:  # the marked range between in and out points
        img[2:-2, 2:-2] = (40, 96, 104)
    return img


def shuttle_band():
    """A flat strip: a centre mark, tick marks every 8 pixels, arrows growing to both ends."""
    h, w = 16, 480
    x = np.arange(w)
    img = np.zeros((h, w, 3)) + np.array(WELL, float)
    shade = (0.6 + 0.4 * np.abs(x - w / 2) / (w / 2))[None, :, None]
    img[:, :] = img * shade
    for t in range(0, w, 8):
        img[4:12, t] = FACE_EDGE
    for t in range(0, w, 40):
        img[2:14, t] = INK
    img[:, w // 2 - 1:w // 2 + 1] = ACCENT
    return img


def jog_band():
    """A wheel's surface: ridges every 10 pixels, lit in the middle."""
    h, w = 24, 400
    x = np.arange(w)
    ridge = 0.5 + 0.5 * np.cos(2 * np.pi * x / 10.0)
    base = np.array(FACE_BOTTOM, float)[None, None, :] * (0.7 + 0.3 * ridge)[None, :, None]
    img = np.repeat(base, h, axis=0)
    img[:, ::50] = ACCENT
    return img


def write_jpeg(path, img):
    from PIL import Image  # only the band pictures need it
    Image.fromarray(np.clip(np.rint(img), 0, 255).astype(np.uint8), "RGB").save(path, quality=95,
                                                                               subsampling=0)


def transport_skin_ini():
    lines = ["; The transport strip of the video monitor.", "[NEWTRAKO:CGRAPH]",
             f"zavir_rect=0,0,{STRIP_W - 1},{STRIP_H - 1}",
             f"zavir_rect_extended=0,0,{STRIP_W - 1},{STRIP_EXT_H - 1}",
             "zavir_nobkgnd=0"]
    for key, name in zip(("filename_standard", "filename_down", "filename_disabled", "filename_highlighted"),
                         STRIP_FILES):
        lines.append(f"{key}=Bitmaps\\newtrako\\{name}")
    for name, (left, top, w, h), glyph, extra in TRANSPORT_CONTROLS:
        lines.append(f"{name}={left},{top},{w},{h}")
        for k, v in extra.items():
            lines.append(f"{name}.{k}={v}")
    for k, v in TRANSPORT_SCREEN_KEYS.items():
        lines.append(f"{k}={v}")
    return "\n".join(lines) + "\n"


def write_transport_strip(out):
    os.makedirs(out, exist_ok=True)
    for name, img in zip(STRIP_FILES, strip_pictures()):
        write_bmp(os.path.join(out, name), img)
    write_jpeg(os.path.join(out, "shuttle-band.jpg"), shuttle_band())
    write_jpeg(os.path.join(out, "jog-band.jpg"), jog_band())
    with open(os.path.join(out, "newtrako.ini"), "w", encoding="utf-8", newline="\n") as f:
        f.write(transport_skin_ini())


def sparkle(size, rays, tint):
    # A glint on black: the animation adds it to the button's pixels, so black adds nothing.
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    dx, dy = x - size / 2.0, y - size / 2.0
    r = np.hypot(dx, dy) / (size / 2.0)
    angle = np.arctan2(dy, dx)
    glow = np.clip(1.0 - r, 0.0, 1.0) ** 2
    ray = np.clip(np.cos(angle * rays / 2.0) ** 16 * (1.0 - r), 0.0, 1.0)
    value = np.clip(glow + ray, 0.0, 1.0)[..., None]
    return value * np.array(tint, float)


SPARKLES = (("blend1.jpg", 16, 4, (255, 255, 255)), ("blend2.jpg", 12, 6, (255, 240, 200)),
            ("blend3.jpg", 20, 8, (200, 240, 255)))


def write_sparkles(out):
    os.makedirs(out, exist_ok=True)
    for name, size, rays, tint in SPARKLES:
        write_jpeg(os.path.join(out, name), sparkle(size, rays, tint))


# ---- The screen layouts of the main screen ("Bitmaps/default/surface.ini") ----

W = "LAYOUT_WINDOW_VISIBLE_"
SCREEN_LAYOUTS = [
    # name, number, windows, options
    ("Import", "LAYOUT_NUM_IMPORT", ["MAINFRAME", "MDICLIENT", "EXPLORER", "IMPORT", "VIDEO"], "LAYOUT_OPT_EMBEDDED"),
    ("ImportFree", "LAYOUT_NUM_IMPORT", ["MAINFRAME", "MDICLIENT", "EXPLORER", "IMPORT", "VIDEO"],
     "LAYOUT_OPT_FREE|LAYOUT_OPT_DOCKING"),
    ("Edit", "LAYOUT_NUM_EDIT", ["MAINFRAME", "MDICLIENT", "PROJECT", "VIDEO", "EXPLORER", "VIP_SELECT"],
     "LAYOUT_OPT_EMBEDDED|LAYOUT_OPT_CHECK_WINDOW_SIZES|LAYOUT_OPT_FORCE_FREE"),
    ("EditFree", "LAYOUT_NUM_EDIT", ["MAINFRAME", "MDICLIENT", "PROJECT", "VIDEO", "EXPLORER", "VIP_SELECT"],
     "LAYOUT_OPT_FREE|LAYOUT_OPT_DOCKING"),
    ("Burn", "LAYOUT_NUM_BURN", ["MAINFRAME", "MDICLIENT", "BURN", "VIDEO"], "LAYOUT_OPT_EMBEDDED"),
    ("BurnFree", "LAYOUT_NUM_BURN", ["MAINFRAME", "MDICLIENT", "BURN", "VIDEO"], "LAYOUT_OPT_FREE|LAYOUT_OPT_DOCKING"),
    ("_default", "LAYOUT_NUM_EDIT", ["MAINFRAME", "MDICLIENT", "PROJECT", "VIDEO"], "LAYOUT_OPT_EMBEDDED"),
]


def rule(ref, left, top, right, bottom, flags, distances, screen=(0, 0)):
    return ", ".join([ref, left, top, right, bottom, flags] + [str(d) for d in distances] +
                     [str(screen[0]), str(screen[1])])


def surface_ini():
    """The skin's layouts: their list, the rules all layouts share, and per layout its header and
    the rules of its windows; embedded layouts place by rules, free ones by default positions."""
    lines = ["; The screen layouts of the main screen: embedded and free twins per screen.", "[LAYOUT]",
             "count=%d" % len(SCREEN_LAYOUTS)]
    lines += ["%d=%s" % (i, l[0]) for i, l in enumerate(SCREEN_LAYOUTS)]
    lines += ["", "[LAYOUT:GLOBAL:%sMAINFRAME]" % W, "minSize=800, 600",
              "defaultPosition=0, 0, 1024, 740",
              "defaultPosForRes000=0, 0, 1280, 994, 1280, 1024",
              "defaultPosForRes001=0, 0, 1920, 1050, 1920, 1080",
              "align000=" + rule("0", "WOXGUI_LEFT", "WOXGUI_TOP", "0", "0", "LAYOUT_OBSERVE_WORKAREA", (0, 0, 0, 0)),
              "", "[LAYOUT:GLOBAL:%sMDICLIENT]" % W,
              "flags=LAYOUT_WND_FLAG_DONT_SAVE_POS",
              "align000=" + rule(W + "MAINFRAME", "WOXGUI_LEFT", "WOXGUI_TOP", "WOXGUI_RIGHT", "WOXGUI_BOTTOM",
                                 "WOXGUI_SIZEX|WOXGUI_SIZEY", (0, -24, 0, 0)),
              "", "[LAYOUT:GLOBAL:%sVIDEO]" % W, "minSize=240, 180", "aspectRatio=4:3",
              "maxSizeForRes000=960, 720, 1280, 1024", "maxSizeForRes001=1440, 1080, 1920, 1080",
              "", "[LAYOUT:GLOBAL:%sEXPLORER]" % W, "minSize=240, 200", ""]
    for name, number, windows, options in SCREEN_LAYOUTS:
        prefix = "LAYOUT:" + name.upper()
        free = "LAYOUT_OPT_FREE" in options
        lines += ["[%s]" % prefix, "number=" + number, "flags=" + "|".join(W + w for w in windows),
                  "options=" + options, "defaultFocus=" + W + windows[2], "version=2", ""]
        if free:
            # Free windows stand where the skin puts them and snap to each other.
            places = {"VIDEO": (640, 40, 960, 280), "EXPLORER": (0, 40, 620, 420), "IMPORT": (0, 440, 620, 700),
                      "PROJECT": (0, 440, 1000, 720), "VIP_SELECT": (980, 40, 1260, 420),
                      "BURN": (0, 40, 620, 700)}
            for w in windows[2:]:
                if w in places:
                    l, t, r, b = places[w]
                    # Placed once by the rule, then where the user leaves them.
                    lines += ["[%s:%s%s]" % (prefix, W, w), "flags=LAYOUT_WND_FLAG_RULES_ONLY_FOR_DEFAULT",
                              "defaultPosition=%d, %d, %d, %d" % (l, t, r, b),
                              "defaultPosForRes000=%d, %d, %d, %d, 1920, 1080" % (l * 3 // 2, t, r * 3 // 2, b),
                              "align000=" + rule(W + "MAINFRAME", "WOXGUI_LEFT", "WOXGUI_TOP", "0", "0", "0",
                                                 (-l, -t, 0, 0)),
                              "alignScreenRes000=" + rule(W + "MAINFRAME", "WOXGUI_LEFT", "WOXGUI_TOP", "0", "0", "0",
                                                          (-(l * 3 // 2), -t, 0, 0), (1920, 1080)),
                              ""]
            continue
        # Embedded: the video monitor top right, the explorer (or the disc tab) beside it, the
        # arranger or import window below across the whole width.
        lines += ["[%s:%sVIDEO]" % (prefix, W), "defaultPosition=0, 0, 400, 300",
                  "align000=" + rule(W + "MDICLIENT", "0", "WOXGUI_TOP", "WOXGUI_RIGHT", "0", "0", (0, 0, 0, 0)),
                  "alignScreenRes000=" + rule(W + "MDICLIENT", "0", "WOXGUI_TOP", "WOXGUI_RIGHT", "0", "0",
                                              (0, 0, 0, 0), (1920, 1080)),
                  ""]
        side = "EXPLORER" if "EXPLORER" in windows else "BURN"
        lines += ["[%s:%s%s]" % (prefix, W, side), "defaultPosition=0, 0, 600, 300",
                  "align000=" + rule(W + "MDICLIENT", "WOXGUI_LEFT", "WOXGUI_TOP", "0", "0", "0", (0, 0, 0, 0)),
                  "align001=" + rule(W + "VIDEO", "0", "0", "WOXGUI_LEFT", "WOXGUI_BOTTOM", "WOXGUI_SIZEX|WOXGUI_SIZEY",
                                     (0, 0, 4, 0)),
                  # Without the video monitor the explorer reaches the right edge.
                  "alignAlternate001=" + rule(W + "MDICLIENT", "0", "0", "WOXGUI_RIGHT", "0", "WOXGUI_SIZEX",
                                              (0, 0, 0, 0)),
                  ""]
        # The movie selector stands at the right end of that bottom row, beside the arranger, so
        # the top row keeps its width for the explorer's tabs.
        selector = "VIP_SELECT" in windows
        below = "PROJECT" if "PROJECT" in windows else ("IMPORT" if "IMPORT" in windows else None)
        if below:
            lines += ["[%s:%s%s]" % (prefix, W, below), "defaultPosition=0, 300, 1024, 700",
                      "align000=" + rule(W + "VIDEO", "0", "WOXGUI_BOTTOM", "0", "0", "0", (0, -4, 0, 0)),
                      "align001=" + rule(W + "MDICLIENT", "WOXGUI_LEFT", "0", "WOXGUI_RIGHT", "WOXGUI_BOTTOM",
                                         "WOXGUI_SIZEX|WOXGUI_SIZEY", (0, 0, 0, 0))]
            if selector:
                lines += ["align002=" + rule(W + "VIP_SELECT", "0", "0", "WOXGUI_LEFT", "0", "WOXGUI_SIZEX",
                                             (0, 0, 4, 0))]
            lines += ["alignAlternate000=" + rule(W + "MDICLIENT", "0", "WOXGUI_TOP", "0", "0", "0", (0, -304, 0, 0))]
            if selector:
                # Without the selector the arranger reaches the right edge again.
                lines += ["alignAlternate002=" + rule(W + "MDICLIENT", "0", "0", "WOXGUI_RIGHT", "0", "WOXGUI_SIZEX",
                                                      (0, 0, 0, 0))]
            lines += [""]
        if selector:
            lines += ["[%s:%sVIP_SELECT]" % (prefix, W), "flags=LAYOUT_WND_FLAG_DESTROY_INVISIBLE",
                      "defaultPosition=784, 300, 1024, 700",
                      "align000=" + rule(W + "VIDEO", "0", "WOXGUI_BOTTOM", "0", "0", "0", (0, -4, 0, 0)),
                      "align001=" + rule(W + "MDICLIENT", "0", "0", "WOXGUI_RIGHT", "WOXGUI_BOTTOM", "WOXGUI_SIZEY",
                                         (0, 0, 0, 0)),
                      "alignAlternate000=" + rule(W + "MDICLIENT", "0", "WOXGUI_TOP", "0", "0", "0", (0, -304, 0, 0)),
                      ""]
    # The composer's emotion markers on the timeline, one colour per emotion range in turn (red,
    # green, blue).
    lines += ["[TIMELINE]"] + ["EmotionMarkerColor_%02d=%d %d %d" % (n + 1, r, g, b) for n, (r, g, b) in
                               enumerate(((148, 155, 165), (236, 239, 245), (196, 214, 232), (232, 214, 196)))]
    lines += [""]
    # The installation's demonstration project, below the shared content folder (tools/make_demo_project.py).
    lines += ["[DEMO_PROJECTS]", "DemoDefault=Demo\\Demo.OVQ", ""]
    return "\n".join(lines) + "\n"


# ---- The legacy skin's images ("Bitmaps/Default") ----

def disc_fill_level(lit):
    # 200x10: the burn screen's fill-level bar, dark when empty, green where filled, lighter
    # along its top row.
    top, bottom = ((120, 230, 150), (50, 160, 90)) if lit else ((58, 62, 72), (34, 38, 46))
    return gradient(10, 200, top, bottom)


def qv_drag_cursor():
    # 32x32 RGBA: a four-way arrow with its hot spot at the centre (15, 15), shown over a text
    # field that drags.
    rgba = np.zeros((32, 32, 4))
    y, x = np.mgrid[0:32, 0:32].astype(float) + 0.5
    dx, dy = np.abs(x - 15.5), np.abs(y - 15.5)
    shape = ((dy >= 9) & (dy <= 15) & (dx <= 15 - dy)) | ((dx >= 9) & (dx <= 15) & (dy <= 15 - dx)) | \
            ((dx <= 1.5) & (dy <= 10)) | ((dy <= 1.5) & (dx <= 10))
    rgba[shape] = (255, 255, 255, 255)
    edge = shape & ~(np.roll(shape, 1, 0) & np.roll(shape, -1, 0) & np.roll(shape, 1, 1) & np.roll(shape, -1, 1))
    rgba[edge] = (0, 0, 0, 255)
    return rgba


def write_legacy_skin_images(folder, images):
    os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(folder, "DiscFillLevelBack.bmp"), disc_fill_level(False))
    write_bmp(os.path.join(folder, "DiscFillLevelBar.bmp"), disc_fill_level(True))
    write_png(os.path.join(images, "qv_drag.png"), qv_drag_cursor())


def write_surface(folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "surface.ini"), "w", encoding="utf-8", newline="\n") as f:
        f.write(surface_ini())


# ---- The mixer window ("Bitmaps/mixer.ini" and its bitmaps beside it) ----
# The layout record's defaults: a strip column 132 wide (two tracks side by side, 66 each), 419
# high, the master group 107 wide, the panel 435 high (the scroll bar below the strips).
MIXER_TRACK_WIDTH, MIXER_TRACK_HEIGHT, MIXER_MASTER_WIDTH, MIXER_HEIGHT = 132, 419, 107, 435
MIXER_STRIPS_WIDTH = 8 * MIXER_TRACK_WIDTH // 2
MIXER_FADER = (8, 180, 30, 200)  # a track's volume fader: x, y, width, height in its half of a column
MIXER_THUMB = (30, 20)  # the fader thumb's width and height
# A meter's unlit look (slot 0) and lit look (slot 1), cut from the meter sheet's two halves.
MIXER_METER_BITMAPS = (f"bitmap0=meter_sheet.bmp,8,0,+8,+{MIXER_FADER[3]}",
                       f"bitmap1=meter_sheet.bmp,0,0,+8,+{MIXER_FADER[3]}")
# The meters' clip lamp (a 4 x 4 corner while a meter holds a clip).
MIXER_CLIP_LAMP = "fillcolorRGB=255,48,48"


def mixer_knob(tint):
    size = 32
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    r = np.hypot(x - size / 2, y - size / 2)
    img = np.zeros((size, size, 3)) + np.array((255, 0, 255), float)  # the colour key outside the disc
    disc = r <= size / 2 - 1
    shade = np.clip(1.0 - (y / size) * 0.5, 0.4, 1.0)[..., None]
    img[disc] = (np.array(tint, float) * shade)[disc]
    img[(r > size / 2 - 2.5) & disc] = FACE_EDGE
    return img


def mixer_bitmaps():
    h = MIXER_HEIGHT
    track = framed(h, MIXER_TRACK_WIDTH, FACE_TOP, FACE_BOTTOM, FACE_EDGE)
    track[:, MIXER_TRACK_WIDTH // 2] = FACE_EDGE  # between the two tracks of a column
    out = {
        "ms_left.bmp": framed(h, 8, DIALOG_TOP, DIALOG_BOTTOM, DIALOG_EDGE),
        "ms_track.bmp": track,
        "ms_master.bmp": framed(h, MIXER_MASTER_WIDTH, DIALOG_TOP, DIALOG_BOTTOM, ACCENT),
        "fader_thumb.bmp": framed(MIXER_THUMB[1], MIXER_THUMB[0], INK, FACE_EDGE, WELL),
        "fader_track.bmp": framed(MIXER_FADER[3], MIXER_FADER[2], WELL, WELL, FACE_EDGE),
        "meter_sheet.bmp": np.concatenate([gradient(200, 8, (255, 60, 40), (40, 220, 60)),
                                           np.zeros((200, 8, 3)) + np.array(WELL, float)], axis=1),
    }
    # The groups' second pictures (a pressed or lit look) are the first ones.
    for group in ("ms_left", "ms_track", "ms_master"):
        out[group + "1.bmp"] = out[group + ".bmp"]
    for name, tint in (("knob_pan.bmp", ACCENT), ("knob_equ.bmp", (200, 170, 90)), ("knob_dyn.bmp", (190, 110, 110)),
                       ("knob_del.bmp", (120, 150, 200)), ("knob_aux.bmp", (150, 190, 120)),
                       ("knob_eqd.bmp", (180, 180, 180))):
        out[name] = mixer_knob(tint)
    return out


def mixer_ini():
    """The mixer's skin description: the layout record from [dialog], then the panel's and the
    strips' controls by the names of the control vocabulary ("+" sizes)."""
    fx, fy, fw, fh = MIXER_FADER
    lines = ["; The mixer window's look and geometry.", "[dialog]", "caption=1",
             f"bbox=0,0,+{MIXER_STRIPS_WIDTH + MIXER_MASTER_WIDTH},+{MIXER_HEIGHT}",
             f"track_width={MIXER_TRACK_WIDTH}", f"track_height={MIXER_TRACK_HEIGHT}",
             f"master_width={MIXER_MASTER_WIDTH}", f"mixer_height={MIXER_HEIGHT}", "fx_height=286",
             "visible_auxes=2", "visible_masterdirectxslots=2", "fader_minDB=-70",
             "textcolorRGBglobal=232,236,240"]
    for track, x0 in ((0, 0), (1, MIXER_TRACK_WIDTH // 2)):
        def sec(name, *body, column=None):
            head = [f"[{name}]", f"track={track}"] + ([f"column={column}"] if column is not None else [])
            lines.extend(head + list(body))
        sec("TRACKINFO_BUTTON", f"bbox={x0 + 4},4,+58,16", "textcolorRGB=232,236,240")
        sec("AUX_KNOB", f"bbox={x0 + 17},26,+32,32", "bitmap0=knob_aux.bmp", "transparency=255,0,255",
            "visualgroup=aux", column=0)
        sec("AUX_KNOB", f"bbox={x0 + 17},62,+32,32", "bitmap0=knob_aux.bmp", "transparency=255,0,255",
            "visualgroup=aux", column=1)
        sec("DIRX_BUTTON", f"bbox={x0 + 4},98,+58,16", "textcolorRGB=232,236,240")
        sec("PAN_KNOB", f"bbox={x0 + 17},120,+32,32", "bitmap0=knob_pan.bmp", "transparency=255,0,255")
        sec("MUTE_BUTTON", f"bbox={x0 + 4},158,+28,16", 'text="M"', "textcolorRGB=232,236,240")
        sec("SOLO_BUTTON", f"bbox={x0 + 34},158,+28,16", 'text="S"', "textcolorRGB=232,236,240")
        sec("VOLUME_FADER", f"bbox={x0 + fx},{fy},+{fw},+{fh}", "bitmap0=fader_track.bmp",
            f"bitmap1=fader_thumb.bmp,0,0,+{MIXER_THUMB[0]},+{MIXER_THUMB[1]}", f"vbox=0,{fh + 4},50,14",
            "textcolorRGB=232,236,240")
        for column, x in ((0, x0 + 42), (1, x0 + 52)):
            sec("TRACK_PEAKMETER", f"bbox={x},{fy},+8,+{fh}", *MIXER_METER_BITMAPS, MIXER_CLIP_LAMP, column=column)

    def master(name, *body, column=None):
        lines.extend([f"[{name}]"] + ([f"column={column}"] if column is not None else []) + list(body))
    for c, y in ((0, 26), (1, 62)):
        master("MASTER_AUX_KNOB", f"bbox=8,{y},+32,32", "bitmap0=knob_aux.bmp", "transparency=255,0,255", column=c)
        master("MASTER_AUXDIRX_BUTTON", f"bbox=44,{y + 8},+58,16", "textcolorRGB=232,236,240", column=c)
    master("MASTER_DIRX_BUTTON", "bbox=4,98,+98,16", "textcolorRGB=232,236,240", column=0)
    for c in (0, 1):
        master("MASTER_PLUGINSLOT", f"bbox=4,{118 + 18 * c},+98,16", "textcolorRGB=232,236,240", column=c)
    master("MASTER_TRACKLINK_BUTTON", "bbox=30,158,+46,16", 'text="Link"', "textcolorRGB=232,236,240", column=0)
    for c, x in ((0, 12), (1, 50)):
        master("MASTER_VOLUME_FADER", f"bbox={x},{fy},+{fw},+{fh}", "bitmap0=fader_track.bmp",
               f"bitmap1=fader_thumb.bmp,0,0,+{MIXER_THUMB[0]},+{MIXER_THUMB[1]}", f"vbox=0,{fh + 4},36,14",
               "textcolorRGB=232,236,240", column=c)
    for c, x in ((0, 86), (1, 96)):
        master("MASTER_PEAKMETER", f"bbox={x},{fy},+8,+{fh}", *MIXER_METER_BITMAPS, MIXER_CLIP_LAMP, column=c)
    master("STEREORESET_BUTTON", "bbox=4,4,+48,16", 'text="Reset"', "textcolorRGB=232,236,240")
    master("CLOSE_BUTTON", "bbox=56,4,+46,16", 'text="Fermer"', "textcolorRGB=232,236,240")
    bottom = MIXER_TRACK_HEIGHT
    master("SCROLL_LEFT", f"bbox=0,{bottom},+16,+16", 'text="<"', column=0)
    master("SCROLL_BAR", f"bbox=16,{bottom},+{MIXER_STRIPS_WIDTH - 32},+16")
    master("SCROLL_RIGHT", f"bbox={MIXER_STRIPS_WIDTH - 16},{bottom},+16,+16", 'text=">"', column=0)
    master("SCROLL_LEFT", f"bbox={MIXER_STRIPS_WIDTH + 4},{bottom},+16,+16", 'text="-"', column=1)
    master("SCROLL_RIGHT", f"bbox={MIXER_STRIPS_WIDTH + 24},{bottom},+16,+16", 'text="+"', column=1)
    return "\n".join(lines) + "\n"


def write_mixer(folder):
    os.makedirs(folder, exist_ok=True)
    for name, img in mixer_bitmaps().items():
        write_bmp(os.path.join(folder, name), img)
    with open(os.path.join(folder, "mixer.ini"), "w", encoding="utf-8", newline="\n") as f:
        f.write(mixer_ini())


# ---- The requesters: message box, requester dialog, name and count-down requesters ----
# The message box lays its controls out itself from the six metrics of "WOXGUIRequester"; the
# description gives the background and the caption control the skin font is set on.
REQUESTER_METRICS = {"offsetBorder": 10, "offsetMargin": 12, "offsetTitle": 5, "offsetButton": 3,
                     "offsetSubline": 5, "offsetInset": 1}
# While the TV recorder shows, the requesters sit over it with more room around their contents.
REQUESTER_METRICS_VCR = {"offsetBorder": 14, "offsetMargin": 16, "offsetTitle": 6, "offsetButton": 6,
                         "offsetSubline": 8, "offsetInset": 2}


# The template's items the skin draws: the buttons, the help button and the close box as skinned
# buttons, the check box as a skinned check button, the message as a skinned static. They keep the
# template's places (the window lays them out itself).
REQUESTER_CONTROLS = [("IDC_REQ_MESSAGE", "CWOX_Static", "staticRequester", 371),
                      ("IDC_REQ_CHECK", "CWOX_UniButton", "btnMarker", 1026),
                      ("IDC_REQ_BUTTON1", "CWOX_UniButton", "btnDefault", 197),
                      ("IDC_REQ_BUTTON2", "CWOX_UniButton", "btnDefault", 399),
                      ("IDC_REQ_BUTTON3", "CWOX_UniButton", "btnDefault", 834),
                      ("IDC_REQ_BUTTON4", "CWOX_UniButton", "btnDefault", 401),
                      ("IDC_REQ_HELP", "CWOX_UniButton", "btnDefault", 208),
                      ("IDC_REQ_CLOSE", "CWOX_UniButton", "btnDefault", 4283)]


def requester_ini(metrics, comment):
    lines = [f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "[IDC_TITLE_CAPTION]", "type=CWOX_Static", "template=staticCaption", "style=WS_VISIBLE",
             "create=0", "id=5831"]
    lines += template_items_ini(REQUESTER_CONTROLS)
    lines += ["[WOXGUIRequester]"]
    lines += [f"{key}={value}" for key, value in metrics.items()]
    return "\n".join(lines) + "\n"


def template_items_ini(items):
    """Sections turning template items into skinned controls that keep their template places."""
    lines = []
    for name, kind, template, ident in items:
        lines += [f"[{name}]", f"type={kind}", f"template={template}", "create=0", f"id={ident}"]
    return lines


def countdown_ini(comment, controls_template):
    return "\n".join([f"; {comment}", "[dialog]", f"controlTemplateFile={controls_template}",
                      "template=dlgDefault", "[IDC_TITLE_CAPTION]", "type=CWOX_Static",
                      "template=staticCaption", "style=WS_VISIBLE", "text=Compte à rebours",
                      "rect=10,4,260,20"] +
                     template_items_ini([("IDCANCEL", "CWOX_UniButton", "btnDefault", 2),
                                         ("IDC_COUNTDOWN_TEXT", "CWOX_Static", "staticRequester", 7493),
                                         ("IDC_COUNTDOWN_REMAINING", "CWOX_Static", "staticRequester", 7494)])
                     ) + "\n"


# The requesters' own looks: the message's lines on the colour of the dialog's middle. They sit in the
# shared control templates, which stay loaded, so a message box parses no file of its own.
REQUESTER_TEMPLATES = "\n".join([
    "; The looks of the requesters' own controls.", "[staticRequester]", "controlClass=CWOX_Static",
    "options=WOXS_OPT_BKGCOLOR|WOXS_OPT_DISABLEDCOLOR",
    "flags=WOXS_MULTILINE|WOXS_TEXTALIGN_LEFT|WOXS_NO_PREFIX|WOXS_USER_BACKGRND",
    "backgroundColor=45,52,65", "textColor=232,236,240", "disabledColor=120,128,140"]) + "\n"


def requester_texts():
    return {
        "CReqWOXGUI.ini": requester_ini(REQUESTER_METRICS, "The message box and the requester dialog."),
        os.path.join("vcr", "CReqWOXGUI_vcr.ini"):
            requester_ini(REQUESTER_METRICS_VCR, "The requesters over the TV recorder."),
        "CCursorName.ini": "\n".join(["; The name requester: the skinned background and buttons.", "[dialog]",
                                       "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"] +
                                      template_items_ini([("IDOK", "CWOX_UniButton", "btnDefault", 1),
                                                          ("IDCANCEL", "CWOX_UniButton", "btnDefault", 2)])) + "\n",
        "CCountDownTimer.ini": countdown_ini("The count-down requester.", "woxgui_templates.ini"),
        os.path.join("vcr", "CCountDownTimer.ini"):
            countdown_ini("The count-down requester over the TV recorder.", "woxgui_templates.ini"),
    }


# ---- Project and program settings dialogs ----
# The right edge of the information page's labels: "Dernier enregistrement :" in the bold face fits.
LABEL_RIGHT = 190


def info_page_ini():
    """The project information page: the description makes every control (no template)."""
    rows = [("IDC_INFO_FILE_NAME", 333, 8), ("IDC_INFO_FOLDER", 334, 36), ("IDC_INFO_CREATED", 337, 64),
            ("IDC_INFO_SAVED", 338, 92), ("IDC_INFO_OBJECTS", 339, 120)]
    labels = ["Nom du fichier :", "Dossier :", "Créé le :", "Dernier enregistrement :", "Objets :"]
    lines = ["; The read-only information page of the project properties.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    for (name, cid, top), label in zip(rows, labels):
        lines += [f"[{name}_LABEL]", "type=CWOX_Static", "template=staticDefault", "style=WS_VISIBLE",
                  f"text={label}", f"rect=8,{top},{LABEL_RIGHT},{top + 20}",
                  f"[{name}]", "type=CWOX_Static", "template=staticDefault", "style=WS_VISIBLE",
                  f"id={cid}", f"rect={LABEL_RIGHT + 6},{top},440,{top + 20}"]
    lines += ["[IDC_PROJECT_LIST]", "type=CWOX_ListBox", "template=listDefault",
              "style=WS_VISIBLE|WS_VSCROLL|WS_HSCROLL|WS_BORDER", "id=341", "rect=8,150,440,290"]
    return "\n".join(lines) + "\n"


def settings_dialog_ini():
    lines = ["; The program settings dialog around its pages; IDC_TAB_PROJECT gives the tab buttons their look.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "[IDC_TITLE_CAPTION]", "type=CWOX_Static", "template=staticCaption",
             "style=WS_VISIBLE", "text=Paramètres du programme", "rect=10,4,300,20"]
    lines += skin_control("IDC_TAB_PROJECT", "CWOX_UniButton", "btnTab", 4844, (0, 0, 90, 22), text="",
                          style="0")
    return "\n".join(lines) + "\n"


def settings_page_ini(number):
    return "\n".join([f"; Page {number} of the program settings.", "[dialog]",
                      "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]) + "\n"


def project_settings_texts():
    texts = {"CVirtualProjectInformation.ini": info_page_ini(), "CNewSystemSettingsDlg.ini": settings_dialog_ini()}
    for number in (1, 2, 3, 4, 5, 6, 20):
        texts[f"CNSDPage{number:02d}.ini"] = settings_page_ini(number)
    return texts


def wave_out_caps_texts():
    """The wave-out capabilities dialog: the skinned background and its caption."""
    return {"CWaveOutCaps.ini": "\n".join(["; The capabilities of the wave-out device.", "[dialog]",
                                           "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
                                           "[IDC_TITLE_CAPTION]", "type=CWOX_Static", "template=staticCaption",
                                           "style=WS_VISIBLE", "text=Lecture", "rect=10,4,300,20"]) + "\n"}


def cleaning_extended_settings_texts():
    """The deletion assistant's extended settings: the skinned background and its caption."""
    return {"CHDCleaningExtendedSettingsDlg.ini": "\n".join(["; The extended settings of the deletion assistant.",
                                                             "[dialog]", "controlTemplateFile=woxgui_templates.ini",
                                                             "template=dlgDefault", "[IDC_TITLE_CAPTION]",
                                                             "type=CWOX_Static", "template=staticCaption",
                                                             "style=WS_VISIBLE", "text=Paramètres avancés",
                                                             "rect=10,4,300,20"]) + "\n"}


def cleaning_details_texts():
    """The cleaning assistant's dialog of all remarks: the skinned background and its caption."""
    return {"CHDCleaningDetailsDlg.ini": "\n".join(["; All remarks of the cleaning assistant.", "[dialog]",
                                                    "controlTemplateFile=woxgui_templates.ini",
                                                    "template=dlgDefault", "[IDC_TITLE_CAPTION]",
                                                    "type=CWOX_Static", "template=staticCaption",
                                                    "style=WS_VISIBLE", "text=Tous les conseils",
                                                    "rect=10,4,300,20"]) + "\n"}


# ---- The cleaning assistant's wizard and its pages ----
def cleaning_wizard_ini():
    # The result list's check boxes are cut from the corner of the pressed and standard button faces,
    # where the pressed face's accent edge tells a ticked box.
    lines = ["; The cleaning assistant around its pages; the result list is made for IDC_HDC_FILELIST_WOXTLC.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "[IDC_TITLE_CAPTION]", "type=CWOX_Static", "template=staticCaption", "style=WS_VISIBLE",
             "text=Assistant de suppression", "rect=10,4,300,20",
             "[IDC_HDC_FILELIST_WOXTLC]", "type=CWOX_TLCView", "template=treeListDefault", "style=WS_VISIBLE",
             "rect=0,0,1,1", "placementCheckbox=0,0,13,13",
             "[special case]", "cases=2",
             "font0.name=Arial", "font0.height=14", "font0.color=120,170,255",
             "font1.name=Arial", "font1.height=14", "font1.color=255,90,90"]
    return "\n".join(lines) + "\n"


def cleaning_page_ini(number, extra=()):
    lines = [f"; Page {number} of the cleaning assistant.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
             "template=dlgDefault"]
    lines += list(extra)
    return "\n".join(lines) + "\n"


def cleaning_wizard_texts():
    search = ["[IDC_HDC_STATIC_WAIT]", "type=CWOX_Static", "template=staticDefault", "style=WS_VISIBLE",
              "create=0", "id=5331", "rect=12,64,558,84",
              "[IDC_HDC_STATIC_PROGRESS]", "type=CHDCProgressCtrl", "style=WS_VISIBLE", "create=0", "id=5336",
              "rect=12,96,558,114"]
    return {"CHardDiskCleaningDlg.ini": cleaning_wizard_ini(),
            "CHardDiskCleaningPage1.ini": cleaning_page_ini(1),
            "CHardDiskCleaningPage2.ini": cleaning_page_ini(2, search),
            "CHardDiskCleaningPage3.ini": cleaning_page_ini(3),
            "CHardDiskCleaningPage4.ini": cleaning_page_ini(4)}


def explorer_large_icon_strip():
    """The explorer's large strip: fifty 48x36 pictures on the magenta key, index 0 blank; each
    other picture a sheet of its own tint with its index in bars (tens above, units below), so that
    every index looks different."""
    h, w, n = 36, 48, 50
    img = np.zeros((h, w * n, 3))
    img[:, :] = (255, 0, 255)
    for i in range(1, n):
        frame = img[:, i * w:(i + 1) * w]
        tint = ((37 * i) % 200 + 40, (91 * i) % 200 + 30, (53 * i) % 200 + 50)
        frame[2:34, 6:42] = FACE_EDGE
        frame[3:33, 7:41] = tint
        for bar in range(i // 10):
            frame[6:14, 10 + bar * 6:14 + bar * 6] = (255, 255, 255)
        for bar in range(i % 10):
            frame[20:28, 9 + bar * 3:11 + bar * 3] = (20, 20, 20)
    return img


def explorer_small_icon_strip():
    """The explorer's small strip: the large strip's fifty pictures at 16x16, in its order and on
    its magenta key, index 0 blank; each a sheet of the large picture's tint with its index as dots
    (tens in the white row above, units in the three dark rows below)."""
    large = explorer_large_icon_strip()
    h, w, n = 16, 16, 50
    img = np.zeros((h, w * n, 3))
    img[:, :] = (255, 0, 255)
    for i in range(1, n):
        frame = img[:, i * w:(i + 1) * w]
        frame[1:15, 3:13] = FACE_EDGE
        frame[2:14, 4:12] = large[18, i * 48 + 24]
        for dot in range(i // 10):
            frame[5, 5 + dot * 2] = (255, 255, 255)
        for dot in range(i % 10):
            frame[7 + 2 * (dot // 3), 5 + (dot % 3) * 2] = (20, 20, 20)
    return img


def write_cleaning_wizard_skin(out):
    os.makedirs(os.path.join(out, "explorer"), exist_ok=True)
    write_bmp(os.path.join(out, "explorer", "ImagesExplorer.bmp"), explorer_small_icon_strip())
    write_bmp(os.path.join(out, "explorer", "ImagesExplorerLarge.bmp"), explorer_large_icon_strip())


def chapter_generator_dialog_ini():
    """The chapter-marker generator: the template's heading dressed as the caption and its OK and
    Annuler buttons in the skin; the radios, fields, their texts and the note keep the template's
    places and plain look."""
    lines = ["; The chapter-marker generator: the heading as the caption, the buttons in the skin.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 9129, (10, 10, 290, 24),
                          text="Créer chapitre automatique", create=0)
    lines += skin_control("IDOK", "CWOX_UniButton", "btnDefault", 1, (129, 176, 204, 199), text="OK", create=0)
    lines += skin_control("IDCANCEL", "CWOX_UniButton", "btnDefault", 2, (214, 176, 289, 199), text="Annuler",
                          create=0)
    return "\n".join(lines) + "\n"


def restore_backup_dialog_ini():
    """The project backup's restore dialog: the caption above the template's controls, its three
    buttons in the skin; the drive list, the folder, the switch and the movie list keep the
    template's places and plain look."""
    lines = ["; The project backup's restore dialog: the caption, the buttons in the skin.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "[IDC_TITLE_CAPTION]", "type=CWOX_Static", "template=staticCaption", "style=WS_VISIBLE",
             "text=Restauration de la sauvegarde du projet", "rect=10,2,330,18"]
    # The template's places in pixels (dialog units at 6 x 13 pixels for 4 x 8 units).
    lines += skin_control("IDC_CHOOSE_TARGET", "CWOX_UniButton", "btnDefault", 874, (296, 80, 335, 103),
                          text="...", create=0)
    lines += skin_control("IDC_START_RESTORE", "CWOX_UniButton", "btnDefault", 197, (168, 309, 249, 332),
                          text="Restaurer", create=0)
    lines += skin_control("IDOK", "CWOX_UniButton", "btnDefault", 1, (254, 309, 335, 332), text="Quitter",
                          create=0)
    return "\n".join(lines) + "\n"


# ---- New-project, project properties and movie properties dialogs ----
def skin_control(name, kind, template, cid, rect, text=None, style="WS_VISIBLE", create=None):
    lines = [f"[{name}]", f"type={kind}", f"template={template}", f"style={style}"]
    if text is not None:
        lines.append(f"text={text}")
    if create is not None:
        lines.append(f"create={create}")
    lines += [f"id={cid}", "rect=" + ",".join(str(v) for v in rect)]
    return lines


def new_project_ini(full):
    """The new-project dialog: the template's combo boxes dressed, the skin-only controls made."""
    view = "full" if full else "small"
    lines = [f"; The new-project dialog, {view} view.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
             "dialogControlTemplateFile=CNewProjDefSetDlgTemplates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_OLDPROJECTS_COMBO", "CWOX_ComboBox", "comboDefault", 2211, (30, 78, 450, 98),
                          create=0)
    lines += skin_control("IDC_DISCTYPE_SELECTOR_COMBO", "CWOX_ComboBox", "comboDefault", 2212,
                          (30, 260, 255, 280), create=0)
    lines += skin_control("IDC_TITLE_X", "CWOX_UniButton", "btnSmall", 4283, (488, 4, 504, 20), text="x")
    lines += skin_control("IDC_FULL_VIEW", "CWOX_UniButton", "btnDefault", 7303, (300, 296, 500, 316),
                          text="Affichage complet", style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
    if full:
        lines += skin_control("IDC_NEWPROJ_ARRANGEMENT_PRESETS", "CWOX_ComboBox", "comboDefault", 2213,
                              (30, 296, 290, 316), style="WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL")
    lines += skin_control("IDC_OWN_FOLDER", "CWOX_UniButton", "btnDefault", 7270, (30, 324, 200, 344),
                          text="Dossier propre :", style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
    lines += skin_control("IDC_OWN_FOLDER_TEXT", "CWOX_Edit", "editDefault", 2158, (205, 324, 500, 344),
                          text="", style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL")
    lines += skin_control("IDC_DATE_LABEL", "CWOX_Static", "staticDefault", 7980, (30, 354, 110, 372),
                          text="Date :")
    lines += skin_control("IDC_DATE_EDIT", "CWOX_Edit", "editDefault", 7650, (115, 352, 300, 372),
                          text="", style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL")
    lines += skin_control("IDC_DATE_DISPLAY", "CWOX_Static", "staticDefault", 7943, (305, 354, 500, 372), text="")
    lines += skin_control("IDC_DEMO_PROJECT", "CWOX_UniButton", "btnDefault", 7021, (330, 380, 500, 402),
                          text="Projet de démonstration")
    return "\n".join(lines) + "\n"


def project_properties_ini():
    lines = ["; The project properties around their pages; IDC_TAB_PROJECT gives the tab buttons their look.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_TAB_PROJECT", "CWOX_UniButton", "btnTab", 4844, (0, 0, 90, 22), text="",
                          style="0")
    return "\n".join(lines) + "\n"


def episode_properties_ini(extended):
    lines = ["; The movie properties" + (", extended: the import of media files." if extended else "."),
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    if not extended:
        lines += skin_control("IDC_DATE_DISPLAY", "CWOX_Static", "staticDefault", 7943, (250, 78, 470, 96), text="")
        lines += skin_control("IDC_EPISODE_EXTENDED", "CWOX_UniButton", "btnDefault", 7944, (10, 352, 170, 374),
                              text="Importer...")
        return "\n".join(lines) + "\n"
    # No template: the description makes every control.
    lines += skin_control("IDC_EPISODE_NAME_LABEL", "CWOX_Static", "staticDefault", 4802, (10, 14, 110, 32),
                          text="Nom du film :")
    lines += skin_control("IDC_EPISODE_NAME", "CWOX_Edit", "editDefault", 7728, (115, 12, 480, 32), text="",
                          style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL")
    lines += skin_control("IDC_DATE_EDIT", "CWOX_Edit", "editDefault", 7650, (115, 42, 300, 62), text="",
                          style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL")
    lines += skin_control("IDC_DATE_DISPLAY", "CWOX_Static", "staticDefault", 7943, (305, 44, 480, 62), text="")
    lines += skin_control("IDC_DATE_LABEL", "CWOX_Static", "staticDefault", 7775, (10, 70, 480, 88), text="")
    lines += skin_control("IDC_EPISODE_IMPORT", "CWOX_UniButton", "btnDefault", 7867, (10, 100, 200, 122),
                          text="Choisir les fichiers...")
    lines += skin_control("IDC_EPISODE_IMPORT_COUNT", "CWOX_Static", "staticDefault", 7946, (210, 102, 480, 120),
                          text="")
    lines += skin_control("IDC_EPISODE_APPLY_STYLE", "CWOX_UniButton", "btnDefault", 7949, (10, 132, 200, 154),
                          text="Appliquer le style vidéo :", style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
    lines += skin_control("IDC_COMBO_EPISODE_STYLES", "CWOX_ComboBox", "comboDefault", 7950, (210, 132, 480, 152),
                          style="WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL")
    lines += skin_control("IDOK", "CWOX_UniButton", "btnDefault", 1, (300, 200, 380, 222), text="OK")
    lines += skin_control("IDCANCEL", "CWOX_UniButton", "btnDefault", 2, (390, 200, 480, 222), text="Annuler")
    return "\n".join(lines) + "\n"


def new_project_templates_ini():
    """The new-project dialog's own control templates: the look of its intro-video menu."""
    return "\n".join(["; The new-project dialog's own control templates.", "[WOX_MENU_PROPERTIES]",
                      "controlClass=CWOX_Menu", "options=WOXM_OPT_TEXTCOLOR|WOXM_OPT_ITEMMARGINS",
                      "flags=WOXM_FLG_OWNERDRAW|WOXM_FLG_CUSTOMBKGND", "ItemMargins=8,3,8,3", "TextHeight=13",
                      "SelTextHeight=13", "TextColor=232,236,240", "SelTextColor=255,255,255",
                      "BkgColor=30,34,44", "SelBkgColor=84,170,176", "HeadColor=38,44,56"]) + "\n"


def arrangement_properties_ini():
    """The arrangement page: its video-mode combo dressed, the sample rate, its presets and the
    grid settings made by the description."""
    lines = ["; The arrangement page of the project properties.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_COMBO_ARRANGEMENT_VIDEO_RES", "CWOX_ComboBox", "comboDefault", 2205,
                          (108, 162, 340, 182), create=0)
    lines += skin_control("IDC_ARRANGEMENT_GRID", "CWOX_UniButton", "btnDefault", 890, (350, 162, 440, 182),
                          text="Grille...")
    lines += skin_control("IDC_NSD_SAMPLERATE", "CWOX_Edit", "editDefault", 2335, (180, 213, 236, 233), text="",
                          style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_NUMBER")
    for i, text in enumerate(("48k", "44,1k", "32k", "22k", "11k")):
        lines += skin_control(f"IDC_SAMPLERATE_PRESET_{i + 1}", "CWOX_UniButton", "btnSmall", 2336 + i,
                              (240 + i * 37, 213, 276 + i * 37, 233), text=text,
                              style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
    lines += skin_control("IDC_NSD_SAMPLERATE_SLIDER", "CWOX_ScrollBar", "scrollVertical", 2341,
                          (424, 205, 440, 241), style="WS_VISIBLE|SBS_VERT")
    return "\n".join(lines) + "\n"


def project_dialog_texts():
    return {"CNewProjDefSetDlg.ini": new_project_ini(True), "CNewProjDefSetDlgSmall.ini": new_project_ini(False),
            "CNewProjDefSetDlgTemplates.ini": new_project_templates_ini(),
            "ProjectPropertiesDlg.ini": project_properties_ini(),
            "CArrangementProperties.ini": arrangement_properties_ini(),
            "CEpisodeProperties.ini": episode_properties_ini(False),
            "CEpisodePropertiesExtended.ini": episode_properties_ini(True)}


# ---- The main window's tool bars ----
# The bar's skin bitmap: a dark gradient whose left and right bands (and top and bottom edges)
# carry a fine pattern, so that a band drawn scaled shows at once. The right band is narrow: at the
# main window's first size the editing screen's last button stands just left of it.
TOOLBAR_BANDS = (6, 6, 20, 5)  # top, bottom, left, right


def menu_strip():
    """The skinned popup menu's strip: the left half behind a normal item, the right half behind
    the highlighted one; the menu stretches a half over each item."""
    height, half = 20, 32
    img = np.zeros((height, 2 * half, 3))
    img[:, :half] = gradient(height, half, (56, 64, 78), (42, 48, 60))
    img[:, half:] = gradient(height, half, (104, 190, 196), (70, 150, 156))
    return img


def toolbar_background():
    height, width = 48, 800  # the bar's width on the design screen
    top, bottom, left, right = TOOLBAR_BANDS
    img = gradient(height, width, (70, 80, 98), (38, 44, 56))
    ys, xs = np.mgrid[0:height, 0:width]
    checker = ((xs + ys) % 2 == 0)[..., None]
    for x0, x1, colour in ((0, left, (84, 170, 176)), (width - right, width, (176, 120, 84))):
        band = np.where(checker[:, x0:x1], np.array(colour, float), img[:, x0:x1] * 0.6)
        img[:, x0:x1] = band
    img[:top, :] = np.where(checker[:top], np.array((120, 128, 140), float), img[:top])
    img[height - bottom:, :] = np.where(checker[height - bottom:], np.array((20, 24, 30), float),
                                        img[height - bottom:])
    return img


# The editing screen's tool bar in groups: name, text, id (0: the main screen's name gives it),
# width. Each width is its text's with the button's bevel, no more, and the buttons of a group
# stand a pixel apart (what a reader needs to tell their texts apart): the whole bar, the news
# button at its end, has to stand between the bitmap's bands at the main window's first size
# (1024 pixels wide, the smallest screen the program runs on), whose client area is 1012 pixels
# wide.
TOOLBAR_GROUPS = [
    [("ID_EDIT2_UNDO", "Annuler", 0, 48), ("ID_EDIT2_REDO", "Rétablir", 0, 48)],
    [("ID_TOOLS_CUT_OBJECT", "Couper", 0, 45), ("ID_TOOLS_COPY_OBJECT", "Copier", 0, 41),
     ("ID_TOOLS_PASTE_OBJECT", "Coller", 0, 37), ("ID_DELETE_OBJECTS", "Supprimer", 0, 63),
     ("ID_OBJECTS_BUILDGROUP", "Grouper", 0, 50)],
    [("ID_DRAWMODE_ARRANGER", "Timeline", 0, 52), ("ID_DRAWMODE_STORYBOARD", "Storyboard", 0, 67),
     ("ID_DRAWMODE_MLSTORYBOARD", "Scènes", 0, 48)],
    [("IDC_TOOLBAR_PLAY", "Lecture", 52373, 47), ("ID_VIEW_HOR_ZOOM_OUT", "Zoom -", 0, 44),
     ("ID_VIEW_HOR_ZOOM_IN", "Zoom +", 0, 48), ("ID_VIEW_MIXER", "Mixer", 0, 36)],
    # The news button shows the newest message's label or its category's ("Assistance", "Offres",
    # "Astuces"), as wide as its longest.
    [("ID_VIDEO_STYLE_WIZARD", "Reelvana", 0, 56), ("ID_MAIN_LED", "Nouveautés", 0, 71)],
]
TOOLBAR_BUTTON_GAP = 1  # between the buttons of a group
TOOLBAR_GROUP_GAP = 1  # between groups, and after the screen tabs
TOOLBAR_LEFT = 22  # the bitmap's left band (20 pixels) stays in sight


# The main screen's tabs, at the left of every screen's tool bar: the import screen, the editing
# screen and the disc screen; the tab of the screen shown stands pressed.
# Their texts keep three pixels from the bevel on each side, which a reader needs on their light face.
SCREEN_TABS = [("IDC_VELNET_TAB1", "Importer", 57), ("IDC_VELNET_TAB2", "Montage", 60),
               ("IDC_VELNET_TAB3", "Graver", 47)]
SCREEN_TAB_GAP = 2


def toolbar_ini(comment, groups):
    lines = [f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "position=0,0,800,48"]
    x = TOOLBAR_LEFT
    for i, (name, text, cx) in enumerate(SCREEN_TABS):
        x += SCREEN_TAB_GAP if i else 0
        lines += [f"[{name}]", "type=CWOX_UniButton", "template=btnTab", "style=WS_VISIBLE",
                  f"text={text}", f"rect={x},12,{x + cx},36"]
        x += cx
    for group in groups:
        x += TOOLBAR_GROUP_GAP
        for i, (name, text, ident, cx) in enumerate(group):
            x += TOOLBAR_BUTTON_GAP if i else 0
            look = "btnNews" if name == "ID_MAIN_LED" else "btnDefault"  # the news button has its light
            lines += [f"[{name}]", "type=CWOX_UniButton", f"template={look}", "style=WS_VISIBLE",
                      f"text={text}", f"rect={x},12,{x + cx},36"]
            if ident:
                lines.append(f"id={ident}")
            x += cx
    return "\n".join(lines) + "\n"


def toolbar_skin_ini():
    top, bottom, left, right = TOOLBAR_BANDS
    lines = ["; The tool bars' skin: bitmap, unscaled bands, slicing flags and the work display's",
             "; status rectangle for each screen size."]
    for section, status in (("MAINFRAME", "640,12,796,36"), ("MAINFRAME_800x600", "500,10,624,30"),
                            ("MAINFRAME_1280x1024", "1024,14,1274,40")):
        lines += [f"[{section}]", "BITMAP=toolbar_background.bmp", f"BANDS={top},{bottom},{left},{right}",
                  "FLAGS=3", f"STATUSBAR={status}"]
    return "\n".join(lines) + "\n"


def toolbar_texts():
    def keep(names):
        return [[b for b in group if b[0] in names] for group in TOOLBAR_GROUPS
                if any(b[0] in names for b in group)]
    import_screen = keep(("ID_EDIT2_UNDO", "ID_EDIT2_REDO", "ID_DELETE_OBJECTS", "IDC_TOOLBAR_PLAY"))
    burn = keep(("ID_EDIT2_UNDO", "ID_EDIT2_REDO", "IDC_TOOLBAR_PLAY", "ID_VIEW_HOR_ZOOM_OUT", "ID_VIEW_HOR_ZOOM_IN"))
    return {
        os.path.join("mainscreen", "TopToolbar.ini"): toolbar_ini("The editing screen's tool bar.", TOOLBAR_GROUPS),
        os.path.join("mainscreen", "TopToolbarImport.ini"): toolbar_ini("The import screen's tool bar.",
                                                                         import_screen),
        os.path.join("mainscreen", "TopToolbarBurn.ini"): toolbar_ini("The burn screen's tool bar.", burn),
        os.path.join("mainscreen", "ToolbarSkin.ini"): toolbar_skin_ini(),
    }


# ---- The main screen's movie selector, import window and volume popup ----
# The selector's entries are drawn over a background cut from its own template file's state
# bitmaps at "itemPlacement"; the parts of an entry lie inside it. Controls named "<name>_VIRTUAL"
# give the place of the real control <name> over the hovered entry.
VIP_ITEM_SIZE = (150, 118)  # width, height


def vip_item_face(top, bottom, edge):
    w, h = VIP_ITEM_SIZE
    return framed(h, w, top, bottom, edge)


def vip_selector_templates_ini():
    return "\n".join([
        "; The movie selector's own control templates: the entry faces and the list's look.",
        "[general]", "dibStandard=mainscreen/vip_item_standard.bmp", "dibPressed=mainscreen/vip_item_pressed.bmp",
        "dibHilite=mainscreen/vip_item_hilite.bmp",
        "[treeListVipSelector]", "controlClass=CWOX_TLCView", "textColor=232,236,240",
        "backgroundColor=30,34,44", "selectedTextColor=255,255,255", "selectedBkgColor=30,34,44",
        "lineColor=84,170,176", "frameColor=30,34,44"]) + "\n"


def vip_selector_ini():
    lines = ["; The movie selector: the caption, the list over its placeholder and the buttons shown",
             "; over the hovered entry.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
             "dialogControlTemplateFile=mainscreen/CVipSelectorTemplates.ini", "template=dlgDefault",
             "[initialization]", "woxtlc_TextColorForItemName=255,255,255", "woxtlc_ItemTopOffset=0"]
    lines += skin_control("IDC_STC_VIP_NAME", "CWOX_Static", "staticCaption", 5734, (8, 4, 232, 22), text="")
    lines += skin_control("IDC_VS_WOXTLC_PLACE", "CWOX_Static", "staticDefault", 5720, (4, 26, 236, 296), text="",
                          style="WS_DISABLED")
    lines += ["[IDC_VIP_WOXTLC]", "type=CWOX_TLCView", "template=treeListVipSelector", "style=WS_VISIBLE",
              "rect=4,26,236,296", "itemPlacement=0,0,%d,%d" % VIP_ITEM_SIZE,
              "itemRectNamePlacement=6,4,144,20", "itemRectThumbPlacement=15,22,135,94",
              "itemRectTimePlacement=6,97,144,113", "woxtlcViewMode=woxtlcVM_ListFixed", "woxtlcHFader=0",
              "woxtlcVFader=1"]
    lines += skin_control("ID_OBJECT_VOLUME", "CWOX_UniButton", "btnSmall", 34743, (0, 0, 16, 16), text="V",
                          style="WS_TABSTOP")
    lines += skin_control("ID_MASTER_FX_MENU", "CWOX_UniButton", "btnSmall", 34744, (0, 0, 16, 16), text="F",
                          style="WS_TABSTOP")
    # The buttons' places relative to the entry's background: top right, side by side.
    lines += skin_control("ID_OBJECT_VOLUME_VIRTUAL", "CWOX_Static", "staticDefault", 5736, (112, 22, 128, 38),
                          text="", style="WS_DISABLED")
    lines += skin_control("ID_MASTER_FX_MENU_VIRTUAL", "CWOX_Static", "staticDefault", 5737, (130, 22, 146, 38),
                          text="", style="WS_DISABLED")
    return "\n".join(lines) + "\n"


IMPORT_TEXT_LINE = 16  # a line of the skin's static font


def import_window_ini():
    lines = ["; The import window: five buttons with their titles and descriptions, a headline and the",
             "; description line of the button pressed last.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
             "template=dlgDefault"]
    lines += skin_control("IDC_STC_HEADLINE", "CWOX_Static", "staticCaption", 5732, (16, 8, 600, 28), text="")
    # name, id, its text's static, id, the text's lines (strings 2735, 2736, 1787, 2759, 2771):
    # each row as tall as its text, the description line as the two lines of 2736.
    buttons = [("ID_RECDEC", 33048, "IDC_STC_RECDEC", 5728, 1),
               ("ID_IMPORT_MEDIA", 34745, "IDC_STC_IMPORT_MEDIA", 5729, 2),
               ("ID_RECORD_AV", 33405, "IDC_STC_REC_ANALOG", 9237, 4),
               ("ID_DISCCOPYDEC", 33049, "IDC_STC_DISCCOPYDEC", 5730, 1),
               ("ID_VIDEO_RECORDER_LAYOUT", 34377, "IDC_STC_VIDREC_LAYOUT", 5731, 1)]
    y = 40
    for name, ident, static, sid, count in buttons:
        height = max(32, count * IMPORT_TEXT_LINE)
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", ident, (16, y, 176, y + 28), text="",
                              style="WS_VISIBLE|WS_TABSTOP")
        lines += skin_control(static, "CWOX_Static", "staticLines", sid, (188, y, 600, y + height), text="")
        y += height + 4
    lines += skin_control("IDC_STC_DESCRIPTION", "CWOX_Static", "staticLines", 8181,
                          (16, y, 600, y + 2 * IMPORT_TEXT_LINE), text="")
    return "\n".join(lines) + "\n"


def object_volume_ini():
    # 36 x 107 dialog units: the slider over the "Off" box.
    lines = ["; The volume popup: a vertical slider from -40 to +20 dB over the box that switches off.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_SCROLLBAR_VERTICAL", "CWOX_Fader", "faderDefault", 810, (14, 6, 40, 150))
    lines += skin_control("IDC_CHECK_OFF", "CWOX_UniButton", "btnDefault", 988, (4, 154, 50, 172), text="Off",
                          style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
    return "\n".join(lines) + "\n"


# --- The scene detection dialog and the question it asks for each scene (pixel places; the
# list, the progress bar and the two monitor areas are the template's own controls).
def scene_recognition_ini():
    lines = ["; The scene detection: monitors, scene list, sensitivity, detection and cutting.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_STATIC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 1005, (10, 4, 880, 20),
                          text="Reconnaissance des scènes")
    lines += skin_control("IDC_SR_TXT_MONITOR1", "CWOX_Static", "staticDefault", 986, (12, 24, 207, 40), text="")
    lines += skin_control("IDC_SR_TXT_MONITOR2", "CWOX_Static", "staticDefault", 987, (219, 24, 414, 40), text="")
    lines += skin_control("IDC_SLIDER_SENSITIVITY", "CWOX_Fader", "faderHorizontal", 584, (12, 208, 260, 228))
    lines += skin_control("IDC_TEXT_SENSITIVITY", "CWOX_Static", "staticDefault", 978, (268, 208, 320, 228),
                          text="3,0")
    lines += skin_control("IDC_TXT_COUNT_CHANGES", "CWOX_Static", "staticDefault", 984, (330, 208, 412, 228),
                          text="0")
    buttons = [("IDC_SCENE_FIND", 197, "Démarrer"), ("IDC_SCENEFIND_AUTO", 399, "Rec. des scènes automatique"),
               ("IDC_SCENEFIND_MANUAL", 406, "Rec. des scènes manuelle"),
               ("IDC_SR_CLEAR", 403, "Supprimer marqueur de scène"),
               ("IDC_DELETE_THIS", 834, "Supprimer marqueur de scène sélectionnés"),
               ("IDC_SR_CORRECTION", 405, "Correction")]
    y = 42
    for name, cid, text in buttons:
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", cid, (424, y, 884, y + 22), text=text,
                              style="WS_VISIBLE|WS_TABSTOP")
        y += 28
    lines += skin_control("IDC_SR_ZOOM_OUT", "CWOX_UniButton", "btnDefault", 401, (424, y, 649, y + 22),
                          text="Zoom -", style="WS_VISIBLE|WS_TABSTOP")
    lines += skin_control("IDC_SR_ZOOM_IN", "CWOX_UniButton", "btnDefault", 402, (659, y, 884, y + 22),
                          text="Zoom +", style="WS_VISIBLE|WS_TABSTOP")
    checks = [("IDC_SR_CHECK_RANGE", 1001, "Appliquer le style entre les marqueurs de début et de fin"),
              ("IDC_SR_CHECK_CUT_SELECTED", 1002, "Coupe lest objets à l'emplacement du marqueur sélectionné"),
              ("IDC_SR_CHECK_CUT_ALL", 1003, "Coupure à l'emplacement de tous les marqueurs"),
              ("IDC_SR_CHECK_CREATE_TAKES", 1004, "Sauvegarde des scènes sous forme de prises"),
              ("IDC_SR_CHECK_DV", 8197, "Reconnaissance des scènes DV")]
    y = 248
    for name, cid, text in checks:
        lines += skin_control(name, "CWOX_UniButton", "btnMarker", cid, (424, y, 884, y + 20), text=text,
                              style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
        y += 24
    lines += skin_control("IDC_SR_TXT_EXPLAIN", "CWOX_Static", "staticDefault", 985, (424, y, 884, 440),
                          text="Démarrez la détection, puis coupez l'objet aux scènes trouvées.")
    for name, cid, text, left in [("IDCANCEL", 2, "Annuler", 554), ("IDOK", 1, "Quitter", 664),
                                  ("IDC_SR_HELP", 57670, "Aide", 774)]:
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", cid, (left, 474, left + 110, 496), text=text,
                              style="WS_VISIBLE|WS_TABSTOP")
    return "\n".join(lines) + "\n"


def scene_four_req_ini():
    lines = ["; The question for each scene of the manual cutting.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_STATIC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 1005, (10, 4, 310, 20),
                          text="Une scène a été trouvée.")
    y = 28
    for name, cid, text in [("IDC_SCENE_CUT", 197, "Couper cette scène"),
                            ("IDC_SCENE_NEXT", 1217, "Atteindre scène suivante"),
                            ("IDC_SCENE_CUT_ALL", 399, "Couper toutes les autres scènes automatiquement"),
                            ("IDCANCEL", 2, "Annuler")]:
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", cid, (10, y, 310, y + 22), text=text,
                              style="WS_VISIBLE|WS_TABSTOP")
        y += 26
    return "\n".join(lines) + "\n"


def db_search_ini():
    """The media database's search dialog: the caption; the template makes the fields."""
    lines = ["; The search of the media database.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 65535, (10, 4, 620, 20),
                          text="Recherche dans la base de données")
    return "\n".join(lines) + "\n"


def capture_adv_ini():
    """The advanced capture settings: the caption; the template's driver information and its six
    buttons dressed in place."""
    lines = ["; The advanced settings of the capture driver.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 65535, (10, 4, 380, 20),
                          text="Paramètres avancés")
    lines += skin_control("IDC_STATIC_CAPTUREADV_DRIVERINFO", "CWOX_Edit", "editDefault", 1224, (12, 30, 378, 120),
                          create=0)
    for name, cid, rect in (("IDC_DV_REC_FILPROPS", 104, (12, 132, 124, 152)),
                            ("IDC_DV_REC_PINPROPS", 105, (138, 132, 250, 152)),
                            ("IDC_DV_REC_VIDEOCROSSB", 106, (264, 132, 376, 152)),
                            ("IDC_DV_REC_AUDIOCROSSB", 107, (12, 162, 124, 182)),
                            ("IDC_DV_REC_TVTUNER", 1449, (138, 162, 250, 182)),
                            ("IDC_DV_REC_ENCODER", 1450, (264, 162, 376, 182))):
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", cid, rect, create=0)
    return "\n".join(lines) + "\n"


def channel_page_ini():
    """The channel page of an analogue tuner channel: the caption; the template's controls dressed."""
    lines = ["; The channel page of an analogue tuner channel.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 65535, (10, 4, 440, 20),
                          text="Émetteur")
    return "\n".join(lines) + "\n"


def scene_detection_texts():
    return {"CSceneRecognitionDialog.ini": scene_recognition_ini(), "CSceneFourReq.ini": scene_four_req_ini()}



# --- The style wizard, its effect tuning and its intro text (pixel places; the progress bar, the
# animation's place 2257 and the preview 988 are the templates' own controls).
def style_wizard_ini(small):
    view = "automatic run" if small else "full view"
    lines = [f"; The style wizard ({view}): style, music, balance, movie, effects and preview.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    c = skin_control
    check = "WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX"
    lines += c("IDC_STATIC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 1005, (10, 4, 700, 20), text="Reelvana")
    lines += c("IDC_VSW_CLOSE", "CWOX_UniButton", "btnSmall", 4283, (734, 4, 750, 20), text="x")
    labels = [(4259, "1", 10, 30), (4234, "Sélection du style :", 30, 30), (4260, "2", 10, 248),
              (4244, "Fichier audio (accompagnement musical) :", 30, 248), (4235, "Balance :", 30, 318),
              (4261, "3", 10, 372), (4238, "Propriétés du film :", 30, 372), (4262, "4", 390, 30),
              (4241, "Effets : fréquence et intensité", 410, 30), (4247, "Aperçu", 390, 134)]
    for cid, text, x, y in labels:
        lines += c(f"IDC_VSW_LABEL_{cid}", "CWOX_Static", "staticDefault", cid, (x, y, x + 16 if len(text) == 1 else x + 340, y + 18), text=text)
    lines += c("IDC_VSW_STYLE", "CWOX_ComboBox", "comboDefault", 2250, (10, 50, 370, 70),
               style="WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|WS_VSCROLL")
    lines += c("IDC_VSW_AUDIO_FILE", "CWOX_UniButton", "btnMarker", 2258, (10, 268, 370, 288),
               text="Utiliser un fichier audio", style=check)
    lines += c("IDC_VSW_MUSIC_FILE", "CWOX_Edit", "editDefault", 2251, (10, 292, 330, 312), text="",
               style="WS_VISIBLE|WS_BORDER|ES_AUTOHSCROLL|ES_READONLY")
    lines += c("IDC_VSW_CHOOSE_MUSIC", "CWOX_UniButton", "btnDefault", 874, (336, 292, 370, 312), text="...")
    lines += c("IDC_VSW_LABEL_MUSIC", "CWOX_Static", "staticDefault", 4236, (10, 336, 100, 354), text="Musique")
    lines += c("IDC_VSW_LABEL_ORIGINAL", "CWOX_Static", "staticDefault", 4237, (270, 336, 370, 354),
               text="Son original")
    lines += c("IDC_VSW_SLIDER_BALANCE", "CWOX_Fader", "faderHorizontal", 2253, (100, 336, 266, 356),
               text="Contrôle de balance")
    lines += c("IDC_VSW_FIT_LENGTH", "CWOX_UniButton", "btnMarker", 2266, (10, 392, 370, 412),
               text="Adapter la longueur à la musique", style=check)
    lines += c("IDC_VSW_SCENES", "CWOX_UniButton", "btnMarker", 3867, (10, 416, 370, 436),
               text="Reconnaître et créer des scènes", style=check)
    lines += c("IDC_VSW_MARKER_RANGE", "CWOX_UniButton", "btnMarker", 3783, (10, 440, 370, 460),
               text="Appliquer le style entre les marqueurs de début et de fin", style=check)
    lines += c("IDC_VSW_LABEL_SHORT", "CWOX_Static", "staticDefault", 4239, (10, 466, 60, 484), text="court")
    lines += c("IDC_VSW_SLIDER_VIP_LENGTH", "CWOX_Fader", "faderHorizontal", 2256, (60, 466, 320, 486),
               text="Durée")
    lines += c("IDC_VSW_LABEL_LONG", "CWOX_Static", "staticDefault", 4240, (326, 466, 370, 484), text="long")
    lines += c("IDC_VSW_LABEL_MIN", "CWOX_Static", "staticDefault", 4800, (390, 50, 426, 68), text="Min.")
    lines += c("IDC_VSW_SLIDER_EFFECT_INTENSITY", "CWOX_Fader", "faderHorizontal", 2254, (428, 50, 650, 70),
               text="Intensité de l'effet")
    lines += c("IDC_VSW_LABEL_MAX", "CWOX_Static", "staticDefault", 4799, (654, 50, 690, 68), text="Max.")
    lines += c("IDC_VSW_EFFECT_INTENSITY", "CWOX_Edit", "editDefault", 2269, (696, 50, 750, 70), text="",
               style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_NUMBER")
    if not small:
        lines += c("IDC_VSW_ADVANCED", "CWOX_UniButton", "btnDefault", 2267, (390, 78, 560, 100), text="Avancé...")
    lines += c("IDC_VSW_INTRO_TEXT", "CWOX_UniButton", "btnMarker", 3752, (390, 106, 560, 126),
               text="Générique personnalisé", style=check)
    lines += c("IDC_VSW_EDIT_TEXT", "CWOX_UniButton", "btnDefault", 3750, (570, 104, 750, 126),
               text="Éditer le texte...")
    lines += c("IDC_IE_TIME_DISPLAY", "CWOX_Static", "staticDefault", 1121, (390, 362, 750, 380), text="Temps")
    lines += c("IDC_IE_POS_SLIDER", "CWOX_Fader", "faderHorizontal", 584, (390, 382, 750, 402),
               text="Position curseur")
    for i, (name, cid, text) in enumerate([("IDC_IE_HOME", 1131, "ACCUEIL"), ("IDC_IE_REWIND", 1126, "AR"),
                                           ("IDC_IE_STOP", 1127, "STOP"), ("IDC_IE_PLAY", 1128, "LECTURE"),
                                           ("IDC_IE_FFORWARD", 1129, "AV")]):
        x = 390 + i * 72
        lines += c(name, "CWOX_UniButton", "btnDefault", cid, (x, 406, x + 68, 428), text=text)
    lines += c("IDC_VSW_APPLY_VIDEO_STYLE", "CWOX_UniButton", "btnDefault", 103, (390, 436, 750, 460),
               text="Appliquer style (aperçu)")
    lines += c("IDC_VSW_ACTIVE_PROGRESS", "CWOX_Static", "staticDefault", 2265, (390, 464, 750, 482), text="")
    lines += c("IDC_VSW_TEST_STYLE", "CWOX_UniButton", "btnDefault", 2282, (10, 510, 140, 532),
               text="Tester style", style="0")
    for name, cid, text, left in [("IDC_VSW_HELP", 57670, "Aide", 420), ("IDOK", 1, "Appliquer", 530),
                                  ("IDCANCEL", 2, "Annuler", 640)]:
        lines += c(name, "CWOX_UniButton", "btnDefault", cid, (left, 510, left + 106, 532), text=text,
                   style="WS_VISIBLE|WS_TABSTOP")
    return "\n".join(lines) + "\n"


def effect_tuning_ini():
    lines = ["; The style wizard's advanced settings: the style's entries and the intensity.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    c = skin_control
    lines += c("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 1005, (10, 4, 380, 20), text="Paramètres avancés")
    lines += c("IDC_ET_LABEL_LIST", "CWOX_Static", "staticDefault", 4797, (10, 28, 380, 46),
               text="Effets utilisés dans le style :")
    lines += c("IDC_ET_SELECT_ALL", "CWOX_UniButton", "btnDefault", 2270, (10, 262, 190, 284), text="Sélectionner tout")
    lines += c("IDC_ET_SELECT_NONE", "CWOX_UniButton", "btnDefault", 2271, (200, 262, 380, 284),
               text="Tout désélectionner")
    lines += c("IDC_ET_LABEL_FADER", "CWOX_Static", "staticDefault", 4798, (10, 292, 380, 310),
               text="Fréquence et intensité des effets :")
    lines += c("IDC_ET_LABEL_MIN", "CWOX_Static", "staticDefault", 4800, (10, 314, 46, 332), text="Min.")
    lines += c("IDC_VSW_SLIDER_EFFECT_INTENSITY", "CWOX_Fader", "faderHorizontal", 2254, (50, 314, 336, 334),
               text="Intensité de l'effet")
    lines += c("IDC_ET_LABEL_MAX", "CWOX_Static", "staticDefault", 4799, (340, 314, 380, 332), text="Max.")
    for name, cid, text, left in [("IDC_ET_HELP", 57670, "Aide", 10), ("IDOK", 1, "OK", 160),
                                  ("IDCANCEL", 2, "Annuler", 274)]:
        lines += c(name, "CWOX_UniButton", "btnDefault", cid, (left, 344, left + 106, 366), text=text,
                   style="WS_VISIBLE|WS_TABSTOP")
    return "\n".join(lines) + "\n"


def intro_edit_ini():
    lines = ["; The style wizard's intro text.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
             "template=dlgDefault"]
    c = skin_control
    lines += c("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 1005, (10, 4, 380, 20),
               text="Éditer le texte d'introduction")
    lines += c("IDC_VSW_INTRO_TEXT_EDIT", "CWOX_Edit", "editDefault", 3749, (10, 28, 380, 160), text="",
               style="WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_MULTILINE|ES_WANTRETURN|ES_AUTOVSCROLL|WS_VSCROLL")
    for name, cid, text, left in [("IDC_IE_DELETE_TEXT", 3751, "Supprimer texte", 10), ("IDOK", 1, "Appliquer", 160),
                                  ("IDCANCEL", 2, "Annuler", 274)]:
        lines += c(name, "CWOX_UniButton", "btnDefault", cid, (left, 170, left + 106, 192), text=text,
                   style="WS_VISIBLE|WS_TABSTOP")
    return "\n".join(lines) + "\n"


def style_wizard_texts():
    return {"CVideoStyleWizard.ini": style_wizard_ini(False), "CVideoStyleWizardSmall.ini": style_wizard_ini(True),
            "CEffectTuningDlg.ini": effect_tuning_ini(), "CIntroEditDlg.ini": intro_edit_ini()}

NEWS_CENTRE_LIST = (56, 64, 434, 156)  # one row of 355 x 70 pixels at a time, inside the list's frame


def news_centre_templates_ini():
    return "\n".join([
        "; The news centre's own control template: the look of its list of messages.",
        "[treeListNewsCentre]", "controlClass=CWOX_TLCView", "textColor=20,24,32",
        "backgroundColor=255,255,255", "selectedTextColor=20,24,32", "selectedBkgColor=255,255,255",
        "frameColor=160,168,180"]) + "\n"


def news_centre_ini():
    """The news centre that drops down under the news button: its caption, the message list
    paged with "<" and ">", the position of the shown message, delete, help and update (the
    template's controls, dressed and placed; the list made over its hidden placeholder)."""
    lines = ["; The news centre: caption, one message row at a time between the page buttons, its",
             "; position, delete, help and the request for news.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini",
             "dialogControlTemplateFile=mainscreen/NewsFeedControlDlgTemplates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_NFC_CAPTION_TITLE", "CWOX_Static", "staticCaption", 7127, (37, 8, 300, 26),
                          text="Actualités", create=0)
    lines += skin_control("IDC_NFC_BUTTON_HELP", "CWOX_UniButton", "btnDefault", 7101, (420, 8, 472, 30),
                          text="Aide", style="WS_VISIBLE|WS_TABSTOP", create=0)
    lines += skin_control("IDC_NFC_BUTTON_ITEM_DELETE", "CWOX_UniButton", "btnDefault", 7528, (380, 40, 472, 62),
                          text="Supprimer", style="WS_VISIBLE|WS_TABSTOP", create=0)
    lines += skin_control("IDC_NFC_BUTTON_PREV", "CWOX_UniButton", "btnDefault", 7526, (16, 88, 50, 122),
                          text="<", style="WS_VISIBLE|WS_TABSTOP", create=0)
    lines += skin_control("IDC_NFC_BUTTON_NEXT", "CWOX_UniButton", "btnDefault", 7527, (440, 88, 474, 122),
                          text=">", style="WS_VISIBLE|WS_TABSTOP", create=0)
    lines += ["[IDC_NFC_WOXTLC_ITEMLIST]", "type=CWOX_TLCView", "template=treeListNewsCentre", "style=WS_VISIBLE",
              "id=7525", "rect=" + ",".join(str(v) for v in NEWS_CENTRE_LIST)]
    lines += skin_control("IDC_NFC_CAPTION_DESCRIPTION", "CWOX_Static", "staticDefault", 7128, (300, 162, 434, 180),
                          text="Actualités", create=0)
    lines += skin_control("IDC_NFC_BUTTON_UPDATE", "CWOX_UniButton", "btnDefault", 7211, (37, 236, 450, 262),
                          text="Actualiser les actualités", style="WS_VISIBLE|WS_TABSTOP", create=0)
    return "\n".join(lines) + "\n"


def main_screen_panel_texts():
    return {os.path.join("mainscreen", "CVipSelector.ini"): vip_selector_ini(),
            os.path.join("mainscreen", "CVipSelectorTemplates.ini"): vip_selector_templates_ini(),
            os.path.join("mainscreen", "CImportWindow.ini"): import_window_ini(),
            os.path.join("mainscreen", "NewsFeedControlDlg.ini"): news_centre_ini(),
            os.path.join("mainscreen", "NewsFeedControlDlgTemplates.ini"): news_centre_templates_ini(),
            "CObjectVolumeDlg.ini": object_volume_ini()}


# --- The main screen's explorer window: the five tabs above its views, 104 pixels wide, one
# pixel apart and five from the left (their captions come from the string table).
EXPLORER_TABS = [("IDC_BUTTON_IMPORT", 1391), ("IDC_BUTTON_PLUGINS", 1392), ("IDC_BUTTON_TITLES", 1393),
                 ("IDC_BUTTON_EFFECTS", 1394), ("IDC_BUTTON_MOVE", 1395)]


def explorer_layout_window_ini():
    lines = ["; The explorer of the main screen: the strip of tabs on top, the views below it.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "[IDC_TOPTOOLBAR]", "type=CExplorerToolBarWindowHRTQ", "rect=0,0,640,30"]
    return "\n".join(lines) + "\n"


def explorer_tab_strip_ini():
    lines = ["; The strip of tabs of the main screen's explorer.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "[initialization]", "tabButtonWidth=104", "tabButtonSpace=1", "tabLeftSpace=5", "tabRightSpace=135"]
    x = 5
    for name, ident in EXPLORER_TABS:
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", ident, (x, 4, x + 104, 26), text="",
                              style="WS_VISIBLE|WS_TABSTOP|BS_AUTOCHECKBOX")
        x += 105
    # Beside the tabs: the online button (the document's search for online media, no caption).
    lines += skin_control("IDC_BTN_EXPONLINE", "CWOX_UniButton", "btnDefault", 1396, (x + 2, 4, x + 50, 26), text="")
    return "\n".join(lines) + "\n"


# Each tab's view: the browse buttons and the path combo box in a row, the tab's tool bar of page
# buttons in the left column and the file list beside it (the move tab has no tool bar).
EXPLORER_TAB_TOOLBARS = [
    ("IDC_TOOLBAR_IMPORT", "ToolBarImport.ini",
     ["IDC_BUTTON_MYOWN", "IDC_RECORDS", "IDC_BUTTON_TAKES", "IDC_BUTTON_OWN_VIDEOS", "IDC_BUTTON_OWN_PICTURES",
      "IDC_BUTTON_OWN_MUSIC", "IDC_BUTTON_OWN_FILES", "IDC_BUTTON_DATABASE", "IDC_BUTTON_DOWNLOADS",
      "IDC_BUTTON_DRIVES", "IDC_BUTTON_CDROM", "IDC_EXPLORER_BUTTON_COMPUTER", "IDC_EXPLORER_BUTTON_MYFOLDER"]),
    ("IDC_TOOLBAR_PLUGINS", "ToolBarTransitions.ini",
     ["IDC_BUTTON_PLUGINS_STANDARD", "IDC_BUTTON_3D_SERIES", "IDC_BUTTON_3D_MORPH", "IDC_BUTTON_3D_TILES",
      "IDC_BUTTON_3D_STANDARD", "IDC_BUTTON_SYMMETRY", "IDC_BUTTON_WIPES", "IDC_BUTTON_SLIDES",
      "IDC_BUTTON_OBJECTS", "IDC_BUTTON_IRIS", "IDC_BUTTON_RANDOM", "IDC_BUTTON_WIDESCREEN", "IDC_BUTTON_PIP",
      "IDC_BUTTON_TRANSITION"]),
    ("IDC_TOOLBAR_TITLES", "ToolBarTitles.ini",
     ["IDC_BUTTON_TITLES_STANDARD", "IDC_BUTTON_MOVING", "IDC_BUTTON_ROTATION", "IDC_BUTTON_FONTS",
      "IDC_BUTTON_COMBINATIONS", "IDC_BUTTON_SUBTITLES"]),
    ("IDC_TOOLBAR_EFFECTS", "ToolBarEffects.ini",
     ["IDC_BUTTON_SM_BRIGHTNESS_SUB_PAGE", "IDC_VIDEOFX", "IDC_AUDIOFX",
      "IDC_STYLEFX", "IDC_BUTTON_SM_OPTIMIZE_SUB_PAGE", "IDC_BUTTON_SM_DECORATE_SUB_PAGE", "IDC_VISUALS",
      "IDC_BUTTON_SM_MOVE_SUB_PAGE", "IDC_BUTTON_SM_ROT_SUB_PAGE", "IDC_BUTTON_SM_SHARPEN_SUB_PAGE",
      "IDC_BUTTON_SM_COLOR_SUB_PAGE", "IDC_BUTTON_SM_CHROMAKEY_SUB_PAGE"]),
    None,
]


# A tab's bar is 130 pixels wide; its scroll bar takes the right 16 (shown while the buttons do not
# all fit), and the buttons stand in the viewport left of it.
EXPLORER_TAB_BAR_WIDTH = 130
EXPLORER_TAB_BAR_SCROLL_WIDTH = 16


def explorer_tab_toolbar_ini(buttons):
    lines = ["; A tab's tool bar: its page buttons one below the other (captions from the page table),",
             "; and the scroll bar at its right that brings the lower ones into view.",
             "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    viewport = EXPLORER_TAB_BAR_WIDTH - EXPLORER_TAB_BAR_SCROLL_WIDTH
    y = 2
    for i, name in enumerate(buttons):
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", 4201 + i, (2, y, viewport - 2, y + 22), text="",
                              style="WS_VISIBLE|BS_AUTOCHECKBOX")
        y += 24
    lines += ["[IDC_SCROLLBAR_BACK_FORWARD]", "type=CWOX_ScrollBar", "template=scrollVertical",
              "style=WS_VISIBLE|SBS_VERT", f"rect={viewport},0,{EXPLORER_TAB_BAR_WIDTH},{y + 8}"]
    return "\n".join(lines) + "\n"


def explorer_tab_view_ini(tab):
    lines = [f"; The view of explorer tab {tab}: browse row, left column (the tab's tool bar of page buttons or",
             "; the folder tree) and the file list beside it.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    bar = EXPLORER_TAB_TOOLBARS[tab]
    # The helper spans the left column and the gap; the list and the sub-windows start at its
    # right edge (the explorer writes the span when the column changes).
    column = -(130 + EXPLORER_BROWSE_GAP) if bar else 0
    rules = [f"IDC_STC_EXPALIGNMENTHELPER,IDC_WOXTLC1,WOXGUI_LEFT,0,WOXGUI_LEFT,0,WOXGUI_SIZEX,0,0,{column},0",
             "IDC_WOXTLC2,IDC_STC_EXPALIGNMENTHELPER,WOXGUI_RIGHT,0,0,0,WOXGUI_SIZEX,0,0,0,0"]
    rules += [f"{name},IDC_STC_EXPALIGNMENTHELPER,WOXGUI_RIGHT,0,0,0,WOXGUI_SIZEX,0,0,0,0"
              for name in explorer_tab_sub_window_names(tab)]
    lines += [f"ALIGNMENT{i}={rule}" for i, rule in enumerate(rules, 1)]
    lines += ["[initialization]", f"browseControlsDistance={EXPLORER_BROWSE_GAP}"]
    lines += skin_control("IDC_BTN_EXPBROWSEPREV", "CWOX_UniButton", "btnDefault", 4101, (4, 4, 30, 26), text="<")
    lines += skin_control("IDC_BTN_EXPBROWSENEXT", "CWOX_UniButton", "btnDefault", 4102, (32, 4, 58, 26), text=">")
    lines += skin_control("IDC_BTN_EXPBROWSEUP", "CWOX_UniButton", "btnDefault", 4103, (60, 4, 86, 26), text="^")
    lines += skin_control("IDC_BTN_EXPDIRECTORIES", "CWOX_UniButton", "btnDefault", 4108, (88, 4, 114, 26), text="+",
                          style="WS_VISIBLE|BS_AUTOCHECKBOX")
    combo = "WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|CBS_OWNERDRAWFIXED|CBS_HASSTRINGS|WS_VSCROLL"
    lines += skin_control("IDC_CBB_EXPDRIVE", "CWOX_ComboBox", "comboDefault", 4109, (118, 4, 238, 200), style=combo)
    lines += skin_control("IDC_CBB_EXPOPTIONS", "CWOX_ComboBox", "comboDefault", 4110, (242, 4, 322, 200),
                          style=combo)
    # The path box takes a typed place as well as one of its recent locations (which it lists as
    # the explorer shows places).
    lines += skin_control("IDC_CBB_EXPPATH", "CWOX_ComboBox", "comboDefault", 4104, (326, 4, 604, 200),
                          style=combo.replace("CBS_DROPDOWNLIST", "CBS_DROPDOWN|CBS_AUTOHSCROLL")
                          .replace("|CBS_OWNERDRAWFIXED", ""))
    # The three view buttons share one place: the one of the list's view shows.
    for cid, (name, text) in enumerate((("IDC_BTN_EXPLIST_VIEW", "="), ("IDC_BTN_EXPDETAIL_VIEW", "#"),
                                        ("IDC_BTN_EXPTHUMBNAIL_VIEW", "::")), 4105):
        lines += skin_control(name, "CWOX_UniButton", "btnDefault", cid, (608, 4, 636, 26), text=text)
    left = 4
    if bar:
        lines += [f"[{bar[0]}]", "type=CWOX_ToolBar", "style=WS_VISIBLE", "rect=4,32,134,386"]
        left = 134 + EXPLORER_BROWSE_GAP
    lines += ["[IDC_WOXTLC1]", "type=CWOXExplorerWoxtlcFileList", "style=0", "rect=4,32,134,386"]
    lines += skin_control("IDC_STC_EXPALIGNMENTHELPER", "CWOX_Static", "staticDefault", 4111, (4, 32, left, 34),
                          style="0")
    lines += ["[IDC_WOXTLC2]", "type=CWOXExplorerWoxtlcFileList", "style=WS_VISIBLE", f"rect={left},32,636,386"]
    lines += explorer_tab_sub_windows(tab, left)
    return "\n".join(lines) + "\n"


# --- The sub-windows of the explorer tabs: the pages a "cl::" location shows in the file list's
# place (each framed by a window of the view's description; the previous/next row below the page
# it steps through), and the hosts of the title and fade templates, which lend the file list.
EXPLORER_EFFECT_SUB_WINDOWS = [
    "IDC_DIALOG_SM_ROT_SUB_PAGE", "IDC_DIALOG_SM_MOVE_SUB_PAGE", "IDC_DIALOG_SM_OPTIMIZE_SUB_PAGE",
    "IDC_DIALOG_SM_DECORATE_SUB_PAGE", "IDC_DIALOG_SM_ONECLICK_SUB_PAGE", "IDC_DIALOG_SM_DECORATE_FUN_SUB_PAGE",
    "IDC_DIALOG_SM_DECORATE_DEK_SUB_PAGE", "IDC_DIALOG_SM_DECORATE_COM_SUB_PAGE",
    "IDC_DIALOG_SM_DECORATE_POI_SUB_PAGE", "IDC_DIALOG_SM_DECORATE_TEX_SUB_PAGE",
    "IDC_DIALOG_SM_DECORATE_BOR_SUB_PAGE", "IDC_DIALOG_SM_DECORATE_FUL_SUB_PAGE",
    "IDC_DIALOG_SM_DECORATE_MIX_SUB_PAGE", "IDC_DIALOG_SM_DISTORTION_SUB_PAGE", "IDC_DIALOG_SM_ARTFILTERS_SUB_PAGE",
    "IDC_DIALOG_SM_PLAYSPEED_SUB_PAGE", "IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE", "IDC_DIALOG_SM_SIZEPOS_SUB_PAGE",
    "IDC_DIALOG_SM_3DDIST_SUB_PAGE", "IDC_DIALOG_SM_COLOR_CORRECTION", "IDC_DIALOG_SM_BRIGHTNESS_SUB_PAGE",
    "IDC_DIALOG_SM_SHARPEN_SUB_PAGE", "IDC_DIALOG_SM_COLOR_SUB_PAGE", "IDC_DIALOG_SM_VPM",
]
# The move tab has no tool bar: it shows the move-and-zoom page.
EXPLORER_MOVE_SUB_WINDOWS = ["IDC_DIALOG_SM_MOVE_SUB_PAGE"]
EXPLORER_TAB_SUB_WINDOWS = [[], ["IDC_DIALOG_FADES"], ["IDC_DIALOG_TITLES"], EXPLORER_EFFECT_SUB_WINDOWS,
                            EXPLORER_MOVE_SUB_WINDOWS]


def steps_through_pages(tab):
    """Whether the tab's sub-windows are effect pages, with the previous/next row under them."""
    return EXPLORER_TAB_SUB_WINDOWS[tab] in (EXPLORER_EFFECT_SUB_WINDOWS, EXPLORER_MOVE_SUB_WINDOWS)
EXPLORER_BROWSE_GAP = 6  # pixels between the left column and the list


def explorer_tab_sub_window_names(tab):
    names = list(EXPLORER_TAB_SUB_WINDOWS[tab])
    if steps_through_pages(tab):
        names.append("IDC_DIALOG_PREV_NEXT")
    return names


def explorer_tab_sub_windows(tab, left):
    lines = []
    for name in EXPLORER_TAB_SUB_WINDOWS[tab]:
        lines += [f"[{name}]", "type=CWndEnclosingCWnd", f"rect={left},32,636,344"]
    if steps_through_pages(tab):
        lines += ["[IDC_DIALOG_PREV_NEXT]", "type=CWndEnclosingCWnd", f"rect={left},346,636,386"]
    return lines


def uber_dialog_ini(comment, editor):
    """A host of templates: the borrowed file list fills it; the editor's place waits below it, kept
    at the host's bottom edge whatever height the explorer gives the host."""
    lines = [f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "ALIGNMENT1=IDC_WOXTLC1,,WOXGUI_LEFT,WOXGUI_TOP,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,0,0,0,54",
             f"ALIGNMENT2={editor},,WOXGUI_LEFT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_BOTTOM,0,0,54,0,0",
             "[IDC_WOXTLC1]", "type=UberPlaceholder", "style=WS_VISIBLE", "rect=0,0,496,300",
             f"[{editor}]", "type=UberPlaceholder", "style=WS_VISIBLE", "rect=0,300,496,354"]
    return "\n".join(lines) + "\n"


def explorer_sub_window_texts():
    return {"UberDialogTitles.ini": uber_dialog_ini("The titles page: the title templates and the quick title.",
                                                    "IDC_EASYFX_QUICK_TITLE"),
            "UberDialogFades.ini": uber_dialog_ini("The fades page: the transition templates and their length.",
                                                   "IDC_EASYFX_FADE_LENGTH")}


def explorer_texts():
    texts = {os.path.join("explorer", "CExplorerLayoutWindowHRTQ.ini"): explorer_layout_window_ini(),
             os.path.join("explorer", "CExplorerToolBarWindowHRTQ.ini"): explorer_tab_strip_ini()}
    texts.update(explorer_sub_window_texts())
    for tab in range(5):
        texts[os.path.join("explorer", f"CExplorerV3MainWin_Tab{tab}.ini")] = explorer_tab_view_ini(tab)
        if EXPLORER_TAB_TOOLBARS[tab]:
            _, file, buttons = EXPLORER_TAB_TOOLBARS[tab]
            texts[os.path.join("explorer", file)] = explorer_tab_toolbar_ini(buttons)
    return texts


# --- The TV recorder screen's explorer: the browse row with the folder tree button, the import and
# effects bars in the left column (one shown at a time, or the folder tree), the list beside it in
# large thumbnails.
RECORDER_TOOLBARS = [
    ("IDC_TOOLBAR_IMPORT", "ToolBarImport.ini",
     ["IDC_BUTTON_MYOWN", "IDC_RECORDS", "IDC_BUTTON_TAKES", "IDC_BUTTON_OWN_VIDEOS", "IDC_BUTTON_OWN_PICTURES",
      "IDC_BUTTON_OWN_MUSIC", "IDC_BUTTON_DATABASE", "IDC_BUTTON_DOWNLOADS", "IDC_BUTTON_ONLINE_ALBUM",
      "IDC_BUTTON_DRIVES"]),
    ("IDC_TOOLBAR_EFFECTS", "ToolBarEffects.ini",
     ["IDC_TITLE", "IDC_BUTTON_TRANSITION", "IDC_VIDEOFX", "IDC_STYLEFX", "IDC_AUDIOFX", "IDC_BUTTON_SYNTHESIZER",
      "IDC_VISUALS", "IDC_BUTTON_FRAMES"]),
]


def recorder_explorer_ini():
    lines = ["; The explorer of the TV recorder screen: browse row, left column (a tab tool bar or the folder",
             "; tree) and the file list beside it.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
             "dialogControlTemplateFile=vcr/CExplorerV3MainWin_VCRTemplates.ini",
             f"ALIGNMENT1=IDC_STC_EXPALIGNMENTHELPER,IDC_WOXTLC1,WOXGUI_LEFT,0,WOXGUI_LEFT,0,WOXGUI_SIZEX,0,0,"
             f"{-(EXPLORER_TAB_BAR_WIDTH + 5)},0",
             "ALIGNMENT2=IDC_WOXTLC2,IDC_STC_EXPALIGNMENTHELPER,WOXGUI_RIGHT,0,0,0,WOXGUI_SIZEX,0,0,0,0",
             "[initialization]", "browseControlsDistance=5", "toolbarMargins=0,5,0,5", "iconExpansion=0,0"]
    lines += skin_control("IDC_BTN_EXPBROWSEPREV", "CWOX_UniButton", "btnDefault", 4101, (4, 4, 30, 26), text="<")
    lines += skin_control("IDC_BTN_EXPBROWSENEXT", "CWOX_UniButton", "btnDefault", 4102, (32, 4, 58, 26), text=">")
    lines += skin_control("IDC_BTN_EXPBROWSEUP", "CWOX_UniButton", "btnDefault", 4103, (60, 4, 86, 26), text="^")
    lines += skin_control("IDC_BTN_EXPDIRECTORIES", "CWOX_UniButton", "btnDefault", 4108, (88, 4, 114, 26), text="+",
                          style="WS_VISIBLE|BS_AUTOCHECKBOX")
    # The screen's window is 1024 x 768: the list holds five columns of four rows of the recorder's
    # 152 x 114 thumbnails.
    for name, _, _ in RECORDER_TOOLBARS:
        lines += [f"[{name}]", "type=CWOX_ToolBar", "style=WS_VISIBLE", "rect=4,32,134,736"]
    lines += ["[IDC_WOXTLC1]", "type=CWOXExplorerWoxtlcFileList", "style=0", "rect=4,32,134,736"]
    lines += skin_control("IDC_STC_EXPALIGNMENTHELPER", "CWOX_Static", "staticDefault", 4111, (4, 32, 139, 34),
                          style="0")
    lines += ["[IDC_WOXTLC2]", "type=CWOXExplorerWoxtlcFileList", "template=treeListRecorder", "style=WS_VISIBLE",
              "rect=139,32,1016,736"]
    return "\n".join(lines) + "\n"


def recorder_explorer_templates_ini():
    # The cells of the list among pictures hold the recorder's 152 x 114 thumbnails.
    return "\n".join(["; The recorder explorer's own control templates: the list's cells.",
                      "[treeListRecorder]", "controlClass=CWOXExplorerWoxtlcFileList", "bigIconSize=152,114"]) + "\n"


def recorder_texts():
    texts = {os.path.join("vcr", "CExplorerV3MainWin_VCR.ini"): recorder_explorer_ini(),
             os.path.join("vcr", "CExplorerV3MainWin_VCRTemplates.ini"): recorder_explorer_templates_ini(),
             os.path.join("vcr", "ToolBar.ini"): "; The recorder explorer's tool bar: no buttons of its own.\n"
                                                 "[dialog]\ncontrolTemplateFile=woxgui_templates.ini\n"
                                                 "template=dlgDefault\n"}
    for _, file, buttons in RECORDER_TOOLBARS:
        texts[os.path.join("vcr", file)] = explorer_tab_toolbar_ini(buttons)
    return texts


# --- The explorer engine's own window for explorerdemo --window: the browse buttons and the path
# combo box in a row, the folder tree on the left and the file list beside it.
def explorer_demo_window_ini():
    lines = ["; explorerdemo --window: a main window of the explorer engine with two lists.", "[dialog]",
             "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_BTN_EXPBROWSEPREV", "CWOX_UniButton", "btnDefault", 4101, (4, 4, 30, 26), text="<")
    lines += skin_control("IDC_BTN_EXPBROWSENEXT", "CWOX_UniButton", "btnDefault", 4102, (32, 4, 58, 26), text=">")
    lines += skin_control("IDC_BTN_EXPBROWSEUP", "CWOX_UniButton", "btnDefault", 4103, (60, 4, 86, 26), text="^")
    lines += skin_control("IDC_CBB_EXPPATH", "CWOX_ComboBox", "comboDefault", 4104, (92, 4, 636, 200),
                          style="WS_VISIBLE|WS_TABSTOP|CBS_DROPDOWNLIST|CBS_OWNERDRAWFIXED|CBS_HASSTRINGS|WS_VSCROLL")
    lines += ["[IDC_WOXTLC_TREE]", "type=CWOXExplorerWoxtlcFileList", "style=WS_VISIBLE", "rect=4,32,200,436"]
    lines += ["[IDC_WOXTLC]", "type=CWOXExplorerWoxtlcFileList", "style=WS_VISIBLE", "rect=204,32,636,436"]
    return "\n".join(lines) + "\n"


def write_main_screen_panels(out):
    folder = os.path.join(out, "mainscreen")
    os.makedirs(folder, exist_ok=True)
    write_bmp(os.path.join(folder, "vip_item_standard.bmp"), vip_item_face(FACE_TOP, FACE_BOTTOM, FACE_EDGE))
    write_bmp(os.path.join(folder, "vip_item_pressed.bmp"), vip_item_face(FACE_BOTTOM, FACE_TOP, ACCENT))
    write_bmp(os.path.join(folder, "vip_item_hilite.bmp"), vip_item_face((108, 122, 144), FACE_BOTTOM, ACCENT))


# --- The multi-line storyboard: its style picture (list area, scroll-bar column, fader buttons),
# its pressed and highlighted forms, the style keys and the draw-mode window's description.
MLSB_PLACEMENT = (0, 31, 120, 134)
MLSB_COLUMN = (105, 119)


def storyboard_overview_picture(face_top, face_bottom):
    img = np.zeros((134, 120, 3), float)
    img[:31, :] = DIALOG_BOTTOM
    img[31:134, 0:105] = WELL
    left, right = MLSB_COLUMN
    img[56:109, left:right] = gradient(53, right - left, FACE_BOTTOM, FACE_TOP)
    img[31:56, left:right] = framed(25, right - left, face_top, face_bottom, FACE_EDGE)
    img[109:134, left:right] = framed(25, right - left, face_top, face_bottom, FACE_EDGE)
    img[:, 119] = DIALOG_EDGE
    return img


def storyboard_style_ini():
    lines = ["; The multi-line storyboard's list: the parts of the style picture, its colours and lines.",
             "[Ruvi-FotoOverview]",
             "woxtlc_content_placement=0 31 120 134",
             "woxtlc_content_border=30 30 45 33",
             "woxtlc_content_treelist=0 31 105 134",
             "woxtlc_content_vscroll=105 56 119 109",
             "woxtlc_content_faderup=105 31 119 56",
             "woxtlc_content_faderdown=105 109 119 134",
             "woxtlc_content_multiline_textcolor=232 236 240",
             "woxtlc_content_multiline_bkgcolor=30 34 44",
             "woxtlc_content_multiline_textcolorselected=255 255 255",
             "woxtlc_content_multiline_framecolorselected=84 170 176",
             "woxtlc_content_frameplaceholder=35 78 116",
             "woxtlc_content_multiline_bkgcolorlines=96 110 130",
             "woxtlc_content_multiline_bkgcoloritem=58 66 80",
             "woxtlc_content_multiline_bkgcoloritemselected=70 80 98",
             "woxtlc_content_multiline_vlines=1",
             "woxtlc_content_multiline_hlines=1",
             "woxtlc_content_use_bkg_color=1",
             "[ARRANGER]",
             "; The empty storyboard's hint cell: red, green, blue (and an unused fourth field).",
             "EMPTY_VIP_HINT_BKGCLR=255 250 250 0"]
    return "\n".join(lines) + "\n"


def storyboard_window_ini():
    # The zoom fader's look; the window places it in a row right below the slides.
    return ("; The multi-line storyboard's draw-mode window on the main screen.\n"
            "[dialog]\ncontrolTemplateFile=woxgui_templates.ini\n"
            "[IDC_ZOOM_ARRANGEMENT]\ntype=CWOX_Fader\ntemplate=faderHorizontal\nstyle=WS_VISIBLE\n"
            "id=5701\nrect=0,0,160,18\n")


def draw_mode_window_ini(what, narrow=False):
    screen = " on screens at most 800 pixels wide" if narrow else ""
    return (f"; The {what}'s draw-mode window on the main screen{screen}: the track area fills it.\n"
            "[dialog]\ncontrolTemplateFile=woxgui_templates.ini\n")


def write_multiline_storyboard_skin(out):
    write_bmp(os.path.join(out, "woxgui4_0_fov.bmp"), storyboard_overview_picture(FACE_TOP, FACE_BOTTOM))
    write_bmp(os.path.join(out, "woxgui4_0_fov_down.bmp"), storyboard_overview_picture(FACE_BOTTOM, FACE_TOP))
    write_bmp(os.path.join(out, "woxgui4_0_fov_high.bmp"), storyboard_overview_picture(ACCENT, FACE_TOP))
    os.makedirs(os.path.join(out, "mainscreen"), exist_ok=True)
    os.makedirs(os.path.join(out, "bitmaps"), exist_ok=True)
    write_bmp(os.path.join(out, "bitmaps", "menu.bmp"), menu_strip())
    for name, text in ((os.path.join(out, "woxgui4_0_style_mlsb.ini"), storyboard_style_ini()),
                       (os.path.join(out, "mainscreen", "CMLStoryBoardDrawModeWindow.ini"), storyboard_window_ini()),
                       (os.path.join(out, "mainscreen", "CArrangerDrawModeWindow.ini"), draw_mode_window_ini("arranger")),
                       (os.path.join(out, "mainscreen", "CStoryBoardDrawModeWindow.ini"),
                        draw_mode_window_ini("single-line storyboard")),
                       # The arranger's description for narrow screens: the window takes it from
                       # "mainscreen" when the skin folder itself holds a file of that name.
                       (os.path.join(out, "CArrangerDrawModeWindow_800.ini"), draw_mode_window_ini("arranger", True)),
                       (os.path.join(out, "mainscreen", "CArrangerDrawModeWindow_800.ini"),
                        draw_mode_window_ini("arranger", True))):
        with open(name, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


# ---- The object dialogs: object properties with its pages, object length ----

def object_dialog_ini(comment):
    """The template makes and places the controls; the description gives the dialog its look."""
    return [f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]


def object_dialog_texts():
    properties = object_dialog_ini("The object properties around their pages; IDC_TAB_PROJECT gives the tab "
                                   "buttons their look.")
    properties += skin_control("IDC_TAB_PROJECT", "CWOX_UniButton", "btnTab", 4844, (0, 0, 90, 22), text="",
                               style="0")
    length = object_dialog_ini("The object length dialog: the slider under the time-code edit.")
    length += skin_control("IDC_SLIDER_LENGTH", "CWOX_Fader", "faderHorizontal", 584, (14, 64, 330, 90))
    return {"ObjectedDlg.ini": "\n".join(properties) + "\n",
            "ObjectedInformationDlg.ini":
                "\n".join(object_dialog_ini("The information page of the object properties.")) + "\n",
            "ObjectedVideoDlg.ini": "\n".join(object_dialog_ini("The interlace page of the object properties.")) + "\n",
            "ObjectedAudioDlg.ini":
                "\n".join(object_dialog_ini("The tempo and key page of the object properties.")) + "\n",
            "CObjectLengthDlg.ini": "\n".join(length) + "\n"}

# ---- The video monitor: its frame and the cursors of its tools ----
def video_monitor_frame():
    # 200x150, drawn for the normal borders (left 6, top 3, right 5, bottom 65): a dark bezel with
    # a lighter rim, the transport's shelf at the bottom and a lit dot in each corner so that the
    # nine parts can be told apart where they are copied.
    img = framed(150, 200, DIALOG_TOP, DIALOG_BOTTOM, DIALOG_EDGE)
    img[150 - 65:, :] = gradient(65, 200, FACE_TOP, FACE_BOTTOM)
    img[150 - 65, :] = FACE_EDGE
    img[3:150 - 65, 6:200 - 5] = WELL
    img[0:2, 0:2] = ACCENT
    img[0:2, 198:200] = ACCENT
    img[148:150, 0:2] = ACCENT
    img[148:150, 198:200] = ACCENT
    return img


def monitor_cursor(kind):
    # 32x32 RGBA. 906 a pipette (tip at 1,30), 1028 a cross with a dashed frame (hot spot at the
    # centre), 1030 a magnifier over a cross (hot spot at the centre).
    rgba = np.zeros((32, 32, 4))
    y, x = np.mgrid[0:32, 0:32].astype(float) + 0.5
    if kind == "pipette":
        along = (x - 1) + (30 - y)
        across = np.abs((x - 1) - (30 - y))
        body = (along >= 2) & (along <= 40) & (across <= 2.5)
        bulb = np.hypot(x - 24, y - 7) <= 5
        rgba[body | bulb] = (255, 255, 255, 255)
        rgba[bulb & (np.hypot(x - 24, y - 7) <= 3.5)] = (*ACCENT, 255)
        shape = body | bulb
    else:
        cross = ((np.abs(x - 16) <= 1) & (np.abs(y - 16) <= 9)) | ((np.abs(y - 16) <= 1) & (np.abs(x - 16) <= 9))
        rgba[cross] = (255, 255, 255, 255)
        shape = cross
        if kind == "band":
            frame = ((np.abs(x - 16) <= 13) & (np.abs(y - 16) <= 13)) & ~((np.abs(x - 16) <= 12) & (np.abs(y - 16) <= 12))
            dashed = frame & (((x + y).astype(int) // 3) % 2 == 0)
            rgba[dashed] = (*ACCENT, 255)
        else:
            ring = (np.hypot(x - 22, y - 10) <= 7) & (np.hypot(x - 22, y - 10) >= 5)
            rgba[ring] = (*ACCENT, 255)
    edge = shape & ~(np.roll(shape, 1, 0) & np.roll(shape, -1, 0) & np.roll(shape, 1, 1) & np.roll(shape, -1, 1))
    rgba[edge] = (0, 0, 0, 255)
    return rgba


def write_video_monitor(skin, images):
    write_bmp(os.path.join(skin, "videomonitor.bmp"), video_monitor_frame())
    write_png(os.path.join(images, "monitor_pipette.png"), monitor_cursor("pipette"))
    write_png(os.path.join(images, "monitor_band.png"), monitor_cursor("band"))
    write_png(os.path.join(images, "monitor_zoom.png"), monitor_cursor("zoom"))


# ---- The quadrangle trackers' cursors ----
def tracker_cursor(kind):
    # 32x32 RGBA, hot spot at the centre: double arrows along a diagonal (nwse, nesw), up and
    # down (ns), left and right (we), or four-way arrows (track, and move with a centre dot).
    rgba = np.zeros((32, 32, 4))
    y, x = np.mgrid[0:32, 0:32].astype(float) + 0.5
    u, v = x - 16, y - 16

    def arrow(ax, ay):
        # A shaft along (ax, ay) through the centre with a head at each end.
        along = u * ax + v * ay
        across = np.abs(-u * ay + v * ax)
        shaft = (np.abs(along) <= 11) & (across <= 1.0)
        head = (np.abs(along) >= 6) & (np.abs(along) <= 13) & (across <= 13 - np.abs(along))
        return shaft | head

    r = 2 ** -0.5
    if kind == "nwse":
        shape = arrow(r, r)
    elif kind == "nesw":
        shape = arrow(r, -r)
    elif kind == "ns":
        shape = arrow(0, 1)
    elif kind == "we":
        shape = arrow(1, 0)
    else:
        shape = arrow(1, 0) | arrow(0, 1)
    rgba[shape] = (255, 255, 255, 255)
    if kind == "move":
        rgba[np.hypot(u, v) <= 2.5] = (*ACCENT, 255)
    edge = shape & ~(np.roll(shape, 1, 0) & np.roll(shape, -1, 0) & np.roll(shape, 1, 1) & np.roll(shape, -1, 1))
    rgba[edge] = (0, 0, 0, 255)
    return rgba


def write_tracker_cursors(images):
    for kind in ("nwse", "nesw", "ns", "we", "track", "move"):
        write_png(os.path.join(images, f"tracker_{kind}.png"), tracker_cursor(kind))


# ---- The video cleaning dialog, its pages and the film effect settings ----

def cleaning_dialog_texts():
    dialog = object_dialog_ini("The video cleaning dialog around its pages; IDC_TAB_PROJECT gives the tab buttons "
                               "their look.")
    dialog += skin_control("IDC_TAB_PROJECT", "CWOX_UniButton", "btnTab", 4844, (0, 0, 90, 22), text="", style="0")
    pages = {"CVCBrightnessContrast.ini": "The brightness, contrast and gamma page.",
             "CMasterBrightnessContrast.ini": "The film's brightness page with the colour adaptation.",
             "CVCColors.ini": "The colour page: saturation, red, green, blue, tint, red eyes and white balance.",
             "CVCMasterColor.ini": "The film's colour page.",
             "CVCSharpness.ini": "The sharpness page.",
             "CVCInterlace.ini": "The TV picture page.",
             "CVCTVCrop.ini": "The film's TV crop page with its test picture."}
    # The pages' sliders where the templates leave room for them (dialog units of the template
    # font: 6 x 13 base units; x, y, width).
    brightness = [("IDC_IE_SLIDER_BRIGHTNESS", 1374, 4, 18, 190), ("IDC_IE_SLIDER_BRIGHTGAMMA", 1238, 4, 64, 190),
                  ("IDC_IE_SLIDER_CONTRAST", 1376, 4, 110, 190)]
    colours = [("IDC_IE_SLIDER_SATURATION", 1375, 4, 18, 190), ("IDC_IE_SLIDER_RED", 1377, 46, 50, 100),
               ("IDC_IE_SLIDER_GREEN", 1378, 46, 66, 100), ("IDC_IE_SLIDER_BLUE", 1379, 46, 82, 100)]
    sharpness = [("IDC_IE_SLIDER_SHARPNESS", 1192, 4, 18, 190), ("IDC_IE_SLIDER_SHARP_THRESH", 1191, 4, 80, 190)]
    sliders = {"CVCBrightnessContrast.ini": brightness, "CMasterBrightnessContrast.ini": brightness,
               "CVCColors.ini": colours, "CVCMasterColor.ini": colours, "CVCSharpness.ini": sharpness}
    texts = {"CVideoCleaningDlg.ini": "\n".join(dialog) + "\n"}
    for name, comment in pages.items():
        lines = object_dialog_ini(comment)
        for skin_name, cid, x, y, cx in sliders.get(name, []):
            lines += skin_control(skin_name, "CWOX_Fader", "faderHorizontal", cid,
                                  (x * 6 // 4, y * 13 // 8, (x + cx) * 6 // 4, (y + 12) * 13 // 8))
        texts[name] = "\n".join(lines) + "\n"
    return texts


def audio_cleaning_texts():
    """The audio cleaning dialog, its four pages and the advanced denoiser: the templates make and
    place the controls; IDC_TAB_PROJECT gives the tab buttons their look."""
    dialog = object_dialog_ini("The audio cleaning dialog around its pages; IDC_TAB_PROJECT gives the tab buttons "
                               "their look.")
    dialog += skin_control("IDC_TAB_PROJECT", "CWOX_UniButton", "btnTab", 4844, (0, 0, 90, 22), text="", style="0")
    texts = {"CDlgAudioCleaning.ini": "\n".join(dialog) + "\n"}
    # The pages' sliders where the templates leave room for them (dialog units of the template
    # font: 6 x 13 base units; x, y, width, height), horizontal or vertical.
    across = "faderHorizontal"
    sliders = {"CACDenoiserDehisser.ini": [("IDC_FADE_DECLIPPER", 1102, 4, 18, 190, 12, across),
                                           ("IDC_FADE_DENOIS_NR", 1101, 4, 72, 190, 12, across),
                                           ("IDC_FADE_DEHISS_NR", 1097, 4, 140, 190, 12, across)],
               "CACEqualizer.ini": [(f"IDC_AC_EQUALIZER_FADER{n + 1}", cid, 4 + 19 * n, 32, 16, 80, "faderDefault")
                                    for n, cid in enumerate((1103, 1105, 1112, 1108, 1110, 1113, 1114, 1117, 1115,
                                                             1116))],
               "CACCompressor.ini": [("IDC_FADE_COMP_RATIO", 1102, 4, 64, 190, 12, across)],
               "CACStereoFX.ini": [("IDC_FADE_STEREO_WIDTH", 1214, 4, 62, 190, 12, across),
                                   ("IDC_FADE_BALANCE", 1218, 4, 92, 190, 12, across)]}
    for name, comment in (("CACDenoiserDehisser.ini", "The noise reduction page: declipper, denoiser, dehisser."),
                          ("CACEqualizer.ini", "The ten-band equaliser page."),
                          ("CACCompressor.ini", "The compressor page."),
                          ("CACStereoFX.ini", "The stereo effects page: width and balance."),
                          ("CDlgDenoisAdv.ini", "The advanced denoiser: the noise print and the reduction.")):
        lines = object_dialog_ini(comment)
        for skin_name, cid, x, y, cx, cy, look in sliders.get(name, []):
            lines += skin_control(skin_name, "CWOX_Fader", look, cid,
                                  (x * 6 // 4, y * 13 // 8, (x + cx) * 6 // 4, (y + cy) * 13 // 8))
        texts[name] = "\n".join(lines) + "\n"
    return texts


def composer_texts():
    """The soundtrack composer: the template makes its controls, the description gives the look
    and places the position fader under the time code."""
    lines = object_dialog_ini("The soundtrack composer: styles, emotions, the START marker's fader.")
    lines += skin_control("IDC_ECA_POS_SLIDER", "CWOX_Fader", "faderHorizontal", 6048,
                          (92 * 6 // 4, 139 * 13 // 8, 292 * 6 // 4, 151 * 13 // 8))
    return {"CEmotionControlDlg.ini": "\n".join(lines) + "\n"}


def tempo_tool_texts():
    """The step gater and the loop finder: the templates make and place the controls; the
    descriptions give the dialogs their look."""
    return {name: "\n".join(object_dialog_ini(comment)) + "\n"
            for name, comment in (("CGATER.ini", "The step gater: sixteen faders, their order, volume or filter."),
                                  ("CFindBPM.ini", "The loop finder: the waveform, tap tempo, the tempo and the bar."))}


def freehand_tool(kind, size=30):
    """The freehand editor's mode pictures (pen, magnet, eraser) on a plain square: a glyph of
    the tool, light on dark when released, dark on light when pressed."""
    y, x = np.mgrid[0:size, 0:size].astype(float) + 0.5
    u, v = x - size / 2, y - size / 2
    if kind == "pen":  # a slanted nib
        along, across = (u - v) / 2 ** 0.5, (u + v) / 2 ** 0.5
        shape = (np.abs(across) <= 2.2) & (np.abs(along) <= 10)
    elif kind == "magnet":  # a horseshoe
        r = np.hypot(u, v + 2)
        shape = ((r >= 5) & (r <= 10) & (v + 2 <= 0)) | ((np.abs(np.abs(u) - 7.5) <= 2.5) & (v + 2 > 0) & (v <= 9))
    else:  # eraser: a block
        shape = (np.abs(u) <= 9) & (np.abs(v) <= 5)
    return shape


def write_freehand_pictures(bitmaps):
    """bitmaps/Freehand*.bmp: the released and pressed pictures of the freehand editor's mode
    chooser."""
    for kind, name in (("pen", "Pen"), ("magnet", "Magnet"), ("eraser", "Eraser")):
        shape = freehand_tool(kind)
        for pressed in (False, True):
            img = np.zeros(shape.shape + (3,))
            img[:, :] = (232, 236, 240) if pressed else (64, 68, 48)
            img[shape] = (40, 44, 52) if pressed else ACCENT
            img[[0, -1], :] = img[:, [0, -1]] = (20, 20, 20)
            write_bmp(os.path.join(bitmaps, f"Freehand{name}{'Down' if pressed else ''}.bmp"), img)


def freehand_cursor(kind):
    """32x32 RGBA cursors of the freehand editor's modes: white glyphs with a black edge."""
    shape = np.zeros((32, 32), dtype=bool)
    y, x = np.mgrid[0:32, 0:32].astype(float) + 0.5
    if kind in ("pen", "magnet", "eraser"):
        shape[1:31, 1:31] = freehand_tool(kind, 30)
    elif kind == "zoom":  # a lens
        r = np.hypot(x - 13, y - 13)
        shape = ((r >= 7) & (r <= 10)) | ((np.abs((x - y)) <= 2) & (x > 20) & (x < 30))
    elif kind == "hand":  # four arrows
        shape = ((np.abs(x - 16) <= 1.5) & (np.abs(y - 16) <= 12)) | ((np.abs(y - 16) <= 1.5) & (np.abs(x - 16) <= 12))
    else:  # a cross
        shape = (np.abs(x - 16) <= 1) | (np.abs(y - 16) <= 1)
        shape &= (np.abs(x - 16) <= 10) & (np.abs(y - 16) <= 10)
    edge = np.zeros_like(shape)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            edge |= np.roll(np.roll(shape, dy, 0), dx, 1)
    rgba = np.zeros((32, 32, 4))
    rgba[edge] = (0, 0, 0, 255)
    rgba[shape] = (255, 255, 255, 255)
    return rgba


def write_freehand_cursors(images):
    for kind in ("pen", "magnet", "eraser", "zoom", "hand", "cross"):
        write_png(os.path.join(images, f"freehand_{kind}.png"), freehand_cursor(kind))


def timer_dialog_texts():
    """The timer dialog and the two dialogs it opens: the templates make and place the controls;
    the descriptions give the dialogs their look."""
    texts = {}
    for name, comment in (("CEPGDlg.ini", "The timer dialog: the day buttons, the programmes and the record list."),
                          ("CEPGManualEditDlg.ini", "The manual timer entry: dates, times, title, file, repetition."),
                          ("CAdvancedRecordOptions.ini", "The advanced record options: corrections and switching off.")):
        texts[os.path.join("vcr", name)] = "\n".join(object_dialog_ini(comment)) + "\n"
    return texts


def channel_list_texts():
    """The channel list window, the DVB channel pages shown in it and the LNB dialog: the templates
    make and place the controls; the descriptions give the windows their look."""
    texts = {}
    for name, comment in (("CVCRChannelList.ini", "The channel list: the tree of devices and channels, Avancé."),
                          ("CChannelPropertyPage_DVBC.ini", "The cable channel page: search, tuning, list."),
                          ("CChannelPropertyPage_DVBS.ini", "The satellite channel page: search, tuning, list."),
                          ("CChannelPropertyPage_DVBT.ini", "The terrestrial channel page: search, tuning, list."),
                          ("CBDAAdvancedOptions.ini", "The LNB dialog: oscillators, inversion, more LNBs.")):
        texts[os.path.join("vcr", name)] = "\n".join(object_dialog_ini(comment)) + "\n"
    return texts


def recorder_screen_texts():
    """The recorder's windows: the templates make and place the controls; the descriptions give
    the windows their look."""
    texts = {}
    for name, comment in (("CVideoRecorder.ini", "The TV recorder: the picture in its frame, the window buttons."),
                          ("CVCRControlsContainer.ini", "The controls container below the picture: one bar, the status bar."),
                          ("CVCRContainerBottomBar_Base.ini", "The recorder's bar on the TV page: record, timeshift, channels."),
                          ("CVCRStatusBar.ini", "The recorder's status bar: three zones of text."),
                          ("CVideoRecorderWorkerWindow.ini", "The recorder's worker window (never shown).")):
        texts[os.path.join("vcr", name)] = "\n".join(object_dialog_ini(comment)) + "\n"
    return texts


def bottom_bar_region(height=128, width=1024):
    """The controls container's shape: magenta (left out of the window) in a rounded top-left
    corner of radius 12 and in a notch of 40 x 6 pixels at the top from x = 400; the rest kept."""
    img = np.zeros((height, width, 3), dtype=np.uint8)
    img[:, :] = (44, 46, 52)
    magenta = (255, 0, 255)
    y, x = np.mgrid[0:12, 0:12]
    corner = (x - 12 + 0.5) ** 2 + (y - 12 + 0.5) ** 2 > 144
    img[0:12, 0:12][corner] = magenta
    img[0:6, 400:440] = magenta
    return img


def anti_cropping_picture(height=144, width=192):
    """The TV crop page's test picture: a grey frame, a cross and nested rectangles every 10 %."""
    img = np.zeros((height, width, 3), dtype=np.uint8)
    img[:, :] = (40, 44, 52)
    for percent, colour in ((0, (232, 236, 240)), (10, ACCENT), (20, (160, 160, 160))):
        top, left = height * percent // 200, width * percent // 200
        img[top, left:width - left] = colour
        img[height - 1 - top, left:width - left] = colour
        img[top:height - top, left] = colour
        img[top:height - top, width - 1 - left] = colour
    img[height // 2, :] = (120, 120, 120)
    img[:, width // 2] = (120, 120, 120)
    return img


def write_cleaning_pictures(bitmaps):
    """bitmaps/AntiCropping.bmp, the TV crop page's picture."""
    write_bmp(os.path.join(bitmaps, "AntiCropping.bmp"), anti_cropping_picture())


# ---- The effect pages of the main screen (mainscreen/easyfx) ----
# The pages' labels, switches and buttons come from their dialog templates; the descriptions make
# the faders and value edits of each row beside them (rows 16 dialog units apart, about 26 pixels).
EASYFX_ROW_TOP = 10
EASYFX_ROW_STEP = 26


def easyfx_row_controls(row, fader, edit, fader_id, edit_id):
    top = EASYFX_ROW_TOP + row * EASYFX_ROW_STEP
    lines = []
    if fader:
        lines += [f"[{fader}]", "type=CWOX_Fader", "template=faderHorizontal", "style=WS_VISIBLE",
                  f"id={fader_id}", f"rect=160,{top},380,{top + 20}"]
    if edit:
        lines += [f"[{edit}]", "type=CWOX_Edit", "template=editDefault",
                  "style=WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL", f"id={edit_id}",
                  f"rect=390,{top},440,{top + 20}"]
    return lines


def easyfx_page_ini(comment, rows):
    lines = [f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    for i, (fader, edit, fader_id, edit_id) in enumerate(rows):
        if fader or edit:
            lines += easyfx_row_controls(i, fader, edit, fader_id, edit_id)
    return "\n".join(lines) + "\n"


def easyfx_line_ini(comment, name, ident, left):
    return "\n".join([f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
                      f"[{name}]", "type=CWOX_Edit", "template=editDefault",
                      "style=WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL", f"id={ident}",
                      f"rect={left},5,{left + 52},25"]) + "\n"


def easyfx_edits(edits):
    lines = []
    for name, ident, left, top in edits:
        lines += [f"[{name}]", "type=CWOX_Edit", "template=editDefault",
                  "style=WS_VISIBLE|WS_TABSTOP|WS_BORDER|ES_AUTOHSCROLL", f"id={ident}",
                  f"rect={left},{top},{left + 52},{top + 20}"]
    return lines


# The shipped decorations' group folders, in the program's skin folder (make_title_data.py).
DECORATIONS_FOLDERS = ["Bitmaps/woxgui.4.0/mainscreen/easyfx/decorations/Textes",
                       "Bitmaps/woxgui.4.0/mainscreen/easyfx/decorations/Bulles"]


def easyfx_geometry_texts(folder):
    """The movement, colour, chroma key and decoration pages: their value edits, faders, colour wheel
    and the decoration content description."""
    move = ["; The movement page: the region's four value edits.", "[dialog]",
            "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    move += easyfx_edits([("IDC_EASYFXMOVE_EDITW", 8750, 70, 68), ("IDC_EASYFXMOVE_EDITH", 8753, 70, 92),
                          ("IDC_EASYFXMOVE_EDITL", 8751, 220, 68), ("IDC_EASYFXMOVE_EDITT", 8752, 220, 92)])
    sizepos = ["; The size and position page: left and top, width and height.", "[dialog]",
               "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    sizepos += easyfx_edits([("IDC_EASYFXSP_EDIT_L", 8719, 70, 70), ("IDC_EASYFXSP_EDIT_T", 8720, 70, 94),
                             ("IDC_EASYFXSP_EDIT_W", 8721, 260, 70), ("IDC_EASYFXSP_EDIT_H", 8722, 260, 94)])
    corners = ["; The tilt and shape page: x and y of the corners left-top, right-top, left-bottom and",
               "; right-bottom, one row each.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
               "template=dlgDefault"]
    for row, corner in enumerate(["LT", "RT", "LB", "RB"]):
        corners += easyfx_edits([(f"IDC_EASYFX3DDIST_{corner}X", 8734 + 2 * row, 24, 49 + 24 * row),
                                 (f"IDC_EASYFX3DDIST_{corner}Y", 8735 + 2 * row, 105, 49 + 24 * row)])
    rotate = ["; The rotate and mirror page: the three turn knobs with their angle fields and the horizon",
              "; correction's fader and field.", "[dialog]", "controlTemplateFile=woxgui_templates.ini",
              "template=dlgDefault"]
    for name, ident, left in [("IDC_EASYFXROT_ROTX", 6904, 10), ("IDC_EASYFXROT_ROTY", 6905, 90),
                              ("IDC_EASYFXROT_ROTZ", 6906, 170)]:
        rotate += [f"[{name}]", "type=CWOX_Knob", "template=knobDefault", "style=WS_VISIBLE|WS_TABSTOP",
                   f"id={ident}", f"rect={left},28,{left + 32},60"]
    rotate += easyfx_edits([("IDC_EASYFXROT_EDT_ROTX", 7080, 10, 66), ("IDC_EASYFXROT_EDT_ROTY", 7081, 90, 66),
                            ("IDC_EASYFXROT_EDT_ROTZ", 7082, 170, 66)])
    rotate += ["[IDC_EASYFXROT_ROTZ_FDR]", "type=CWOX_Fader", "template=faderHorizontal", "style=WS_VISIBLE",
               "id=8238", "rect=10,160,250,180"]
    rotate += easyfx_edits([("IDC_EASYFXROT_ROTHORI_EDT", 8725, 260, 160)])
    colour = easyfx_page_ini("The colour page.", [
        (None, None, 0, 0),
        ("IDC_EASYFX_COL_FADER0", "IDC_EASYFX_COL_REDEDIT", 8950, 8951),
        ("IDC_EASYFX_COL_FADER1", "IDC_EASYFX_COL_GREENEDIT", 8954, 8955),
        ("IDC_EASYFX_COL_FADER2", "IDC_EASYFX_COL_BLUEEDIT", 8958, 8959),
        ("IDC_EASYFX_COL_FADER3", "IDC_EASYFX_COL_SATEDIT", 8966, 8967)]).rstrip("\n").split("\n")
    colour += ["[IDC_EASYFX_COLORWHEEL]", "type=CWOX_ColorWheel", "style=WS_VISIBLE", "id=8990",
               "rect=60,128,160,228"]
    chroma = easyfx_page_ini("The chroma key page: the threshold faders and the video-level row.", [
        (None, None, 0, 0), (None, None, 0, 0),
        ("IDC_EASYFX_CHROMA_SLIDER1", None, 8679, 0),
        ("IDC_EASYFX_CHROMA_SLIDER2", None, 8681, 0),
        ("IDC_EASYFX_CHROMAKEY_VIDEOLEVELSLIDER", "IDC_EASYFX_CHROMAKEY_VIDEOLEVELEDIT", 9302, 9305)])
    content = ["; The decoration pages' content: the folders of the eight groups ('|' between folders) and the",
               "; decoration packages (',' between folders, each with a decoration.ini), and the title file",
               "; the quick title line makes new titles from.", "[easyfx]", "stdtitlefile=title.tfx",
               "fun_content.standardfile=", "fun_content.tyr_icon=", "fun_content.icon_offset=0,0,0,0",
               "fun_content.icon_size=0,0,0,0"]
    # The first groups hold the title decorations the program ships (make_title_data.py).
    content += [f"fun_content_dir_{g}=" + (DECORATIONS_FOLDERS[g - 1] if g <= len(DECORATIONS_FOLDERS) else "")
                for g in range(1, 9)]
    content += ["fun_content_add="]
    return {
        os.path.join(folder, "easyfx.ini"): "\n".join(content) + "\n",
        os.path.join(folder, "CZezaFx_DecorateSubPage.ini"):
            easyfx_page_ini("The decoration page: its tabs and content buttons come from the template.", []),
        os.path.join(folder, "CZezaFx_MoveSubPage.ini"): "\n".join(move) + "\n",
        os.path.join(folder, "CZezaFx_RotSubPage.ini"): "\n".join(rotate) + "\n",
        os.path.join(folder, "CTimeLineCtrl.ini"): "\n".join([
            "; The keyframe timeline: the marker strip's place (no control type: the timeline makes it)",
            "; with the colours of its rows, markers, cursor and texts, and the zoom fader.", "[dialog]",
            "controlTemplateFile=woxgui_templates.ini",
            "dialogControlTemplateFile=mainscreen/easyfx/CTimeLineCtrlTemplates.ini", "template=dlgDefault",
            "[IDC_TL_MARKER]", "rect=6,24,384,84", "generic=tlRow", "background_range.generic=tlRangeRow",
            "marker.generic=tlMarker", "start_marker.generic=tlStartMarker", "end_marker.generic=tlEndMarker",
            "positioner.generic=tlPositioner", "cursor.generic=tlCursor", "background.color=38,44,56", "start.color=200,200,200",
            "end.color=200,200,200", "cursor.color=255,255,255", "selected.color=255,200,0",
            "range.color=70,150,140", "grid.color=90,100,120", "startcursor.color=255,255,255",
            "generic.color=58,66,80", "marker.color=200,210,220", "marker_selected.color=255,200,0",
            "start_marker.color=0,200,120", "end_marker.color=220,80,60", "positioner.color=90,100,120",
            "timetext.size=15", "range.text_topoffset=0",
            "[IDC_TL_FADER]", "type=CWOX_Fader", "template=faderHorizontal", "style=WS_VISIBLE", "id=8688",
            "rect=6,88,384,104"]) + "\n",
        os.path.join(folder, "CTimeLineCtrlTemplates.ini"): timeline_templates_ini(),
        os.path.join(folder, "CZezaFx_SizePosSubPage.ini"): "\n".join(sizepos) + "\n",
        os.path.join(folder, "CZezaFx_3DDistSubPage.ini"): "\n".join(corners) + "\n",
        "EffectSelectionDialog.ini": "\n".join([
            "; The effect selection: the place of the first row (its height is the row height) and the",
            "; templates of the rows' names and check boxes.", "[dialog]",
            "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault",
            "[IDC_EFFECTSEL_ROW]", "type=CWOX_Static", "template=staticDefault", "style=0", "id=9259",
            "rect=45,12,285,32",
            "[WOX_STC_DEFAULT]", "controlClass=CWOX_Static", "baseTemplate=staticDefault",
            "[WOX_BTN_CHECKBOX]", "controlClass=CWOX_Button", "baseTemplate=btnDefault"]) + "\n",
        os.path.join(folder, "CZezaFx_ColorSubPage.ini"): "\n".join(colour) + "\n",
        os.path.join(folder, "CZezaFx_ChromaKeySubPage.ini"): chroma,
    }


def timeline_pictures():
    """The keyframe timeline's pictures: the row well, the range bar and the positioner band as
    BMPs, and as PNGs with alpha (which stretch without fringes) the keyframe marker (standard and
    selected), the range's start and end brackets and the cursor (its handle is the top 12 rows,
    the rest the line that stretches over the rows)."""

    def marker(tint):
        img = np.zeros((20, 9, 4))
        img[:, 4] = tint + (255,)
        for dy in range(-4, 5):
            half = 4 - abs(dy)
            img[10 + dy, 4 - half:5 + half] = tint + (255,)
        return img

    def bracket(tint, left):
        img = np.zeros((20, 9, 4))
        column = 2 if left else 6
        img[:, column] = tint + (255,)
        lo, hi = (column, 9) if left else (0, column + 1)
        img[0:2, lo:hi] = tint + (255,)
        img[18:20, lo:hi] = tint + (255,)
        return img

    row = framed(20, 16, (50, 58, 74), (42, 48, 62), (70, 80, 98))
    range_bar = gradient(20, 16, (64, 128, 132), (48, 104, 108))
    positioner = framed(12, 16, (96, 106, 126), (72, 82, 100), (110, 124, 146))
    cursor = np.zeros((24, 9, 4))
    for y in range(12):
        half = 4 if y < 7 else 11 - y
        cursor[y, 4 - half:5 + half] = (255, 255, 255, 255)
    cursor[12:, 4] = (255, 255, 255, 255)
    return {"timeline_row.bmp": row, "timeline_range.bmp": range_bar,
            "timeline_marker.png": marker((200, 210, 220)), "timeline_marker_selected.png": marker((255, 200, 0)),
            "timeline_start.png": bracket((0, 200, 120), True), "timeline_end.png": bracket((220, 80, 60), False),
            "timeline_positioner.bmp": positioner, "timeline_cursor.png": cursor}


def timeline_templates_ini():
    """The timeline's own template file: its pictures by name and one template each for the
    pictures the strip's skin entry names (state 1 standard, state 2 pressed or selected)."""
    names = list(timeline_pictures())
    lines = ["; The keyframe timeline's pictures and the templates its marker strip names.", "[general]"]
    lines += [f"dib{i + 1}=mainscreen/easyfx/{name}" for i, name in enumerate(names)]
    dib = {name: f"dib{i + 1}" for i, name in enumerate(names)}
    templates = [("tlRow", "timeline_row.bmp", None), ("tlRangeRow", "timeline_row.bmp", "timeline_range.bmp"),
                 ("tlMarker", "timeline_marker.png", "timeline_marker_selected.png"),
                 ("tlStartMarker", "timeline_start.png", None), ("tlEndMarker", "timeline_end.png", None),
                 ("tlPositioner", "timeline_positioner.bmp", None), ("tlCursor", "timeline_cursor.png", None)]
    for section, standard, pressed in templates:
        lines += [f"[{section}]", "controlClass=unknown", f"standardDib={dib[standard]}"]
        if pressed:
            lines.append(f"pressedDib={dib[pressed]}")
    return "\n".join(lines) + "\n"


def write_timeline_pictures(out):
    folder = os.path.join(out, "mainscreen", "easyfx")
    os.makedirs(folder, exist_ok=True)
    for name, img in timeline_pictures().items():
        (write_png if name.endswith(".png") else write_bmp)(os.path.join(folder, name), img)


def easyfx_texts():
    folder = os.path.join("mainscreen", "easyfx")
    opt = [("IDC_EASYFXOPT_GAMMA_SLIDER", "IDC_EASYFXOPT_GAMMA_EDIT", 7815, 7811),
           ("IDC_EASYFXOPT_CONTRAST_SLIDER", "IDC_EASYFXOPT_CONTRAST_EDIT", 7816, 7812),
           ("IDC_EASYFXOPT_SHARPNESS_SLIDER", "IDC_EASYFXOPT_SHARPNESS_EDIT", 7817, 7813),
           ("IDC_EASYFXOPT_SATURATION_SLIDER", "IDC_EASYFXOPT_SATURATION_EDIT", 7818, 7814)]
    dist = [(f"IDC_EASYFX_DIST_FADER{i}", name, fader, edit) for i, (name, fader, edit) in enumerate([
        ("IDC_EASYFX_DIST_MOEDIT", 8619, 8620), ("IDC_EASYFX_DIST_WPEDIT", 8622, 8623),
        ("IDC_EASYFX_DIST_ECEDIT", 8632, 8633), ("IDC_EASYFX_DIST_FEEDIT", 8636, 8637),
        ("IDC_EASYFX_DIST_MKEDIT", 8640, 8641), ("IDC_EASYFX_DIST_LSEDIT", 8643, 8644),
        ("IDC_EASYFX_DIST_SDEDIT", 8647, 8648)])]
    art = [(f"IDC_EASYFX_ART_FADER{i}", name, fader, edit) for i, (name, fader, edit) in enumerate([
        ("IDC_EASYFX_ART_EREDIT", 8661, 8653), ("IDC_EASYFX_ART_DIEDIT", 8624, 8656),
        ("IDC_EASYFX_ART_EMEDIT", 8626, 8659), ("IDC_EASYFX_ART_COLEDIT", 8628, 8668),
        ("IDC_EASYFX_ART_SUBSEDIT", 8627, 8665)])]
    art += [("IDC_EASYFX_ART_MOVESLIDER", None, 8629, 0), ("IDC_EASYFX_ART_QUANTSLIDER", None, 8630, 0)]
    bright = [("IDC_EASYFX_BRT_FADER0", "IDC_EASYFX_BRT_BRTEDIT", 8904, 8905),
              ("IDC_EASYFX_BRT_FADER1", "IDC_EASYFX_BRT_CONEDIT", 8908, 8909),
              ("IDC_EASYFX_BRT_FADER2", "IDC_EASYFX_BRT_GAMMAEDIT", 8914, 8916)]
    sharpen = [("IDC_EASYFX_SHA_FADER", "IDC_EASYFX_SHA_SHAEDIT", 8915, 8917),
               (None, None, 0, 0),
               ("IDC_EASYFX_SHA_PROPFADER", "IDC_EASYFX_SHA_PROPEDIT", 8921, 8922)]
    speed = [("IDC_EASYFX_SPEED_SLIDER", "IDC_EASYFX_SPEED_EDIT", 8668, 8673), (None, None, 0, 0),
             (None, "IDC_EASYFX_SPEED_LENGTH_EDIT", 0, 8672)]
    return {
        os.path.join(folder, "CZezaFx_PlaySpeedSubPage.ini"): easyfx_page_ini("The playback speed page.", speed),
        os.path.join(folder, "CZezaFx_OptSubPage.ini"): easyfx_page_ini("The image optimisation page.", opt),
        os.path.join(folder, "CZezaFx_DistortionSubPage.ini"): easyfx_page_ini("The distortion page.", dist),
        os.path.join(folder, "CZezaFx_ArtFiltersSubPage.ini"): easyfx_page_ini("The art filters page.", art),
        os.path.join(folder, "CZezaFx_BrightnessSubPage.ini"): easyfx_page_ini("The brightness page.", bright),
        os.path.join(folder, "CZezaFx_SharpenSubPage.ini"): easyfx_page_ini("The sharpness page.", sharpen),
        os.path.join(folder, "CZezaFx_PrevNextRow.ini"): easyfx_line_ini(
            "The previous/next row under the effect pages: the object's length beside its name.",
            "IDC_EDIT_OBJECT_LENGTH", 1244, 272),
        os.path.join(folder, "CZezaFx_LengthEditDialog.ini"): easyfx_line_ini(
            "The transition-length line of the transition view.", "IDC_EASYFX_FADE_LENGTH", 4442, 140),
        os.path.join(folder, "CZezaFx_VPMDummyPage.ini"):
            easyfx_page_ini("The place of the video plug-in manager page: its background only.", []),
        **easyfx_geometry_texts(folder),
    }


def caption_only_dialog_ini(comment, caption, width):
    """A dialog of the online menus: the caption in the skin above the template's controls."""
    lines = [f"; {comment}", "[dialog]", "controlTemplateFile=woxgui_templates.ini", "template=dlgDefault"]
    lines += skin_control("IDC_TITLE_CAPTION", "CWOX_Static", "staticCaption", 9129, (10, 10, width, 24),
                          text=caption, create=0)
    return "\n".join(lines) + "\n"


def album_dialog_ini():
    """The online album: the caption and the title's maximise and restore buttons (one shown)."""
    text = caption_only_dialog_ini("The online album: the caption in the skin, its title buttons.",
                                   "ORVEL Album en ligne", 560)
    lines = skin_control("IDC_TITLE_MAXIMIZE", "CWOX_UniButton", "btnSmall", 4856, (566, 8, 584, 24), text="+")
    lines += skin_control("IDC_TITLE_RESTORE", "CWOX_UniButton", "btnSmall", 4857, (566, 8, 584, 24), text="-",
                          style="0")
    return text + "\n".join(lines) + "\n"


def online_dialog_texts():
    return {
        "CWoxOXUSyncDlg.ini": album_dialog_ini(),
        "CWoxOXUMyWebpageDlg.ini": caption_only_dialog_ini("The user's web page: the caption in the skin.",
                                                           "Mon site Web ORVEL", 410),
        "CWoxKnowledgeDialog.ini": caption_only_dialog_ini("The knowledge question: the caption in the skin.",
                                                           "Trouver des savoirs", 410),
    }


def capture_dialog_texts():
    """The capture dialogs and their neighbours: the skinned background over the template's
    controls, which keep their places."""
    dialogs = {
        "CCaptureDlg.ini": "The capture dialog of the video devices.",
        "CCaptureDlgScreencap.ini": "The capture dialog of the screen.",
        "CStopMotionCaptureDlg.ini": "The capture dialog of single frames.",
        "CScreenCapture.ini": "The screen-capture panel.",
        "CCaptureOptions.ini": "The edit-after-recording options.",
        "CRecordDecisionDlg.ini": "The recording source choice.",
        "CCopyDecisionDlg.ini": "The disc copy choice.",
        "CCaptureAudioDlg.ini": "The audio recorder.",
        "CCaptureAudioAdv.ini": "The audio recorder's advanced settings.",
        "CDVRecord.ini": "The DV record dialog.",
        "CDVRecordList.ini": "The DV record dialog's list of takes.",
        "CDVRecordTime.ini": "The start and end of a DV take.",
        "CTransmitDlg.ini": "The transfer of DV files to the camcorder.",
        "CPlayoutDec.ini": "The play-out choice.",
    }
    return {name: f"; {comment}\n[dialog]\ncontrolTemplateFile=woxgui_templates.ini\ntemplate=dlgDefault\n"
            for name, comment in dialogs.items()}


def wait_for_server_picture():
    """The online album's waiting picture: a blue globe with two turning arrows on the key colour
    (magenta, transparent)."""
    h, w = 96, 128
    img = np.zeros((h, w, 3))
    img[:] = (255, 0, 255)
    yy, xx = np.mgrid[0:h, 0:w]
    cx, cy, r = w / 2, h / 2, 40
    d = np.hypot(xx - cx, yy - cy)
    globe = d <= r
    shade = np.clip(1.0 - d / r, 0, 1)
    img[globe] = np.stack([40 + 60 * shade, 110 + 80 * shade, 200 + 55 * shade], axis=-1)[globe]
    meridian = globe & (np.abs(np.hypot((xx - cx) * 2.2, yy - cy) - r) < 2.0)
    equator = globe & (np.abs(yy - cy) < 1.5)
    img[meridian | equator] = (230, 240, 255)
    ring = (np.abs(d - (r + 6)) < 2.5) & ~((xx > cx - 6) & (xx < cx + 6))
    img[ring] = (255, 160, 20)
    return img


def tree_button_strip():
    """Bitmap 5132: the folder tree's expand buttons, 16x16 each (closed "+", open "-"), magenta
    around them."""
    img = np.zeros((16, 32, 3))
    img[:] = (255, 0, 255)
    for k in range(2):
        x0 = 16 * k
        img[3:13, x0 + 3:x0 + 13] = (90, 90, 90)
        img[4:12, x0 + 4:x0 + 12] = (250, 250, 250)
        img[7:9, x0 + 5:x0 + 11] = (20, 20, 20)
        if k == 0:
            img[5:11, x0 + 7:x0 + 9] = (20, 20, 20)
    return img


def check_box_strip():
    """Bitmap 6084: the media list's check boxes, 12x12 each (unchecked, checked), magenta around
    them."""
    img = np.zeros((12, 24, 3))
    img[:] = (255, 0, 255)
    for k in range(2):
        x0 = 12 * k
        img[0:12, x0:x0 + 12] = (70, 70, 70)
        img[1:11, x0 + 1:x0 + 11] = (255, 255, 255)
        if k == 1:
            for i in range(6):
                img[4 + i // 2 + (i % 2), x0 + 2 + i] = (20, 120, 20)
            for i in range(5):
                img[8 - i, x0 + 6 + i] = (20, 120, 20)
                img[7 - i, x0 + 6 + i] = (20, 120, 20)
    return img


def write_online_bitmaps(bitmaps):
    """bitmaps/wait_for_server.bmp, and the bitmap resources 5132 and 6084 in Bitmaps/Resources."""
    write_bmp(os.path.join(bitmaps, "wait_for_server.bmp"), wait_for_server_picture())
    os.makedirs(os.path.join(bitmaps, "Resources"), exist_ok=True)
    write_bmp(os.path.join(bitmaps, "Resources", "5132.bmp"), tree_button_strip())
    write_bmp(os.path.join(bitmaps, "Resources", "6084.bmp"), check_box_strip())


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "skin")
    strip = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "resources", "Bitmaps", "newtrako")
    write_transport_strip(strip)
    write_surface(os.path.join(os.path.dirname(os.path.abspath(strip)), "default"))
    write_legacy_skin_images(os.path.join(os.path.dirname(os.path.abspath(strip)), "default"),
                             os.path.join(os.path.dirname(os.path.abspath(out)), "images"))
    write_mixer(os.path.dirname(os.path.abspath(strip)))
    write_popup_icons(os.path.dirname(os.path.abspath(strip)))
    write_sparkles(sys.argv[3] if len(sys.argv) > 3 else os.path.join(here, "..", "resources", "Palette"))
    write_program_images(os.path.join(os.path.dirname(os.path.abspath(out)), "images"))
    write_smpte_units(os.path.join(os.path.dirname(os.path.abspath(out)), "images"))
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    general = ["[general]"]
    for key, name, make, write in BITMAPS:
        write(os.path.join(out, name), make())
        general.append(f"{key}={name}")
    texts = {
        "woxgui_templates.ini": "\n".join(general) + "\n" + TEMPLATES + BUTTON_TEMPLATES + value_control_templates() +
                                REQUESTER_TEMPLATES,
        "CWOXSkinDemoDialog.ini": SKIN_DEMO,
        "CWOXValueControlsDialog.ini": value_control_demo(),
        "CWOXSampleSkinDialog.ini": SAMPLE,
        "CDspFXWindow.ini": DSPFX_WINDOW,
        os.path.join("fonts", "woxgui4_0_caption.ini"): CAPTION_FONT,
    }
    texts.update(requester_texts())
    texts.update(cleaning_extended_settings_texts())
    texts.update(project_settings_texts())
    texts.update(wave_out_caps_texts())


    texts.update(project_dialog_texts())
    texts.update(cleaning_details_texts())
    texts.update(cleaning_wizard_texts())
    write_cleaning_wizard_skin(out)
    os.makedirs(os.path.join(out, "vcr"), exist_ok=True)
    os.makedirs(os.path.join(out, "mainscreen"), exist_ok=True)
    write_bmp(os.path.join(out, "mainscreen", "toolbar_background.bmp"), toolbar_background())
    texts.update(toolbar_texts())
    write_main_screen_panels(out)
    texts.update(main_screen_panel_texts())
    os.makedirs(os.path.join(out, "explorer"), exist_ok=True)
    texts.update(explorer_texts())
    texts.update(recorder_texts())
    texts[os.path.join("explorer", "ExplorerDemoWindow.ini")] = explorer_demo_window_ini()
    texts.update(object_dialog_texts())
    texts.update(cleaning_dialog_texts())
    texts.update(audio_cleaning_texts())
    write_cleaning_pictures(os.path.join(os.path.dirname(os.path.abspath(strip))))
    texts.update(scene_detection_texts())
    texts.update(style_wizard_texts())
    texts["CDBSearchDlg.ini"] = db_search_ini()
    texts["CCaptureAdv.ini"] = capture_adv_ini()
    texts[os.path.join("vcr", "CChannelPropertyPage_Analog.ini")] = channel_page_ini()
    texts.update(timer_dialog_texts())
    texts.update(channel_list_texts())
    texts.update(recorder_screen_texts())
    write_bmp(os.path.join(out, "vcr", "BottomBarRegion.bmp"), bottom_bar_region())
    texts.update(tempo_tool_texts())
    texts.update(composer_texts())
    write_freehand_pictures(os.path.join(os.path.dirname(os.path.abspath(strip))))
    write_freehand_cursors(os.path.join(os.path.dirname(os.path.abspath(out)), "images"))
    texts["CChapterMarkerGeneratorDlg.ini"] = chapter_generator_dialog_ini()
    texts["CRestoreProjectBackupDlg.ini"] = restore_backup_dialog_ini()
    texts.update(online_dialog_texts())
    texts.update(capture_dialog_texts())
    write_online_bitmaps(os.path.join(os.path.dirname(os.path.abspath(strip))))
    os.makedirs(os.path.join(out, "mainscreen", "easyfx"), exist_ok=True)
    texts.update(easyfx_texts())
    write_timeline_pictures(out)
    write_multiline_storyboard_skin(out)
    write_video_monitor(out, os.path.join(os.path.dirname(os.path.abspath(out)), "images"))
    write_tracker_cursors(os.path.join(os.path.dirname(os.path.abspath(out)), "images"))
    for name, text in texts.items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
