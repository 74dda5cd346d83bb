// The chroma key and colour pages: the mix-mode table with its threshold pairs and the water
// conversion, the key colours sampled from a frame, the wheel mapping, the red-eye arithmetic, and
// the pages as windows over a fake monitor.
#include "EasyFxFixture.h"
#include "FakeTrackerOwner.h"

#include "easyfx/EffectPageHost.h"
#include "easyfx/ZezaFx_ColorPages.h"
#include "model/EffectPoints.h"
#include "vfx/ObjectMixMode.h"
#include "video/ObjectMixModes.h"
#include "video/PicturePreprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using easyfxtest::CFakeTrackerOwner;
using easyfxtest::EasyFxPagesTest;

namespace {

// A bottom-up 24-bit frame of w x h filled with one colour (blue, green, red bytes).
struct Frame {
    Frame(int w, int h, uint8_t r, uint8_t g, uint8_t b) : bits(size_t(((w * 3 + 3) & ~3) * h)) {
        info.biSize = sizeof info;
        info.biWidth = w;
        info.biHeight = h;
        info.biBitCount = 24;
        info.biCompression = BI_RGB;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, r, g, b);
    }
    // (x, y) from the top.
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        const int stride = (info.biWidth * 3 + 3) & ~3;
        uint8_t* p = bits.data() + size_t(info.biHeight - 1 - y) * stride + x * 3;
        p[0] = b, p[1] = g, p[2] = r;
    }
    BITMAPINFOHEADER info{};
    std::vector<uint8_t> bits;
};

std::vector<int32_t> KeyRange(const PlayListEntry* o) {
    std::vector<int32_t> v;
    for (int w = VKW_TRANSPARENT_RED_MIN; w <= VKW_TRANSPARENT_BLUE_MAX; ++w)
        v.push_back(GetVideoKeyWord(o, VideoKeyWord(w)));
    return v;
}

TEST(ChromaKey, ModesAndThresholdPairs) {
    const uint32_t bits[9] = {0x4000000u,  0x400u,  0x1000u,     0x2000u,   0x800u,
                              0x40000000u, 0x4000u, 0x20000000u, 0x2000000u};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(MixModeRowAt(i).bit, bits[i]) << i;
        EXPECT_EQ(MixModeRowAt(i).bit, kObjectMixModes[i]) << "the model's table order";
        EXPECT_EQ(MixModeRowAt(i).firstWord < 0, i <= 2) << i;
    }
    EXPECT_EQ(MixModeRowAt(4).firstWord, VKW_BLUE_UPPER);
    EXPECT_EQ(MixModeRowAt(7).secondWord, VKW_GREEN_LOWER);
    // Water: fader 1 = first x 0.4, fader 2 = second x 4, back x 2.5 and x 0.25 (integer parts).
    const struct {
        int mode;
        int32_t first, second;
        long f1, f2;
    } cases[] = {{8, 100, 5, 40, 20}, {8, 7, 3, 2, 12}, {4, 70, 30, 70, 30}};
    for (const auto& c : cases) {
        long f1, f2;
        ThresholdsToFaders(c.mode, c.first, c.second, &f1, &f2);
        EXPECT_EQ(f1, c.f1);
        EXPECT_EQ(f2, c.f2);
    }
    int32_t first, second;
    FadersToThresholds(8, 40, 20, &first, &second);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(second, 5);
    FadersToThresholds(8, 2, 12, &first, &second);
    EXPECT_EQ(first, 5) << "a stored 7 only comes back as 5: the refresh must not write the pair";
}

TEST(ChromaKey, SampledKeyColoursReplaceOrWidenTheRange) {
    PlayListEntry o{};
    Frame frame(40, 30, 200, 10, 10);
    frame.Set(20, 15, 0, 255, 0);
    frame.Set(6, 6, 255, 0, 255);
    // Without Ctrl the range restarts: the pixels 5 in from each side of (0,0)-(40,30).
    ASSERT_TRUE(SampleKeyColours(&o, &frame.info, frame.bits.data(), true, RECT{0, 0, 40, 30}));
    EXPECT_EQ(KeyRange(&o), (std::vector<int32_t>{0, 255, 0, 255, 0, 255}));
    // A small rectangle inside the plain red: restart gives red alone.
    SampleKeyColours(&o, &frame.info, frame.bits.data(), true, RECT{25, 18, 37, 29});
    EXPECT_EQ(KeyRange(&o), (std::vector<int32_t>{200, 200, 10, 10, 10, 10}));
    // With Ctrl the green pixel widens it.
    SampleKeyColours(&o, &frame.info, frame.bits.data(), false, RECT{14, 10, 26, 22});
    EXPECT_EQ(KeyRange(&o), (std::vector<int32_t>{0, 200, 10, 255, 0, 10}));
    // Ten pixels or less sample nothing: restart leaves the empty range.
    SampleKeyColours(&o, &frame.info, frame.bits.data(), true, RECT{0, 0, 10, 30});
    EXPECT_EQ(KeyRange(&o), (std::vector<int32_t>{255, 0, 255, 0, 255, 0}));
    // Beyond the frame reads as white, as GetPixel's invalid answer.
    SampleKeyColours(&o, &frame.info, frame.bits.data(), true, RECT{30, 20, 60, 40});
    EXPECT_EQ(KeyRange(&o), (std::vector<int32_t>{200, 255, 10, 255, 10, 255}));
    // Without frame nothing changes.
    EXPECT_FALSE(SampleKeyColours(&o, nullptr, nullptr, true, RECT{0, 0, 40, 30}));
    EXPECT_EQ(KeyRange(&o), (std::vector<int32_t>{200, 255, 10, 255, 10, 255}));
}

TEST(ColourPage, WheelMapping) {
    int32_t h, r;
    HueStrengthFromWheel(0, 100, &h, &r);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(r, 32640);
    HueStrengthFromWheel(100, 0, &h, &r);
    EXPECT_EQ(h, 16384);
    EXPECT_EQ(r, 32640);
    HueStrengthFromWheel(-50, -50, &h, &r);
    EXPECT_EQ(h, -24576);
    EXPECT_EQ(r, int32_t(std::sqrt(5000.0) * 0.01 * 32640));
    int32_t first, second;
    WheelFromHueStrength(0, 32640, &first, &second);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 100);
    WheelFromHueStrength(16384, 32640, &first, &second);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(second, 0);
    WheelFromHueStrength(-16384, 16320, &first, &second); // -127.5 truncated, then scaled
    EXPECT_EQ(first, -49);
}

TEST(ColourPage, RedEyeRegionArithmetic) {
    // The integer arithmetic worked by hand: media 1000 x 500 shown at (100, 50)-(300, 150).
    const RECT o{100, 50, 300, 150};
    const SIZE m{1000, 500};
    const struct {
        RECT drawn;
        bool added;
        double region[4];
    } cases[] = {
        {{150, 75, 160, 85}, true, {0.25, 0.25, 0.3, 0.35}},
        // Half outside on the right and bottom: clipped to the last column and row.
        {{250, 100, 400, 200}, true, {0.75, 0.5, 0.999, 0.998}},
        // Half outside on the left and top: the left and top stop at 0.
        {{50, 20, 110, 60}, true, {0.0, 0.0, 0.05, 0.1}},
        {{300, 50, 320, 80}, false, {}}, // touching the right edge only
        {{0, 0, 100, 50}, false, {}},
    };
    for (const auto& c : cases) {
        double region[4] = {-1, -1, -1, -1};
        EXPECT_EQ(CalcRedEyeRegion(c.drawn, o, m, region), c.added) << c.drawn.left;
        if (c.added) {
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(region[i], c.region[i], 1e-12) << c.drawn.left << " " << i;
        }
    }
    // An empty output rectangle adds nothing (no division by its width or height).
    double region[4];
    EXPECT_FALSE(CalcRedEyeRegion(RECT{0, 0, 10, 10}, RECT{5, 5, 5, 20}, m, region));
    EXPECT_FALSE(CalcRedEyeRegion(RECT{0, 0, 10, 10}, RECT{0, 0, 20, 20}, SIZE{0, 0}, region));
}

class ColourPagesTest : public EasyFxPagesTest {
protected:
    void SetUp() override {
        EasyFxPagesTest::SetUp();
        static const VideoMonitorTrackerServices services{&easyfxtest::CurrentOwner};
        SetVideoMonitorTrackerServices(&services);
        easyfxtest::g_owner = &owner;
        video = Add(0, 0, 10, SI_VIDEO);
        other = Add(0, 10, 20, SI_PICTURE);
        video->ple_Flags |= PLE_SELECTED;
    }
    void TearDown() override {
        ClosePages();
        easyfxtest::g_owner = nullptr;
        SetVideoMonitorTrackerServices(nullptr);
        EasyFxPagesTest::TearDown();
    }
    CFakeTrackerOwner owner;
    PlayListEntry *video = nullptr, *other = nullptr;
};

TEST_F(ColourPagesTest, ChromaKeyPageShowsTheModeAndKeepsTheStoredPair) {
    SetObjectMixMode(video, 0x2000000u); // water
    video->ple_VideoWords[VKW_RELIEF_THRESHOLD] = 7;
    video->ple_VideoWords[VKW_RELIEF_SOURCE_SHIFT] = 3;
    auto* page = Open<CZezaFxChromakeyPage>(IDD_EASYFX_CHROMAKEY);
    ASSERT_EQ(page->GetBoundObject(), video);
    EXPECT_TRUE(owner.tracker.HasListener(static_cast<CTrackerOwnerListener*>(page)));
    page->RefreshControls();
    EXPECT_EQ(page->IsDlgButtonChecked(8766), BST_CHECKED);
    EXPECT_EQ(video->ple_VideoWords[VKW_RELIEF_THRESHOLD], 7) << "the refresh writes nothing back";
    // The user's move writes through the conversion.
    page->WriteThresholds(40, 20);
    EXPECT_EQ(video->ple_VideoWords[VKW_RELIEF_THRESHOLD], 100);
    EXPECT_EQ(video->ple_VideoWords[VKW_RELIEF_SOURCE_SHIFT], 5);
    // No mode bit shows "Mix".
    video->ple_PictureFlags &= ~OBJECT_MIX_MODE_MASK;
    page->RefreshControls();
    EXPECT_EQ(page->IsDlgButtonChecked(8754), BST_CHECKED);
    // A mode, copied to the others; the reset selects the second mode.
    page->SelectMode(4);
    EXPECT_EQ(GetObjectMixMode(video), 0x800u);
    EXPECT_FALSE(owner.rectangleOn);
    page->ApplyToOtherObjects(false);
    EXPECT_EQ(GetObjectMixMode(other), 0x800u);
    page->Reset();
    EXPECT_EQ(GetObjectMixMode(video), 0x400u);
    // Hidden, the page lets go of the monitor and its tool.
    owner.rectangleOn = true;
    page->Activate(false);
    EXPECT_FALSE(owner.tracker.HasListener(static_cast<CTrackerOwnerListener*>(page)));
    EXPECT_FALSE(owner.rectangleOn);
}

TEST_F(ColourPagesTest, ChromaKeyRectangleOutsideTheColourModeOnlyEndsTheTool) {
    auto* page = Open<CZezaFxChromakeyPage>(IDD_EASYFX_CHROMAKEY);
    SetObjectMixMode(video, 0x800u);
    for (int w = 0; w < VKW_COUNT; ++w)
        video->ple_VideoWords[w] = 9;
    owner.rectangleOn = true;
    page->TakeRectangle(QuadrangleFromRect(RECT{10, 10, 100, 100}), false);
    EXPECT_FALSE(owner.rectangleOn);
    EXPECT_EQ(KeyRange(video), (std::vector<int32_t>(6, 9)));
}

TEST_F(ColourPagesTest, ColourPageSwitchesAndAutomaticColours) {
    auto* page = Open<CZezaFxColorPage>(IDD_EASYFX_COLOR);
    ASSERT_EQ(page->GetBoundObject(), video);
    EXPECT_NE(page->GetDlgItem(CZezaFxColorPage::IDC_WHEEL), nullptr) << "the wheel of the description";
    EXPECT_TRUE(owner.pipette.HasListener(static_cast<CPipetteListener*>(page)));
    video->ple_FXValues[95] = 0;
    page->SetWhiteBalance(true);
    EXPECT_EQ(video->ple_FXValues[95], 0xF0F0F0);
    EXPECT_TRUE(IsObjectEffectActive(video, 95, 0));
    video->ple_FXValues[95] = 0x123456;
    page->SetWhiteBalance(false);
    EXPECT_EQ(video->ple_FXValues[95], 0x123456);
    EXPECT_FALSE(IsObjectEffectActive(video, 95, 0));
    page->SetAutoColours(true);
    for (int32_t id : {92, 93, 94}) {
        EXPECT_TRUE(IsObjectEffectActive(video, id, 0)) << id;
        EXPECT_EQ(video->ple_FXValues[id], AUTO_COLOURS_UNMEASURED) << id;
    }
    page->RefreshControls();
    EXPECT_EQ(page->IsDlgButtonChecked(CZezaFxColorPage::IDC_AUTO_COLOURS), BST_CHECKED);
    page->SetAutoColours(false);
    for (int32_t id : {92, 93, 94})
        EXPECT_FALSE(IsObjectEffectActive(video, id, 0)) << id;
    // A pick where the object has no picture keeps the white balance.
    video->ple_FXValues[95] = 0x123456;
    page->ColourPicked(POINT{50, 50});
    EXPECT_EQ(video->ple_FXValues[95], 0x123456);
    page->Activate(false);
    EXPECT_FALSE(owner.pipette.HasListener(static_cast<CPipetteListener*>(page)));
}

TEST_F(ColourPagesTest, ThePagesComeFromTheHostByTheirLayoutNames) {
    CEffectPageHost host;
    for (const char* name :
         {"IDC_DIALOG_SM_MOVE_SUB_PAGE", "IDC_DIALOG_SM_COLOR_SUB_PAGE", "IDC_DIALOG_SM_CHROMAKEY_SUB_PAGE",
          "IDC_DIALOG_SM_DECORATE_SUB_PAGE", "IDC_DIALOG_SM_DECORATE_MIX_SUB_PAGE"}) {
        CNonModalObjectDialog* page = host.CreatePage(name, &parent);
        ASSERT_NE(page, nullptr) << name;
        EXPECT_TRUE(page->GetSafeHwnd()) << name;
    }
    host.DestroyAll();
}

} // namespace
