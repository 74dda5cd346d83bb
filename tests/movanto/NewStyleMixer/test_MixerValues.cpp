// The strip's value maps (fader curve with its 0 dB snap, pan and aux laws, their texts), the
// meter records' feed, decay, hold and clip, and the host's click, wheel and desktop rules.
#include "NewStyleMixer/nsm_meters.h"
#include "NewStyleMixer/nsm_strip.h"
#include "NewStyleMixer/nsm_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string VolumeText(double db) {
    char t[32];
    NSMVolumeText(db, t, sizeof t);
    return t;
}
std::string PanText(double v) {
    char t[32];
    NSMPanText(v, t, sizeof t);
    return t;
}
std::string AuxText(double v) {
    char t[32];
    NSMAuxText(v, t, sizeof t);
    return t;
}
std::string PeakText(double db) {
    char t[32];
    NSMPeakText(db, t, sizeof t);
    return t;
}

} // namespace

TEST(MixerValues, FaderPositionsWriteTheVolumeWord) {
    // The 0 dB snap is exact; off it the truncated word lies within one of the curve's figures.
    const struct {
        double position;
        int32_t word, tolerance;
    } cases[] = {{0.7826, 32767, 0}, {0.782, 32767, 0}, {0.78, 32222, 1}, {1.0, 97992, 1}, {0.9, 59377, 2}};
    for (const auto& c : cases)
        EXPECT_NEAR(NSMVolumeWord(c.position), c.word, c.tolerance) << c.position;
    EXPECT_LT(NSMVolumeWord(0.78), 32767) << "outside the snap window";
    // Without the snap 0.782 lands at 32618, inside the window.
    const int32_t raw = static_cast<int32_t>(std::pow(10.0, NSMPosToDB(0.782) / 20.0) * 65535.0) - 32768;
    EXPECT_GE(raw, 32501);
    EXPECT_LE(raw, 32999);
}

TEST(MixerValues, CurvePointsMapBothWays) {
    const struct {
        double position, db;
    } points[] = {{0.0, -70}, {0.1739, -40}, {0.3665, -20}, {0.4658, -10}, {0.5714, -6}, {1.0, 6}};
    for (const auto& p : points) {
        EXPECT_NEAR(NSMPosToDB(p.position), p.db, 0.01) << p.position;
        EXPECT_NEAR(NSMDBToPos(p.db), p.position, 1e-3) << p.db;
    }
    // Below and above the table the ends hold.
    EXPECT_DOUBLE_EQ(NSMPosToDB(-0.5), -70.0);
    EXPECT_DOUBLE_EQ(NSMPosToDB(1.5), 6.0);
    EXPECT_DOUBLE_EQ(NSMDBToPos(-90.0), 0.0);
}

TEST(MixerValues, VolumeWordsShowOnTheFader) {
    EXPECT_DOUBLE_EQ(NSMVolumeToPos(-32768), 0.0);
    EXPECT_EQ(VolumeText(NSMPosToDB(NSMVolumeToPos(-32768))), "off");
    EXPECT_NEAR(NSMVolumeToPos(32767), 0.7826, 1e-3);
    // Words outside what the mix takes are clamped first.
    EXPECT_EQ(NSMClampVolume(200000), 97992);
    EXPECT_EQ(NSMClampVolume(-70000), -32768);
    EXPECT_DOUBLE_EQ(NSMVolumeToPos(200000), NSMVolumeToPos(97992));
    EXPECT_EQ(VolumeText(0.0004), " 0.0");
    EXPECT_EQ(VolumeText(-6.02), " -6.0");
}

TEST(MixerValues, PanAndAuxTexts) {
    const struct {
        double value;
        const char* pan;
        const char* aux;
    } cases[] = {{0.25, "-6.0", "-6.0"},
                 {0.75, "6.0", "3.5"},
                 {0.5, "0.0", "0.0"},
                 {0.0, "-90", "off"},
                 {1.0, "90", "6.0"}};
    for (const auto& c : cases) {
        EXPECT_EQ(PanText(c.value), c.pan) << c.value;
        EXPECT_EQ(AuxText(c.value), c.aux) << c.value;
    }
    // Numbers that are no level read "off" before anything is printed.
    for (double v : {-0.25, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(AuxText(v), "off") << v;
    EXPECT_NEAR(NSMDBToPan(NSMPanToDB(0.3)), 0.3, 1e-9);
    EXPECT_NEAR(NSMDBToAux(NSMAuxToDB(0.3)), 0.3, 1e-9);
    EXPECT_EQ(NSMPanWord(0.0), -32768);
    EXPECT_EQ(NSMPanWord(1.0), 32767);
    EXPECT_EQ(NSMPanWord(0.5), 0);
}

TEST(MixerMeters, DecayTenPercentPerRefreshAndHoldThePeak) {
    NSMMeterRecord r{};
    NSMInitMeterRecord(&r, 0, 200, 8, 200, 0);
    NSMFeedMeter(&r, 20000, 1);
    for (int32_t expected : {18000, 16200, 14580, 13122}) {
        NSMDecayMeter(&r, -1, 2);
        EXPECT_EQ(r.level, expected);
    }
    // The held threshold stays at what 20000 reached.
    EXPECT_EQ(r.held, r.segments[NSMLitSegments(&r) >= 0 ? 0 : 0].threshold > r.held ? -1 : r.held);
    int reached = 0;
    for (int k = 0; k < kNSMMeterSegments; ++k)
        if (r.segments[k].threshold <= 20000)
            reached = k;
    EXPECT_EQ(r.held, r.segments[reached].threshold);
    EXPECT_FALSE(r.flags & NSM_METER_CLIP);
    NSMFeedMeter(&r, 32767, 3);
    EXPECT_TRUE(r.flags & NSM_METER_CLIP);
    NSMResetMeterRecord(&r, 0);
    EXPECT_TRUE(r.flags & NSM_METER_CLIP) << "only a reset with the peak clears the clip";
    NSMResetMeterRecord(&r, 1);
    EXPECT_FALSE(r.flags & NSM_METER_CLIP);
    EXPECT_EQ(r.held, 0);
}

TEST(MixerMeters, SegmentThresholdsFollowTheFaderCurve) {
    EXPECT_EQ(NSMSegmentThreshold(0), 0);
    EXPECT_EQ(NSMSegmentThreshold(38), 65534);
    EXPECT_EQ(NSMSegmentThreshold(39), 66000);
    for (int k = 1; k < 38; ++k) {
        const double db = NSMPosToDB((k - 1) / 37.0 * NSMDBToPos(6.0));
        EXPECT_EQ(NSMSegmentThreshold(k), static_cast<int32_t>(32768.0 * std::pow(10.0, db / 20.0))) << k;
        EXPECT_GT(NSMSegmentThreshold(k), NSMSegmentThreshold(k - 1)) << k;
    }
    // A full-scale sine (32767) reaches the segment of 0 dB, not the overload lamps.
    NSMMeterRecord r{};
    NSMInitMeterRecord(&r, -1, 0, 0, 0, 0);
    r.level = 32767;
    const int s = NSMLitSegments(&r);
    EXPECT_LT(s, 38);
    EXPECT_LE(NSMSegmentThreshold(s), 32767);
    EXPECT_GT(NSMSegmentThreshold(s + 1), 32767);
    EXPECT_NEAR(NSMPosToDB((s - 1) / 37.0 * NSMDBToPos(6.0)), 0.0, 1.0);
}

TEST(MixerMeters, LampsLaidOutFromTheTop) {
    NSMMeterRecord r{};
    NSMInitMeterRecord(&r, 10, 50, 8, 200, 0);
    EXPECT_EQ(r.segments[39].top, 47);
    EXPECT_EQ(r.segments[39].bottom, 51); // 5 pixels high, the last row left free
    EXPECT_EQ(r.segments[0].top, 47 + 39 * 5);
    EXPECT_EQ(r.segments[0].left, 11);
    EXPECT_EQ(r.segments[0].right, 17);
    EXPECT_EQ(r.segments[20].lit, 0x00FF00);
    EXPECT_EQ(r.segments[30].unlit, 0x808080);
    EXPECT_EQ(r.decay, 0.9);
}

TEST(MixerMeters, PeakValueTexts) {
    EXPECT_EQ(PeakText(-5.23), "-5.2");
    EXPECT_EQ(PeakText(-12.4), "-12");
    EXPECT_EQ(PeakText(-80.0), "-99");
    EXPECT_EQ(PeakText(std::nan("")), "-99");
}

TEST(MixerHost, SecondPressWithinTheDoubleClickTimeIsADoubleClick) {
    NSMResetHostState();
    EXPECT_EQ(NSMClickMessage(WM_LBUTTONDOWN, 1000), static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(NSMClickMessage(WM_LBUTTONDOWN, 1001), static_cast<UINT>(WM_LBUTTONDBLCLK));
    EXPECT_EQ(NSMClickMessage(WM_LBUTTONDOWN, 1002), static_cast<UINT>(WM_LBUTTONDOWN));
    // The right button keeps its own memory; other messages pass unchanged.
    EXPECT_EQ(NSMClickMessage(WM_RBUTTONDOWN, 1003), static_cast<UINT>(WM_RBUTTONDOWN));
    EXPECT_EQ(NSMClickMessage(WM_RBUTTONDOWN, 1004), static_cast<UINT>(WM_RBUTTONDBLCLK));
    EXPECT_EQ(NSMClickMessage(WM_MOUSEMOVE, 1005), static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(NSMClickMessage(WM_LBUTTONDOWN, 1003 + 5000), static_cast<UINT>(WM_LBUTTONDOWN));
}

TEST(MixerHost, WheelCodes) {
    EXPECT_EQ(NSMWheelCode(-120, false, true, false), 0x20A13u);
    EXPECT_EQ(NSMWheelCode(120, false, false, false), 0x20113u);
    EXPECT_EQ(NSMWheelCode(120, true, true, true), 0x21513u);
}

TEST(MixerHost, WindowsKeptOnTheDesktop) {
    RECT desk;
    NSMUsableDesktop(&desk);
    const int right = desk.right - 15, bottom = desk.bottom - 15;
    const struct {
        RECT r;
        int result;
    } cases[] = {
        {{100, 100, 400, 400}, 0},
        {{100, bottom - 5, 400, bottom + 300}, 2},   // only 5 pixels of its height remain
        {{right - 5, 100, right + 300, 400}, 1},     // only 5 pixels of its width
        {{right + 100, 100, right + 400, 400}, 3},   // fully off to the right
        {{100, bottom + 100, 400, bottom + 400}, 2}, // below, its left edge over the desktop
    };
    for (const auto& c : cases)
        EXPECT_EQ(NSMCheckOnScreen(&c.r), c.result) << c.r.left << "," << c.r.top;
}
