# Reads a capture of skindemo's list box page (window-relative PNG) and checks where the expand
# icons and check boxes were painted, against the placement rules of the view:
#   rows:  the expand icon (11 px, indent 15) in the last indent cell, x = ox + level*15 + (15-11)/2,
#          vertically centred; the check box (13 px, alignment 1) anchored at the indent's end and
#          the row's middle: (ox + (level+1)*15, (top + bottom - 1)//2 - 6);
#   tiles: the check box anchored at the cell's left edge and middle;
#   strip: the same, in cells one picture high.
# The page's icons are squares framed in black (the mask colour): the expanded icon red, the
# unchecked box grey.
# Usage: check_listbox_modes.py CAPTURE MODE OX OY ROWHEIGHT
import sys
import numpy as np
from PIL import Image

img = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
mode, ox, oy, rh = map(int, sys.argv[2:6])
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
else:
    fail('no rule for this mode')
print('ok')
