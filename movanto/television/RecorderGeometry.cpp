/*
 * Computes the recorder's rectangles from plain numbers, without touching a window or keeping
 * state. Window, client area and picture are converted into each other by adding or removing the
 * frame, the insets and the bottom band; both directions take the band from RecorderBottomBand, so
 * they undo each other when given the same arguments. The placement functions then bring a
 * remembered rectangle onto one of the monitors.
 */
#include "television/RecorderGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

// The bar replaces the bottom inset and is not added to it: with a bar of 96 and an inset of 4 the
// band is 96, but 4 in full screen or without a bar.
int RecorderBottomBand(int barHeight, bool fullScreen, const RecorderInsets& insets) {
    return barHeight <= 0 || fullScreen ? insets.bottom : barHeight;
}

RECT RecorderVideoRect(const RECT& client, int barHeight, bool fullScreen, const RecorderInsets& insets) {
    const int band = RecorderBottomBand(barHeight, fullScreen, insets);
    return RECT{client.left + insets.left, client.top + insets.top, client.right - insets.right,
                client.bottom - band};
}

// Both rectangles must be in the same coordinates. Window (100, 100, 900, 700) with client (108,
// 130, 892, 692) gives the frame 8, 30, 8, 8.
RecorderFrame FrameOf(const RECT& window, const RECT& client) {
    return RecorderFrame{std::abs(client.left - window.left), std::abs(client.top - window.top),
                         std::abs(window.right - client.right), std::abs(window.bottom - client.bottom)};
}

RECT RecorderWindowToVideo(const RECT& window, const RecorderFrame& frame, int barHeight, bool fullScreen,
                           const RecorderInsets& insets) {
    const RECT client{window.left + frame.left, window.top + frame.top, window.right - frame.right,
                      window.bottom - frame.bottom};
    return RecorderVideoRect(client, barHeight, fullScreen, insets);
}

RECT RecorderVideoToWindow(const RECT& video, const RecorderFrame& frame, int barHeight, bool fullScreen,
                           const RecorderInsets& insets) {
    const int band = RecorderBottomBand(barHeight, fullScreen, insets);
    return RECT{video.left - insets.left - frame.left, video.top - insets.top - frame.top,
                video.right + insets.right + frame.right, video.bottom + band + frame.bottom};
}

// The top left corner stays and only right and bottom move. With that window and frame, a bar of
// 96 and no insets, a picture of 768 x 576 gives the window (100, 100, 884, 810).
RECT RecorderResizeToVideo(const RECT& window, const RecorderFrame& frame, int barHeight, bool fullScreen,
                           int width, int height, const RecorderInsets& insets) {
    const RECT now = RecorderWindowToVideo(window, frame, barHeight, fullScreen, insets);
    const RECT wanted{now.left, now.top, now.left + width, now.top + height};
    return RecorderVideoToWindow(wanted, frame, barHeight, fullScreen, insets);
}

SIZE RecorderVideoSize(int32_t standard) {
    switch (standard) {
    case kRecorderStandardPal:
        return SIZE{768, 576};
    case kRecorderStandardNtsc:
        return SIZE{720, 480};
    // An unknown standard gives 0 x 0, which callers must not take for a picture size.
    default:
        return SIZE{0, 0};
    }
}

SIZE RecorderMinimumSize(const RecorderMinimumParts& p) {
    // The border is taken off each side's frame: a frame of 8 with a border of 1 adds 14 to the
    // width, not 16.
    const int frame = p.frameWidth - p.borderWidth;
    const int w = p.video.cx + 2 * frame + p.marginsX;
    const int h =
        p.video.cy + p.captionHeight + 2 * frame + p.marginsY + p.containerHeight + p.statusBarHeight;
    return SIZE{std::max(w, kRecorderMinimumWidth), std::max(h, kRecorderMinimumHeight)};
}

namespace {

int Overlap(const RECT& a, const RECT& b) {
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    // Both sides are tested because two negative ones would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

// The squared distance between the rectangles (0 when they touch or overlap).
int64_t Distance(const RECT& a, const RECT& b) {
    // The gap along one axis, 0 where the spans meet; 64 bits keep the squares from overflowing.
    const int64_t dx = std::max<int64_t>({0, int64_t(b.left) - a.right, int64_t(a.left) - b.right});
    const int64_t dy = std::max<int64_t>({0, int64_t(b.top) - a.bottom, int64_t(a.top) - b.bottom});
    return dx * dx + dy * dy;
}

} // namespace

RECT FitOntoMonitors(const RECT& rect, const std::vector<RECT>& monitors) {
    if (monitors.empty())
        return rect;
    const RECT* best = &monitors.front();
    int bestOverlap = -1;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (const RECT& m : monitors) {
        const int o = Overlap(rect, m);
        const int64_t d = Distance(rect, m);
        // The largest overlap wins; distance decides only while nothing overlaps. Starting at -1
        // lets the first monitor always be taken, and equal overlaps keep the earlier one.
        if (o > bestOverlap || (o == bestOverlap && o == 0 && d < bestDistance)) {
            best = &m;
            bestOverlap = o;
            bestDistance = d;
        }
    }
    const RECT& m = *best;
    // The size is cut to the monitor first, since std::clamp needs a lower bound not above the
    // upper one. On a monitor from 1920 to 3840, a rectangle from 1800 to 2600 moves to 1920 with
    // its width of 800.
    const int w = std::min(rect.right - rect.left, m.right - m.left);
    const int h = std::min(rect.bottom - rect.top, m.bottom - m.top);
    const int x =
        std::clamp(static_cast<int>(rect.left), static_cast<int>(m.left), static_cast<int>(m.right) - w);
    const int y =
        std::clamp(static_cast<int>(rect.top), static_cast<int>(m.top), static_cast<int>(m.bottom) - h);
    return RECT{x, y, x + w, y + h};
}

RECT RecorderPlacement(const RecorderRememberedPlacement& r, SIZE minimum,
                       const std::vector<RECT>& monitors) {
    POINT at{0, 0};
    // One positive coordinate is enough to keep both, so (-200, 50) counts as remembered;
    // otherwise the place is (0, 0).
    if (r.x > 0 || r.y > 0)
        at = POINT{r.x, r.y};
    SIZE size{r.width, r.height};
    // If either measure is unset, both are dropped and the position only serves to choose the
    // monitor.
    if (r.width <= 0 || r.height <= 0) {
        // Unset: the work area of the monitor the position lies on (the first one without any).
        RECT area = monitors.empty() ? RECT{0, 0, minimum.cx, minimum.cy} : monitors.front();
        for (const RECT& m : monitors)
            if (at.x >= m.left && at.x < m.right && at.y >= m.top && at.y < m.bottom)
                area = m;
        at = POINT{area.left, area.top};
        size = SIZE{area.right - area.left, area.bottom - area.top};
    }
    size.cx = std::max(size.cx, minimum.cx);
    size.cy = std::max(size.cy, minimum.cy);
    const RECT placed{at.x, at.y, at.x + size.cx, at.y + size.cy};
    // The place comes onto a monitor; the size stays at least the minimum even on a small one.
    RECT fitted = FitOntoMonitors(placed, monitors);
    // FitOntoMonitors may have shrunk the size, so it is restored here: 1200 wide on a monitor of
    // 1024 starts at its left edge and runs 176 past the right.
    fitted.right = fitted.left + size.cx;
    fitted.bottom = fitted.top + size.cy;
    return fitted;
}

// Halves are cut toward zero: 33 in a width of 100 starts at 33, and 151 starts at -25,
// overhanging both sides.
POINT CentreInRect(const RECT& area, int w, int h) {
    const double x = area.left + (double(area.right - area.left) - w) / 2.0;
    const double y = area.top + (double(area.bottom - area.top) - h) / 2.0;
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}
