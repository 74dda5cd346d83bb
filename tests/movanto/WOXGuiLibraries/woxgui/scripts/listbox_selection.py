# Reads a capture of skindemo's list box page in mode 0 and prints the screen rows (0 = the first
# row of the item area, comma-separated) holding the selection band, or -1 without one. With one
# row selected it also checks the focus frame's left and bottom edges inside the band: every second
# pixel in the focus colour (odd y on the left edge, from the row's left edge on the bottom one),
# the others left in the band colour.
# Usage: listbox_selection.py CAPTURE OX OY ROWHEIGHT
import sys
import numpy as np
from PIL import Image

img = np.asarray(Image.open(sys.argv[1]).convert('RGB')).astype(int)
ox, oy, rh = map(int, sys.argv[2:5])
WHITE = np.array([255, 255, 255])
PROBE = 400  # right of every label in the fixture, left of the scroll bar
bottom = img.shape[0] - 30
band = [y for y in range(oy, bottom) if (img[y, PROBE] != WHITE).any()]
if not band:
    print(-1)
    sys.exit(0)
# Whole rows only, each one row height from the item area's top.
rows = sorted(set((y - oy) // rh for y in band))
if len(band) != len(rows) * rh or any(not all(y in band for y in range(oy + k * rh, oy + (k + 1) * rh)) for k in rows):
    print('band rows %s do not make whole rows of height %d from %d' % (band, rh, oy))
    sys.exit(1)
if len(rows) > 1:  # several selected rows: the focus frame is the current row's alone
    print(','.join(map(str, rows)))
    sys.exit(0)
top = band[0]
colour = img[top + 1, PROBE]
focus = np.array([255, 255, 255])  # the page's focus colour


def dot(x, y, on):
    want = focus if on else colour
    if not (img[y, x] == want).all():
        print('focus frame at (%d, %d) is %s, want %s' % (x, y, img[y, x], want))
        sys.exit(1)


for y in range(top, top + rh - 1):  # left edge: odd y
    dot(ox, y, y % 2 == 1)
for k in range(8):  # bottom edge, from the row's left edge to the first tree line
    dot(ox + k, top + rh - 1, k % 2 == 0)
print((top - oy) // rh)
