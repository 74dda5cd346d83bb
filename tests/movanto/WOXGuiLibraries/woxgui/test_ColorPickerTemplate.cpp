// Hue wheel and colour table templates read through the template cache.
#include "WOXColorPickerTemplate.h"

#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <string>

using templatetest::DibName;
using templatetest::SameRect;

namespace {

// Loads small template descriptions as text and checks the records that the cache builds from them
// for the colour wheel and the colour table. SetUp registers both template classes after the base
// fixture is ready, and each test then calls Load once and looks its sections up by name. The two
// classes differ in how they treat a base template: a wheel with an unsuitable base stays
// unresolved, while a table is resolved whatever its base is.
class ColorPickerTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterColorWheelTemplateClass());
        ASSERT_TRUE(RegisterFarbTafelTemplateClass());
    }
    const WOXColorWheelTemplate& Wheel(const char* name) const {
        return Rec<WOXColorWheelTemplate>(name, "CWOX_ColorWheel");
    }
    const WOXFarbTafelTemplate& Table(const char* name) const {
        return Rec<WOXFarbTafelTemplate>(name, "CWOX_FarbTafelCtrl");
    }
};

TEST_F(ColorPickerTemplate, LightnessIsTheValueOver255ClampedToZeroAndOne) {
    // 128 gives 128 / 255 = 0.502, while 300 would give 1.18 and is cut to 1, and -5 is cut to 0.
    // A missing key leaves full lightness.
    struct Case {
        const char* value; // nullptr: no key
        float lightness;
    } cases[] = {{"128", 128.0f / 255.0f}, {"300", 1.0f}, {"255", 1.0f}, {"-5", 0.0f}, {"0", 0.0f},
                 {nullptr, 1.0f}};
    std::string text;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Sections are named w0, w1 and so on, so the index leads from a record back to its case.
        text += "[w" + std::to_string(i) + "]\ncontrolClass=CWOX_ColorWheel\noptions=WOXCW_OPT_SET_L_VALUE\n";
        if (cases[i].value)
            text += std::string("lValue=") + cases[i].value + "\n";
    }
    // Without the option the key is not read: lValue=0 would give 0, but the lightness stays 1.
    text += "[ungated]\ncontrolClass=CWOX_ColorWheel\nlValue=0\n";
    Load(text);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FLOAT_EQ(Wheel(("w" + std::to_string(i)).c_str()).fLightness, cases[i].lightness)
            << (cases[i].value ? cases[i].value : "missing");
    EXPECT_EQ(Wheel("ungated").fLightness, 1.0f);
}

TEST_F(ColorPickerTemplate, WheelTakesItsBaseButNotTheBasesReticleOffset) {
    // The derived section uses optionsToAdd, which extends the inherited options instead of
    // replacing them. That brings in its own reticle placement and background colour, while the
    // line colour and bitmap come from the base.
    Load("[base]\n"
         "controlClass=CWOX_ColorWheel\n"
         "backgroundKnobDib=dib1\n"
         "options=WOXCW_OPT_RETICLE_OFFSET|WOXCW_OPT_LINE_COLOR|WOXCW_OPT_INIT\n"
         "reticleOffset=9\n"
         "lineColor=1,2,3\n"
         "flags=WOXCW_FLG_ANTIALIASED_BACKGROUND\n"
         "[derived]\n"
         "controlClass=CWOX_ColorWheel\n"
         "baseTemplate=base\n"
         "optionsToAdd=WOXCW_OPT_RETICLE_GRAPHICS|WOXCW_OPT_BACKGROUND_COLOR\n"
         "reticle.placement=0,0,9,9\n"
         "backgroundColor=4,5,6\n"
         "[wrongBase]\n"
         "controlClass=CWOX_ColorWheel\n"
         "baseTemplate=table\n"
         "[table]\n"
         "controlClass=CWOX_FarbTafelCtrl\n");
    const WOXColorWheelTemplate& base = Wheel("base");
    const WOXColorWheelTemplate& derived = Wheel("derived");
    EXPECT_EQ(base.nReticleOffset, 9);
    EXPECT_EQ(base.dwFlags, 4u);
    EXPECT_TRUE(Entry("derived").resolved);
    EXPECT_EQ(derived.nReticleOffset, 0); // the option is inherited, the key is not
    EXPECT_EQ(derived.crLine, RGB(1, 2, 3));
    EXPECT_EQ(derived.crBackground, RGB(4, 5, 6));
    EXPECT_TRUE(SameRect(derived.rcReticlePlacement, RECT{0, 0, 9, 9}));
    EXPECT_EQ(DibName(derived.pBackgroundDIB), "one.bmp");
    // The named base exists but belongs to another control class, and that leaves the wheel
    // unresolved.
    EXPECT_FALSE(Entry("wrongBase").resolved);
}

TEST_F(ColorPickerTemplate, ColourTableNeverWaitsForItsBase) {
    Load("[early]\n"
         "controlClass=CWOX_FarbTafelCtrl\n"
         "baseTemplate=late\n"
         "[late]\n"
         "controlClass=CWOX_FarbTafelCtrl\n"
         "options=WOXFTC_OPTION_INIT\n"
         "placement=0,0,50,50\n"
         "flags=WOXFTC_FLAG_BITMAPSIZE\n"
         "[missing]\n"
         "controlClass=CWOX_FarbTafelCtrl\n"
         "baseTemplate=nowhere\n"
         "backgroundFarbTafelDib=dib2\n"
         "[after]\n"
         "controlClass=CWOX_FarbTafelCtrl\n"
         "baseTemplate=late\n");
    for (const char* name : {"early", "missing", "after"})
        EXPECT_TRUE(Entry(name).resolved) << name;
    // The order in the file decides: early and after name the same base, but late is already
    // loaded when after is read, so after alone gets its flag and its width of 50.
    EXPECT_EQ(Table("early").dwOptions, 0u); // its base came later in the file
    EXPECT_EQ(Table("early").rcPlacement.right, 0);
    EXPECT_EQ(Table("after").dwFlags, 1u);
    EXPECT_EQ(Table("after").rcPlacement.right, 50);
    // An unknown base does not stop the section's own keys from being read.
    EXPECT_EQ(DibName(Table("missing").pBackgroundDIB), "two.bmp");
    EXPECT_EQ(Table("missing").nControlDefaults[2], 101);
}

} // namespace
