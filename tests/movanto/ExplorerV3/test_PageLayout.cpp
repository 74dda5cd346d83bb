#include "ExplorerV3/ExplorerPageLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PageLayout, StoredRulesAreUsedOnlyWithinTheirRanges) {
    const std::string longName(128, 'N');
    struct Row {
        std::string text;
        bool usable;
    } rows[] = {
        {"IDC_BUTTON_A,IDC_BUTTON_B,1,4,0,8,128,0,-5,0,0", true},
        {"IDC_BUTTON_A,,1,4,0,8,128", true}, // no rectangle: all zero
        {"IDC_BUTTON_A,,0,0,0,0,0", true},
        {"IDC_BUTTON_A,,1,8,2,4,0x100", true},
        {"IDC_BUTTON_A,,3,4,0,8,128", false}, // left edge out of range
        {"IDC_BUTTON_A,,1,2,0,8,128", false},
        {"IDC_BUTTON_A,,1,4,0,8,64", false}, // a mode without bit 7 or 8
        {"IDC_BUTTON_A,,1,4,0", false},      // missing fields
        {"IDC_BUTTON_A,,1,4,0,8,WOXGUI_NOSUCH", false},
        {longName + ",,1,4,0,8,128", false},
        {"A,," + std::string(250, '1') + ",4,0,8,128", false},
        {"", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text.substr(0, 60));
        WOXLayoutRuleText rule;
        EXPECT_EQ(explorerv3::ParseStoredLayoutRule(r.text, &rule), r.usable);
    }
    WOXLayoutRuleText rule;
    ASSERT_TRUE(explorerv3::ParseStoredLayoutRule("IDC_BUTTON_A,IDC_BUTTON_B,1,4,0,8,128,0,-5,0,0", &rule));
    EXPECT_EQ(rule.reference, "IDC_BUTTON_B");
    EXPECT_EQ(rule.rcValues.top, -5);
}

} // namespace
