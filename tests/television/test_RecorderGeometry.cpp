// The TV recorder window's geometry as tables: the video rectangle and its conversions (a window
// resized to a video size shows that size for every bar height and in full screen), the least
// window size of PAL and NTSC, the remembered placement fitted onto the monitors, and centring.
#include "television/RecorderGeometry.h"

#include <gtest/gtest.h>

namespace {

int W(const RECT& r) {
    return r.right - r.left;
}
int H(const RECT& r) {
    return r.bottom - r.top;
}

} // namespace

TEST(RecorderGeometry, TheVideoRectangleLeavesTheInsetsAndTheBarsBand) {
    const RECT client{0, 0, 900, 800};
    const struct {
        int bar;
        bool fullScreen;
        RECT video;
    } cases[] = {
        {99, false, {7, 39, 893, 701}},  {60, false, {7, 39, 893, 740}},
        {0, false, {7, 39, 893, 701}}, // a bar without height: the bottom inset
        {60, true, {7, 39, 893, 701}}, // full screen: the bottom inset
        {140, false, {7, 39, 893, 660}},
    };
    for (const auto& c : cases) {
        const RECT v = RecorderVideoRect(client, c.bar, c.fullScreen);
        EXPECT_EQ(v.left, c.video.left) << c.bar;
        EXPECT_EQ(v.top, c.video.top) << c.bar;
        EXPECT_EQ(v.right, c.video.right) << c.bar;
        EXPECT_EQ(v.bottom, c.video.bottom) << c.bar << (c.fullScreen ? " full screen" : "");
    }
}

TEST(RecorderGeometry, AWindowResizedToAVideoSizeShowsThatSizeWhateverTheBar) {
    const RECT window{100, 50, 1000, 850};
    const RECT client{104, 73, 996, 846};
    const RecorderFrame frame = FrameOf(window, client);
    EXPECT_EQ(frame.left, 4);
    EXPECT_EQ(frame.top, 23);
    for (int bar : {0, 60, 99, 140})
        for (bool full : {false, true}) {
            const RECT before = RecorderWindowToVideo(window, frame, bar, full);
            const RECT resized = RecorderResizeToVideo(window, frame, bar, full, 720, 576);
            const RECT after = RecorderWindowToVideo(resized, frame, bar, full);
            EXPECT_EQ(W(after), 720) << "bar " << bar << " full " << full;
            EXPECT_EQ(H(after), 576) << "bar " << bar << " full " << full;
            // The picture keeps its top-left corner.
            EXPECT_EQ(after.left, before.left);
            EXPECT_EQ(after.top, before.top);
            // Back and forth gives the window again.
            const RECT again = RecorderVideoToWindow(before, frame, bar, full);
            EXPECT_EQ(again.left, window.left);
            EXPECT_EQ(again.bottom, window.bottom) << "bar " << bar;
        }
}

TEST(RecorderGeometry, TheLeastWindowSizeHoldsThePictureOfTheStandardAndNeverLessThan845By738) {
    EXPECT_EQ(RecorderVideoSize(kRecorderStandardPal).cx, 768);
    EXPECT_EQ(RecorderVideoSize(kRecorderStandardPal).cy, 576);
    EXPECT_EQ(RecorderVideoSize(kRecorderStandardNtsc).cx, 720);
    EXPECT_EQ(RecorderVideoSize(kRecorderStandardNtsc).cy, 480);
    EXPECT_EQ(RecorderVideoSize(7).cx, 0);
    const struct {
        SIZE video;
        int frame, border, caption, mx, my, container, status;
        SIZE least;
    } cases[] = {
        {{768, 576}, 4, 1, 23, 14, 138, 0, 0, {845, 743}},   // 576 + 23 + 6 + 138
        {{768, 576}, 4, 1, 23, 14, 138, 99, 20, {845, 862}}, // the bars add their heights
        {{720, 480}, 4, 1, 23, 14, 138, 0, 0, {845, 738}},   // NTSC: the floor
        {{768, 576}, 8, 0, 23, 70, 138, 0, 0, {854, 753}},   // a wide frame and margins
        {{0, 0}, 0, 0, 0, 0, 0, 0, 0, {845, 738}},
    };
    for (const auto& c : cases) {
        const SIZE s =
            RecorderMinimumSize({c.video, c.frame, c.border, c.caption, c.mx, c.my, c.container, c.status});
        EXPECT_EQ(s.cx, c.least.cx) << c.video.cx << " " << c.frame << " " << c.mx;
        EXPECT_EQ(s.cy, c.least.cy) << c.video.cy << " " << c.container;
    }
}

TEST(RecorderGeometry, TheRememberedPlacementComesOntoAMonitorAtLeastTheLeastSize) {
    const SIZE least{845, 738};
    const std::vector<RECT> one{{0, 0, 1280, 1024}};
    // A second monitor left of the first one, at negative coordinates.
    const std::vector<RECT> two{{0, 0, 1280, 1024}, {-1920, 0, 0, 1080}};
    const struct {
        const char* what;
        RecorderRememberedPlacement remembered;
        const std::vector<RECT>* monitors;
        RECT placed;
    } cases[] = {
        {"unset: the monitor's area", {-1, -1, -1, -1}, &one, {0, 0, 1280, 1024}},
        {"kept", {100, 80, 900, 760}, &one, {100, 80, 1000, 840}},
        {"too small: raised", {10, 10, 400, 300}, &one, {10, 10, 855, 748}},
        {"a size of 0: the monitor's area", {0, 0, 0, 600}, &one, {0, 0, 1280, 1024}},
        {"off every monitor: onto the nearest", {5000, 4000, 900, 760}, &one, {380, 264, 1280, 1024}},
        {"off the right edge: pulled back", {1000, 100, 900, 760}, &one, {380, 100, 1280, 860}},
        {"on the second monitor at negative x", {-1800, 100, 900, 760}, &two, {-1800, 100, -900, 860}},
        {"beyond the second monitor's left edge", {-2500, 100, 900, 760}, &two, {-1920, 100, -1020, 860}},
    };
    for (const auto& c : cases) {
        const RECT r = RecorderPlacement(c.remembered, least, *c.monitors);
        EXPECT_EQ(r.left, c.placed.left) << c.what;
        EXPECT_EQ(r.top, c.placed.top) << c.what;
        EXPECT_EQ(r.right, c.placed.right) << c.what;
        EXPECT_EQ(r.bottom, c.placed.bottom) << c.what;
    }
}

TEST(RecorderGeometry, ADialogIsCentredInTheRectangleTruncated) {
    const struct {
        RECT area;
        int w, h;
        POINT at;
    } cases[] = {
        {{0, 0, 800, 600}, 400, 300, {200, 150}},
        {{10, 20, 811, 621}, 400, 300, {210, 170}}, // 200.5 and 150.5 truncated
        {{0, 0, 300, 200}, 400, 300, {-50, -50}},   // bigger than the area: over its edges
    };
    for (const auto& c : cases) {
        const POINT p = CentreInRect(c.area, c.w, c.h);
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
    }
}
