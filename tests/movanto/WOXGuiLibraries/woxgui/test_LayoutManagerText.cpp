// Placement rules as text: fields, symbolic codes through the name table, the optional four
// values, and texts that must be skipped.
#include "WOXLayoutManagerText.h"

#include "WOXGuiConstants.h"
#include "test_LayoutManagerRect.h"

#include <gtest/gtest.h>

namespace {

TEST(LayoutManagerText, ParsesNamesNumbersAndExpressions) {
    struct Case {
        const char* text;
        const char* control;
        const char* reference;
        UINT l, t, r, b;
        DWORD flags;
        RECT values;
    };
    const Case cases[] = {
        {"IDC_A,IDC_B,WOXGUI_LEFT,WOXGUI_BOTTOM,0,0,WOXGUI_SIZEX,0,-5,0,0",
         "IDC_A",
         "IDC_B",
         1,
         8,
         0,
         0,
         0x80,
         {0, -5, 0, 0}},
        {" IDC_A , , 1 , 4 , 2 , 8 , 0x180 ", "IDC_A", "", 1, 4, 2, 8, 0x180, {0, 0, 0, 0}},
        {"IDC_A,,WOXGUI_LEFT|WOXGUI_PERCENT_WIDTH,WOXGUI_NONE,0,0,WOXGUI_SIZEX | WOXGUI_CENTERY,25,0,75,0",
         "IDC_A",
         "",
         0x11,
         0,
         0,
         0,
         0x480,
         {25, 0, 75, 0}},
        {"IDC_A,,1,4,0,0,0,1,2,3", "IDC_A", "", 1, 4, 0, 0, 0, {0, 0, 0, 0}}, // three values: none used
        {"IDC_A,,1,4,0,0,WOXGUI_CENTER,-2147483648,2147483647,0,0",
         "IDC_A",
         "",
         1,
         4,
         0,
         0,
         0x600,
         {-2147483647 - 1, 2147483647, 0, 0}},
    };
    for (const Case& c : cases) {
        WOXLayoutRuleText rule;
        ASSERT_TRUE(ParseLayoutRuleText(c.text, rule)) << c.text;
        EXPECT_EQ(rule.control, c.control) << c.text;
        EXPECT_EQ(rule.reference, c.reference) << c.text;
        EXPECT_EQ(rule.nLeftEdge, c.l) << c.text;
        EXPECT_EQ(rule.nTopEdge, c.t) << c.text;
        EXPECT_EQ(rule.nRightEdge, c.r) << c.text;
        EXPECT_EQ(rule.nBottomEdge, c.b) << c.text;
        EXPECT_EQ(rule.dwFlags, c.flags) << c.text;
        EXPECT_EQ(RectText(rule.rcValues), RectText(c.values)) << c.text;
    }
}

TEST(LayoutManagerText, RefusesIncompleteOrUnresolvableTexts) {
    const char* refused[] = {
        "",
        "IDC_A,,1,4,0,0",                    // field 7 missing
        ",IDC_B,1,4,0,0,0",                  // no control
        "IDC_A,,1,,0,0,0",                   // empty code
        "IDC_A,,WOXGUI_LEFTX,4,0,0,0",       // unknown name
        "IDC_A,,WOXGUI_LEFT|,4,0,0,0",       // dangling "|"
        "IDC_A,,1x,4,0,0,0",                 // malformed number
        "IDC_A,,-1,4,0,0,0",                 // negative code
        "IDC_A,,99999999999,4,0,0,0",        // out of range
        "IDC_A,,1,4,0,0,0,1,2,3,abc",        // malformed value
        "IDC_A,,1,4,0,0,0,1,2,3,2147483648", // value out of range
    };
    for (const char* text : refused) {
        WOXLayoutRuleText rule;
        rule.control = "kept";
        EXPECT_FALSE(ParseLayoutRuleText(text, rule)) << text;
        EXPECT_EQ(rule.control, "kept") << "untouched on failure: " << text;
    }
    WOXLayoutRuleText rule;
    EXPECT_FALSE(ParseLayoutRuleText(nullptr, rule));
    DWORD value = 7;
    EXPECT_FALSE(ResolveLayoutCode("WOXGUI_TOP|nonsense", value));
    EXPECT_EQ(value, 7u);
    ASSERT_TRUE(ResolveLayoutCode("WOXGUI_TOP|0x80|256", value));
    EXPECT_EQ(value, 0x184u);
}

TEST(LayoutManagerText, CodesAreWrittenSymbolicallyAndResolveBack) {
    struct Case {
        DWORD value;
        const char* text;
    };
    const Case cases[] = {
        {0, "WOXGUI_NONE"},
        {WOXGUI_BOTTOM, "WOXGUI_BOTTOM"},
        {WOXGUI_LEFT | WOXGUI_PERCENT_WIDTH, "WOXGUI_LEFT|WOXGUI_PERCENT_WIDTH"},
        {WOXGUI_SIZEX | WOXGUI_CENTER, "WOXGUI_SIZEX|WOXGUI_CENTER"},
        {WOXGUI_CENTERY, "WOXGUI_CENTERY"},
        {WOXGUI_TOP | 0x40 | 0x10000, "WOXGUI_TOP|0x10040"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatLayoutCode(c.value), c.text);
        DWORD back = 0;
        ASSERT_TRUE(ResolveLayoutCode(c.text, back)) << c.text;
        EXPECT_EQ(back, c.value) << c.text;
    }
}

} // namespace
