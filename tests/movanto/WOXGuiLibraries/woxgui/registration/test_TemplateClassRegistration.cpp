// A program of its own: nothing else in it registers template classes before the test looks.
#include "WOXBeautyDialogDesigner.h"
#include "WOXTemplateCache.h"
#include "WOXTemplateClasses.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

const char* const kBuiltInClasses[] = {
    "CWOX_UniButton",  "CWOX_Static",        "CWOX_ColorFrame",     "CWOX_BeautyDialog",
    "CWOX_Fader",      "CWOX_Knob",          "CWOX_SpinButtonCtrl", "CWOX_PeakMeterCtrl",
    "CWOX_ColorWheel", "CWOX_FarbTafelCtrl", "CWOX_Edit",           "CWOX_RichEditCtrlEx",
    "CWOX_ListBox",    "CWOX_ScrollBar",     "CWOX_ComboBox",       "CWOX_DateTimeCtrl",
    "CWOX_Menu",
};

int RegisteredCount() {
    int n = 0;
    for (const char* name : kBuiltInClasses)
        n += IsControlTemplateClassRegistered(name) ? 1 : 0;
    return n;
}

// The designer links every class reader (and with it any static initialiser one might have): no
// class is registered until the designer loads its first description, and then every one is.
TEST(TemplateClassRegistration, NoClassRegistersAtStartAndTheDesignerRegistersEveryOne) {
    EXPECT_EQ(RegisteredCount(), 0);
    testsupport::ScopedTempDir dir;
    CWOX_BeautyDialogDesigner designer;
    EXPECT_FALSE(designer.LoadDescription((dir.str() + "/").c_str(), "missing.ini", nullptr));
    for (const char* name : kBuiltInClasses)
        EXPECT_TRUE(IsControlTemplateClassRegistered(name)) << name;
    EXPECT_FALSE(IsControlTemplateClassRegistered("CWOX_NoSuchControl"));
    EXPECT_TRUE(RegisterBuiltInTemplateClasses()); // again: no harm
    EXPECT_EQ(RegisteredCount(), static_cast<int>(std::size(kBuiltInClasses)));
}

} // namespace
