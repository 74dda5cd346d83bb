"""What the road test finds on the screen as a person does, from ImageMagick's screen shots alone:
words read by tesseract (menus, tabs, buttons, the ruler's times), the program's menus opened and
their items chosen, the arranger (its range band, ruler and tracks) with the ruler's times on the
screen, the objects drawn in a track, the video monitor's picture and the transport's stop
button. Nothing here asks the program itself."""

import os
import re
import subprocess
import sys
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tools"))

from effect_pages_xvfb import bar_buttons, centre, click, folded, read_face, words  # noqa: E402
from movanto_mainframe_xvfb import geometry, xdo  # noqa: E402
from movanto_video_drop_xvfb import psnr, screen  # noqa: E402

RANGE_BAND = (150, 190, 250)  # the arranger's range band above its ruler
RULER_FACE = (232, 232, 232)
EMPTY_TRACK = (200, 200, 208)
TRACK_LINE = (64, 64, 72)  # the lines between tracks
TIMECODE = re.compile(r"(\d\d):(\d\d):(\d\d)(?:[:.](\d\d?))?")
FPS = 25


def near(rgb, colour, tolerance=6):
    return np.abs(rgb - colour).sum(axis=2) <= tolerance


def frame_rect(env, frame):
    """The main frame on the screen: (left, top, right, bottom), or None when it went."""
    g = geometry(env, frame, size=True)
    return None if not g else (g[0], g[1], g[0] + g[2], g[1] + g[3])


def find_words(env, root, box, name, light, dark_below=110, thin=False):
    """Every word tesseract reads in the box, with its rectangle."""
    box = tuple(int(v) for v in box)
    return words(screen(env, root, name + ".png"), box, root, name, light, dark_below, thin)


def find_word(env, root, box, wanted, name, attempts=3, light=None):
    """The rectangle of the first word in the box that reads as wanted (accents and case aside; a
    word read with a leading sign still counts), light text on dark, dark on light, or both when
    light is None; tried again while the screen is still being drawn. (rect, what was read)."""
    read = []
    kinds = (True, False) if light is None else (light,)
    for attempt in range(attempts):
        read = []
        for kind in kinds:
            found = find_words(env, root, box, f"{name}-{attempt}-{int(kind)}", kind)
            if not kind:
                # The grey text of a tab not shown (the skin's small light tab faces on the dark
                # tool bar) reads from its strokes at a lighter cut.
                found += find_words(env, root, box, f"{name}-{attempt}-grey", kind, 150, True)
            read += found
            for text, rect in found:
                # A file name may be read with its extension in the same word ("souvenir.0VQ").
                stem = text.rsplit(".", 1)[0] if "." in text.strip(".") else text
                if any(loose(t) and loose(t).endswith(loose(wanted)) for t in (text, stem)) and \
                        face_fits(env, root, rect, kind):
                    return rect, read
        time.sleep(0.7)
    return None, read


def shown(read, count=40):
    """What tesseract read, shortened for a failure's message."""
    texts = [t for t, _ in read]
    return " ".join(texts[:count]) + (" ..." if len(texts) > count else "")


def loose(text):
    """Letters only, lower case, without accents: tesseract reads "Aide" as "äide" at times."""
    import unicodedata
    return "".join(c for c in unicodedata.normalize("NFD", folded(text)) if c.isalpha() and c.isascii())


def face_fits(env, root, rect, light_text):
    """Whether the word's face is dark for light text and light for dark text: tesseract also
    reads the inverted picture of the other kind."""
    rgb = screen(env, root, "face.png")
    left, top, right, bottom = rect
    mean = rgb[top:bottom + 1, left:right + 1].mean()
    return mean < 190 if light_text else mean > 110


def changed_box(before, after, threshold=30):
    """The bounding box of the pixels that changed between two shots, or None."""
    changed = np.abs(after - before).sum(axis=2) > threshold
    ys, xs = np.nonzero(changed)
    if len(xs) < 50:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1


def overlaps(a, b, margin=0):
    """Whether two boxes (left, top, right, bottom) meet, the second grown by the margin."""
    return a[0] < b[2] + margin and b[0] - margin < a[2] and a[1] < b[3] + margin and b[1] - margin < a[3]


def open_popup(env, root, point, name, button="1"):
    """Clicks at the point and answers the box of what opened there (a menu, a dialog), found as
    the screen's change once it has stopped changing (a slow machine draws a menu in steps, and the
    window below may still repaint); None when nothing opened within 5 s."""
    before = screen(env, root, name + "-before.png")
    for attempt in range(2):
        xdo(env, "mousemove", str(int(point[0])), str(int(point[1])), "click", button)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            time.sleep(0.4)
            after = screen(env, root, name + "-after.png")
            box = changed_box(before, after)
            if box and (box[2] - box[0]) * (box[3] - box[1]) > 2000:
                settle = time.monotonic() + 5
                while time.monotonic() < settle:
                    time.sleep(0.3)
                    again = screen(env, root, name + "-after.png")
                    moved = changed_box(after, again)
                    # What changes away from the box (a blinking button elsewhere) is not its drawing.
                    if moved is None or not overlaps(moved, box, 20):
                        break
                    after = again
                    box = changed_box(before, after) or box
                return box
    return None


def explorer_folder(env, root, frame, folder, failures, what):
    """The explorer shows the folder: its "Médias" tab clicked (found by tesseract), the folder
    typed into its path box (the widest white field of its top row) and Return; the explorer's
    list's box (right of its button column, below the path), or None with the failure told."""
    left, top, right, bottom = frame_rect(env, frame)
    tab, read = find_word(env, root, (left, top + 90, right, top + 180), "Médias", "explorer-tabs", light=True)
    if not tab:
        failures.append(f"{what}: no explorer with its \"Médias\" tab ({shown(read)})")
        return None
    click(env, *centre(tab))
    time.sleep(1.0)
    rgb = screen(env, root, "explorer.png")
    row = (tab[0] - 40, tab[3] + 4, right, tab[3] + 40)
    fields = edit_fields(rgb, row, height=(12, 26), width=100)
    if not fields:
        failures.append(f"{what}: the explorer shows no path box below its tabs")
        return None
    path = max(fields, key=lambda f: f[2] - f[0])
    click(env, *centre(path))
    xdo(env, "key", "ctrl+a")
    xdo(env, "type", "--delay", "15", folder)
    xdo(env, "key", "Return")
    time.sleep(2.0)
    return tab[0] + 90, path[3] + 4, path[2], path[3] + 200


def menu_bar(env, root, frame):
    """The menu bar's strip of the frame: below the caption, above the tool bar."""
    left, top, right, _ = frame_rect(env, frame)
    return left, top + 20, right, top + 50


def choose(env, root, frame, menu, item, failures, what):
    """The menu bar's button reading `menu` clicked, then the item of its menu reading `item` (one
    distinctive word of it); True when both were found and clicked, else the failure told with
    what was read."""
    button, read = find_word(env, root, menu_bar(env, root, frame), menu, "menubar", light=False)
    if not button:
        failures.append(f"{what}: the menu bar shows no \"{menu}\" ({shown(read)})")
        return False
    return choose_in_popup(env, root, centre(button), item, failures, what, "1")


def choose_in_popup(env, root, point, item, failures, what, button="1"):
    """A click at the point opens a menu; its item reading `item` is clicked."""
    box = open_popup(env, root, point, "menu", button)
    if not box:
        failures.append(f"{what}: the click at {point} opened no menu")
        return False
    entry, read = find_word(env, root, box, item, "menuitems", light=False)
    if not entry:
        xdo(env, "key", "Escape")
        failures.append(f"{what}: the menu at {box} has no \"{item}\" ({shown(read)})")
        return False
    click(env, *centre(entry))
    time.sleep(0.8)
    return True


def new_window(env, pattern, timeout=15):
    """A visible X window whose name matches the pattern, or None within the time."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdo(env, "search", "--onlyvisible", "--name", pattern).stdout.split()
        if found:
            return found[0]
        time.sleep(0.3)
    return None


def windows_closed(env, pattern, timeout=60, left=0):
    """True once at most `left` visible X windows' names match the pattern, within the time."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if len(xdo(env, "search", "--onlyvisible", "--name", pattern).stdout.split()) <= left:
            return True
        time.sleep(0.5)
    return False


def window_rect(env, window):
    g = geometry(env, window, size=True)
    return None if not g else (g[0], g[1], g[0] + g[2], g[1] + g[3])


def edit_fields(rgb, box, height=(14, 28), width=120):
    """The white edit fields inside the box (a dialog's name field), top to bottom."""
    from scipy import ndimage
    left, top, right, bottom = box
    white = np.all(rgb[top:bottom, left:right] >= 250, axis=2)
    labels, _ = ndimage.label(white)
    found = []
    for rows, cols in ndimage.find_objects(labels):
        h, w = rows.stop - rows.start, cols.stop - cols.start
        if height[0] <= h <= height[1] and w >= width:
            found.append((left + cols.start, top + rows.start, left + cols.stop, top + rows.stop))
    return sorted(found, key=lambda r: (r[1], r[0]))


def has_arrow(rgb, field):
    """Whether a drop-down arrow stands just right of the field (a combo box, not an edit field)."""
    left, top, right, bottom = field
    middle = (top + bottom) // 2
    return bool((rgb[middle - 2:middle + 3, right + 3:right + 10].mean(axis=2) < 60).any())


# ---- the arranger ----


class Arranger:
    """The arranger as drawn: its timeline's columns, the range band, the ruler, and the track rows
    (top, bottom) below it; the times of the ruler's columns from its labels."""

    def __init__(self, band, ruler, rows):
        self.left, self.right = band[0], band[2]
        self.band, self.ruler, self.rows = band, ruler, rows
        self.scale = None  # (column of 0 s, columns per second)

    def x_of(self, seconds):
        return self.scale[0] + seconds * self.scale[1]

    def seconds_of(self, x):
        return (x - self.scale[0]) / self.scale[1]

    def row(self, track):
        return self.rows[track]


def find_arranger(rgb, frame):
    """The arranger inside the frame (left, top, right, bottom), or None: the ruler's face (the
    widest run of its grey, its columns the timeline's), the range band above it, and the track
    rows below the ruler told apart by the lines between them."""
    left, top, right, bottom = frame
    face = near(rgb[top:bottom, left:right], RULER_FACE)
    rows = np.nonzero(face.sum(axis=1) > 300)[0]
    if not len(rows):
        return None
    y0 = rows[0]
    y1 = y0
    while y1 + 1 < len(face) and (face[y1 + 1].sum() > 300 or rgb[top + y1 + 1, left:right].mean() < 60):
        y1 += 1
        if y1 - y0 > 20:
            break
    cols = np.nonzero(face[y0])[0]
    x0, x1 = left + int(cols.min()), left + int(cols.max()) + 1
    ruler = (x0, top + y0, x1, top + y1 + 1)
    band = (x0, max(top, ruler[1] - 16), x1, ruler[1])
    y = ruler[3]
    # Track rows: runs between the track lines of the column just right of the timeline's start.
    column = rgb[y:bottom, x0 + 3]
    line = near(column[:, None, :], TRACK_LINE)[:, 0]
    track_rows, start = [], None
    for i, is_line in enumerate(line):
        if not is_line and start is None:
            start = i
        elif is_line and start is not None:
            # The shown tracks share the area evenly (the last one takes what is left): a run of
            # another height is what lies below them.
            if track_rows and abs(i - start - (track_rows[0][1] - track_rows[0][0])) > max(
                    3, (track_rows[0][1] - track_rows[0][0]) // 3):
                break
            if i - start >= 6:
                track_rows.append((y + start, y + i))
            start = None
        # Below the last track: a run far taller than the first row (rows are as high as the
        # layout makes them, a dozen pixels or several dozen).
        if len(track_rows) >= 16 or (start is not None and track_rows and
                                     i - start > 3 * (track_rows[0][1] - track_rows[0][0]) + 2):
            break
    if not track_rows:
        return None
    return Arranger(band, ruler, track_rows)


def read_ruler(env, root, arranger, failures, what, longest=60):
    """The ruler's scale from the times of its labels (each begins at its tick), none beyond
    `longest` seconds: a line fitted through the labels read; False with the failure told when
    fewer than two agree."""
    x0, top, x1, bottom = arranger.ruler
    found = find_words(env, root, (x0, top - 3, x1, bottom + 3), "ruler", False)
    # The labelled ticks: the long ones, dark over most of the ruler's lower rows.
    lower = screen(env, root, "ruler-ticks.png")[bottom - 8:bottom + 1, x0:x1].max(axis=2) < 100
    long_ticks = [x0 + int(c) for c in np.nonzero(lower.sum(axis=0) >= 7)[0]]
    points = []
    for text, rect in found:
        m = TIMECODE.search(text)
        # A label cut short by the next one keeps its frames only when they read 0.
        if m and (m.group(4) is None or len(m.group(4)) == 2 or m.group(4) == "0"):
            h, mi, s, f = (int(v or 0) for v in m.groups())
            if longest <= 60:  # a short movie's labels: hours and minutes are 0, a digit read there is not
                h = mi = 0
            # The tick stands 2 pixels left of the label's first digit (or is read as its sign).
            tick = rect[0] if m.start() > 0 else rect[0] - 2
            # Where the label's own long tick shows, it is taken: what is read before the digits
            # (the lines under the labels, a sign) makes the word's left edge miss it.
            near_ticks = [t for t in long_ticks if rect[0] - 4 <= t <= rect[0] + 4 * m.start() + 8]
            tick = near_ticks[-1] if near_ticks else tick
            seconds = h * 3600 + mi * 60 + s + f / FPS
            if seconds <= longest:  # beyond: a misread digit
                points.append((tick, seconds))
    # Some labels are misread where a tick crosses a digit: the labels stand at equal distances
    # and times, so the line is the one most of the well-read labels agree on.
    lefts = sorted(rect[0] for text, rect in found if re.match(r"\W?\d\d:\d\d", text))
    spacing = float(np.median(np.diff(lefts))) if len(lefts) >= 2 else 0.0
    if len(long_ticks) >= 2:  # the ticks themselves, where they show, tell it better
        spacing = float(np.median(np.diff(long_ticks)))
    best = []
    for i, (xa, ta) in enumerate(points):
        for xb, tb in points[i + 1:]:
            if tb == ta or xb == xa or (tb - ta) * (xb - xa) <= 0:
                continue
            slope = (xb - xa) / (tb - ta)
            agree = [(x, t) for x, t in points if abs(xa + (t - ta) * slope - x) < 5]
            if spacing and abs(round((xb - xa) / spacing) * spacing - (xb - xa)) > 5:
                continue
            if len(agree) > len(best):
                best = agree
    if len(best) < 2:
        failures.append(f"{what}: the ruler's times were not read ({points}; {shown(found)})")
        return False
    xs, ts = np.array([p[0] for p in best], float), np.array([p[1] for p in best], float)
    slope, offset = np.polyfit(ts, xs, 1)
    arranger.scale = (offset, slope)
    print(f"{what}: the ruler's labels {best} give 0 s at column {offset:.1f}, {slope:.2f} columns a second")
    return True


def track_objects(rgb, arranger, track):
    """The objects drawn in a track's row, (left, right) each: runs of columns that are not the
    empty track's face, cut where an object's header begins (its first white icon box followed
    closely by another, as every object's header shows them)."""
    from scipy import ndimage
    top, bottom = arranger.row(track)
    band = rgb[top:bottom, arranger.left:arranger.right]
    middle = band[(bottom - top) // 2]
    filled = ~near(middle[None, :, :], EMPTY_TRACK, 10)[0]
    labels, _ = ndimage.label(band.min(axis=2) >= 235)
    boxes = sorted((cols.start, cols.stop) for rows, cols in ndimage.find_objects(labels)
                   if 6 <= rows.stop - rows.start and 5 <= cols.stop - cols.start <= 16)
    heads = [a for i, (a, b) in enumerate(boxes) if any(b + 1 <= c <= b + 14 for c, _ in boxes[i + 1:i + 3])
             and not any(a - 14 <= d <= a - 1 for _, d in boxes[max(0, i - 2):i])]
    # The timeline draws no header: there an object begins at its black frame line between two
    # bodies (a dark column over the row's height).
    dark = (band[2:-2].max(axis=2) < 40).all(axis=0)
    frames = [c + 1 for c in range(1, len(dark) - 1)
              if dark[c] and not dark[c + 1] and filled[c - 1] and filled[c + 1:c + 6].all()]
    heads += [h for h in frames if not any(h - 16 <= a <= h + 16 for a in heads)]
    heads.sort()
    runs, start = [], None
    for i, f in enumerate(list(filled) + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            if i - start >= 3:
                cuts = [h for h in heads if start + 4 < h - 1 < i]
                edges = [start] + [h - 1 for h in cuts] + [i]
                runs += [(arranger.left + a, arranger.left + b) for a, b in zip(edges, edges[1:])]
            start = None
    # The header's icons leave gaps in the middle row: a run that begins no head joins the one before.
    merged = []
    for r in runs:
        if merged and r[0] - merged[-1][1] <= 4 and not any(arranger.left + h - 1 == r[0] for h in heads):
            merged[-1] = (merged[-1][0], r[1])
        else:
            merged.append(r)
    return merged


# ---- the monitor and the transport ----


def saturated_box(rgb, box):
    """The rectangle inside the box that the rows and columns of strongly coloured pixels fill for
    the most part (a test pattern's picture on the skin's greys), or None."""
    left, top, right, bottom = box
    part = rgb[top:bottom, left:right]
    coloured = (part.max(axis=2) - part.min(axis=2)) > 80
    rows = np.nonzero(coloured.mean(axis=1) > 0.4)[0]
    if len(rows) < 20:
        return None
    cols = np.nonzero(coloured[rows[0]:rows[-1] + 1].mean(axis=0) > 0.4)[0]
    if len(cols) < 20:
        return None
    return left + int(cols[0]), top + int(rows[0]), left + int(cols[-1]) + 1, top + int(rows[-1]) + 1


def fit_picture(rgb, rough, reference_of, aspect):
    """The picture's rectangle near the rough one, of the picture's proportions, whose content best
    equals the reference scaled to it: (PSNR, rectangle). Coarse steps first, then single pixels."""
    def value(r):
        w, h = r[2] - r[0], r[3] - r[1]
        if w < 32 or h < 32:
            return -1.0
        return psnr(rgb[r[1]:r[3], r[0]:r[2]], reference_of(w, h))

    l0, t0, r0, _ = rough
    best = (-1.0, rough)
    for dl in range(-4, 5, 2):
        for dt in range(-4, 5, 2):
            for dw in range(-6, 7, 2):
                w = r0 - l0 + dw - dl
                r = (l0 + dl, t0 + dt, l0 + dl + w, t0 + dt + round(w / aspect))
                v = value(r)
                if v > best[0]:
                    best = (v, r)
    l0, t0, r0, b0 = best[1]
    for dl in (-1, 0, 1):
        for dt in (-1, 0, 1):
            for dr in (-1, 0, 1):
                for db in (-1, 0, 1):
                    r = (l0 + dl, t0 + dt, r0 + dr, b0 + db)
                    v = value(r)
                    if v > best[0]:
                        best = (v, r)
    return best


def stop_button(rgb, below):
    """The transport's stop button (■) in the strip below the monitor's picture: the small light
    filled square among its buttons' symbols; its centre, or None."""
    from scipy import ndimage
    left, top, right, bottom = below
    part = rgb[top:bottom, left:right]
    light = part.mean(axis=2) > 190
    labels, _ = ndimage.label(light)
    for index, (rows, cols) in enumerate(ndimage.find_objects(labels), 1):
        h, w = rows.stop - rows.start, cols.stop - cols.start
        if 5 <= h <= 18 and 5 <= w <= 18 and 0.4 <= h / w <= 2.5:
            fill = (labels[rows, cols] == index).mean()
            if fill > 0.88:
                return left + (cols.start + cols.stop) // 2, top + (rows.start + rows.stop) // 2
    return None


def tone_levels(samples, rate, frequencies):
    """The share of the sound's energy within 2 % of each frequency (numpy's FFT of the whole)."""
    spectrum = np.abs(np.fft.rfft(samples * np.hanning(len(samples)))) ** 2
    freqs = np.fft.rfftfreq(len(samples), 1.0 / rate)
    total = spectrum.sum() or 1.0
    return {f: float(spectrum[(freqs > f * 0.98) & (freqs < f * 1.02)].sum() / total) for f in frequencies}


def wave_written(path):
    """A capture the program is writing holds its header: it opens the file, then writes it."""
    return os.path.exists(path) and os.path.getsize(path) >= 44


def read_wave(path, start=0):
    """A WAVE file's samples from byte `start` of its data on, as floats (mono mix), and its rate:
    read from the chunks themselves, so a file still being written (its sizes not yet filled in)
    is read to its end."""
    import struct
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path} is not a WAVE file")
    at, fmt = 12, None
    while at + 8 <= len(data):
        cid, size = struct.unpack_from("<4sI", data, at)
        if cid == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", data, at + 8)
        elif cid == b"data":
            if fmt is None:
                raise ValueError(f"{path}: data before the format")
            body = data[at + 8:] if size == 0 or at + 8 + size > len(data) else data[at + 8:at + 8 + size]
            tag, channels, rate, _, align, bits = fmt
            body = body[start - start % align:]
            body = body[: len(body) // align * align]
            kind = np.float32 if tag == 3 else {8: np.uint8, 16: np.int16, 32: np.int32}[bits]
            samples = np.frombuffer(body, kind).astype(float)
            if channels > 1:
                samples = samples.reshape(-1, channels).mean(axis=1)
            return samples, rate
        at += 8 + size + (size & 1)
    raise ValueError(f"{path} has no data chunk")


def wave_data_size(path):
    """How many bytes of sound a WAVE file holds so far (its length past a 44-byte header)."""
    return max(0, os.path.getsize(path) - 44) if os.path.exists(path) else 0


def ffprobe(path, entries):
    done = subprocess.run(["ffprobe", "-v", "error", "-show_entries", entries, "-of", "default=nw=1", path],
                          capture_output=True, text=True, timeout=60)
    return done.stdout
