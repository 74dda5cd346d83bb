// Rotary knob and up-down arrow templates read through the template cache.
#include "WOXKnobTemplate.h"

#include "test_FaderTemplateCases.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// Feeds skin text to the template cache and compares the knob and spin button records that come
// out. A test passes its sections to Load, then fetches typed records by section name through Knob
// or Spin, which pass on the class name that the sections give as controlClass. SetUp registers
// both template classes after the base fixture's own set-up, so they are known before a test loads
// text. One test also calls ReadKnobTemplate on a record of its own, to see what a read resets and
// what it takes from a base.
class KnobTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterKnobTemplateClass());
        ASSERT_TRUE(RegisterSpinButtonTemplateClass());
    }
    const WOXKnobTemplate& Knob(const char* name) const { return Rec<WOXKnobTemplate>(name, "CWOX_Knob"); }
    const WOXSpinButtonTemplate& Spin(const char* name) const {
        return Rec<WOXSpinButtonTemplate>(name, "CWOX_SpinButtonCtrl");
    }
};

TEST_F(KnobTemplate, RangeStartsAt100_0_50OnEveryReadUnlessABaseGivesIt) {
    Load("[base]\n"
         "controlClass=CWOX_Knob\n"
         "backgroundKnobDib=dib2\n"
         "[derived]\n"
         "controlClass=CWOX_Knob\n"
         "baseTemplate=base\n"
         "[alone]\n"
         "controlClass=CWOX_Knob\n");
    // The knob control may change a record's range; a read without base starts it again.
    WOXKnobTemplate record;
    // Values unlike the expected 100, 0 and 50, so the checks below pass only if the read itself
    // wrote the three elements.
    record.nRange[0] = 7;
    record.nRange[1] = 8;
    record.nRange[2] = 9;
    ASSERT_TRUE(ReadKnobTemplate(entry->GetReader(), "alone", &record, entry.get()));
    EXPECT_EQ(record.nRange[0], 100);
    EXPECT_EQ(record.nRange[1], 0);
    EXPECT_EQ(record.nRange[2], 50);

    // The cast lets the test change the record that later reads use as their base. The 360 must
    // then turn up in the derived record, which shows that the range is taken from the base record
    // and not started at 100 again.
    auto& base = const_cast<WOXKnobTemplate&>(Knob("base"));
    base.nRange[0] = 360;
    ASSERT_TRUE(ReadKnobTemplate(entry->GetReader(), "derived", &record, entry.get()));
    EXPECT_EQ(record.nRange[0], 360);
    // The derived section names no background itself, so two.bmp can only come from the base's
    // backgroundKnobDib=dib2.
    EXPECT_EQ(DibName(record.pBackgroundDIB), "two.bmp");
}

TEST_F(KnobTemplate, KeysAreReadOnlyWithTheirOption) {
    // A row holds an option, the key lines it governs and a test that is true once those keys were
    // read. In the pivot row four numbers are given, and the first two, 16 and 17, become x and y.
    // The two lambdas at the end lend the shared helper this fixture's Load and Knob.
    templatetest::ExpectKeysReadOnlyWithTheirOption<WOXKnobTemplate>(
        "CWOX_Knob",
        {
            {"WOXK_OPT_INIT", "flags=WOXK_360DEGREES|WOXK_MOUSEROTATE\nplacement=0,0,32,32\n",
             [](const WOXKnobTemplate& r) { return r.dwFlags == 0x12 && r.rcPlacement.right == 32; }},
            {"WOXK_OPT_POSITIONINDICATORDIB", "PostionIndicatorDibPlacement=1,2,3,4\n",
             [](const WOXKnobTemplate& r) { return r.rcPositionIndicatorPlacement.bottom == 4; }},
            {"WOXK_OPT_PIVOTPOINT", "pivotPoint=16,17,99,99\n",
             [](const WOXKnobTemplate& r) { return r.ptPivot.x == 16 && r.ptPivot.y == 17; }},
            {"WOXK_OPT_KNOBDIB", "knobDibPlacement=1,2,3,4\n",
             [](const WOXKnobTemplate& r) { return r.rcKnobPlacement.right == 3; }},
            {"WOXK_OPT_KNOBCOLOR", "colorPen=1,2,3\ncolorDefault=4,5,6\n",
             [](const WOXKnobTemplate& r) { return r.crPen == RGB(1, 2, 3) && r.crDefault == RGB(4, 5, 6); }},
            {"WOXK_OPT_NEEDLEREDUCTION", "needleReduction= -4px\n",
             [](const WOXKnobTemplate& r) { return r.nNeedleReduction == -4; }},
        },
        [this](const std::string& text) { Load(text); },
        [this](const char* name) -> const WOXKnobTemplate& { return Knob(name); });
}

TEST_F(KnobTemplate, SpinPlacementsAndBordersServeAllThreeStatesOfOneArrow) {
    Load("[spin]\n"
         "controlClass=CWOX_SpinButtonCtrl\n"
         "pressedDownSpinButtonDib=dib1\n"
         "options=WOXSP_OPT_SETDIBS\n"
         "optionsToAdd=WOXSP_OPT_INIT\n"
         "flags=WOXSP_FLAG_NOOVERLAP\n"
         "correction=1,1,1,1\n"
         "placementUp=0,0,16,8\n"
         "bordersDown=1,2,3,4\n"
         "[ungated]\n"
         "controlClass=CWOX_SpinButtonCtrl\n"
         "placementUp=0,0,16,8\n");
    const WOXSpinButtonTemplate& spin = Spin("spin");
    EXPECT_EQ(spin.dwOptions, WOXSP_OPT_SETDIBS); // no options to add for this class
    EXPECT_EQ(spin.dwFlags, 2u);
    EXPECT_EQ(spin.rcCorrection.left, 1);
    // Even indexes belong to the up arrow and odd ones to the down arrow, as the loop reads them.
    // Index 3 is the one image that the section names, by pressedDownSpinButtonDib=dib1.
    const char* const expectedDibs[WOXSP_IMAGE_COUNT] = {"std.bmp", "std.bmp",    "press.bmp",
                                                         "one.bmp", "hilite.bmp", "hilite.bmp"};
    for (int i = 0; i < WOXSP_IMAGE_COUNT; ++i) {
        // The section gives a placement for up and borders for down, so a value that reached the
        // wrong arrow shows. At i = 2 the placement is 0,0,16,8 and the borders are empty; at i =
        // 3 the placement is empty and the borders are 1,2,3,4.
        bool up = i % 2 == 0;
        EXPECT_EQ(DibName(spin.pDIBs[i]), expectedDibs[i]) << i;
        EXPECT_TRUE(SameRect(spin.rcPlacements[i], up ? RECT{0, 0, 16, 8} : RECT{})) << i;
        EXPECT_TRUE(SameRect(spin.rcBorders[i], up ? RECT{} : RECT{1, 2, 3, 4})) << i;
    }
    // The same placementUp line, but in a section without an options line: the key is not taken
    // and the rectangle stays empty.
    EXPECT_TRUE(SameRect(Spin("ungated").rcPlacements[WOXSP_DEFAULT_UP], RECT{}));
}

} // namespace
