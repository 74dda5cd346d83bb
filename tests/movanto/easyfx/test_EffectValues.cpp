// The value maps of the slider pages, the effect items, the messaging centre, tool-tip wrapping,
// typed numbers and the document toggles.
#include "EasyFxFixture.h"

#include "easyfx/NonModalObjectDialog.h"
#include "easyfx/ZezaFx_Base.h"
#include "easyfx/ZezaFx_Lines.h"
#include "easyfx/ZezaFx_Optimize.h"
#include "easyfx/ZezaFx_Values.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "core/ProgramPaths.h"
#include "model/records/ProjektInfo.h"
#include "video/ObjectRects.h"
#include "views/DocCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace easyfx;
using easyfxtest::EasyFxTest;

TEST(OptimisationValues, PageValuesAndStoredValuesFollowTheRoundingOfTheRows) {
    struct Case {
        int32_t page, stored;
    } cases[] = {{80, 19660}, {50, -1}, {0, -32768}, {100, 32767}, {1, -32113}};
    for (const Case& c : cases) {
        EXPECT_EQ(OptimisationStoredValue(c.page), c.stored) << c.page;
        EXPECT_EQ(OptimisationPageValue(c.stored), c.page) << c.stored;
    }
    EXPECT_EQ(OptimisationPageValue(-1), 50);
}

TEST(OptimisationValues, SharpnessSpansSharpenAboveAndSoftenBelowTheMiddle) {
    struct Case {
        int32_t page, sharpen, soften;
    } cases[] = {{49, -32768, -31457},
                 {51, -31457, -32768},
                 {100, 32767, -32768},
                 {0, -32768, 32767},
                 {50, -32768, -32768}};
    for (const Case& c : cases) {
        int32_t sharpen = 0, soften = 0;
        SharpnessStoredValues(c.page, &sharpen, &soften);
        EXPECT_EQ(sharpen, c.sharpen) << c.page;
        EXPECT_EQ(soften, c.soften) << c.page;
        EXPECT_EQ(SharpnessPageValue(sharpen, soften), c.page) << c.page;
    }
}

TEST(SharpenApplyRange, PiecewiseMapAndItsInverse) {
    EXPECT_EQ(ApplyRangeToValue(20), -19917);
    EXPECT_EQ(ApplyRangeToValue(0), -32767) << "-32767.5 truncated toward zero";
    EXPECT_EQ(ApplyRangeToValue(40), -7067) << "-7067.5 truncated toward zero";
    EXPECT_EQ(ApplyRangeToValue(50), 32767);
    for (int p : {0, 10, 20, 40, 45, 50})
        EXPECT_NEAR(ApplyRangeFromValue(ApplyRangeToValue(p)), p, 1) << p;
    EXPECT_EQ(LinearMap(60, 40, 50, 0, 1), -1) << "outside the span";
}

TEST(BrightnessValues, TonalRangeIndexOfAnyOtherValueIsTheGammaEntry) {
    EXPECT_EQ(TonalRangeIndex(18), 3);
    EXPECT_EQ(TonalRangeIndex(34), 2);
    EXPECT_EQ(TonalRangeIndex(50), 1);
    EXPECT_EQ(TonalRangeIndex(7), 0);
}

TEST(ToolTipText, WrapsAtTheFirstBlankAfterFortyCharactersAndCutsAt255) {
    const std::string solid(100, 'x');
    EXPECT_EQ(WrapToolTipText(solid), solid) << "no blank: not wrapped";
    const std::string words = std::string(41, 'a') + " " + std::string(10, 'b') + " c";
    EXPECT_EQ(WrapToolTipText(words), std::string(41, 'a') + "\n" + std::string(10, 'b') + " c");
    std::string longText;
    while (longText.size() < 400)
        longText += "mot ";
    const std::string wrapped = WrapToolTipText(longText);
    EXPECT_EQ(wrapped.size(), 255u);
    EXPECT_NE(wrapped.find('\n'), std::string::npos);
}

TEST(TypedValues, TrimmedNumbersEmptyIgnoredAndTextReadsAsZero) {
    int32_t v = -1;
    EXPECT_TRUE(ParseTypedInt(" 150 ", &v));
    EXPECT_EQ(v, 150);
    EXPECT_TRUE(ParseTypedInt("abc", &v));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(ParseTypedInt("   ", &v));
    float f = -1;
    EXPECT_TRUE(ParseTypedFloat("2,5", &f));
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_TRUE(ParseTypedFloat("-", &f));
    EXPECT_FLOAT_EQ(f, 0.0f);
}

TEST(MessagingCentre, PagesAreKeptOnceInPointerOrder) {
    EffectPageMessagingCenter centre;
    // Only the addresses count: the centre never calls a page here.
    IEffectPage* a = reinterpret_cast<IEffectPage*>(uintptr_t{0x3000});
    IEffectPage* b = reinterpret_cast<IEffectPage*>(uintptr_t{0x1000});
    centre.Register(a);
    centre.Register(b);
    centre.Register(a);
    EXPECT_EQ(centre.FirstRegisteredPage(), b);
    EXPECT_EQ(centre.NextRegisteredPage(b), a);
    EXPECT_EQ(centre.NextRegisteredPage(a), nullptr);
    centre.Unregister(b);
    EXPECT_EQ(centre.FirstRegisteredPage(), a);
    EXPECT_EQ(centre.GetTimeline(), nullptr);
}

TEST_F(EasyFxTest, RowValuesSwitchTheEffectOffAtFiftyAndOnAwayFromIt) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EXPECT_TRUE(SetOptimisationValue(76, 80, o));
    EXPECT_EQ(o->ple_FXValues[76], 19660);
    EXPECT_TRUE(IsObjectEffectActive(o, 76, 0));
    EXPECT_FALSE(SetOptimisationValue(76, 80, o)) << "the same value changes nothing";
    EXPECT_TRUE(SetOptimisationValue(76, 50, o));
    EXPECT_FALSE(IsObjectEffectActive(o, 76, 0));
    EXPECT_EQ(o->ple_FXValues[76], -1);

    EXPECT_TRUE(SetOptimisationValue(26, 49, o));
    EXPECT_EQ(o->ple_FXValues[19], -31457);
    EXPECT_TRUE(IsObjectEffectActive(o, 19, 0));
    EXPECT_FALSE(IsObjectEffectActive(o, 26, 0));
    EXPECT_TRUE(SetOptimisationValue(26, 51, o));
    EXPECT_TRUE(IsObjectEffectActive(o, 26, 0));
    EXPECT_FALSE(IsObjectEffectActive(o, 19, 0));
    EXPECT_EQ(GetOptimisationValue(26, o), 51);
}

TEST_F(EasyFxTest, SharpnessToggleWithBothValuesZeroSwitchesSharpenOnWithDefaults) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    o->ple_FXValues[26] = o->ple_FXValues[19] = 0;
    ToggleOptimisationRow(26, o);
    EXPECT_TRUE(IsObjectEffectActive(o, 26, 0));
    EXPECT_FALSE(IsObjectEffectActive(o, 19, 0));
    EXPECT_EQ(o->ple_FXValues[26], GetSFXDefaultValue(26, 0));
    EXPECT_EQ(o->ple_FXValues[19], GetSFXDefaultValue(19, 0));
    ToggleOptimisationRow(26, o);
    EXPECT_FALSE(IsObjectEffectActive(o, 26, 0));
    o->ple_FXValues[19] = 100;
    o->ple_FXValues[26] = -100;
    ToggleOptimisationRow(26, o);
    EXPECT_TRUE(IsObjectEffectActive(o, 19, 0)) << "the larger stored value wins";
}

TEST_F(EasyFxTest, SimpleItemMapsSlidersWritesValuesAndResets) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef item = SimpleFxItem::Make(o, 76);
    item->SetFromFader(0, 80.0, 100.0, false);
    EXPECT_NEAR(item->GetFaderPosition(0, 100.0), 80.0, 0.01);
    EXPECT_TRUE(IsObjectEffectActive(o, 76, 0));
    item->SetFromFader(0, item->GetDefaultFaderPosition(100.0), 100.0, false);
    EXPECT_FALSE(IsObjectEffectActive(o, 76, 0)) << "the default value switches the effect off";
    item->SetFromFader(0, 30.0, 100.0, false);
    item->ResetToDefault();
    EXPECT_FALSE(IsObjectEffectActive(o, 76, 0));
    EXPECT_EQ(o->ple_FXValues[76], GetSFXDefaultValue(76, 0));

    EXPECT_TRUE(item->IsSameItem(*SimpleFxItem::Make(o, 76).Get()));
    EXPECT_FALSE(item->IsSameItem(*SimpleFxItem::Make(o, 15).Get()));
}

TEST_F(EasyFxTest, StaticValueOverAKeyframeCurveAsksAndKeepsTheCurveWhenTold) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    EffectItemRef ref = SimpleFxItem::Make(o, 12);
    SimpleFxItem& item = *static_cast<SimpleFxItem*>(ref.Get());
    item.SetValue(48000, 5000, true);
    ASSERT_TRUE(item.HasCurve());
    EXPECT_EQ(item.GetValueAt(48000), 5000);
    static int asked = 0;
    asked = 0;
    SetReplaceCurveQuestion([] { return ++asked, false; });
    item.SetValue(0, 9000, false);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(item.HasCurve()) << "kept";
    SetReplaceCurveQuestion([] { return ++asked, true; });
    item.SetValue(0, 9000, false);
    EXPECT_FALSE(item.HasCurve());
    EXPECT_EQ(o->ple_FXValues[12], 9000);
}

TEST_F(EasyFxTest, CopyFromCarriesSwitchValueAndCurve) {
    PlayListEntry* from = Add(0, 0, 10, SI_VIDEO);
    PlayListEntry* to = Add(0, 10, 20, SI_PICTURE);
    EffectItemRef source = SimpleFxItem::Make(from, 44);
    static_cast<SimpleFxItem*>(source.Get())->SetEffectOn(true);
    from->ple_FXValues[44] = 1234;
    SimpleFxItem::Make(to, 44)->CopyFrom(from);
    EXPECT_TRUE(IsObjectEffectActive(to, 44, 0));
    EXPECT_EQ(to->ple_FXValues[44], 1234);
}

TEST_F(EasyFxTest, StepSelectorsSwitchOneEffectOfTheFamilyAndTheLastOneOnShows) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    SelectStep(o, kMoveEffects, 4);
    EXPECT_TRUE(IsObjectEffectActive(o, 29, 0));
    for (EffectParamId id : {33, 34, 35})
        EXPECT_FALSE(IsObjectEffectActive(o, id, 0)) << id;
    SelectStep(o, kQuantiseEffects, 2);
    EXPECT_TRUE(IsObjectEffectActive(o, 31, 0));
    EXPECT_FALSE(IsObjectEffectActive(o, 36, 0));
    SelectStep(o, kMoveEffects, 0);
    EXPECT_EQ(StepPosition(o, kMoveEffects), 0);
    SFXSetActive(o, 33);
    SFXSetActive(o, 35);
    EXPECT_EQ(StepPosition(o, kMoveEffects), 3);
}

TEST_F(EasyFxTest, InterlaceToggleTwiceLeavesTheObjectAsBefore) {
    PlayListEntry* o = Add(0, 0, 10, SI_VIDEO);
    o->ple_Flags |= PLE_SELECTED;
    const uint32_t flags = o->ple_FXFlags;
    EXPECT_TRUE(ToggleInterlaceInterpolation(arrangement));
    EXPECT_TRUE(IsInterlaceInterpolationOn(o));
    EXPECT_TRUE(ToggleInterlaceInterpolation(arrangement));
    EXPECT_EQ(o->ple_FXFlags, flags);
    EXPECT_FALSE(ToggleInterlaceInterpolation(static_cast<ProjektInfo*>(nullptr)));
}

TEST(LengthText, TypedSecondsAcceptADecimalCommaAndRefuseNothingPositive) {
    double s = 0;
    EXPECT_TRUE(ParseTypedSeconds(" 2,5 ", &s));
    EXPECT_DOUBLE_EQ(s, 2.5);
    for (const char* bad : {"0", "abc", "", "-3", "0,0"})
        EXPECT_FALSE(ParseTypedSeconds(bad, &s)) << bad;
    EXPECT_EQ(FormatLengthText(3.0, true), "3 s");
    EXPECT_EQ(FormatLengthText(3.0, false), "3.0");
}

TEST(SkinPaths, BitmapsInAnyCaseLieInTheProgramFolderAndAnEmptyNameIsNoPath) {
    std::string program = static_cast<const char*>(GetProgramFolder());
    if (!program.empty() && program.back() != '/')
        program += '/';
    EXPECT_EQ(ResolveSkinPath(""), "");
    EXPECT_EQ(ResolveSkinPath(nullptr), "");
    for (const char* name : {"Bitmaps/woxgui.4.0/a.ini", "bitmaps/woxgui.4.0/a.ini", "BITMAPS\\woxgui.4.0\\a.ini"})
        EXPECT_EQ(ResolveSkinPath(name), program + std::string(name).substr(0, 7) + "/woxgui.4.0/a.ini") << name;
    const std::string content = ResolveSkinPath("Default/Plotvane/x.ifx");
    EXPECT_NE(content.rfind(program + "Default", 0), 0u) << "not below the program folder: " << content;
    EXPECT_EQ(content.substr(content.size() - 22), "Default/Plotvane/x.ifx");
    EXPECT_EQ(ResolveSkinPath(("Bitmaps/" + std::string(2000, 'x')).c_str()).size(), 1024u);
}

TEST_F(EasyFxTest, VisibleEndStopsBeforeTheEndFadeOrAtTheNextObjectWhenItOverlaps) {
    PlayListEntry* first = Add(0, 0, 10, SI_VIDEO);
    PlayListEntry* second = Add(0, 8, 20, SI_VIDEO);
    first->ple_EndOffset = second->ple_EndOffset = 48000;
    EXPECT_EQ(GetObjectVisibleEnd(nullptr), -1);
    EXPECT_EQ(GetObjectVisibleEnd(first), 9 * 48000) << "its end before the fade";
    first->ple_Flags |= 0x80u;
    second->ple_Flags |= 0x80u;
    EXPECT_EQ(GetObjectVisibleEnd(first), 8 * 48000) << "until the next object starts";
    EXPECT_EQ(GetObjectVisibleEnd(second), 20 * 48000) << "the last one: its own end";
}

TEST_F(EasyFxTest, OutputAspectFactorOfTheCropWithThePixelAspectInvertedForTurnedPictures) {
    ProjektInfo source{};
    source.pi_AspectRatio = 16.0 / 15.0;
    PlayListEntry* picture = Add(0, 0, 10, SI_PICTURE);
    PlayListEntry* video = Add(0, 10, 20, SI_VIDEO);
    EXPECT_EQ(GetOutputAspectFactor(nullptr), 0.0);
    for (PlayListEntry* o : {picture, video}) {
        o->ple_PI = &source;
        o->ple_OrigSize[0] = 720;
        o->ple_OrigSize[1] = 576;
        SetPLECropRect(o, RECT{0, 0, 360, 576});
        o->ple_FXFlags |= 1; // a quarter turn
    }
    EXPECT_NEAR(GetOutputAspectFactor(video), 0.5 * 16.0 / 15.0, 1e-9) << "a video is not turned by it";
    EXPECT_NEAR(GetOutputAspectFactor(picture), 15.0 / 8.0, 1e-9);
    picture->ple_FXFlags ^= 3; // half a turn
    EXPECT_NEAR(GetOutputAspectFactor(picture), 0.5 * 16.0 / 15.0, 1e-9);
    picture->ple_OrigSize[1] = 0;
    picture->ple_OrigSize[0] = 0;
    picture->ple_PI = nullptr;
    EXPECT_EQ(GetOutputAspectFactor(picture), 0.0) << "no media size";
    video->ple_PI = nullptr;
}

namespace {

struct SuggestionCalls {
    static inline std::vector<std::pair<int32_t, int32_t>> calls;
    static int32_t Open(int32_t request, int32_t kind) {
        calls.emplace_back(request, kind);
        return 0;
    }
};

class CSuggestionPage : public CZezaFxBrightnessPage {
public:
    int changes = 0;
    void AfterExternalChange() override { ++changes; }
};

} // namespace

TEST(OnlineSuggestion, AbsentCatalogueDoesNothingElseThePageTakesWhatCame) {
    CSuggestionPage page;
    SuggestionCalls::calls.clear();
    SetDocumentNeighbourServices(nullptr);
    EXPECT_FALSE(OpenOnlineSuggestion(&page, 6));
    EXPECT_EQ(page.changes, 0) << "nothing came";
    DocumentNeighbours neighbours{};
    neighbours.openOnlineSuggestion = &SuggestionCalls::Open;
    SetDocumentNeighbourServices(&neighbours);
    EXPECT_TRUE(OpenOnlineSuggestion(&page, 6));
    SetDocumentNeighbourServices(nullptr);
    EXPECT_EQ(SuggestionCalls::calls, (std::vector<std::pair<int32_t, int32_t>>{{308, 6}}));
    EXPECT_EQ(page.changes, 1);
}
