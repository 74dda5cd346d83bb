# Reads a capture of skindemo's list box page (window-relative PNG) and checks where the expand
# icons and check boxes were painted, against the placement rules of the view:
#   rows:  the expand icon (11 px, indent 15) in the last indent cell, x = ox + level*15 + (15-11)/2,
#          vertically centred; the check box (13 px, alignment 1) anchored at the indent's end and
#          the row's middle: (ox + (level+1)*15, (top + bottom - 1)//2 - 6);
#   tiles: the check box anchored at the cell's left edge and middle;
#   strip: the same, in cells one picture high;
#   modes 6 to 8: tiles in the cells of the control's grid (mode 6: the folders, top to bottom in
#          columns) or grouped grid (modes 7 and 8: each folder a row, its clips as cells left
#          to right below it, the scenes not shown); the view is handed the cell's picture
#          rectangle (the large picture size, centred at the cell's top), frames it light at the
#          left and top and dark at the right and bottom, anchors its check box there and keeps
#          the label in the tile's text rectangle centred on it. The cell and picture sizes are
#          the tile size (92-pixel picture box, padding 4, two 17-pixel lines) whichever mode
#          came before.
# The page's icons are squares framed in black (the mask colour): the expanded icon red, the
# unchecked box grey.
# Usage: check_listbox_modes.py CAPTURE MODES OX OY ROWHEIGHT [AREAWIDTH AREAHEIGHT]
#   MODES: the mode, or the comma list of modes the page applied in turn (the last one shown)
import sys
import numpy as np
from PIL import Image

img = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
modes = [int(m) for m in sys.argv[2].split(',')]
mode = modes[-1]
ox, oy, rh = map(int, sys.argv[3:6])
aw, ah = (int(sys.argv[6]), int(sys.argv[7])) if len(sys.argv) > 7 else (0, 0)
RED = (200, 0, 0)
GREY = (90, 90, 90)
INDENT = 15


def fail(msg):
    print('mode %d: %s' % (mode, msg))
    sys.exit(1)


def square(x, y, size, colour, what):
    """A size x size icon at (x, y): inner area all one colour, its black frame left transparent."""
    block = img[y:y + size, x:x + size]
    if block.shape[:2] != (size, size):
        fail('%s at (%d, %d) lies outside the capture' % (what, x, y))
    inner = block[1:-1, 1:-1]
    if not (inner == colour).all():
        fail('%s at (%d, %d): inner colours %s' % (what, x, y, np.unique(inner.reshape(-1, 3), axis=0)))
    frame = np.concatenate([block[0], block[-1], block[:, 0], block[:, -1]])
    if (frame == colour).all(axis=1).any():
        fail('%s at (%d, %d): its frame (black, the mask colour) is painted' % (what, x, y))
    # Nothing of that colour just outside: the icon is not shifted by a pixel.
    for dx, dy in ((-1, 0), (1, 0), (0, -1), (0, 1)):
        if (img[y + 1 + dy:y + size - 1 + dy, x + 1 + dx:x + size - 1 + dx] == colour).all():
            fail('%s at (%d, %d) also matches shifted by (%d, %d)' % (what, x, y, dx, dy))


def count(colour):
    return int((img == colour).all(axis=2).sum())


# The fixture: four folders, each with three clips of two scenes, all expanded.
rows = []
for a in range(4):
    rows.append(0)
    for b in range(3):
        rows += [1, 2, 2]

if mode in (0, 1, 2, 3, 9):
    height = img.shape[0]
    shown = 0
    for i, level in enumerate(rows):
        top = oy + i * rh
        bottom = top + rh
        if bottom > height - 20:  # the horizontal scroll bar covers the rest
            break
        shown += 1
        if level < 2:
            square(ox + level * INDENT + (INDENT - 11) // 2, top + (rh - 11) // 2, 11, RED, 'expand icon of row %d' % i)
        square(ox + (level + 1) * INDENT, (top + bottom - 1) // 2 - 6, 13, GREY, 'check box of row %d' % i)
    want_red = sum(1 for level in rows[:shown] if level < 2) * 81
    if count(RED) != want_red:
        fail('%d red pixels, want %d (icons elsewhere)' % (count(RED), want_red))
    if count(GREY) != shown * 121:
        fail('%d grey pixels, want %d' % (count(GREY), shown * 121))
elif mode == 4:
    # Tiles of the four folders side by side, one row height high and 100 wide.
    for a in range(4):
        left = ox + a * 100
        square(left, (oy + oy + rh) // 2 - 6, 13, GREY, 'check box of tile %d' % a)
    if count(GREY) != 4 * 121 or count(RED) != 0:
        fail('grey %d red %d' % (count(GREY), count(RED)))
elif mode == 5:
    # Strip cells of the four folders, one below the other.
    for a in range(4):
        top = oy + a * rh
        square(ox, (top + top + rh) // 2 - 6, 13, GREY, 'check box of cell %d' % a)
    if count(GREY) != 4 * 121 or count(RED) != 0:
        fail('grey %d red %d' % (count(GREY), count(RED)))
elif mode in (6, 7, 8):
    LIGHT, DARK = (200, 200, 200), (120, 120, 120)
    # Tile geometry: picture box 92, padding 4, line height 17; the tile centred on (0, 0) with
    # C-style division towards zero.
    pw = ph = 92
    p, h = 4, 17
    tw, th = pw + 2 * p, ph + 2 * (p + h)
    tile = (-(tw // 2), -(th // 2), tw - tw // 2, th - th // 2)
    text_box = (tile[0] + p, tile[3] - 2 * h - p + 2, tile[2] - p, tile[3] - p + 2 - 3)  # unselected: 3 up
    cw, ch, lw, lh = tw, th, tw, th
    if aw <= 0 or ah <= 0:
        fail('the area size is needed')
    cells, row_tops = [], []
    if mode == 6:
        x = y = 0
        for a in range(4):  # top to bottom in columns
            cells.append((x, y))
            y += ch
            if ah < y + ch:
                y, x = 0, x + cw
    else:
        y = 0
        for a in range(4):
            row_tops.append(y)
            y += rh
            x = 0
            for b in range(3):  # left to right, wrapping at the area's width
                cells.append((x, y))
                x += cw
                if aw < x + cw:
                    x, y = 0, y + ch
            if x != 0:
                y += ch
    inside = np.zeros(img.shape[:2], bool)
    inside[oy:oy + ah, ox:ox + aw] = True
    grey = np.zeros_like(inside)
    red = np.zeros_like(inside)
    light = np.zeros_like(inside)
    dark = np.zeros_like(inside)
    free = inside.copy()  # where neither text nor a check box can lie
    text = np.zeros_like(inside)  # the label rectangles of the cells
    free_rows = np.ones_like(inside)  # outside the rows
    for top in row_tops:
        t = oy + top
        free[t:t + rh, :] = False
        free_rows[t:t + rh, :] = False
        red[t + (rh - 11) // 2 + 1:t + (rh - 11) // 2 + 10, ox + (INDENT - 11) // 2 + 1:ox + (INDENT - 11) // 2 + 10] = True
        by = (t + t + rh - 1) // 2 - 6
        grey[by + 1:by + 12, ox + INDENT + 1:ox + INDENT + 12] = True
    for (x, y) in cells:
        l, t = ox + x + cw // 2 - lw // 2, oy + y
        r, b = l + lw, t + lh
        fl, ft = l + 1, t + 1
        # The frame is drawn as four lines, each without its end point.
        light[ft + 1:b, fl:fl + 1] = True
        light[ft:ft + 1, fl:r - 1] = True
        dark[ft:b - 1, r - 1:r] = True
        dark[b - 1:b, fl + 1:r] = True
        by = (t + b) // 2 - 6
        grey[by + 1:by + 12, l + 1:l + 12] = True
        free[by:by + 13, l:l + 13] = False
        cx, cy = (l + r) // 2, (t + b) // 2
        text[max(cy + text_box[1], 0):max(cy + text_box[3], 0), max(cx + text_box[0], 0):max(cx + text_box[2], 0)] = True
    free &= ~text
    for name, want, colour in (('grey', grey, GREY), ('red', red, RED)):
        got = (img == colour).all(axis=2)
        want = want & inside
        # Cells are painted from the last to the first, so a label spilling out of its cell may
        # cover a check box painted before it, but nothing adds these colours anywhere else.
        wrong = (got & ~want) | (want & ~got & ~text)
        if wrong.any():
            ys, xs = np.nonzero(wrong)
            fail('%s pixels differ from the model at %d places, first (%d, %d)' % (name, len(ys), xs[0], ys[0]))
    # Anything else painted (the labels' ink) lies in a row or in a cell's label rectangle.
    painted = inside & ~(img == (255, 255, 255)).all(axis=2)
    allowed = light | dark | text | ~free_rows
    for (x, y) in cells:
        l, t = ox + x + cw // 2 - lw // 2, oy + y
        by = (t + t + lh) // 2 - 6
        allowed[by:by + 13, l:l + 13] = True
    stray = painted & ~allowed
    if stray.any():
        ys, xs = np.nonzero(stray)
        fail('%d pixels painted outside rows, frames, check boxes and labels, first (%d, %d)' % (len(ys), xs[0], ys[0]))
    for name, want, colour in (('light', light, LIGHT), ('dark', dark, DARK)):
        got = (img == colour).all(axis=2) & free
        want = want & free
        if not want.any():
            fail('no %s frame pixel left to check' % name)
        if (got != want).any():
            ys, xs = np.nonzero(got != want)
            fail('%s frame pixels differ from the model at %d places, first (%d, %d)' % (name, len(ys), xs[0], ys[0]))
else:
    fail('no rule for this mode')
print('ok')
