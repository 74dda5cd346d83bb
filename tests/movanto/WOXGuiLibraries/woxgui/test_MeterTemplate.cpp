// Level meter templates read through the template cache.
#include "WOXMeterTemplate.h"

#include "test_FaderTemplateCases.h"
#include "test_TemplateSkin.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using templatetest::DibName;

namespace {

// Adds the peak meter class to the skin fixture, so that sections with
// controlClass=CWOX_PeakMeterCtrl can be read into WOXPeakMeterTemplate records by name.
class MeterTemplate : public templatetest::SkinTest {
protected:
    void SetUp() override {
        SkinTest::SetUp();
        ASSERT_TRUE(RegisterPeakMeterTemplateClass());
    }
    const WOXPeakMeterTemplate& Meter(const char* name) const {
        return Rec<WOXPeakMeterTemplate>(name, "CWOX_PeakMeterCtrl");
    }
};

TEST_F(MeterTemplate, RangeZeroKeepsTheRangeAndUngatedKeysAlwaysRead) {
    Load("[zero]\n"
         "controlClass=CWOX_PeakMeterCtrl\n"
         "range=0\n"
         "[set]\n"
         "controlClass=CWOX_PeakMeterCtrl\n"
         "ledPeakmeterDib=dib1\n"
         "range=60\n"
         "flags=WOXP_HORIZONTAL|WOXP_LOGARITHMIC\n"
         "placement=0,0,200,10\n");
    WOXPeakMeterTemplate record;
    // 96 is planted so that a skipped key can be told from a written one: had range=0 been stored,
    // fRange would now be 0. That is why this section is read into a local record and not fetched
    // through Meter.
    record.fRange = 96.0f;
    ASSERT_TRUE(ReadPeakMeterTemplate(entry->GetReader(), "zero", &record, entry.get()));
    EXPECT_EQ(record.fRange, 96.0f);
    const WOXPeakMeterTemplate& set = Meter("set");
    // The section has no options key, so range, flags, placement and ledPeakmeterDib are shown to
    // be read without any option.
    EXPECT_EQ(set.fRange, 60.0f);
    // The two flag names are OR-ed into 4 + 1.
    EXPECT_EQ(set.dwFlags, 5u);
    EXPECT_EQ(set.rcPlacement.right, 200);
    EXPECT_EQ(DibName(set.pLedDIB), "one.bmp");
    // No background key is given, yet a picture is expected: the field falls back to std.bmp.
    EXPECT_EQ(DibName(set.pBackgroundDIB), "std.bmp");
}

TEST_F(MeterTemplate, KeysAreReadOnlyWithTheirOption) {
    // Each row holds an option name, the keys that belong to it and a predicate that recognises
    // their values in the record. The two lambdas at the end lend the helper this fixture's Load
    // and Meter, as it has no access to them itself. A new gated key needs both its text and a
    // term in the predicate.
    templatetest::ExpectKeysReadOnlyWithTheirOption<WOXPeakMeterTemplate>(
        "CWOX_PeakMeterCtrl",
        {
            {"WOXPM_OPT_PREGENERIC", "genericOffset=1,2,3,4\ngenericType=WOXP_GENERIC_DEFAULT\n",
             [](const WOXPeakMeterTemplate& r) {
                 // The symbolic name WOXP_GENERIC_DEFAULT is read as the number 1.
                 return r.rcGenericOffset.left == 1 && r.dwGenericType == 1;
             }},
            {"WOXPM_OPT_PREGENERICSTRUCT", "genericStruct.inner=1,1,2,2\n",
             [](const WOXPeakMeterTemplate& r) { return r.genericStruct.inner.right == 2; }},
            // 16-bit members keep the low 16 bits.
            {"WOXPM_OPT_MAXCOLOR", "maxColor=255,0,0\nmaxThickness=65539\nmaxGap=-2\n",
             [](const WOXPeakMeterTemplate& r) {
                 // 65539 is 65536 + 3, so the low 16 bits leave 3. -2 fits a signed 16-bit member
                 // and comes back unchanged.
                 return r.crMax == RGB(255, 0, 0) && r.nMaxThickness == 3 && r.nMaxGap == -2;
             }},
            {"WOXPM_OPT_MAXGAPS", "maxDeflate=1,2,3,4\n",
             [](const WOXPeakMeterTemplate& r) { return r.rcMaxDeflate.bottom == 4; }},
            {"WOXPM_OPT_SETBARS",
             "barCount=20\nbarThickness=2\nbarDistance=1\nbarOffset=3\nbarSeparationColor=9,9,9\n",
             [](const WOXPeakMeterTemplate& r) {
                 return r.nBarCount == 20 && r.nBarThickness == 2 && r.nBarDistance == 1 &&
                        r.nBarOffset == 3 && r.crBarSeparation == RGB(9, 9, 9);
             }},
            {"WOXPM_OPT_HIGHLOWPOS", "headBuffer=5\nhighPos=80\nlowPos=10\nhighLevel=-3\nlowLevel=-40\n",
             [](const WOXPeakMeterTemplate& r) {
                 // The two levels are negative on purpose: the sign has to survive the reading.
                 return r.nHeadBuffer == 5 && r.nHighPos == 80 && r.nLowPos == 10 && r.nHighLevel == -3 &&
                        r.nLowLevel == -40;
             }},
            {"WOXPM_OPT_RECOILPARAMETERS",
             "recoilDelayLevel=1\nrecoilAccelerationLevel=2\nrecoilDelayPeak=3\nrecoilAccelerationPeak=4\n",
             [](const WOXPeakMeterTemplate& r) {
                 return r.nRecoilDelayLevel == 1 && r.nRecoilAccelerationLevel == 2 &&
                        r.nRecoilDelayPeak == 3 && r.nRecoilAccelerationPeak == 4;
             }},
        },
        [this](const std::string& text) { Load(text); },
        [this](const char* name) -> const WOXPeakMeterTemplate& { return Meter(name); });
}

} // namespace
