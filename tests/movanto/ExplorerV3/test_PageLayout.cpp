/*
 * Checks how the alignment rules of a window are turned into text and back. A stored line names a
 * control and, if there is one, its reference, then gives five numbers and an optional rectangle,
 * and the parser refuses a line that leaves its ranges. Saving writes a manager's rules into a map
 * under numbered keys, and restoring puts the usable lines into a manager in place of its own
 * rules. Callbacks translate between windows and names in both directions, so the second test can
 * send rules from one manager through a map into another over the same child windows.
 */
#include "ExplorerV3/ExplorerPageLayout.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(PageLayout, StoredRulesAreUsedOnlyWithinTheirRanges) {
    // With 128 characters this name is refused, though the line is otherwise well formed.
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
    // The first name is the control and the second its reference; of the last four numbers,
    // 0,-5,0,0, the second is the rectangle's top.
    ASSERT_TRUE(explorerv3::ParseStoredLayoutRule("IDC_BUTTON_A,IDC_BUTTON_B,1,4,0,8,128,0,-5,0,0", &rule));
    EXPECT_EQ(rule.reference, "IDC_BUTTON_B");
    EXPECT_EQ(rule.rcValues.top, -5);
}

TEST(PageLayout, TheRulesOfAWindowAreStoredAndPutBackSkippingTheUnusable) {
    EXPECT_EQ(explorerv3::PageLayoutKey("align", 7), "align007");
    EXPECT_EQ(explorerv3::PageLayoutKey("secondalign", 120), "secondalign120");
    // The number has room for three digits, so 1234 becomes 000 and not a longer key.
    EXPECT_EQ(explorerv3::PageLayoutKey("align", 1234), "align000");

    CWnd parent, a, b, c;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
    int id = 1;
    for (CWnd* child : {&a, &b, &c})
        ASSERT_TRUE(child->CreateEx(0, nullptr, "", WS_CHILD, RECT{0, 0, 20, 20}, &parent, UINT(id++)));
    const std::map<std::string, CWnd*> names = {{"IDC_A", &a}, {"IDC_B", &b}, {"IDC_C", &c}};
    const WOXControlFinder find = [&](const std::string& name) -> CWnd* {
        auto it = names.find(name);
        return it == names.end() ? nullptr : it->second;
    };
    const CWOXLayoutManager::ControlNamer nameOf = [&](CWnd* control) {
        for (const auto& [name, window] : names)
            if (window == control)
                return name;
        return std::string();
    };

    CWOXLayoutManager layout(&parent);
    ASSERT_TRUE(layout.AddRule(0, nullptr, &a, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -2, -2, 0, 0));
    // This rule carries values that are easy to recognise, mode 0x80 (128 in the text) and a top
    // of -5, which are looked for again after the round trip.
    ASSERT_TRUE(layout.AddRule(0, &a, &b, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0x80, 0, -5, 0, 0));
    layout.SelectLayoutSet(0);
    std::map<std::string, std::string> stored = {{"secondalign000", "kept"}};
    explorerv3::SavePageLayout(layout, nameOf, "align", &stored);
    // One entry was there before and two rules are added: saving under one prefix leaves the keys
    // of the other alone.
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored["secondalign000"], "kept");
    EXPECT_EQ(stored.count("align000") + stored.count("align001"), 2u);

    // Put back into a manager with rules of its own: only the stored ones stay, a rule out of
    // range or naming a control the window lacks is left out.
    CWOXLayoutManager other(&parent);
    ASSERT_TRUE(other.AddRule(0, nullptr, &c, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, 0, 0, 0, 0));
    other.SelectLayoutSet(0);
    std::map<std::string, std::string> back = {{"align000", stored["align000"]},
                                               {"align001", stored["align001"]},
                                               {"align002", "IDC_C,IDC_B,3,4,0,8,128"},
                                               {"align003", "IDC_GONE,IDC_B,1,4,0,8,128"},
                                               {"align004", "IDC_C,IDC_B,1,4"}};
    EXPECT_EQ(explorerv3::RestorePageLayout(&other, find, back), 2);
    ASSERT_EQ(other.GetRuleCount(), 2);
    int index = -1;
    EXPECT_NE(other.FindRule(&b, &a, index), nullptr);
    // The index found for b is still used after this miss, so the test also relies on a failed
    // search not spoiling it.
    EXPECT_EQ(other.FindRule(&c, nullptr, index), nullptr);
    WOXLayoutRule rule;
    ASSERT_TRUE(other.ReadRule(0, index, rule));
    EXPECT_EQ(rule.dwFlags, 0x80u);
    EXPECT_EQ(rule.rcValues.top, -5);

    // Nothing stored: the rules stay.
    EXPECT_EQ(explorerv3::RestorePageLayout(&other, find, {}), 0);
    // An empty map answers 0 and must not be taken as a wish to clear the manager.
    EXPECT_EQ(other.GetRuleCount(), 2);
    parent.DestroyWindow();
}

} // namespace
