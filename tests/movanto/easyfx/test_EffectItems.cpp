// Effect items: the fader maths, the changed state, item identity, the curve question, plug-in
// parameters and the curve rows the items hand to the keyframe timeline.
#include "EasyFxFixture.h"

#include "easyfx/EffectItems.h"
#include "easyfx/PluginParameterMap.h"
#include "model/EffectPoints.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"

#include <gtest/gtest.h>

#include <vector>

using easyfx::PluginFxItem;
using easyfxtest::EasyFxTest;

namespace {

// The cast is unchecked, so the reference must hold a SimpleFxItem or a class derived from it. The
// tests also pass plug-in items, to read the effect number their parameter was mapped to.
SimpleFxItem& Simple(EffectItemRef& ref) {
    return *static_cast<SimpleFxItem*>(ref.Get());
}

} // namespace

TEST_F(EasyFxTest, FaderPositionsFollowTheParameterSpan) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    ASSERT_EQ(GetSFXMinValue(RFX_BRIGHTNESS), -32768);
    ASSERT_EQ(GetSFXMaxValue(RFX_BRIGHTNESS), 32767);
    ASSERT_EQ(GetSFXDefaultValue(RFX_BRIGHTNESS, 0), 0);
    EffectItemRef item = SimpleFxItem::Make(o, RFX_BRIGHTNESS);
    // Reading puts a value at (value + 32767.5) / 65535 of the range. So 0 gives exactly 50, the
    // largest value gives 65534.5 / 65535 = 99.99924 percent, and the smallest comes out just
    // below zero.
    struct Case {
        int32_t value;
        double fader;
    } cases[] = {{0, 50.0}, {32767, 99.99924}, {-32768, -0.00076}};
    for (const Case& c : cases) {
        o->ple_FXValues[RFX_BRIGHTNESS] = c.value;
        SFXSetActive(o, RFX_BRIGHTNESS);
        EXPECT_NEAR(item->GetFaderPosition(0, 100.0f), c.fader, 1e-4) << c.value;
    }
    // The default position lacks that shift of half a step: 32768 / 65535 of 100 is 50.00076,
    // while reading the value 0 gave 50.0. A range of zero yields 0 instead of a division.
    EXPECT_NEAR(item->GetDefaultFaderPosition(100.0f), 50.00076, 1e-4);
    EXPECT_EQ(item->GetDefaultFaderPosition(0.0f), 0.0);

    // Writing takes fader / range of 65535 steps, counted up from -32768, and rounds: 80 of 100 is
    // 52428, which makes 19660, and 50 of 100 is 32767.5, which ends on 0. A range of zero has no
    // quotient and sets the default.
    struct Write {
        double fader;
        float range;
        int32_t value;
    } writes[] = {{80, 100, 19660}, {50, 100, 0}, {100, 100, 32767}, {0, 100, -32768}, {10, 0, 0}};
    for (const Write& w : writes) {
        // A value that none of the rows expects, so a write that did nothing would be noticed.
        o->ple_FXValues[RFX_BRIGHTNESS] = 1234;
        item->SetFromFader(0, w.fader, w.range, false);
        EXPECT_EQ(o->ple_FXValues[RFX_BRIGHTNESS], w.value) << w.fader << " of " << w.range;
        EXPECT_EQ(IsObjectEffectActive(o, RFX_BRIGHTNESS, 0) != 0, w.value != 0) << "the default switches off";
    }
}

// The last argument of SetFromFader picks the target: false writes the static value, true sets a
// curve point at the position. The keyframe write takes the static effect back to its default even
// when a range of zero leaves no point to set.
TEST_F(EasyFxTest, KeyframeWritesSwitchTheStaticEffectOffAndARangeOfZeroSetsNoPoint) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef item = SimpleFxItem::Make(o, RFX_BRIGHTNESS);
    item->SetFromFader(0, 80, 100, false);
    ASSERT_TRUE(IsObjectEffectActive(o, RFX_BRIGHTNESS, 0));
    item->SetFromFader(48000, 60, 0, true);
    EXPECT_FALSE(IsObjectEffectActive(o, RFX_BRIGHTNESS, 0));
    EXPECT_EQ(o->ple_FXValues[RFX_BRIGHTNESS], 0);
    EXPECT_FALSE(item->HasCurve()) << "no point without a range";
    item->SetFromFader(48000, 75, 100, true);
    ASSERT_TRUE(item->HasCurve());
    // 75 of 100 is 49151.25 steps, so a whole stored number cannot give back exactly 75; the
    // tolerance covers that.
    EXPECT_NEAR(item->GetFaderPosition(48000, 100), 75.0, 0.01);
    EXPECT_TRUE(item->IsChanged()) << "a curve always counts";
}

TEST_F(EasyFxTest, TheCurveQuestionIsAskedOncePerChangeAndKeepingLeavesEverything) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef item = SimpleFxItem::Make(o, RFX_CONTRAST);
    item->SetValue(48000, 5000, true);
    // These calls go straight to the object and put a static 777 beside the curve. The same write
    // through the item would raise the question, as the next step shows.
    SFXSetValue(o, RFX_CONTRAST, 777, 0);
    SFXSetActive(o, RFX_CONTRAST);
    // Static so that the lambdas can count without a capture; set to zero by hand because it
    // outlives one run of the test.
    static int asked;
    asked = 0;
    SetReplaceCurveQuestion([] { return ++asked, false; });
    // A static write meets a curve and asks once. The answer false drops the whole write: the
    // curve, the value 777 and the active switch all stay.
    item->SetFromFader(0, 90, 100, false);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(item->HasCurve());
    EXPECT_EQ(o->ple_FXValues[RFX_CONTRAST], 777);
    EXPECT_TRUE(IsObjectEffectActive(o, RFX_CONTRAST, 0));

    // The answer true removes the curve first and then lets the static write through.
    SetReplaceCurveQuestion([] { return ++asked, true; });
    item->SetValue(0, 4321.9, false);
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(item->HasCurve());
    EXPECT_FALSE(IsRubberCurveActive(o, RFX_CONTRAST, 0));
    EXPECT_EQ(o->ple_FXValues[RFX_CONTRAST], 4321) << "typed values are truncated";
}

// IsChanged of the exposure item also looks at the auto colours: as soon as they are switched on,
// or their value differs from its default, a changed exposure value no longer counts.
TEST_F(EasyFxTest, AutoExposureCountsAsUnchangedWhileAutoColoursAreOnOrSet) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef exposure = SimpleFxItem::Make(o, FX_COLOR_RED_AUTO_EXPOSURE);
    const int32_t colourDefault = GetSFXDefaultValue(FX_COLOR_GREEN_AUTO_COLOR, 0);
    struct Case {
        bool exposureSet, coloursOn, coloursSet, changed;
    } cases[] = {{false, false, false, false},
                 {true, false, false, true},
                 {true, true, false, false},
                 {true, false, true, false}};
    for (const Case& c : cases) {
        // Back to the defaults before each row, so that a switch or value of the row before does
        // not carry over.
        SetObjectEffectDefaults(o);
        o->ple_FXValues[FX_COLOR_RED_AUTO_EXPOSURE] = GetSFXDefaultValue(FX_COLOR_RED_AUTO_EXPOSURE, 0) + (c.exposureSet ? 5 : 0);
        o->ple_FXValues[FX_COLOR_GREEN_AUTO_COLOR] = colourDefault + (c.coloursSet ? 7 : 0);
        if (c.coloursOn)
            SFXSetActive(o, FX_COLOR_GREEN_AUTO_COLOR);
        else
            SFXSetPassive(o, FX_COLOR_GREEN_AUTO_COLOR);
        EXPECT_EQ(exposure->IsChanged(), c.changed) << c.exposureSet << c.coloursOn << c.coloursSet;
    }
    // An item without an object is allowed and reports no change.
    EXPECT_FALSE(SimpleFxItem::Make(nullptr, RFX_CONTRAST)->IsChanged());
}

// The comparison depends on which item is asked. A simple item accepts a plug-in item with the
// same object and effect number, but a plug-in item refuses a simple one, so callers must not swap
// the two sides.
TEST_F(EasyFxTest, SameItemHoldsFromSimpleToPluginButNotBack) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    PlayListEntry* other = Add(1, 0, 10, SI_VIDEO);
    const GUID shadowAngle = PluginParameterOfBuiltIn(FX_SHADOW_ANGLE);
    const GUID someClass = {0x11111111u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EffectItemRef simple = SimpleFxItem::Make(o, FX_SHADOW_ANGLE);
    EffectItemRef plugin = PluginFxItem::Make(o, someClass, shadowAngle);
    EXPECT_EQ(Simple(plugin).GetEffectNumber(), FX_SHADOW_ANGLE);
    EXPECT_TRUE(simple->IsSameItem(*plugin.Get()));
    EXPECT_FALSE(plugin->IsSameItem(*simple.Get()));
    EXPECT_TRUE(plugin->IsSameItem(*PluginFxItem::Make(o, GUID_NULL, shadowAngle).Get()))
        << "the class identifier is stored as zero";
    EXPECT_FALSE(simple->IsSameItem(*SimpleFxItem::Make(other, FX_SHADOW_ANGLE).Get()));
    EXPECT_FALSE(simple->IsSameItem(*SimpleFxItem::Make(o, FX_SHADOW_POWER).Get()));
}

TEST(PluginParameters, TheNineKnownParametersMapOntoTheirBuiltInNumbers) {
    // The loop counts through the effect numbers and so relies on them being consecutive. Both
    // directions are checked at once: number to identifier and back.
    for (EffectParamId n = FX_SHADOW_ANGLE; n <= FX_LIGHTS_LUMA; ++n)
        EXPECT_EQ(PluginParameterCompatibilityMap(PluginParameterOfBuiltIn(n)), n);
    // The two results for "not found" differ: -1 for an identifier without a number, GUID_NULL for
    // a number without an identifier.
    EXPECT_EQ(PluginParameterCompatibilityMap(GUID_NULL), -1);
    EXPECT_EQ(PluginParameterOfBuiltIn(FX_GENERAL_VFX_PLUGIN_EFFECT), GUID_NULL);
}

// An identifier outside the map leaves the item with effect number -1. The reading methods must
// then answer neutrally and the writing ones do nothing, since -1 is no place in the object's
// effect values.
TEST_F(EasyFxTest, AnUnknownPluginParameterIsNeutralAndChangesNothing) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    const GUID unknown = {0x22222222u, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EffectItemRef item = PluginFxItem::Make(o, GUID_NULL, unknown);
    EXPECT_EQ(Simple(item).GetEffectNumber(), -1);
    EXPECT_FALSE(item->HasCurve());
    EXPECT_TRUE(item->IsEffectOn());
    EXPECT_FALSE(item->IsChanged());
    EXPECT_EQ(item->GetParameterFlag(), 0);
    EXPECT_EQ(item->GetCurveColour(), SFX_NO_COLOUR);
    EXPECT_EQ(item->GetSampleKindMask(), 0u);
    EXPECT_EQ(item->GetName(), "");
    // With a known parameter this same keyframe write makes a curve, so the empty curve list shows
    // that it was dropped.
    item->SetValue(0, 40.0, true);
    item->SetCurveFlag(true);
    item->ResetToDefault();
    EXPECT_EQ(o->ple_CurveList.count, 0) << "no curve made";
}

TEST_F(EasyFxTest, PluginItemsWriteCurvePointsInDisplayUnits) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef item = PluginFxItem::Make(o, GUID_NULL, PluginParameterOfBuiltIn(FX_MID_POWER));
    // Unlike a simple item, a plug-in item has no static value to fall back on: without a curve
    // the write is lost and reading gives 0.
    item->SetValue(0, 25.0, false);
    EXPECT_FALSE(item->HasCurve()) << "a static write without a curve does nothing";
    EXPECT_EQ(item->GetValueAt(0), 0.0);
    item->SetValue(24000, 25.0, true);
    ASSERT_TRUE(item->HasCurve());
    // The item takes 25.0 as displayed, while the curve holds the converted whole number. Code
    // that reads the curve directly has to convert back.
    const int32_t stored = GetRubberValueAt(o, 24000, FX_MID_POWER);
    EXPECT_EQ(stored, SFXDisplayToValue(FX_MID_POWER, 25.0));
    EXPECT_NEAR(item->GetValueAt(24000), 25.0, 0.01);
    item->SetEffectOn(false);
    EXPECT_FALSE(item->IsEffectOn());
}

TEST_F(EasyFxTest, CopyResetAndCurveFlagReachTheObjectsData) {
    PlayListEntry* from = Add(0, 0, 10, SI_VIDEO);
    PlayListEntry* to = Add(1, 0, 10, SI_VIDEO);
    EffectItemRef source = SimpleFxItem::Make(from, RFX_SATURATION);
    source->SetValue(24000, 9000, true);
    // Written past the item after the curve exists, so the source carries both a curve and a
    // static value and the copy has to bring both.
    SFXSetValue(from, RFX_SATURATION, 300, 0);
    EffectItemRef target = SimpleFxItem::Make(to, RFX_SATURATION);
    target->CopyFrom(from);
    ASSERT_TRUE(target->HasCurve());
    EXPECT_EQ(GetRubberValueAt(to, 24000, RFX_SATURATION), 9000);
    EXPECT_EQ(IsRubberCurveActive(to, RFX_SATURATION, 0), IsRubberCurveActive(from, RFX_SATURATION, 0));
    EXPECT_EQ(to->ple_FXValues[RFX_SATURATION], 300);

    EXPECT_FALSE(target->GetCurveFlag());
    target->SetCurveFlag(true);
    EXPECT_TRUE(target->GetCurveFlag());
    // Two ways to lose a curve: this one keeps the static 300 and leaves the effect on, while
    // ResetToDefault below switches it off and restores the default value.
    target->RemoveCurveKeepEffect();
    EXPECT_FALSE(target->HasCurve());
    EXPECT_TRUE(IsObjectEffectActive(to, RFX_SATURATION, 0));
    EXPECT_EQ(to->ple_FXValues[RFX_SATURATION], 300) << "the static value stays";
    target->ResetToDefault();
    EXPECT_FALSE(target->IsEffectOn());
    EXPECT_EQ(to->ple_FXValues[RFX_SATURATION], GetSFXDefaultValue(RFX_SATURATION, 0));
}

TEST_F(EasyFxTest, CurvePresetSavesOnlyACurve) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef item = SimpleFxItem::Make(o, RFX_BLUE);
    const std::string path = (folder.path() / "blue.MOK").string();
    EXPECT_FALSE(item->SaveCurvePreset(path.c_str())) << "no curve";
    item->SetValue(0, 1000, true);
    item->SetValue(48000, 3000, true);
    // With a curve present a null path counts as success and writes nothing, so a true result
    // alone does not prove that there is a file.
    EXPECT_TRUE(item->SaveCurvePreset(nullptr)) << "nothing to write to";
    ASSERT_TRUE(item->SaveCurvePreset(path.c_str()));
    PlayListEntry* other = Add(1, 0, 10, SI_VIDEO);
    EffectItemRef loaded = SimpleFxItem::Make(other, RFX_BLUE);
    loaded->SetCurveFlag(true);
    // The target has no curve before loading, so the point at 48000 can only come from the file.
    DeleteRubberCurve(other, RFX_BLUE);
    loaded->LoadCurvePreset(path.c_str(), 0);
    ASSERT_TRUE(loaded->HasCurve());
    EXPECT_EQ(GetRubberValueAt(other, 48000, RFX_BLUE), 3000);
    EXPECT_FALSE(loaded->GetCurveFlag());
}

TEST_F(EasyFxTest, TheItemsCurveRowWalksItsPointsAndStopsAtTheLast) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef item = SimpleFxItem::Make(o, RFX_RED);
    // The row is fetched before there is a point and still finds the one set later: it reads the
    // item's curve at the time of the call.
    CountedRef<ITimeLineMarkerData> row = item->GetMarkerData();
    TimeLineMarker m;
    EXPECT_FALSE(row->GetFirstMarker(&m)) << "no curve";
    item->SetValue(12000, 2000, true);
    ASSERT_TRUE(row->GetFirstMarker(&m));
    TimeLineMarker last;
    ASSERT_TRUE(row->GetLastMarker(&last));
    EXPECT_EQ(m.position, last.position) << "one point is first and last";
    // At the last point GetNextMarker still returns true and gives that point again. A walk has to
    // end when the position stops advancing; waiting for false would loop for ever.
    TimeLineMarker next = m;
    ASSERT_TRUE(row->GetNextMarker(&next));
    EXPECT_EQ(next.position, m.position);
    EXPECT_EQ(next.value, 2000);
    item->SetEnabled(false);
    EXPECT_FALSE(item->IsEnabled());
    EXPECT_FALSE(row->IsEnabled()) << "the row is shared";
}

TEST_F(EasyFxTest, TheBaseRecordHoldsTheCentreAndAWalkServesPagesInPointerOrder) {
    ASSERT_NE(SampleBase->sb_EffectPageMessaging, nullptr) << "made at start-up";
    EffectPageMessagingCenter& centre = EffectPageMessagingCenter::Get();
    EXPECT_EQ(&centre, SampleBase->sb_EffectPageMessaging);
    // The centre is shared by the whole program, so this also needs earlier tests to have taken
    // their pages out.
    EXPECT_EQ(centre.FirstRegisteredPage(), nullptr);
    IEffectPage* pages[3];
    alignas(8) static char slots[3][8];
    for (int i = 0; i < 3; ++i)
        pages[i] = reinterpret_cast<IEffectPage*>(slots[i]);
    // Page 2 is registered twice and out of order; the walk must give it once and follow the
    // addresses, not the order of registration.
    for (int i : {2, 0, 1, 2})
        centre.Register(pages[i]);
    std::vector<IEffectPage*> walked;
    for (IEffectPage* p = centre.FirstRegisteredPage(); p; p = centre.NextRegisteredPage(p))
        walked.push_back(p);
    EXPECT_EQ(walked, (std::vector<IEffectPage*>{pages[0], pages[1], pages[2]}));
    centre.Unregister(pages[2]);
    EXPECT_FALSE(centre.IsRegistered(pages[2])) << "one unregistration undoes two registrations";
    centre.Unregister(pages[0]);
    centre.Unregister(pages[1]);
}
