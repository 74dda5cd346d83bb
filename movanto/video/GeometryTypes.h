// Rectangles, points and quadrangles of doubles shared by the engine's geometry and the
// dialogs that place objects: y grows downward, right and bottom are exclusive.
#pragma once

struct DRECT {
    double left, top, right, bottom;
};

struct DPOINT {
    double x, y;
};

// Corners 0 left-top, 1 right-top, 2 right-bottom, 3 left-bottom.
struct DQUAD {
    DPOINT p[4];
};

inline double Width(const DRECT& r) {
    return r.right - r.left;
}
inline double Height(const DRECT& r) {
    return r.bottom - r.top;
}
