// Slider templates read through the template cache: bitmaps, base templates, option-gated keys;
// and the option names of every value-control record checked against the name table.
#include "WOXFaderTemplate.h"

#include "WOXColorPickerTemplate.h"
#include "WOXKnobTemplate.h"
#include "WOXMeterTemplate.h"
#include "WOXStringAndIntTable.h"
#include "test_FaderTemplateCases.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// Gives the tests a skin loaded from text, with the slider class known to the template cache.
class FaderTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        // The class has to be registered before a test calls Load, since sections that name
        // CWOX_Fader depend on its reader.
        ASSERT_TRUE(RegisterFaderTemplateClass());
    }
    // Looks a record up by section name; the section must have been loaded with the slider class.
    const WOXFaderTemplate& Fader(const char* name) const {
        return Rec<WOXFaderTemplate>(name, "CWOX_Fader");
    }
};

// Skin texts name option bits, and the name table turns these names into numbers. An entry that
// disagrees with the constant in the code would switch on a different group of keys without any
// error.
TEST(ValueControlTemplateNames, OptionBitsAgreeWithTheNameTable) {
    ASSERT_NE(g_pWOXStringAndIntTable, nullptr);
    struct Name {
        const char* name;
        DWORD value;
    } names[] = {
        {"WOXF_OPT_PREGENERIC", WOXF_OPT_PREGENERIC},
        {"WOXF_OPT_PREGENERICSTRUCT", WOXF_OPT_PREGENERICSTRUCT},
        {"WOXF_OPT_BKGDIB", WOXF_OPT_BKGDIB},
        {"WOXF_OPT_BKGDEF", WOXF_OPT_BKGDEF},
        {"WOXF_OPT_THUMBDIB", WOXF_OPT_THUMBDIB},
        {"WOXF_OPT_THUMBDEF", WOXF_OPT_THUMBDEF},
        {"WOXF_OPT_THUMBDIS", WOXF_OPT_THUMBDIS},
        {"WOXF_OPT_THUMBMARGINS", WOXF_OPT_THUMBMARGINS},
        {"WOXF_OPT_PREGENERICSTRUCT_THUMB", WOXF_OPT_PREGENERICSTRUCT_THUMB},
        {"WOXF_OPT_POSITIONINDICATORDIB", WOXF_OPT_POSITIONINDICATORDIB},
        {"WOXF_OPT_PREGENERICSTRUCT_INDICATOR", WOXF_OPT_PREGENERICSTRUCT_INDICATOR},
        {"WOXF_OPT_THUMBAREAS", WOXF_OPT_THUMBAREAS},
        {"WOXF_OPT_MINTHUMBSIZE", WOXF_OPT_MINTHUMBSIZE},
        {"WOXK_OPT_INIT", WOXK_OPT_INIT},
        {"WOXK_OPT_KNOBCOLOR", WOXK_OPT_KNOBCOLOR},
        {"WOXK_OPT_NEEDLEREDUCTION", WOXK_OPT_NEEDLEREDUCTION},
        {"WOXK_OPT_POSITIONINDICATORDIB", WOXK_OPT_POSITIONINDICATORDIB},
        {"WOXK_OPT_KNOBDIB", WOXK_OPT_KNOBDIB},
        {"WOXK_OPT_PIVOTPOINT", WOXK_OPT_PIVOTPOINT},
        {"WOXSP_OPT_INIT", WOXSP_OPT_INIT},
        {"WOXSP_OPT_SETDIBS", WOXSP_OPT_SETDIBS},
        {"WOXPM_OPT_PREGENERIC", WOXPM_OPT_PREGENERIC},
        {"WOXPM_OPT_PREGENERICSTRUCT", WOXPM_OPT_PREGENERICSTRUCT},
        {"WOXPM_OPT_MAXCOLOR", WOXPM_OPT_MAXCOLOR},
        {"WOXPM_OPT_MAXGAPS", WOXPM_OPT_MAXGAPS},
        {"WOXPM_OPT_SETBARS", WOXPM_OPT_SETBARS},
        {"WOXPM_OPT_HIGHLOWPOS", WOXPM_OPT_HIGHLOWPOS},
        {"WOXPM_OPT_RECOILPARAMETERS", WOXPM_OPT_RECOILPARAMETERS},
        {"WOXCW_OPT_INIT", WOXCW_OPT_INIT},
        {"WOXCW_OPT_RETICLE_GRAPHICS", WOXCW_OPT_RETICLE_GRAPHICS},
        {"WOXCW_OPT_BACKGROUND_COLOR", WOXCW_OPT_BACKGROUND_COLOR},
        {"WOXCW_OPT_LINE_COLOR", WOXCW_OPT_LINE_COLOR},
        {"WOXCW_OPT_RETICLE_OFFSET", WOXCW_OPT_RETICLE_OFFSET},
        {"WOXCW_OPT_SET_L_VALUE", WOXCW_OPT_SET_L_VALUE},
        {"WOXFTC_OPTION_INIT", WOXFTC_OPTION_INIT},
    };
    // The cast brings the table's value to the type of the constants, so that a high bit does not
    // compare as a negative number. The name is printed because the numbers alone would not tell
    // which entry is wrong.
    for (const Name& n : names)
        EXPECT_EQ(static_cast<DWORD>(g_pWOXStringAndIntTable->GetValue(n.name)), n.value) << n.name;
}

// The six readers share one contract: a missing argument or a missing name table gives false, not
// a crash.
TEST_F(FaderTemplate, EveryValueControlReaderRefusesNullArgumentsAndAMissingNameTable) {
    Load("[t]\nflags=WOXF_HORIZONTAL\n"); // no class: read here by hand
    WOXFaderTemplate fader;
    WOXKnobTemplate knob;
    WOXSpinButtonTemplate spin;
    WOXPeakMeterTemplate meter;
    WOXColorWheelTemplate wheel;
    WOXFarbTafelTemplate table;
    // The lambdas bring the different record types to one signature of reader and entry, so the
    // same checks run over all six.
    templatetest::ExpectReadersRefuseNullArgumentsAndAMissingNameTable(
        entry.get(),
        {
            {"fader", [&](auto* r, auto* e) { return ReadFaderTemplate(r, "t", &fader, e); }},
            {"knob", [&](auto* r, auto* e) { return ReadKnobTemplate(r, "t", &knob, e); }},
            {"spin", [&](auto* r, auto* e) { return ReadSpinButtonTemplate(r, "t", &spin, e); }},
            {"meter", [&](auto* r, auto* e) { return ReadPeakMeterTemplate(r, "t", &meter, e); }},
            {"wheel", [&](auto* r, auto* e) { return ReadColorWheelTemplate(r, "t", &wheel, e); }},
            {"table", [&](auto* r, auto* e) { return ReadFarbTafelTemplate(r, "t", &table, e); }},
        });
    // The section name and the record are fixed inside the lambdas, so these two null cases are
    // tried separately.
    CWOXIniFileReader* reader = entry->GetReader();
    EXPECT_FALSE(ReadFaderTemplate(reader, nullptr, &fader, entry.get()));
    EXPECT_FALSE(ReadKnobTemplate(reader, "t", nullptr, entry.get()));
    // The value 1 is WOXF_HORIZONTAL from the text. It also shows that the refused call with a
    // null name did not clear the record.
    EXPECT_EQ(fader.dwFlags, 1u);
}

TEST_F(FaderTemplate, DerivedSliderTakesItsBasesBitmapsAndAddsItsOwnKeys) {
    // The derived section stands before its base, so the result must not depend on their order in
    // the text. The base also spells its class in lower case, and it still has to be recognised as
    // a slider.
    Load("[thumb]\n"
         "controlClass=CWOX_Fader\n"
         "baseTemplate=plain\n"
         "thumbFaderDib=dib3\n"
         "optionsToAdd=WOXF_OPT_THUMBDIB\n"
         "thumbDIB.placement=0,0,8,20\n"
         "[plain]\n"
         "controlClass=cwox_fader\n"
         "backgroundFaderDib=dib1\n"
         "flags=WOXF_HORIZONTAL|WOXF_ZOOMFADER\n"
         "options=WOXF_OPT_BKGDIB\n"
         "backgroundDIB.placement=0,0,100,20\n");
    EXPECT_TRUE(Entry("thumb").resolved);
    // The base names a background bitmap only, and its other three pictures are expected to come
    // from defaults. The derived section names dib3 for its thumb but ends up with the base's
    // press.bmp, because copying the base overwrites the bitmap read before.
    const WOXFaderTemplate& plain = Fader("plain");
    const WOXFaderTemplate& thumb = Fader("thumb");
    EXPECT_EQ(DibName(plain.pBackgroundDIB), "one.bmp");
    EXPECT_EQ(DibName(plain.pThumbDIB), "press.bmp");
    EXPECT_EQ(DibName(plain.pThumbDisabledDIB), "disabled.bmp");
    EXPECT_EQ(DibName(plain.pPositionIndicatorDIB), "std.bmp");
    // The base copy comes after the bitmap keys.
    EXPECT_EQ(DibName(thumb.pThumbDIB), "press.bmp");
    EXPECT_EQ(DibName(thumb.pBackgroundDIB), "one.bmp");
    // optionsToAdd is combined with the inherited options, where a plain options key would stand
    // for the whole set.
    EXPECT_EQ(thumb.dwOptions, WOXF_OPT_BKGDIB | WOXF_OPT_THUMBDIB);
    // The derived section has no flags key, so both bits come from the base.
    EXPECT_EQ(thumb.dwFlags, 0x2000001u);
    EXPECT_TRUE(SameRect(thumb.rcBackgroundPlacement, RECT{0, 0, 100, 20}));
    // This placement is read after the base has been copied, otherwise the base's empty rectangle
    // would replace it. It also needs the option bit added in the same section.
    EXPECT_TRUE(SameRect(thumb.rcThumbPlacement, RECT{0, 0, 8, 20}));
    // The copy goes one way: the key of the derived section leaves the base record alone.
    EXPECT_TRUE(SameRect(plain.rcThumbPlacement, RECT{}));
}

// A base is copied as a whole record, which only works between records of the same class, so a
// button cannot serve as base for a slider.
TEST_F(FaderTemplate, BaseOfAnotherClassIsNotCopiedAndLeavesTheSliderUnresolved) {
    Load("[button]\n"
         "controlClass=CWOX_UniButton\n"
         "flags=WOXB_RADIO\n"
         "[slider]\n"
         "controlClass=CWOX_Fader\n"
         "baseTemplate=button\n"
         "minThumbSize=3\n"
         "options=WOXF_OPT_MINTHUMBSIZE\n");
    // The section stays marked as unresolved, yet its record exists and can be used.
    EXPECT_FALSE(Entry("slider").resolved);
    // None of the button's flags may arrive in the slider.
    EXPECT_EQ(Fader("slider").dwFlags, 0u);
    // The slider's own keys are still read after the base has been rejected.
    EXPECT_EQ(Fader("slider").nMinThumbSize, 3);
}

// Each row names an option, the key lines that belong to it and a check on the record that holds
// once these keys are read. The checks look for values that an empty record does not have, so a
// skipped key cannot pass by accident. A new option-gated key needs its own row here.
TEST_F(FaderTemplate, KeysAreReadOnlyWithTheirOption) {
    templatetest::ExpectKeysReadOnlyWithTheirOption<WOXFaderTemplate>(
        "CWOX_Fader",
        {
            {"WOXF_OPT_PREGENERIC", "genericOffset=1,2,3,4\ngenericType=WOXF_GENERIC_GRAPHICS\n",
             [](const WOXFaderTemplate& r) {
                 // Rectangles are written as left, top, right, bottom, so the fourth number of
                 // 1,2,3,4 ends up in bottom; the rows below rely on the same order for top 2 and
                 // right 3.
                 return r.rcGenericOffset.bottom == 4 && r.dwGenericType == 0x8000;
             }},
            {"WOXF_OPT_PREGENERICSTRUCT", "genericBackground.borders=2,2,2,2\n",
             [](const WOXFaderTemplate& r) { return r.genericBackground.borders.left == 2; }},
            {"WOXF_OPT_PREGENERICSTRUCT_THUMB", "genericThumb.center=WOXDIB_IMG_STRETCH\n",
             [](const WOXFaderTemplate& r) { return r.genericThumb.center == WOXDIB_IMG_STRETCH; }},
            {"WOXF_OPT_PREGENERICSTRUCT_INDICATOR", "genericIndicator.source=0,0,5,5\n",
             [](const WOXFaderTemplate& r) { return r.genericIndicator.source.right == 5; }},
            {"WOXF_OPT_BKGDEF", "backgroundDefaultDIB.placement=1,1,9,9\n",
             [](const WOXFaderTemplate& r) { return r.rcBackgroundDefaultPlacement.right == 9; }},
            {"WOXF_OPT_THUMBDEF", "thumbDIBDefault.placement=1,1,9,9\n",
             [](const WOXFaderTemplate& r) { return r.rcThumbDefaultPlacement.right == 9; }},
            {"WOXF_OPT_THUMBDIS", "thumbDIBDisabled.placement=1,1,9,9\n",
             [](const WOXFaderTemplate& r) { return r.rcThumbDisabledPlacement.right == 9; }},
            {"WOXF_OPT_THUMBMARGINS", "thumbMargins=1,2,3,4\n",
             [](const WOXFaderTemplate& r) { return r.rcThumbMargins.top == 2; }},
            {"WOXF_OPT_THUMBAREAS", "thumbAreas=1,2,3,4\n",
             [](const WOXFaderTemplate& r) { return r.rcThumbAreas.right == 3; }},
            {"WOXF_OPT_MINTHUMBSIZE", "minThumbSize=12\n",
             [](const WOXFaderTemplate& r) { return r.nMinThumbSize == 12; }},
            {"WOXF_OPT_POSITIONINDICATORDIB", "postionIndicatorDib.placement=0,0,4,4\n",
             [](const WOXFaderTemplate& r) { return r.rcPositionIndicatorPlacement.right == 4; }},
        },
        [this](const std::string& text) { Load(text); },
        [this](const char* name) -> const WOXFaderTemplate& { return Fader(name); });
}

} // namespace
