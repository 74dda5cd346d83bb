// The cleaning channels: slider scales per channel, the preset table, stored values and their
// switches, bypass, the settings copy, the tint, the preview picks and the film's TV-crop switches.
#include "audio/samples/SaveSampleBase.h"
#include "model/EffectPoints.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "vfx/VideoCleaningChannels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

using namespace cleaning;

namespace {

// Owns everything a test links together. The lists hold the addresses of nodes inside these
// records, so the containers are deques, where emplace_back leaves earlier elements in place; a
// vector could move them and break the links.
struct Objects {
    std::unique_ptr<ProjektInfo> arrangement = std::make_unique<ProjektInfo>();
    std::deque<SampleInfo> tracks, media;
    std::deque<PlayListEntry> objects;
    Objects() { CountedListInit(&arrangement->pi_SampleInfoList); }
    SampleInfo* Track() {
        SampleInfo& t = tracks.emplace_back();
        CountedListInit(&t.si_PlayListEntryList);
        ListAddTail(&arrangement->pi_SampleInfoList.list, &t.si_Node, &arrangement->pi_SampleInfoList.count, 0);
        return &t;
    }
    // Makes a medium of the given kind and an object that shows it. Without a track the object is
    // in no list, which is enough for tests on a single object; the film-wide ones need it linked.
    PlayListEntry* Add(SampleInfo* track, uint32_t kind) {
        SampleInfo& m = media.emplace_back();
        m.si_Flags = kind;
        PlayListEntry& o = objects.emplace_back();
        SetNewObjectEffectDefaults(&o);
        o.ple_Sample = &m;
        if (track)
            ListAddTail(&track->si_PlayListEntryList.list, &o.ple_Node, &track->si_PlayListEntryList.count, 0);
        return &o;
    }
};

PlayListEntry* Video(Objects& f) {
    return f.Add(nullptr, SI_VIDEO);
}

} // namespace

// The centred channels spread 0..100 over -32768..32767: for 70, 70 * 655.35 - 32768 = 13106.5,
// stored as 13106. Blur and sharpen count away from 50 on either side, so blur 30 and sharpen 70,
// both 20 steps out, give the same -6553. The gamma type is passed through unchanged.
TEST(CleaningScales, SliderAndEffectValuesPerChannel) {
    Objects f;
    PlayListEntry* o = Video(f);
    struct Case {
        int32_t channel, slider, value, back;
    } cases[] = {
        {RFX_BRIGHTNESS, 50, 0, 50},      {RFX_BRIGHTNESS, 100, 32767, 100}, {RFX_BRIGHTNESS, 0, -32768, 0},
        {RFX_BRIGHTNESS, 20, -19661, 20}, {RFX_BRIGHTNESS, 70, 13106, 70},   {RFX_BLUR, 30, -6553, 30},
        {RFX_BLUR, 0, 32767, 0},          {RFX_SHARPEN, 70, -6553, 70},     {RFX_SHARPEN, 100, 32767, 100},
        {FX_GAMMA_TYPE, 34, 34, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SliderToEffectValue(o, c.channel, c.slider, RFX_BLUR), c.value) << c.channel << " " << c.slider;
        if (c.back >= 0)
            EXPECT_EQ(EffectValueToSlider(o, c.channel, c.value), c.back) << c.channel << " " << c.value;
    }
    EXPECT_EQ(SliderToEffectValue(nullptr, RFX_BRIGHTNESS, 70, RFX_BLUR), -1);
    // 65535 / 653.35 rounds the top down to 100, not 99.
    EXPECT_EQ(EffectValueToSlider(o, RFX_CONTRAST, 32767), 100);
}

TEST(CleaningScales, ThresholdFollowsTheSharpeningDirection) {
    Objects f;
    PlayListEntry* o = Video(f);
    // Neither direction on: the dialog's direction decides.
    EXPECT_EQ(SliderToEffectValue(o, FX_SEL_BLUR, 30, RFX_BLUR), 32767);
    EXPECT_EQ(SliderToEffectValue(o, FX_SEL_BLUR, 30, RFX_SHARPEN), -32767);
    EXPECT_EQ(EffectValueToSlider(o, FX_SEL_BLUR, 1234), 50);
    SFXSetActive(o, RFX_BLUR);
    struct Case {
        int32_t slider, value;
    } soften[] = {{0, -32767}, {40, -7067}, {45, 12850}, {50, 32767}, {80, 32767}};
    // From 40 to 50 a step is worth 3983.4: -7067 plus five steps is 12850, and five more make
    // 32767. Past 50 softening stays at its top value.
    for (const Case& c : soften)
        EXPECT_EQ(SliderToEffectValue(o, FX_SEL_BLUR, c.slider, RFX_BLUR), c.value) << c.slider;
    EXPECT_EQ(EffectValueToSlider(o, FX_SEL_BLUR, -7068), 40);
    EXPECT_EQ(EffectValueToSlider(o, FX_SEL_BLUR, 32767), 50);
    // One direction goes off before the other comes on, since the scale is chosen by which switch
    // is on. 32767 reads as 50 when softening and as 100 when sharpening, so a stored threshold
    // means nothing without its direction.
    SFXSetPassive(o, RFX_BLUR);
    SFXSetActive(o, RFX_SHARPEN);
    Case sharpen[] = {{30, -32768}, {50, -32768}, {90, -7067}, {100, 32767}};
    for (const Case& c : sharpen)
        EXPECT_EQ(SliderToEffectValue(o, FX_SEL_BLUR, c.slider, RFX_SHARPEN), c.value) << c.slider;
    EXPECT_EQ(EffectValueToSlider(o, FX_SEL_BLUR, -32768), 50);
    EXPECT_EQ(EffectValueToSlider(o, FX_SEL_BLUR, 32767), 100);
    // -1 reports both an input outside the source range and a source range of no width, over which
    // no slope can be formed.
    EXPECT_EQ(MapRangeLinear(0, 40, 0, 10, 41), -1);
    EXPECT_EQ(MapRangeLinear(5, 5, 0, 10, 5), -1);
}

TEST(CleaningStore, CentredChannelsSwitchAndMarginsStayRaw) {
    Objects f;
    ChannelState s{f.arrangement.get(), Video(f)};
    // The result tells whether the channel ended up on. 50 is the neutral place of a centred
    // channel: it stores 0 and switches the effect off.
    EXPECT_TRUE(StoreChannelValue(s, RFX_BRIGHTNESS, 70));
    EXPECT_TRUE(IsEffectOn(s.object, RFX_BRIGHTNESS));
    EXPECT_EQ(LoadEffectValue(s.object, RFX_BRIGHTNESS), 13106);
    EXPECT_TRUE(s.record.active[0]) << "the bypass record follows";
    EXPECT_FALSE(StoreChannelValue(s, RFX_BRIGHTNESS, 50));
    EXPECT_FALSE(IsEffectOn(s.object, RFX_BRIGHTNESS));
    EXPECT_EQ(LoadEffectValue(s.object, RFX_BRIGHTNESS), 0);
    // Gamma at 50 takes the tone range off with it.
    StoreChannelValue(s, FX_GAMMA_TYPE, 34);
    StoreChannelValue(s, FX_BRIGHT_GAMMA, 60);
    EXPECT_TRUE(IsEffectOn(s.object, FX_GAMMA_TYPE));
    StoreChannelValue(s, FX_BRIGHT_GAMMA, 50);
    EXPECT_FALSE(IsEffectOn(s.object, FX_GAMMA_TYPE));
    // Margins are written as typed, into left, top, right, bottom.
    StoreChannelValue(s, kMarginTop, 12);
    StoreChannelValue(s, kMarginLeft, 11);
    StoreChannelValue(s, kMarginRight, 13);
    StoreChannelValue(s, kMarginBottom, 99);
    const int32_t* m = f.arrangement->pi_AntiCropMargins;
    EXPECT_EQ((std::vector<int32_t>{m[0], m[1], m[2], m[3]}), (std::vector<int32_t>{11, 12, 13, 99}));
}

TEST(CleaningStore, AutomaticPartsAndWhiteBalance) {
    Objects f;
    ChannelState s{f.arrangement.get(), Video(f)};
    StoreChannelValue(s, FX_COLOR_RED_AUTO_EXPOSURE, 1);
    EXPECT_EQ(LoadEffectValue(s.object, FX_COLOR_RED_AUTO_EXPOSURE), 0x10002);
    EXPECT_TRUE(IsEffectOn(s.object, FX_COLOR_RED_AUTO_EXPOSURE));
    // Switching this one off also clears its value, unlike the white balance below, which keeps
    // its colour for the next time.
    StoreChannelValue(s, FX_COLOR_RED_AUTO_EXPOSURE, 0);
    EXPECT_EQ(LoadEffectValue(s.object, FX_COLOR_RED_AUTO_EXPOSURE), 0);
    StoreChannelValue(s, FX_WHITE_BALANCE, 1);
    EXPECT_EQ(LoadEffectValue(s.object, FX_WHITE_BALANCE), 0xF0F0F0) << "a light grey reference";
    SFXSetValue(s.object, FX_WHITE_BALANCE, 0x123456, 0);
    StoreChannelValue(s, FX_WHITE_BALANCE, 0);
    StoreChannelValue(s, FX_WHITE_BALANCE, 1);
    EXPECT_EQ(LoadEffectValue(s.object, FX_WHITE_BALANCE), 0x123456) << "a picked colour stays";
}

TEST(CleaningStore, SharpnessDirectionChangeKeepsTheThresholdPosition) {
    Objects f;
    ChannelState s{f.arrangement.get(), Video(f)};
    StoreChannelValue(s, RFX_BLUR, 30);
    EXPECT_TRUE(IsEffectOn(s.object, RFX_BLUR));
    // The middle position is the one both directions' scales share: 32767 when softening,
    // -32768 when sharpening.
    StoreChannelValue(s, FX_SEL_BLUR, 50);
    EXPECT_EQ(LoadEffectValue(s.object, FX_SEL_BLUR), 32767);
    const int32_t before = 50;
    // 30 and 70 go in through the same channel id, RFX_BLUR; the side of 50 decides which of the
    // two effects is written. The threshold has to be rescaled with the change: 32767 would now
    // read as 100, so it becomes -32768 and the slider still shows 50.
    StoreChannelValue(s, RFX_BLUR, 70);
    EXPECT_EQ(s.direction, RFX_SHARPEN);
    EXPECT_FALSE(IsEffectOn(s.object, RFX_BLUR));
    EXPECT_TRUE(IsEffectOn(s.object, RFX_SHARPEN));
    EXPECT_EQ(LoadEffectValue(s.object, RFX_SHARPEN), -6553);
    EXPECT_EQ(LoadEffectValue(s.object, FX_SEL_BLUR), -32768);
    EXPECT_EQ(EffectValueToSlider(s.object, FX_SEL_BLUR, LoadEffectValue(s.object, FX_SEL_BLUR)), before);
    // 50 keeps the direction and switches both off.
    StoreChannelValue(s, RFX_BLUR, 50);
    EXPECT_EQ(s.direction, RFX_SHARPEN);
    EXPECT_FALSE(IsEffectOn(s.object, RFX_BLUR) || IsEffectOn(s.object, RFX_SHARPEN));
}

TEST(CleaningPresets, TableRowsAndLookups) {
    int32_t n = 0;
    const PresetRow* rows = PresetTable(&n);
    ASSERT_EQ(n, 35);
    // -1 stands both for index 0 of these combos, which has no values to set, and for an index
    // past the last row, as with 1091 and 9 below.
    for (int32_t combo : {1091, 1092, 1093, 1094, 1195})
        EXPECT_EQ(LookUpPresetValue(combo, 0), -1) << "Utilisateur of " << combo;
    EXPECT_NE(LookUpPresetValue(1239, 0), -1) << "the gamma combo has no Utilisateur row";
    // A preset packs its slider values one byte each, the first lowest: 90 | 60 << 8 is 90 + 15360
    // = 15450.
    EXPECT_EQ(LookUpPresetValue(1195, 8), 90 | 60 << 8) << "Lisser bords";
    EXPECT_EQ(LookUpPresetValue(1091, 9), -1);
    EXPECT_EQ(PresetIndexForValue(1094, 50 | 40 << 8 | 50 << 16), 4);
    // The match has to be exact: one slider moved from 50 to 51 fits no row any more and gives
    // index 0.
    EXPECT_EQ(PresetIndexForValue(1094, 51 | 40 << 8 | 50 << 16), 0);
    EXPECT_EQ(PresetIndexForValue(1093, 0), 1) << "Noir et blanc";
    for (int i = 0; i < n; ++i)
        EXPECT_GT(rows[i].stringId, 0);
    int32_t c[3];
    ASSERT_TRUE(PresetChannels(1091, c));
    EXPECT_EQ(c[1], FX_GAMMA_TYPE) << "a brightness preset sets the tone range too";
    EXPECT_FALSE(PresetChannels(1234, c));
    EXPECT_EQ(GammaPresetFromRange(18), 3);
    EXPECT_EQ(GammaPresetFromRange(34), 2);
    EXPECT_EQ(GammaPresetFromRange(50), 1);
    EXPECT_EQ(GammaPresetFromRange(2), 0);
}

// A refused text (Restore) leaves both value and last at 40, so the field can be put back.
// Trailing characters are ignored, so 7x is 7, and empty text is 0; -5 comes out as 0. The long
// number does not fit 32 bits and must be refused, not wrapped round into a small one.
TEST(CleaningEdits, TypedValues) {
    struct Case {
        const char* text;
        EditResult result;
        int32_t value, last;
    } cases[] = {
        {"120", EditResult::Restore, 40, 40}, {"7x", EditResult::Set, 7, 7}, {"", EditResult::Set, 0, 0},
        {"-5", EditResult::Set, 0, 0},        {"40", EditResult::Unchanged, 40, 40},
        {"99999999999999", EditResult::Restore, 40, 40},
    };
    for (const Case& c : cases) {
        int32_t last = 40, value = -1;
        EXPECT_EQ(JudgeEdit(c.text, &last, &value), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(last, c.last) << c.text;
    }
    EXPECT_EQ(ParseLeadingNumber(nullptr), 0);
    EXPECT_EQ(ParseLeadingNumber("1a"), 1);
}

TEST(CleaningBypass, SwitchesOffAndGivesBackTheRememberedState) {
    Objects f;
    ChannelState s{f.arrangement.get(), Video(f)};
    StoreChannelValue(s, RFX_BRIGHTNESS, 70);
    StoreChannelValue(s, RFX_RED, 60);
    StoreChannelValue(s, FX_COLOR_RED_AUTO_EXPOSURE, 1);
    StoreChannelValue(s, FX_WHITE_BALANCE, 1);
    SetBypass(s, true);
    for (EffectParamId id : {RFX_BRIGHTNESS, RFX_RED, FX_COLOR_RED_AUTO_EXPOSURE, FX_WHITE_BALANCE})
        EXPECT_FALSE(IsEffectOn(s.object, id)) << id;
    // Bypass works through the switches; the stored numbers are the setting itself, so losing them
    // would leave nothing to give back.
    EXPECT_EQ(LoadEffectValue(s.object, RFX_BRIGHTNESS), 13106) << "values stay";
    LeaveBypass(s);
    EXPECT_FALSE(s.bypass);
    for (EffectParamId id : {RFX_BRIGHTNESS, RFX_RED, FX_COLOR_RED_AUTO_EXPOSURE, FX_WHITE_BALANCE})
        EXPECT_TRUE(IsEffectOn(s.object, id)) << id;
    EXPECT_FALSE(IsEffectOn(s.object, FX_COLOR_GREEN_AUTO_COLOR)) << "exposure alone";
    LeaveBypass(s); // not bypassed: nothing
    EXPECT_FALSE(IsEffectOn(s.object, RFX_GREEN));
}

TEST(CleaningCopy, CopiesValuesSwitchesAndAddsFlags) {
    Objects f;
    SampleInfo* track = f.Track();
    PlayListEntry* s = f.Add(track, SI_VIDEO);
    PlayListEntry* d = f.Add(track, SI_PICTURE);
    PlayListEntry* audio = f.Add(track, 0x1u);
    PlayListEntry* title = f.Add(track, SI_TITLE);
    ChannelState st{f.arrangement.get(), s};
    StoreChannelValue(st, RFX_BRIGHTNESS, 70);
    StoreChannelValue(st, RFX_BLUR, 20);
    StoreChannelValue(st, FX_COLOR_RED_AUTO_EXPOSURE, 1);
    SFXSetActive(s, RFX_ANTI_CROPPING);
    SFXSetActive(s, FX_RED_EYE_FILTER);
    SFXSetValue(s, RFX_CLRCORR_LEVEL, 5000, 0);
    SFXSetActive(s, RFX_CLRCORR_LEVEL);
    s->ple_FXFlags = 0x2u;
    d->ple_FXFlags = 0x10u | 0x1u;
    // The target has a white balance of its own while the source has none. The copy must carry
    // over what is off as well, so this one ends off and at 0.
    SFXSetActive(d, FX_WHITE_BALANCE);
    SFXSetValue(d, FX_WHITE_BALANCE, 0x0000FF, 0);
    CopyCleaningSettings(d, s);
    EXPECT_EQ(LoadEffectValue(d, RFX_BRIGHTNESS), 13106);
    EXPECT_TRUE(IsEffectOn(d, RFX_BRIGHTNESS) && IsEffectOn(d, RFX_BLUR) && IsEffectOn(d, RFX_ANTI_CROPPING));
    EXPECT_EQ(LoadEffectValue(d, FX_COLOR_RED_AUTO_EXPOSURE), 0x10002);
    EXPECT_FALSE(IsEffectOn(d, FX_WHITE_BALANCE));
    EXPECT_EQ(LoadEffectValue(d, FX_WHITE_BALANCE), 0);
    EXPECT_FALSE(IsEffectOn(d, FX_RED_EYE_FILTER)) << "red-eye regions are not copied";
    EXPECT_EQ(LoadEffectValue(d, RFX_CLRCORR_LEVEL), 5000);
    // Plain assignment would give 0x2 and a plain OR 0x13; 0x11 shows that the target's bits stay
    // and the source's 0x2 is left out.
    EXPECT_EQ(d->ple_FXFlags, 0x11u) << "interpolation kept, rotation not copied";
    CopyCleaningSettings(d, nullptr);
    CopyCleaningSettings(nullptr, s);

    // Of the four objects on the track, d is the one that counts: s is the source itself, and the
    // other two are of other kinds. The change mark follows the same choice.
    EXPECT_EQ(ApplyCleaningToAllObjects(s, f.arrangement.get()), 1) << "pictures and videos only";
    EXPECT_TRUE(d->ple_Flags & PLE_CHANGED);
    EXPECT_FALSE(audio->ple_Flags & PLE_CHANGED);
    EXPECT_FALSE(title->ple_Flags & PLE_CHANGED);
    EXPECT_FALSE(s->ple_Flags & PLE_CHANGED);
}

TEST(CleaningTint, WheelPointsAndBack) {
    struct Case {
        double a, b;
        bool on;
    } cases[] = {{2, 0, true}, {0.5, 0, false}, {0, 0, false}, {-70, 70, true}};
    for (const Case& c : cases)
        EXPECT_EQ(TintFromWheel(c.a, c.b).on, c.on) << c.a << "," << c.b;
    // The angle is counted from the b axis towards a, so (0, 100) is 0 and (100, 0) a quarter
    // turn, 16384. A distance of 100 gives the amount 32640, and WheelFromTint has to return to
    // the same points.
    const Tint t = TintFromWheel(0, 100);
    EXPECT_EQ(t.angle, 0);
    EXPECT_EQ(t.amount, 32640);
    EXPECT_EQ(TintFromWheel(100, 0).angle, 16384);
    int32_t a = 0, b = 0;
    WheelFromTint(t.angle, t.amount, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 100);
    WheelFromTint(16384, 32640, &a, &b);
    EXPECT_EQ(a, 100);
    EXPECT_EQ(b, 0);
}

TEST(CleaningPicks, RedEyeRegionsFromTrackerRectangles) {
    // The placement is 320 x 240, so each screen step is 2 source pixels: left 110 - 100 = 10
    // becomes 20, stored as the fraction 20 / 640. A region reaching past the right edge is cut at
    // source column 639. Right and bottom are exclusive, so a tracker starting at 420 shares no
    // area with the picture.
    const RECT r{100, 50, 420, 290}; // a 640 x 480 source shown at half size
    struct Case {
        RECT t;
        bool added;
        double region[4];
    } cases[] = {
        {{110, 60, 130, 70}, true, {20.0 / 640, 20.0 / 480, 60.0 / 640, 40.0 / 480}},
        {{400, 60, 500, 70}, true, {600.0 / 640, 20.0 / 480, 639.0 / 640, 40.0 / 480}}, // cut at mw - 1
        {{0, 0, 90, 40}, false, {}},                                                    // outside
        {{420, 60, 430, 70}, false, {}},                                                // touching only
    };
    for (const Case& c : cases) {
        double region[4] = {};
        ASSERT_EQ(RedEyeRegionFromRect(c.t, r, 640, 480, region), c.added) << c.t.left;
        for (int i = 0; c.added && i < 4; ++i)
            EXPECT_DOUBLE_EQ(region[i], c.region[i]) << c.t.left << " " << i;
    }
    double region[4];
    EXPECT_FALSE(RedEyeRegionFromRect({0, 0, 10, 10}, {5, 5, 5, 50}, 640, 480, region)) << "empty placement";
}

TEST(CleaningPicks, PipetteReadsTheRowUnderTheClick) {
    // A 4 x 3 bottom-up RGB24 picture: top row red, middle green, bottom blue.
    std::vector<BYTE> bits(3 * 12);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 4;
    h.biHeight = 3;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    ASSERT_EQ(BitmapStride(&h), 12);
    const COLORREF rows[3] = {RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 0, 0)}; // bottom first
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            BYTE* p = &bits[y * 12 + x * 3];
            p[0] = GetBValue(rows[y]), p[1] = GetGValue(rows[y]), p[2] = GetRValue(rows[y]);
        }
    // 40 x 30 on screen for 4 x 3 pixels, so a pixel is 10 wide and 10 high: (30, 25) is column 2
    // in the middle row, green. (49, 39) is still inside, while 50 and 40 no longer belong to the
    // picture.
    const RECT r{10, 10, 50, 40};
    struct Case {
        POINT p;
        COLORREF colour;
    } cases[] = {{{10, 10}, RGB(255, 0, 0)}, {{30, 25}, RGB(0, 255, 0)}, {{49, 39}, RGB(0, 0, 255)}};
    for (const Case& c : cases) {
        int32_t px = -1, py = -1;
        ASSERT_TRUE(PipettePixel(c.p, r, 4, 3, &px, &py));
        EXPECT_EQ(ReadPixelColour(&h, bits.data(), px, py), c.colour) << c.p.x << "," << c.p.y;
    }
    int32_t px, py;
    struct Refused {
        POINT p;
        RECT r;
        const char* why;
    } refused[] = {{{9, 20}, r, "left of the picture"},
                   {{50, 20}, r, "on the right edge"},
                   {{30, 40}, r, "on the bottom edge"},
                   {{10, 10}, {10, 10, 10, 40}, "empty placement"}};
    for (const Refused& c : refused)
        EXPECT_FALSE(PipettePixel(c.p, c.r, 4, 3, &px, &py)) << c.why;
    EXPECT_FALSE(PipettePixel({10, 10}, r, 0, 3, &px, &py)) << "a source without columns";
    // Column 4 is one past the last, 3; white is returned instead of reading beyond the row.
    EXPECT_EQ(ReadPixelColour(&h, bits.data(), 4, 0), 0xFFFFFFu) << "outside the bitmap";
    h.biCompression = 5;
    EXPECT_EQ(BitmapStride(&h), 0);
}

TEST(CleaningPicks, RotationsAboutTheCentre) {
    const double quarter = 3.14159265358979323846 / 2;
    struct Case {
        RECT in;
        double angle;
        RECT out;
    } cases[] = {
        {{0, 0, 100, 50}, 0, {0, 0, 100, 50}},
        {{0, 0, 100, 50}, quarter, {25, -25, 75, 75}},
        {{0, 0, 100, 50}, 2 * quarter, {0, 0, 100, 50}},
    };
    for (const Case& c : cases) {
        // 100 x 50 turned a quarter about its centre (50, 25) is 50 wide and 100 high, so x runs
        // 25..75 and y -25..75. A half turn covers the same area as none.
        const RECT o = RotateRectBounds(c.in, 50, 25, c.angle);
        EXPECT_EQ((std::vector<LONG>{o.left, o.top, o.right, o.bottom}),
                  (std::vector<LONG>{c.out.left, c.out.top, c.out.right, c.out.bottom}))
            << c.angle;
    }
    const POINT p = RotatePoint({100, 25}, 50, 25, quarter);
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 75);
}

TEST(CleaningFilm, PositionSliderMapping) {
    struct Case {
        int32_t v, min, max, length, position;
    } cases[] = {
        {0, 0, 1000, 48001, 0}, {1000, 0, 1000, 48001, 48000}, {500, 0, 1000, 48001, 24000},
        {2000, 0, 1000, 101, 100}, {-5, 0, 1000, 101, 0},      {7, 7, 7, 100, 0},
        {10, 0, 100, 0, 0},
    };
    // The last position is length - 1: 500 of 1000 on 48001 gives 0.5 * 48000 = 24000. Values
    // outside the slider are cut to its ends, and a slider without range or a film of length 0
    // gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(FilmPositionFromSlider(c.v, c.min, c.max, c.length), c.position) << c.v << " " << c.max;
}

TEST(CleaningFilm, AntiCroppingForKindsAndMixedStates) {
    Objects f;
    SampleInfo* track = f.Track();
    PlayListEntry* photo1 = f.Add(track, SI_PICTURE);
    PlayListEntry* photo2 = f.Add(track, SI_PICTURE);
    PlayListEntry* video = f.Add(track, SI_VIDEO);
    ProjektInfo* a = f.arrangement.get();
    SFXSetActive(photo1, RFX_ANTI_CROPPING);
    int32_t states[3];
    // states[0] is for pictures and states[1] for videos: 1 is on, 0 off, -1 mixed. One photo on
    // and one off is mixed.
    SurveyAntiCropping(a, states);
    EXPECT_EQ((std::vector<int32_t>{states[0], states[1], states[2]}), (std::vector<int32_t>{-1, 0, 0}));
    // Works on both the objects of the kind and the film's own bit; the two have to agree, as the
    // survey reads a difference between them as mixed. Objects already in the wanted state are not
    // marked as changed.
    SetAntiCroppingForKind(a, SI_PICTURE, true);
    EXPECT_TRUE(IsEffectOn(photo2, RFX_ANTI_CROPPING));
    EXPECT_TRUE(photo2->ple_Flags & PLE_CHANGED);
    EXPECT_FALSE(photo1->ple_Flags & PLE_CHANGED) << "already on";
    EXPECT_TRUE(a->pi_Flags2 & PI2_ANTICROP_BMPS);
    SurveyAntiCropping(a, states);
    EXPECT_EQ(states[0], 1);
    SetAntiCroppingForKind(a, SI_PICTURE, false);
    EXPECT_FALSE(IsEffectOn(photo1, RFX_ANTI_CROPPING) || IsEffectOn(photo2, RFX_ANTI_CROPPING));
    EXPECT_FALSE(a->pi_Flags2 & PI2_ANTICROP_BMPS);
    // A video on while the arrangement's bit is off shows mixed.
    SFXSetActive(video, RFX_ANTI_CROPPING);
    SurveyAntiCropping(a, states);
    EXPECT_EQ(states[1], -1);
}

TEST(CleaningFilm, StoreTvCropParsesTheMarginsIntoTheFilm) {
    ProjektInfo film{};
    film.pi_Flags2 = PI2_ANTICROP_VIDEOS;
    const char* margins[4] = {"1a", "99", "", "10"};
    StoreTvCrop(&film, margins, true, true);
    // The margins come in as left, top, right, bottom and are read like typed values: 1a is 1 and
    // empty is 0.
    EXPECT_EQ((std::vector<int32_t>{film.pi_AntiCropMargins[0], film.pi_AntiCropMargins[1],
                                    film.pi_AntiCropMargins[2], film.pi_AntiCropMargins[3]}),
              (std::vector<int32_t>{1, 99, 0, 10}));
    EXPECT_EQ(film.pi_AntiCropOn, 1);
    EXPECT_EQ(SaveSampleBase.ssb_AntiCroppingShowFrame, 1);
    const int32_t* last = SaveSampleBase.ssb_AntiCroppingPercent; // top, bottom, left, right
    // The remembered copy has another order, so 1, 99, 0, 10 is found as 99, 10, 1, 0; copying the
    // array straight across would mix up the sides.
    EXPECT_EQ((std::vector<int32_t>{last[0], last[1], last[2], last[3]}), (std::vector<int32_t>{99, 10, 1, 0}));
    // Without a film the show-frame setting is still remembered. SaveSampleBase is global and
    // keeps it after the test.
    StoreTvCrop(nullptr, margins, false, false);
    EXPECT_EQ(SaveSampleBase.ssb_AntiCroppingShowFrame, 0);
}
