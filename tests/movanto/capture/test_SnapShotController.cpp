// The snapshot mode's controller: the JPEG-frame presets of the generic controller under the
// snapshot names, sizes from the device's standard and the 15 fps fallback of the small ones.
#include "TestSupport.h"
#include "capture/CaptureFormats.h"
#include "capture/DSCaptureCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds presets from one hand-made device format and looks them up by key to check their size,
// frame rate and name. The subclass opens the controller's format list, so a format can be put in
// without a capture device. Append has to come before RebuildPresets, because the presets' rates
// depend on the interval range found in that list.
class SnapShotList : public CSnapShotController {
public:
    SnapShotList() : CSnapShotController("snapshot", nullptr, nullptr) {}
    CaptureFormatList& Formats() { return m_captureFormats; }
};

// Intervals are in units of 100 ns, so the rate is 10,000,000 divided by the interval and the
// smallest interval is the fastest rate: 333333 means 30 frames per second.
CaptureFormatRecord Range(int64_t minInterval, int64_t maxInterval) {
    CaptureFormatRecord e{};
    e.mt.majortype = MEDIATYPE_Video;
    e.mt.subtype = MEDIASUBTYPE_YUY2;
    e.mt.formattype = FORMAT_VideoInfo;
    e.caps.MinOutputSize = SIZE{160, 120};
    e.caps.MaxOutputSize = SIZE{1440, 1152};
    e.caps.MinFrameInterval = minInterval;
    e.caps.MaxFrameInterval = maxInterval;
    e.vih.AvgTimePerFrame = minInterval;
    e.vih.bmiHeader = BITMAPINFOHEADER{40, 720, 576, 1, 16, 0, 0, 0, 0, 0, 0};
    return e;
}

TEST(SnapShotController, JpegPresetsCarryTheSnapshotNamesAndTheDevicesSizes) {
    SnapShotList c;
    c.Formats().Append(Range(333333, 2000000)); // 5 to 30 frames per second
    c.RebuildPresets(0);
    struct Row {
        uint32_t key;
        int32_t width, height;
        double rate;
        const char* name;
    } rows[] = {
        {34, 160, 120, 12.5, "JPEG : serveur Web vidéo"},
        {35, 240, 180, 12.5, "JPEG : e-mail vidéo"},
        {36, 320, 240, 12.5, "JPEG : vidéo caméra PC"},
        {37, 320, 240, 25, "JPEG : vidéo intranet large bande"},
        {38, 352, 288, 25, "JPEG : qualité VHS"},
        {39, 480, 288, 25, "JPEG : Qualité S-VHS"},
        {40, 480, 576, 25, "JPEG : qualité S-VCD"},
        {41, 720, 288, 25, "JPEG : qualité Mini-DVD"},
        {42, 720, 576, 25, "JPEG : qualité DVD"},
        {43, 768, 576, 25, "JPEG : qualité BETACAM"},
        {44, 1080, 864, 25, "JPEG : qualité HDTV"},
        {45, 640, 480, 25, "JPEG : défini par l'utilisateur..."},
    };
    for (const Row& r : rows) {
        int index = -1;
        // This must be an ASSERT: after a failed lookup the index could still be -1, which as a
        // size_t would read far outside the preset list.
        ASSERT_EQ(S_OK, c.FindPresetByKey(r.key, &index)) << r.key;
        const CCapturePresetData& p = c.Presets()[size_t(index)];
        EXPECT_EQ(r.width, p.width) << r.key;
        EXPECT_EQ(r.height, p.height) << r.key;
        EXPECT_NEAR(r.rate, p.frameRate, 0.01) << r.key;
        EXPECT_STREQ(r.name, p.name) << r.key;
    }
    IWOXCaptureController* made = CreateSnapshotController();
    ASSERT_NE(nullptr, made);
    EXPECT_NE(nullptr, dynamic_cast<CSnapShotController*>(made));
    // The factory's reference belongs to the caller, so the test gives it back.
    made->Release();
}

// 12.5 frames per second needs an interval of 800000, longer than the 666667 this device allows,
// so the preset that had 12.5 in the test above falls back to 15. The name must not change with
// the rate.
TEST(SnapShotController, ADeviceRefusingTheHalfRateGetsFifteenFramesASecond) {
    SnapShotList c;
    c.Formats().Append(Range(333333, 666667)); // 15 to 30 frames per second
    c.RebuildPresets(0);
    int index = -1;
    ASSERT_EQ(S_OK, c.FindPresetByKey(34, &index));
    EXPECT_NEAR(15.0, c.Presets()[size_t(index)].frameRate, 0.01);
    EXPECT_STREQ("JPEG : serveur Web vidéo", c.Presets()[size_t(index)].name);
}

} // namespace
