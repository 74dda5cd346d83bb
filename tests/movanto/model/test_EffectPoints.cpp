// The effect point list: the parameter table, switches and values with their events and cache
// releases, leaders and bypassing, invalid ids, the reverse and crop side effects, mix modes,
// effect texts and groups.
#include "model/EffectPoints.h"

#include "model/EffectParams.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsText.h"
#include "model/RubberCurves.h"
#include "model/SearchServices.h"
#include "test_EffectPointsFixture.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

using effecttest::EffectTest;
using effecttest::Event;

namespace {

TEST(EffectParamsTest, TableRowsAsDescribed) {
    struct Row {
        EffectParamId id;
        int32_t def, lo, hi;
        double displayMax;
        uint32_t kinds;
        uint8_t continuous, listed;
        COLORREF colour;
        int32_t textId;
        const char* name;
    };
    // The rows cover the odd cases. Id 18 has a default and minimum one below the 16-bit range,
    // and id 6 spans almost all of 32 bits. 37 and 72 are named UNDEFINED yet still have a
    // descriptor, with different defaults. Text id 0 (87) and text id -1 (37, 72) are separate
    // values.
    const Row rows[] = {
        {0, 32767, -32768, 32767, 100.0, SFX_KINDS_AUDIO, 1, 1, 0x00FF7D, 1811, "RFX_VOLUME"},
        {6, 0, -2147483647, 2147483647, 100.0, SFX_KINDS_VIDEO, 1, 1, 0x4E463F, 1817, "RFX_X_POSITION"},
        {18, -32769, -32769, 32767, 100.0, SFX_KINDS_VIDEO, 1, 1, 0xFFFFFF, 1829, "RFX_LENSE"},
        {29, -32768, -32768, 32767, 100.0, SFX_KINDS_VIDEO, 0, 1, SFX_NO_COLOUR, 1843, "FX_INVERSE"},
        {37, 0, -32768, 32767, 100.0, 0, 0, 1, SFX_NO_COLOUR, -1, "UNDEFINED"},
        {45, 0, -32768, 32767, 1.0, SFX_KINDS_VIDEO, 0, 1, SFX_NO_COLOUR, 1860, "FX_MIRROR_VERT"},
        {72, -32768, -32768, 32767, 1.0, 0, 0, 1, SFX_NO_COLOUR, -1, "UNDEFINED"},
        {77, 0, -32768, 32767, 100.0, SFX_KINDS_VIDEO, 0, 0, SFX_NO_COLOUR, 5414, "FX_ANTIFLIMMER"},
        {87, 0, -32768, 32767, 100.0, SFX_KINDS_VIDEO, 0, 1, SFX_NO_COLOUR, 0, "FX_CROP_TOP"},
        {96, 0, -32768, 32767, 100.0, SFX_KINDS_AUDIO, 1, 1, 0xFFFFFF, 5294, "RFX_PITCH"},
        {98, 0, -32768, 32767, 100.0, SFX_KINDS_AUDIO, 0, 1, 0xFF0000, 5296, "RFX_PITCH_HARM_1"},
        {118, 0, -32768, 32767, 100.0, SFX_KINDS_VIDEO, 1, 0, 0x00FF00, 9156, "FX_LIGHTS_LUMA"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        EXPECT_EQ(GetSFXDefaultValue(r.id, 0), r.def);
        EXPECT_EQ(GetSFXMinValue(r.id), r.lo);
        EXPECT_EQ(GetSFXMaxValue(r.id), r.hi);
        EXPECT_EQ(GetSFXObjectKinds(r.id), r.kinds);
        EXPECT_EQ(GetSFXContinuousFlag(r.id), r.continuous);
        EXPECT_EQ(GetSFXListedFlag(r.id), r.listed);
        EXPECT_EQ(GetSFXCurveColour(r.id), r.colour);
        EXPECT_EQ(GetSFXNameTextId(r.id), r.textId);
        EXPECT_STREQ(GetEffectIdName(r.id), r.name);
        const EffectParamDesc* d = nullptr;
        // An ASSERT, because d is dereferenced next and would still be null after a failure.
        ASSERT_TRUE(GetSFXDescriptor(r.id, &d));
        EXPECT_EQ(d->DisplayMin, 0.0);
        EXPECT_EQ(d->DisplayMax, r.displayMax);
    }
    // The continuous parameters: every RFX_ one but four groups, and a fixed list of others.
    for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id) {
        if (id == FX_GENERAL_VFX_PLUGIN_EFFECT)
            continue;
        const bool rfx = std::strncmp(GetEffectIdName(id), "RFX_", 4) == 0;
        const bool excluded = id == RFX_COLOR_MASK || id == RFX_ANTI_CROPPING || id == RFX_PLANE_PROJECTION ||
                              (id >= RFX_PITCH2 && id <= RFX_PITCH_HARM_3);
        // These ids are continuous without regard to their prefix. Id 118 has an FX_ name but is
        // 110 or above, so 1 is expected; 98 has an RFX_ name but is excluded above and lies in
        // none of these ranges, so 0 is expected, as in the rows.
        const bool further = (id >= 69 && id <= 71) || id == 76 || (id >= 101 && id <= 106) || id >= 110;
        EXPECT_EQ(GetSFXContinuousFlag(id), (rfx && !excluded) || further ? 1 : 0) << id;
    }
}

// The expected names are the loaded effect texts, so a change to those texts breaks these lines
// and can also change which id the search finds.
TEST(EffectParamsTest, DisplayNamesAndTheirSearch) {
    EXPECT_EQ(GetSFXDisplayName(RFX_VOLUME), "Volume");
    EXPECT_EQ(GetSFXDisplayName(FX_ECHO), "Écho");
    EXPECT_EQ(GetSFXDisplayName(FX_3D_XPOSITION), ""); // a text id without a text
    EXPECT_EQ(GetSFXDisplayName(FX_SEL_BLUR), "");     // text id 0
    EXPECT_EQ(LoadEffectText(-2), "");
    EXPECT_EQ(FindSFXIdByDisplayName("Hauteur"), RFX_HEIGHT); // 96 has the same name: the first wins
    EXPECT_EQ(FindSFXIdByDisplayName("Angle de couleurs"), RFX_COLOR_ANGLE);
    EXPECT_EQ(FindSFXIdByDisplayName(""), 37);
    EXPECT_EQ(FindSFXIdByDisplayName("hauteur"), -1); // case matters
    EXPECT_EQ(FindSFXIdByDisplayName(nullptr), -1);
}

// The mapping is linear from the parameter's minimum..maximum to its display range. For 50 % of
// -32768..32767 that is -32768 + 0.5 * 65535 = -0.5.
TEST(EffectParamsTest, ValueAndDisplayConversion) {
    EXPECT_DOUBLE_EQ(SFXValueToDisplay(RFX_VOLUME, -32768), 0.0);
    EXPECT_DOUBLE_EQ(SFXValueToDisplay(RFX_VOLUME, 32767), 100.0);
    EXPECT_DOUBLE_EQ(SFXValueToDisplay(FX_MIRROR_VERT, 32767), 1.0);
    // 50 % is -0.5: halves round away from zero.
    EXPECT_EQ(SFXDisplayToValue(RFX_VOLUME, 50.0), -1);
    EXPECT_EQ(SFXDisplayToValue(FX_MIRROR_VERT, 1.0), 32767);
    // The full 32-bit ranges convert without overflow.
    EXPECT_EQ(SFXDisplayToValue(RFX_X_POSITION, 100.0), 2147483647);
    // The span of this parameter is 2147483647 - (-2147483647) = 4294967294, more than an int32_t
    // holds, so the difference has to be taken in a wider type.
    EXPECT_EQ(SFXDisplayToValue(RFX_X_POSITION, 0.0), -2147483647);
    // Id 109 and invalid ids use -32768..32767 and 0..100; values are not range-checked.
    EXPECT_DOUBLE_EQ(SFXValueToDisplay(FX_GENERAL_VFX_PLUGIN_EFFECT, 32767), 100.0);
    EXPECT_EQ(SFXDisplayToValue(500, 0.0), -32768);
    // (98302 + 32768) / 65535 = 2, hence 200: a value above the maximum is extrapolated, not
    // clamped.
    EXPECT_DOUBLE_EQ(SFXValueToDisplay(RFX_VOLUME, 98302), 200.0);
}

TEST(EffectParamsTest, InvalidIdsAndThePluginIdAnswerAsMissing) {
    // 109 lies between valid ids but has no descriptor, so a plain range check is not enough to
    // recognise it. 128 is the first number that no longer fits a 128-bit set.
    for (EffectParamId id : {-1, 109, 119, 128, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(id);
        // The second argument is what comes back when the id has no default, so a caller can tell
        // "no default" from a real default of 0 by passing the missing mark.
        EXPECT_EQ(GetSFXDefaultValue(id, EFFECT_VALUE_MISSING), EFFECT_VALUE_MISSING);
        EXPECT_EQ(GetSFXDefaultValue(id, 0), 0);
        EXPECT_EQ(GetSFXMinValue(id), -32768);
        EXPECT_EQ(GetSFXMaxValue(id), 32767);
        EXPECT_EQ(GetSFXNameTextId(id), -1);
        EXPECT_EQ(GetSFXCurveColour(id), SFX_NO_COLOUR);
        EXPECT_FALSE(SetSFXCurveColour(id, 0x123456));
        // Both flags are unsigned, so a sum of 0 means that each of them is 0.
        EXPECT_EQ(GetSFXContinuousFlag(id) + GetSFXListedFlag(id), 0);
        EXPECT_EQ(GetSFXObjectKinds(id), 0u);
        const EffectParamDesc* d = nullptr;
        EXPECT_FALSE(GetSFXDescriptor(id, &d));
        EXPECT_EQ(GetSFXDisplayName(id), "");
        // An id without a leader is its own leader, so callers can look up the leader without
        // checking the id first.
        EXPECT_EQ(GetEffectLeaderId(id), id);
    }
    EXPECT_STREQ(GetEffectIdName(-1), "UNDEFINED");
    EXPECT_STREQ(GetEffectIdName(109), "FX_GENERAL_VFX_PLUGIN_EFFECT");
    EXPECT_FALSE(GetSFXDescriptor(0, nullptr));
    // A colour set stays for the process.
    const COLORREF old = GetSFXCurveColour(RFX_BLUR);
    EXPECT_TRUE(SetSFXCurveColour(RFX_BLUR, 0x102030));
    EXPECT_EQ(GetSFXCurveColour(RFX_BLUR), 0x102030u);
    // The old colour goes back, or later tests in the same run would read 0x102030.
    SetSFXCurveColour(RFX_BLUR, old);
}

TEST_F(EffectTest, NewObjectStartsAtTheDefaults) {
    PlayListEntry* o = model.AddObject(model.Track(arrangement, 0), 0, 100, video);
    // Filling every slot with a foreign value first shows that each one is really written,
    // including slot 109, which has no default and must become 0.
    for (int32_t& v : o->ple_FXValues)
        v = 12345;
    o->ple_FXBypass = CEffFlags(1, 2, 3, 4);
    o->ple_FXBypassGroups = 0x10;
    SetObjectEffectDefaults(o);
    for (EffectParamId id = 0; id < EFFECT_PARAM_COUNT; ++id)
        EXPECT_EQ(o->ple_FXValues[id], id == 109 ? 0 : GetSFXDefaultValue(id, 0)) << id;
    EXPECT_FALSE(o->ple_FXBypass.Any());
    EXPECT_EQ(o->ple_FXBypassGroups, 0u);
    SetObjectEffectDefaults(nullptr);
}

TEST_F(EffectTest, SwitchingSendsOneEventPerChange) {
    PlayListEntry* o = Object(video);
    // PLE_SELECTED stands beside 0x200 to show that switching on clears that one bit and keeps the
    // others.
    o->ple_Flags = 0x200 | PLE_SELECTED;
    SFXSetActive(o, RFX_BRIGHTNESS);
    SFXSetActive(o, RFX_BRIGHTNESS); // already on
    EXPECT_TRUE(o->ple_FXActive.IsSet(RFX_BRIGHTNESS));
    EXPECT_EQ(o->ple_Flags, PLE_SELECTED); // 0x200 cleared
    SFXSetPassive(o, RFX_BRIGHTNESS);
    SFXSetPassive(o, RFX_BRIGHTNESS); // already off
    SFXSetPassive(o, RFX_CONTRAST);   // never on
    EXPECT_FALSE(o->ple_FXActive.Any());
    // Five calls on the object, two real changes: repeating a state, or switching off what was
    // never on, sends nothing. The order of the events counts as well.
    EXPECT_EQ(recorder.events,
              (std::vector<Event>{{PE_EFFECT_ON, RFX_BRIGHTNESS}, {PE_EFFECT_OFF, RFX_BRIGHTNESS}}));
    SFXSetActive(nullptr, RFX_BRIGHTNESS);
    SFXSetPassive(nullptr, RFX_BRIGHTNESS);
    EXPECT_EQ(recorder.events.size(), 2u);
}

TEST_F(EffectTest, ValuesStoreOnChangeAndSyncTheSwitch) {
    PlayListEntry* o = Object(picture);
    // Starts at -1, a value the checks below never expect, so a call that failed to write it would
    // show.
    int32_t differs = -1;
    // A switched-off effect gives its default whatever is stored.
    SFXSetValue(o, RFX_CONTRAST, 500, 0);
    // The last argument of SFXSetValue decides whether the switch follows the value. With 0 the
    // value is stored and announced but the effect stays off, so reading it still gives the
    // default.
    EXPECT_EQ(o->ple_FXValues[RFX_CONTRAST], 500);
    EXPECT_EQ(SFXGetValue(o, RFX_CONTRAST, &differs), 0);
    EXPECT_EQ(differs, 0);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{PE_EFFECT_VALUE, RFX_CONTRAST}}));
    EXPECT_EQ(invalidations().size(), 1u);
    // The same value again: no event, no cache release, but the switch follows when asked.
    recorder.events.clear();
    invalidations().clear();
    SFXSetValue(o, RFX_CONTRAST, 500, 1);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{PE_EFFECT_ON, RFX_CONTRAST}}));
    EXPECT_EQ(SFXGetValue(o, RFX_CONTRAST, &differs), 500);
    // The out value tells whether the result differs from the default: 0 above, where the effect
    // was off and gave 0, and 1 here for 500. It may be null when the caller does not need it.
    EXPECT_EQ(differs, 1);
    EXPECT_EQ(SFXGetValue(o, RFX_CONTRAST, nullptr), 500);
    // Back to the default with sync switches it off.
    SFXSetValue(o, RFX_CONTRAST, 0, 1);
    EXPECT_FALSE(o->ple_FXActive.IsSet(RFX_CONTRAST));
    // The missing-value mark is never stored.
    SFXSetValue(o, RFX_CONTRAST, EFFECT_VALUE_MISSING, 1);
    // Still 0 from the call before; neither the value nor the switch reacts to the mark.
    EXPECT_EQ(o->ple_FXValues[RFX_CONTRAST], 0);
    EXPECT_FALSE(o->ple_FXActive.IsSet(RFX_CONTRAST));
    // The plug-in id has no default: on, it reads its stored value; off, 0; sync does nothing.
    SFXSetValue(o, FX_GENERAL_VFX_PLUGIN_EFFECT, 777, 1);
    EXPECT_FALSE(o->ple_FXActive.IsSet(109));
    EXPECT_EQ(SFXGetValue(o, FX_GENERAL_VFX_PLUGIN_EFFECT, &differs), 0);
    SFXSetActive(o, FX_GENERAL_VFX_PLUGIN_EFFECT);
    EXPECT_EQ(SFXGetValue(o, FX_GENERAL_VFX_PLUGIN_EFFECT, &differs), 777);
    // With no default to compare against, even 777 does not count as differing.
    EXPECT_EQ(differs, 0);
    // Without an object the parameter's default is returned, 32767 for the volume.
    EXPECT_EQ(SFXGetValue(nullptr, RFX_VOLUME, nullptr), 32767);
}

TEST_F(EffectTest, InvalidIdsAreTracedAndChangeNothing) {
    CaptureLog();
    PlayListEntry* o = Object(video);
    auto before = std::make_unique<PlayListEntry>(*o);
    // 119 and 127 would fit a 128-bit set but have no parameter, so ids have to be checked against
    // the parameter table and not against the size of the set.
    for (EffectParamId id : {-1, 119, 127, INT32_MIN}) {
        SFXSetActive(o, id);
        SFXSetPassive(o, id);
        SFXSetValue(o, id, 5, 1);
        SFXSyncActiveWithValue(o, id);
        EXPECT_EQ(IsObjectEffectActive(o, id, 0), 0);
        EXPECT_EQ(SFXGetValue(o, id, nullptr), 0);
    }
    SFXSetValue(nullptr, RFX_VOLUME, 5, 1);
    // Comparing the whole record also catches a write through a bad index that lands in some
    // neighbouring field, which a look at the switches and values alone would miss.
    EXPECT_EQ(std::memcmp(before.get(), o, sizeof *o), 0);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_TRUE(LogHas("PointList("));
    EXPECT_TRUE(LogHas(") SFXSetActive error: invalid effect ID (ListNumber)"));
    EXPECT_TRUE(LogHas(") SFXSetPassive error: invalid effect ID (ListNumber)"));
    EXPECT_TRUE(
        LogHas(") SFXSetValue ERROR: invalid effect ID (ListNumber) UNDEFINED = 119, no effect parameter "
               "for this effect ID"));
    EXPECT_TRUE(LogHas("UNDEFINED = -2147483648"));
    EXPECT_TRUE(LogHas("RFX_VOLUME = 0, no effect parameter")); // the null object
}

TEST_F(EffectTest, FollowersReadTheirLeadersBit) {
    const std::pair<EffectParamId, EffectParamId> pairs[] = {
        {FX_GAMMA_TYPE, FX_BRIGHT_GAMMA}, {RFX_CLRCORR_ANGLE, RFX_CLRCORR_LEVEL},
        {FX_CROP_TOP, FX_CROP},           {FX_CROP_RIGHT, FX_CROP},
        {FX_CROP_BOTTOM, FX_CROP},        {FX_COLOR_BLUE_AUTO_COLOR, FX_COLOR_GREEN_AUTO_COLOR},
    };
    for (auto [follower, leader] : pairs) {
        SCOPED_TRACE(follower);
        // Every pair needs an object whose leader is still off. Three pairs share FX_CROP, and a
        // switch left on by one of them would make the first activity check of the next fail.
        PlayListEntry* o = Object(video);
        SFXSetActive(o, follower);
        EXPECT_TRUE(o->ple_FXActive.IsSet(follower));       // the own bit is set...
        EXPECT_EQ(IsObjectEffectActive(o, follower, 0), 0); // ...but the leader's is read
        SFXSetActive(o, leader);
        EXPECT_EQ(IsObjectEffectActive(o, follower, 0), 1);
        // Bypassing the leader bypasses the follower.
        SetBypassedEffects(o, CEffFlags::FromFlagNumber(leader), true);
        EXPECT_EQ(IsObjectEffectActive(o, follower, SFX_MODE_BYPASS), 0);
        EXPECT_EQ(IsObjectEffectActive(o, follower, 0), 1);
    }
}

TEST_F(EffectTest, BypassingCountsOnlyWhenAsked) {
    PlayListEntry* o = Object(video);
    SFXSetActive(o, RFX_BLUR);
    SFXSetActive(o, RFX_SAND);
    // Moves the blur off its default, so that it is not neutral while it counts as on. The sand
    // effect stays on at its default, which makes it neutral without any bypass.
    SFXSetValue(o, RFX_BLUR, 100, 0);
    const CEffFlags blur = CEffFlags::FromFlagNumber(RFX_BLUR);
    SetBypassedEffects(o, blur, true);
    EXPECT_TRUE(IsEffectBypassed(o, RFX_BLUR, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsEffectBypassed(o, RFX_BLUR, 0));
    EXPECT_EQ(IsObjectEffectActive(o, RFX_BLUR, SFX_MODE_BYPASS), 0);
    EXPECT_TRUE(IsObjectEffectNeutral(o, RFX_BLUR, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsObjectEffectNeutral(o, RFX_BLUR, 0));
    EXPECT_TRUE(IsObjectEffectNeutral(o, RFX_SAND, 0)); // on at its default
    EXPECT_TRUE(AreAllBypassed(o, blur, SFX_MODE_BYPASS));
    // One effect of the set that is not bypassed is enough for false.
    EXPECT_FALSE(AreAllBypassed(o, blur.Or(CEffFlags::FromFlagNumber(RFX_SAND)), SFX_MODE_BYPASS));
    EXPECT_FALSE(AreAllBypassed(o, blur, 0));
    CEffFlags expected = CEffFlags::FromFlagNumber(RFX_SAND);
    // Bypassed effects are taken out of the result only in bypass mode; their switches stay set,
    // so the same call with mode 0 still lists the blur.
    EXPECT_EQ(GetEffectiveActiveEffects(o, SFX_MODE_BYPASS), expected);
    EXPECT_EQ(GetEffectiveActiveEffects(o, 0), expected.Or(blur));
    SetBypassedEffects(o, blur, false);
    EXPECT_FALSE(IsEffectBypassed(o, RFX_BLUR, SFX_MODE_BYPASS));
    // Groups: every bit of the mask must be set.
    o->ple_FXBypassGroups = 0x10;
    EXPECT_TRUE(IsBypassGroupSet(o, 0x10, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsBypassGroupSet(o, 0x10 | 0x10000000, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsBypassGroupSet(o, 0x10, 0));
    // A null object bypasses everything when bypassing is honoured.
    EXPECT_TRUE(IsEffectBypassed(nullptr, RFX_BLUR, SFX_MODE_BYPASS));
    EXPECT_TRUE(AreAllBypassed(nullptr, blur, SFX_MODE_BYPASS));
    EXPECT_TRUE(IsBypassGroupSet(nullptr, 0x10, SFX_MODE_BYPASS));
    EXPECT_FALSE(IsBypassGroupSet(nullptr, 0x10, 0));
    SetBypassedEffects(nullptr, blur, true);
}

TEST_F(EffectTest, AntiFlickerCountsOnlyDuringAnExport) {
    PlayListEntry* o = Object(video);
    SFXSetActive(o, FX_ANTIFLIMMER);
    // The plain query ignores export mode and reads only the switch. The render query and the
    // effective set are the ones that leave this effect out until an export runs.
    EXPECT_EQ(IsObjectEffectActive(o, FX_ANTIFLIMMER, 0), 1);
    EXPECT_EQ(IsObjectEffectActiveForRender(o, FX_ANTIFLIMMER), 0);
    EXPECT_FALSE(GetEffectiveActiveEffects(o, 0).IsSet(FX_ANTIFLIMMER));
    // The first argument holds the filters already done and the result is what remains, so an
    // empty set asks for all of them. Anti-flicker joins only during an export, and the flag below
    // keeps it out even then.
    EXPECT_FALSE(GetPendingFilterEffects(CEffFlags(), 0).IsSet(FX_ANTIFLIMMER));
    EnterExportMode();
    EXPECT_EQ(IsObjectEffectActiveForRender(o, FX_ANTIFLIMMER), 1);
    EXPECT_TRUE(GetEffectiveActiveEffects(o, 0).IsSet(FX_ANTIFLIMMER));
    EXPECT_TRUE(GetPendingFilterEffects(CEffFlags(), 0).IsSet(FX_ANTIFLIMMER));
    EXPECT_FALSE(GetPendingFilterEffects(CEffFlags(), SFX_RENDER_NO_ANTIFLIMMER).IsSet(FX_ANTIFLIMMER));
    // Export mode does not belong to the object, so the test has to leave it again itself.
    LeaveExportMode();
    LeaveExportMode(); // never below zero
    EXPECT_FALSE(IsExportModeActive());
}

TEST_F(EffectTest, ChangesReleaseTheCachedBitmapsOfTheirStage) {
    struct Case {
        SampleInfo* media;
        EffectParamId id;
        int32_t kind; // 0: nothing released
    };
    // What is released depends on the media as well as the effect: RFX_ANTI_CROPPING drops
    // everything for a title but only the frame stage for a picture. The volume of a picture has
    // no cached stage, and the video and audio objects release nothing.
    const Case cases[] = {
        {picture, FX_RED_EYE_FILTER, PLE_BITMAPS_RED_EYE},
        {picture, RFX_ROTATION_Z, PLE_BITMAPS_FRAME},
        {picture, RFX_WIDTH, PLE_BITMAPS_FRAME},
        {picture, RFX_BRIGHTNESS, PLE_BITMAPS_FILTER},
        {picture, RFX_VOLUME, 0},
        {title, RFX_ANTI_CROPPING, PLE_BITMAPS_ALL},
        {title, RFX_BLUR, PLE_BITMAPS_FILTER},
        {picture, RFX_ANTI_CROPPING, PLE_BITMAPS_FRAME},
        {video, RFX_BRIGHTNESS, 0},
        {audio, RFX_VOLUME, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        PlayListEntry* o = Object(c.media);
        // Switch on, change the value, switch off. The value step does not sync the switch, so the
        // effect is still on at the last step and switching it off is a real change.
        for (int step = 0; step < 3; ++step) {
            invalidations().clear();
            if (step == 0)
                SFXSetActive(o, c.id);
            else if (step == 1)
                SFXSetValue(o, c.id, 1234, 0);
            else
                SFXSetPassive(o, c.id);
            std::vector<std::pair<PlayListEntry*, int32_t>> expected;
            if (c.kind)
                expected.push_back({o, c.kind});
            EXPECT_EQ(invalidations(), expected) << "step " << step;
        }
    }
    PlayListEntry* p = Object(picture);
    invalidations().clear();
    // Clearing a whole set makes one release, not one per effect, and its kind is the red-eye
    // stage rather than the filter stage that a single brightness change releases.
    ClearObjectEffects(p, GetFilterEffects());
    EXPECT_EQ(invalidations().size(), 1u);
    EXPECT_EQ(invalidations()[0].second, PLE_BITMAPS_RED_EYE);
}

TEST_F(EffectTest, ClearingRemovesEffectAndCurveSwitchesWithoutEvents) {
    PlayListEntry* o = Object(video);
    o->ple_FXActive = CEffFlags(0xF, 0, 0, 0);
    o->ple_CurveActive = CEffFlags(0xF0, 0, 0, 0);
    // The mask covers bits 2 to 5 and overlaps both sets: 0x0F without 0x3C leaves 0x03, and 0xF0
    // without 0x3C leaves 0xC0.
    ClearObjectEffects(o, CEffFlags(0x3C, 0, 0, 0));
    EXPECT_EQ(o->ple_FXActive, CEffFlags(0x3, 0, 0, 0));
    EXPECT_EQ(o->ple_CurveActive, CEffFlags(0xC0, 0, 0, 0));
    EXPECT_TRUE(recorder.events.empty());
    ClearObjectEffects(nullptr, CEffFlags(1, 0, 0, 0));
}

TEST_F(EffectTest, ReversePlaybackMovesTheObjectOntoTheFrameRaster) {
    arrangement->pi_RasterUnit = 3; // frames: 1920 samples at 25 frames and 48 kHz
    SetSnapSettings(1, 0);
    // The length of 4000 is kept. Switching on aligns the end: 9000 / 1920 is 4.69, so it goes to
    // 5 * 1920 = 9600 and the start to 5600. Switching off aligns the start: 5600 / 1920 is 2.92,
    // so it goes to 2 * 1920 = 3840 and the end to 7840. On followed by off therefore does not
    // restore the first position.
    PlayListEntry* o = Object(video, 5000, 9000);
    SFXSetActive(o, FX_REVERSE);
    EXPECT_EQ(o->ple_EndZeit, 9600); // the next frame line at or after the old end
    EXPECT_EQ(o->ple_StartZeit, 5600);
    SFXSetPassive(o, FX_REVERSE);
    EXPECT_EQ(o->ple_StartZeit, 3840); // the frame line at or before the old start
    EXPECT_EQ(o->ple_EndZeit, 7840);
    // Already on the raster: nothing moves.
    PlayListEntry* q = Object(video, 3840, 9600);
    SFXSetActive(q, FX_REVERSE);
    SFXSetPassive(q, FX_REVERSE);
    EXPECT_EQ(q->ple_StartZeit, 3840);
    EXPECT_EQ(q->ple_EndZeit, 9600);
    // Near the position ceiling the object stays where it is rather than pass 2147483646: the bar
    // raster's next line lies beyond the 32-bit range.
    CaptureLog();
    arrangement->pi_RasterUnit = 6;
    arrangement->pi_RasterKind = 2;
    arrangement->pi_GridStep = 96000.0;
    SetSnapSettings(0, 0x16);
    PlayListEntry* far = Object(video, 2147483000, 2147483645);
    SFXSetActive(far, FX_REVERSE);
    EXPECT_EQ(far->ple_EndZeit, 2147483645);
    EXPECT_EQ(far->ple_StartZeit, 2147483000);
    // Only the move is given up. The switch is still set, and the log records why the object
    // stayed.
    EXPECT_TRUE(far->ple_FXActive.IsSet(FX_REVERSE));
    EXPECT_TRUE(LogHas(") SFXSetActive WARNING: object 2147483000..2147483645 not moved"));
    // The snap settings are not part of the arrangement, so they are put back here.
    SetSnapSettings(0, 0);
}

TEST_F(EffectTest, CropOfAPictureSetsTheCropFlag) {
    PlayListEntry* p = Object(picture);
    PlayListEntry* v = Object(video);
    // With this bit already present, the checks show that crop adds and removes its own bit
    // instead of overwriting the field.
    p->ple_FXFlags = 1; // a quarter turn stays
    SFXSetActive(p, FX_CROP);
    SFXSetActive(v, FX_CROP);
    EXPECT_EQ(p->ple_FXFlags, 1u | PLE_FX_CROP_PICTURE);
    EXPECT_EQ(v->ple_FXFlags, 0u);
    SFXSetPassive(p, FX_CROP);
    EXPECT_EQ(p->ple_FXFlags, 1u);
}

TEST_F(EffectTest, MixModesOneAtATime) {
    CaptureLog();
    struct Case {
        int32_t index;
        uint32_t flag;
        bool ok;
        uint32_t w0, w2; // afterwards, from w0 = 0x400 | 0x1 and w2 = 0x8
    };
    // A valid mode replaces the old one across the words: the third row sets its flag in word 2,
    // and 0x400 still disappears from word 0. The bits 0x1 and 0x8 are not modes and stay. A
    // refused call leaves all words as they were.
    const Case cases[] = {
        {0, GRAPHIC_BLUE_BOX, true, 0x800 | 0x1, 0x8},
        {0, GRAPHIC_BLUE_BOX | 0x1, true, 0x800 | 0x1, 0x8}, // bits outside the mask are dropped
        {2, GRAPHIC2_WATER, true, 0x1, 0x2000 | 0x8},
        {0, GRAPHIC_BLUE_BOX | GRAPHIC_SOLID, false, 0x400 | 0x1, 0x8}, // two modes
        {2, GRAPHIC2_GHOST | GRAPHIC2_WATER, false, 0x400 | 0x1, 0x8},
        {0, 0x1, false, 0x400 | 0x1, 0x8}, // no mode
        {1, 0x40000000, false, 0x400 | 0x1, 0x8},
        {3, GRAPHIC_BLUE_BOX, false, 0x400 | 0x1, 0x8},
    };
    for (const Case& c : cases) {
        // SetVideoMixFlag changes the words in place, so each case starts from fresh ones.
        uint32_t w0 = 0x400 | 0x1, w1 = 0xC0000000, w2 = 0x8;
        EXPECT_EQ(SetVideoMixFlag(w0, w1, w2, c.index, c.flag), c.ok) << c.flag;
        EXPECT_EQ(w0, c.w0) << c.flag;
        EXPECT_EQ(w1, 0xC0000000u);
        EXPECT_EQ(w2, c.w2) << c.flag;
    }
    uint32_t flag = 0x800 | 0x400;
    // Two modes at once, 0x800 | 0x400 = 0xC00, are refused. The flag is passed by reference and
    // comes back as 0, while the message shows the value it had before.
    EXPECT_FALSE(CheckVideoMixFlag(0, flag));
    EXPECT_EQ(flag, 0u);
    EXPECT_TRUE(LogHas(") CheckVideoMixFlag ERROR: invalid mix effect ( nIndex = 0, lFlag = 0x00000C00L )"));
    EXPECT_TRUE(LogHas("( nIndex = 1, lFlag = 0x40000000L )"));
    // Names by priority: word 0's alpha keying beats word 2's ghost.
    EXPECT_STREQ(GetVideoMixModeName(GRAPHIC_ALPHA_KEYING | GRAPHIC_SOLID, 0, GRAPHIC2_GHOST),
                 "GRAPHIC_ALPHA_KEYING");
    EXPECT_STREQ(GetVideoMixModeName(GRAPHIC_SOLID, 0, GRAPHIC2_WATER), "GRAPHIC2_WATER");
    // Word 1 does not count for the name: with all its bits set the mode from word 0 is still
    // found, and the next line finds none.
    EXPECT_STREQ(GetVideoMixModeName(GRAPHIC_ADD_MIX, 0xFFFFFFFF, 0), "GRAPHIC_ADD_MIX");
    EXPECT_STREQ(GetVideoMixModeName(0x1, 0xFFFFFFFF, 0x1), "");
    EXPECT_EQ(GetVideoMixModeTextId(GRAPHIC_GREEN_BOX, 0, 0), 3346);
    EXPECT_EQ(LoadEffectText(3346), "Boîte verte");
    EXPECT_EQ(GetVideoMixModeTextId(0, 0, 0), -1);
}

TEST_F(EffectTest, EffectSetTexts) {
    CaptureLog();
    auto set = [](std::initializer_list<EffectParamId> ids) {
        CEffFlags s;
        for (EffectParamId id : ids)
            s.OrWith(CEffFlags::FromFlagNumber(id));
        return s;
    };
    // The last two arguments are put before and after each name, not around the whole text.
    EXPECT_EQ(DescribeEffectSet(set({RFX_VOLUME, RFX_BLUR}), 0, 0, true, "[", "]"), "[Volume][Flou]");
    EXPECT_EQ(DescribeEffectSet(set({FX_GAMMA_TYPE, FX_BRIGHT_GAMMA}), 0x20, 0, true, "", ";"),
              "Sélective: couleurs intermédiaires;");
    // The 0x30 bits of the second argument choose the tonal range: 0x20 gave the middle tones
    // above, 0x30 gives the dark ones, and the extra 0x1 does not disturb the choice.
    // FX_GAMMA_TYPE added no text of its own above.
    EXPECT_EQ(DescribeEffectSet(set({FX_BRIGHT_GAMMA}), 0x30 | 0x1, 0, true, "", ""),
              "Sélective : couleurs sombres");
    EXPECT_EQ(
        DescribeEffectSet(set({FX_COLOR_RED_AUTO_EXPOSURE, FX_COLOR_GREEN_AUTO_COLOR}), 0, 0, true, "", ""),
        "Couleurs auto");
    // Alone, this effect is called auto exposure; together with the auto colour effect above, the
    // pair yields the single text "Couleurs auto".
    EXPECT_EQ(DescribeEffectSet(set({FX_COLOR_RED_AUTO_EXPOSURE}), 0, 0, true, "", ""), "Exposition auto");
    EXPECT_EQ(DescribeEffectSet(set({RFX_RED, RFX_BLUE}), 0, SFX_DESCRIBE_COLOUR_BRIGHT, true, "", ","),
              "Rouge_bright,Bleu_bright,");
    // The blur stays named when its selective form has no text.
    EXPECT_EQ(DescribeEffectSet(set({RFX_BLUR, FX_SEL_BLUR}), 0, 0, true, "", ""), "Flou");
    EXPECT_EQ(DescribeEffectSet(set({RFX_ANTI_CROPPING}), 0, 0, true, "", ""),
              "Compensation du rognage des bords");
    // With false the name gets a note that the effect is inactive. Loading the note's text fails
    // here, so the English wording appears and the failure is logged. Null for the text before and
    // after counts as empty.
    EXPECT_EQ(DescribeEffectSet(set({RFX_ANTI_CROPPING}), 0, 0, false, nullptr, nullptr),
              "Compensation du rognage des bords (inactive for current movie effect settings)");
    EXPECT_TRUE(LogHas("PointList("));
    EXPECT_TRUE(LogHas(") FAILED to LoadString IDS_INACTIVE_MOVIE_SETTING"));
    EXPECT_EQ(DescribeEffectSet(CEffFlags(), 0, 0, true, "x", "y"), "");
}

TEST_F(EffectTest, ObjectSummaryNamesListedEffectsAndCurves) {
    PlayListEntry* o = Object(video);
    for (EffectParamId id : {RFX_BRIGHTNESS, FX_ANTIFLIMMER, FX_COLOR_RED_AUTO_EXPOSURE,
                             FX_COLOR_GREEN_AUTO_COLOR, FX_SEL_BLUR, FX_GENERAL_VFX_PLUGIN_EFFECT})
        SFXSetActive(o, id);
    // A curve is enough to be named, without a call to SFXSetActive. The names follow the ids and
    // not the order of the calls, so this last addition comes first in the text.
    CurveOn(o, RFX_X_POSITION);
    // 77 is not listed, 74 has no name, 92 goes with 93, 109 is never named.
    EXPECT_EQ(DescribeObjectEffects(o), "  X-pos.  Luminosité  Couleurs auto");
    EXPECT_EQ(DescribeObjectEffects(nullptr), "");
}

TEST(EffectGroupsTest, GroupsAsDescribed) {
    auto ids = [](const CEffFlags& s) {
        std::vector<EffectParamId> out;
        // Runs to 128, the full size of the set, so a stray bit above the last parameter id would
        // show up too.
        for (EffectParamId id = 0; id < 128; ++id)
            if (s.IsSet(id))
                out.push_back(id);
        return out;
    };
    EXPECT_EQ(ids(GetRedEyeEffects()), (std::vector<EffectParamId>{90}));
    // The size group is contained in the geometry group, and that one in the frame group; an id
    // added to an inner group has to appear in the outer lists as well.
    EXPECT_EQ(ids(GetSizeEffects()), (std::vector<EffectParamId>{8, 9, 10, 82, 83, 84}));
    EXPECT_EQ(ids(GetGeometryEffects()), (std::vector<EffectParamId>{6, 7, 8, 9, 10, 80, 81, 82, 83, 84}));
    EXPECT_EQ(ids(GetFrameEffects()), (std::vector<EffectParamId>{6, 7, 8, 9, 10, 11, 80, 81, 82, 83, 84, 86,
                                                                  101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(ids(GetFilterEffects()).size(), 51u);
    EXPECT_EQ(ids(GetDistortEffects()),
              (std::vector<EffectParamId>{16, 17, 18, 19, 20, 21, 22, 24, 26, 42, 43, 44, 45, 46, 59, 91}));
    // The pixel filters are the filters without the distorting ones and without 77, the
    // anti-flicker effect, so the three groups must change together.
    CEffFlags pixel = GetFilterEffects();
    pixel.Remove(GetDistortEffects()).Remove(CEffFlags::FromFlagNumber(77));
    EXPECT_EQ(GetPixelFilterEffects(), pixel);
    EXPECT_TRUE(GetPixelFilterEffects().IsSet(RFX_BRIGHTNESS));
    EXPECT_FALSE(GetPixelFilterEffects().IsSet(RFX_BLUR));
    EXPECT_TRUE(IsFilterEffect(108));
    EXPECT_FALSE(IsFilterEffect(30));
    EXPECT_TRUE(IsFrameEffect(107));
    EXPECT_FALSE(IsRedEyeEffect(-5));
    EXPECT_EQ(GetPendingFilterEffects(GetFilterEffects(), 0), CEffFlags());
    // Built once: two threads see the same set.
    const CEffFlags* seen[2] = {};
    std::thread a([&] { seen[0] = &GetDistortEffects(); });
    std::thread b([&] { seen[1] = &GetDistortEffects(); });
    a.join();
    b.join();
    // Addresses are compared, not contents: both threads must get one shared set, and an equal
    // second copy would fail. The joins make the two entries ready to read.
    EXPECT_EQ(seen[0], seen[1]);
}

TEST_F(EffectTest, ReadersSeeTheOldOrTheNewValue) {
    PlayListEntry* o = Object(video);
    SFXSetActive(o, RFX_X_POSITION);
    std::atomic<bool> stop{false};
    std::atomic<int64_t> bad{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const int32_t v = SFXGetValue(o, RFX_X_POSITION, nullptr);
            // 0 is the default, seen before the first write. The two written values are 0x80000001
            // and 0x7FFFFFFF, so a read that mixed their halves, such as 0x8000FFFF, would be a
            // fourth value and be counted.
            if (v != 0 && v != -2147483647 && v != 2147483647)
                bad.fetch_add(1);
            // The neighbour switch in the same word never flickers.
            if (!IsObjectEffectActive(o, RFX_X_POSITION, 0))
                bad.fetch_add(1);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        // The value alternates so that every call really stores; an unchanged value would be
        // skipped and give the reader nothing to race with. Toggling the Y switch rewrites the
        // word that also holds the X switch, which the reader's second check watches.
        SFXSetValue(o, RFX_X_POSITION, (i & 1) ? 2147483647 : -2147483647, 0);
        if (i % 2)
            SFXSetActive(o, RFX_Y_POSITION);
        else
            SFXSetPassive(o, RFX_Y_POSITION);
    }
    stop = true;
    // The reader uses o and the two atomics by reference, so it must have ended before the count
    // is judged and these locals go away.
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(o->ple_FXActive.IsSet(RFX_X_POSITION)); // neighbour bit in the same word kept
}

} // namespace
