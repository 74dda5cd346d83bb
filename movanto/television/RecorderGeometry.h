// The TV recorder window's geometry, apart from the window so that each rule can be checked on its
// own: the frame around the picture (insets 7, 39, 7 and the bar's band below), the video
// rectangle and its conversions to and from the window rectangle (one rule for the bottom band in
// all of them, so that a window resized to a video size shows exactly that size), the minimum
// window size of the TV standard, the placement remembered in the settings and fitted onto a
// monitor, and the centring of a dialog in a rectangle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

// The frame around the video area: fixed insets, the bottom one standing for the bar's band when
// the bar area has no height.
struct RecorderInsets {
    int left = 7, top = 39, right = 7, bottom = 99;
};

// The bottom band below the picture: the bar area's height, or the bottom inset when the bar has
// no height or the window is full screen.
int RecorderBottomBand(int barHeight, bool fullScreen, const RecorderInsets& insets = {});

// The video rectangle inside a client rectangle.
RECT RecorderVideoRect(const RECT& client, int barHeight, bool fullScreen, const RecorderInsets& insets = {});

// The non-client frame of the window: how far the client rectangle lies inside the window
// rectangle on each side (window and client in the same coordinates).
struct RecorderFrame {
    int left = 0, top = 0, right = 0, bottom = 0;
};
RecorderFrame FrameOf(const RECT& window, const RECT& client);

// A window rectangle to its video rectangle and back (the same bottom band as RecorderVideoRect).
RECT RecorderWindowToVideo(const RECT& window, const RecorderFrame& frame, int barHeight, bool fullScreen,
                           const RecorderInsets& insets = {});
RECT RecorderVideoToWindow(const RECT& video, const RecorderFrame& frame, int barHeight, bool fullScreen,
                           const RecorderInsets& insets = {});

// The window rectangle that gives the video width x height with its top-left corner where the
// video's top-left corner is now.
RECT RecorderResizeToVideo(const RECT& window, const RecorderFrame& frame, int barHeight, bool fullScreen,
                           int width, int height, const RecorderInsets& insets = {});

// The picture size of a TV standard: 768 x 576 for PAL, 720 x 480 for NTSC, 0 x 0 otherwise.
SIZE RecorderVideoSize(int32_t standard);
constexpr int32_t kRecorderStandardPal = 0, kRecorderStandardNtsc = 1;

// The least window size: the picture with frame, margins, caption, controls container and status
// bar, at least 845 x 738.
struct RecorderMinimumParts {
    SIZE video{};
    int frameWidth = 0, borderWidth = 0, captionHeight = 0;
    int marginsX = 0, marginsY = 0;
    int containerHeight = 0, statusBarHeight = 0;
};
SIZE RecorderMinimumSize(const RecorderMinimumParts& parts);
constexpr int kRecorderMinimumWidth = 845, kRecorderMinimumHeight = 738;

// The window's placement from the four remembered values (-1 when unset): the position when
// either coordinate is above 0, else the origin; the size when both are at least 0 and above 0,
// else the work area of the monitor (its origin the position); then raised to the minimum and
// fitted onto the nearest monitor (a place off every monitor comes back onto one).
struct RecorderRememberedPlacement {
    int x = -1, y = -1, width = -1, height = -1;
};
RECT RecorderPlacement(const RecorderRememberedPlacement& remembered, SIZE minimum,
                       const std::vector<RECT>& monitors);

// A rectangle moved (and, when bigger, cut) onto the monitor it overlaps most or lies nearest to.
RECT FitOntoMonitors(const RECT& rect, const std::vector<RECT>& monitors);

// The top-left corner of a dialog of size w x h centred in the rectangle (truncated).
POINT CentreInRect(const RECT& area, int w, int h);
