"""The deinterlacer's filter and field geometry in numpy: the rows a frame keeps, the rows
rebuilt between them, as the deinterlace checks of the frames and of the picture pre-processing
compare them."""

import numpy as np


def model(mem, keep_top, bottom_up):
    """The filter on memory rows (row 0 first in memory)."""
    m = mem.astype(np.int64)
    h = m.shape[0]
    out = np.zeros_like(m)
    keep_even = bottom_up != keep_top

    def avg(a, b):
        return (a >> 1) + (b >> 1)

    def filt(i):
        v = (m[i] >> 2) + ((m[i - 1] + m[i + 1]) >> 1) - ((m[i - 2] + m[i + 2]) >> 3)
        return np.clip(v, 0, 255)

    if keep_even:
        out[0] = m[0]
        if h == 1:
            return out
        if h == 2:
            out[1] = m[0]
            return out
        out[1] = avg(m[0], m[2])
        out[2] = m[2]
        i = 3
    else:
        if h == 1:
            return m.copy()
        out[0] = m[1]
        out[1] = m[1]
        i = 2
    while i < h:
        left = h - i
        if left >= 3:
            out[i] = filt(i)
            out[i + 1] = m[i + 1]
            i += 2
        elif left == 2:
            out[i] = avg(m[i - 1], m[i + 1])
            out[i + 1] = m[i + 1]
            i += 2
        else:
            out[i] = m[i - 1]
            i += 1
    return out
