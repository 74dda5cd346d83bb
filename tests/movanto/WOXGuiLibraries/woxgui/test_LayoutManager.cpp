// The layout manager on the windows of a headless skinned-style dialog: rules applied after a
// resize to exact rectangles, rule sets, validation, companions, flags and the navigation and
// edit operations.
#include "WOXLayoutManager.h"
#include "WOXLayoutManagerText.h"
#include "test_LayoutManagerRect.h"

#include <afxwin.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Stand-in for the skinned button class: GetFirstControl recognises it by run-time class name.
class CWOX_UniButton : public CWnd {
    // Gives the class run-time information with its name as text and a link to its base class, on
    // which recognition by name rests.
    DECLARE_DYNAMIC(CWOX_UniButton)
};
IMPLEMENT_DYNAMIC(CWOX_UniButton, CWnd)

class CDerivedButton : public CWOX_UniButton {
    // One level further down: this class's own name does not match, so it counts as a button only
    // if the base links are followed.
    DECLARE_DYNAMIC(CDerivedButton)
};
IMPLEMENT_DYNAMIC(CDerivedButton, CWOX_UniButton)

// Exposes the stored entries to check the companions.
class CInspectableManager : public CWOXLayoutManager {
public:
    using CWOXLayoutManager::CWOXLayoutManager;
    using CWOXLayoutManager::Entry;
    using CWOXLayoutManager::GetRawRules;
};

constexpr UINT kTemplateId = 7731;
// The controls get the ids 201 to 205, as kFirstId + i, both in the template and when they are
// subclassed.
constexpr int kFirstId = 201;
constexpr int kControls = 5;

// Gives a test a dialog with a client area of 300 x 200 and five static controls of 40 x 20 at its
// origin. The rectangles expected in the tests are worked out from these sizes, so a change here
// changes them as well. The CWnd objects in controls are attached to the template's windows, and
// their addresses are what the rules store.
class LayoutManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        win32::DialogTemplate t;
        t.caption = "Layout";
        t.style = WS_POPUP | WS_CAPTION | WS_THICKFRAME;
        t.cx = 200;
        t.cy = 150;
        for (int i = 0; i < kControls; ++i) {
            win32::DialogItemTemplate item;
            item.className = "Static";
            item.text = "c" + std::to_string(i);
            item.id = kFirstId + i;
            // A provisional size in dialog units; Place sets the size in pixels once the dialog
            // exists.
            item.cx = 10;
            item.cy = 10;
            t.items.push_back(item);
        }
        // Has to come before Create, which finds the template by this number.
        win32::RegisterDialogTemplate(kTemplateId, t);
        ASSERT_TRUE(dialog.Create(kTemplateId, nullptr));
        for (int i = 0; i < kControls; ++i)
            ASSERT_TRUE(controls[i].SubclassDlgItem(kFirstId + i, &dialog));
        // The template's 200 by 150 are dialog units and depend on the font, so the client area is
        // set in pixels here.
        SetClientSize(300, 200);
        for (int i = 0; i < kControls; ++i)
            Place(controls[i], RECT{0, 0, 40, 20});
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, and then the dialog may have no window.
        if (dialog.m_hWnd)
            dialog.DestroyWindow();
    }

    // Sizes the dialog so that its client area is cx x cy.
    void SetClientSize(int cx, int cy) {
        RECT window{}, client{};
        dialog.GetWindowRect(&window);
        dialog.GetClientRect(&client);
        // SetWindowPos takes the outer size, so the frame and caption are measured as window size
        // minus client size and added on top. If they took 16 by 39 pixels, a client area of 300 x
        // 200 would need a window of 316 x 239. A client rectangle starts at 0,0, so its right and
        // bottom are its width and height.
        const int extraX = (window.right - window.left) - client.right;
        const int extraY = (window.bottom - window.top) - client.bottom;
        dialog.SetWindowPos(nullptr, 0, 0, cx + extraX, cy + extraY, SWP_NOMOVE | SWP_NOZORDER);
    }
    void Place(CWnd& control, const RECT& rc) { control.MoveWindow(&rc, FALSE); }
    // A control's rectangle in the dialog's client coordinates.
    RECT At(CWnd& control) {
        // Goes through screen coordinates, so it also works for a control whose parent is not the
        // dialog, such as the button on the sheet in FlagsAndReferences.
        RECT rc{};
        control.GetWindowRect(&rc);
        dialog.ScreenToClient(&rc);
        return rc;
    }

    CDialog dialog;
    CWnd controls[kControls];
};

// The expected rectangles rest on one sum: a control's edge is the reference's edge minus the
// rule's value. A value of 10 on the right gives w - 10, and a value of -10 on the left gives 0 +
// 10. Without a reference control the dialog's client area is the reference.
TEST_F(LayoutManagerTest, RulesMoveTheControlsAfterAResize) {
    CWOXLayoutManager manager(&dialog);
    CWnd &corner = controls[0], &band = controls[1], &below = controls[2], &half = controls[3],
         &middle = controls[4];
    // Kept 10 px from the client area's bottom right corner, size kept.
    ASSERT_TRUE(manager.AddRule(0, nullptr, &corner, 0, 0, WOXGUI_RIGHT, WOXGUI_BOTTOM, 0, 0, 0, 10, 10));
    // Stretched across the width with 10 px margins, at the top.
    ASSERT_TRUE(manager.AddRule(0, nullptr, &band, WOXGUI_LEFT, WOXGUI_TOP, WOXGUI_RIGHT, 0, WOXGUI_SIZEX,
                                -10, -10, 10, 0));
    // 5 px below the band, at its left: placed after the band, so against its new place.
    ASSERT_TRUE(manager.AddRule(0, &band, &below, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0, 0, -5, 0, 0));
    // Left edge at half the width; centred vertically.
    ASSERT_TRUE(
        manager.AddRule(0, nullptr, &half, WOXGUI_PERCENT_WIDTH, 0, 0, 0, WOXGUI_CENTERY, 50, 0, 0, 0));
    // Centred on the dialog.
    ASSERT_TRUE(manager.AddRule(0, nullptr, &middle, 0, 0, 0, 0, WOXGUI_CENTER, 0, 0, 0, 0));

    struct Size {
        int cx, cy;
    };
    // The first size is the one from SetUp, the second is larger and the third smaller, so the
    // result may not depend on the size before.
    for (const Size size : {Size{300, 200}, Size{500, 320}, Size{120, 90}}) {
        SetClientSize(size.cx, size.cy);
        RECT client{};
        dialog.GetClientRect(&client);
        // Checked before Apply, since a window that had not taken the size would make the expected
        // rectangles meaningless.
        ASSERT_EQ(client.right, size.cx);
        ASSERT_EQ(client.bottom, size.cy);
        EXPECT_TRUE(manager.Apply());
        const int w = size.cx, h = size.cy;
        // At 300 x 200 this is 250,170 to 290,190: 10 px off both edges, with the 40 x 20 size
        // kept.
        EXPECT_EQ(RectText(At(corner)), RectText(RECT{w - 50, h - 30, w - 10, h - 10})) << w;
        // Two tied edges and WOXGUI_SIZEX stretch the width to w - 20, which is 280 at 300, while
        // the height stays 20.
        EXPECT_EQ(RectText(At(band)), RectText(RECT{10, 10, w - 10, 30})) << w;
        // The band ends at 30, and 5 more gives 35. Against the band's starting place, 0,0,40,20,
        // the first round would give 0,25 instead of 10,35.
        EXPECT_EQ(RectText(At(below)), RectText(RECT{10, 35, 50, 55})) << w;
        // The 50 is a percentage here: half of 300 puts the left edge at 150. The height of 20
        // around the middle of 200 gives 90 to 110.
        EXPECT_EQ(RectText(At(half)), RectText(RECT{w / 2, h / 2 - 10, w / 2 + 40, h / 2 + 10})) << w;
        // At 120 x 90 the 40 x 20 control stands at 40,35 to 80,55.
        EXPECT_EQ(RectText(At(middle)), RectText(RECT{w / 2 - 20, h / 2 - 10, w / 2 + 20, h / 2 + 10})) << w;
    }
}

TEST_F(LayoutManagerTest, AddRuleValidatesSetsCodesAndDuplicates) {
    CWOXLayoutManager manager(&dialog);
    CWnd* c = &controls[0];
    struct Refused {
        const char* what;
        int set;
        CWnd* control;
        UINT l, t, r, b;
    };
    // While there are no sets, index 0 is the one index that can open a set, so 1 and -1 are
    // refused. The other rows use set 0, so their refusal must come from the control or the edge
    // code. The row that joins WOXGUI_BOTTOM with the valid WOXGUI_RIGHT shows that one bit of the
    // wrong axis is enough.
    const Refused refused[] = {
        {"set past the count", 1, c, WOXGUI_LEFT, 0, 0, 0},
        {"negative set", -1, c, WOXGUI_LEFT, 0, 0, 0},
        {"no control", 0, nullptr, WOXGUI_LEFT, 0, 0, 0},
        {"top code on the left edge", 0, c, WOXGUI_TOP, 0, 0, 0},
        {"bottom code on the right edge", 0, c, 0, 0, WOXGUI_BOTTOM | WOXGUI_RIGHT, 0},
        {"left code on the top edge", 0, c, 0, WOXGUI_LEFT, 0, 0},
        {"right code on the bottom edge", 0, c, 0, 0, 0, WOXGUI_RIGHT},
    };
    for (const Refused& r : refused)
        EXPECT_FALSE(manager.AddRule(r.set, nullptr, r.control, r.l, r.t, r.r, r.b, 0, 0, 0, 0, 0)) << r.what;
    EXPECT_EQ(manager.GetLayoutSetCount(), 0) << "a refused rule opens no set";

    // Index equal to the count opens a set; percentage codes pass the axis test on either axis.
    EXPECT_TRUE(
        manager.AddRule(0, nullptr, c, WOXGUI_PERCENT_WIDTH, WOXGUI_PERCENT_HEIGHT, 0, 0, 0, 1, 2, 3, 4));
    // The count is 1 by now, so index 1 opens the second set.
    EXPECT_TRUE(
        manager.AddRule(1, nullptr, c, WOXGUI_PERCENT_HEIGHT, WOXGUI_PERCENT_WIDTH, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(manager.GetLayoutSetCount(), 2);
    // With two sets the indexes 0 to 2 are accepted; 3 would leave a gap.
    EXPECT_FALSE(manager.AddRule(3, nullptr, c, WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    // An identical rule is not added again; one differing in a value is.
    EXPECT_TRUE(
        manager.AddRule(0, nullptr, c, WOXGUI_PERCENT_WIDTH, WOXGUI_PERCENT_HEIGHT, 0, 0, 0, 1, 2, 3, 4));
    // The repeated call returned true although nothing was added. The result alone does not tell a
    // new rule from a known one, but the count does.
    EXPECT_EQ(manager.GetRuleCount(0), 1);
    EXPECT_TRUE(
        manager.AddRule(0, nullptr, c, WOXGUI_PERCENT_WIDTH, WOXGUI_PERCENT_HEIGHT, 0, 0, 0, 1, 2, 3, 5));
    EXPECT_EQ(manager.GetRuleCount(0), 2);
}

TEST_F(LayoutManagerTest, CompanionsAreStoredButSkippedByIndexes) {
    CInspectableManager manager(&dialog);
    ASSERT_TRUE(manager.GetCompanionMode()) << "on from construction";
    CWnd *a = &controls[0], *b = &controls[1], *c = &controls[2];
    ASSERT_TRUE(manager.AddRule(0, a, b, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0, 1, -5, 3, 4));
    ASSERT_TRUE(manager.AddRule(0, b, c, WOXGUI_RIGHT, WOXGUI_TOP, 0, 0, WOXGUI_SIZEX, 7, 8, 0, 0));

    // The pointer is used through the edits below, so the test counts on the manager changing this
    // list in place.
    const auto* raw = manager.GetRawRules(0);
    ASSERT_NE(raw, nullptr);
    // Two rules with a reference make four entries: the rules at raw positions 0 and 2, their
    // companions at 1 and 3.
    ASSERT_EQ(raw->size(), 4u);
    EXPECT_FALSE((*raw)[0].bCompanion);
    ASSERT_TRUE((*raw)[1].bCompanion);
    // The companion is the same tie seen from the other side. Control and reference change places,
    // the edge codes stay and the values change sign: 1,-5,3,4 becomes -1,5,-3,-4.
    const WOXLayoutRule& companion = (*raw)[1].rule;
    EXPECT_EQ(companion.pControl, a);
    EXPECT_EQ(companion.pReference, b);
    EXPECT_EQ(companion.nLeftEdge, WOXGUI_LEFT);
    EXPECT_EQ(companion.nTopEdge, WOXGUI_BOTTOM);
    EXPECT_EQ(RectText(companion.rcValues), RectText(RECT{-1, 5, -3, -4}));

    // Counts and indexes see the added rules only.
    EXPECT_EQ(manager.GetRuleCount(), 2);
    WOXLayoutRule rule;
    ASSERT_TRUE(manager.ReadRule(0, 1, rule));
    EXPECT_EQ(rule.pControl, c);
    // The raw list does have a position 2, but rule indexes run from 0 to 1.
    EXPECT_FALSE(manager.ReadRule(0, 2, rule));
    int index = 0;
    // The index goes in and out: the search starts at it, a hit stores its position there, and a
    // miss leaves it as it was.
    ASSERT_NE(manager.FindRule(c, b, index), nullptr);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(manager.FindRule(b, a, index), nullptr) << "start index 1 is past rule 0";
    EXPECT_EQ(index, 1);
    index = 0;
    EXPECT_EQ(manager.FindRule(a, b, index), nullptr) << "companions are not found";

    // Writing a rule rewrites its companion; removing it removes both.
    rule.rcValues = RECT{0, 2, 0, 0};
    // Here rule still holds rule 1, which places c against b; the failed read in between has not
    // changed it.
    ASSERT_TRUE(manager.WriteRule(1, rule));
    // The top value 2 becomes -2 in the companion, so a write may not touch the rule alone.
    EXPECT_EQ(RectText((*raw)[3].rule.rcValues), RectText(RECT{0, -2, 0, 0}));
    EXPECT_EQ((*raw)[3].rule.pControl, b);
    EXPECT_TRUE(manager.RemoveRule(0));
    ASSERT_EQ(raw->size(), 2u);
    // Both entries of the first rule are gone, so the rule for c moves up to raw position 0 and
    // becomes rule 0.
    EXPECT_EQ((*raw)[0].rule.pControl, c);
    // Raw position 1 exists, but it holds a companion; the one rule left has index 0.
    EXPECT_FALSE(manager.RemoveRule(1));
    EXPECT_FALSE(manager.RemoveRule(-1));
    EXPECT_EQ(raw->size(), 2u);

    // Without companion mode a set is a plain list.
    CInspectableManager plain(&dialog);
    plain.SetCompanionMode(false);
    ASSERT_TRUE(plain.AddRule(0, a, b, WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    // The same kind of rule takes two entries with companion mode on and one with it off.
    EXPECT_EQ(plain.GetRawRules(0)->size(), 1u);
}

TEST_F(LayoutManagerTest, SetsAreSelectedAppliedAndClearedOneAtATime) {
    CWOXLayoutManager manager(&dialog);
    CWnd& c = controls[0];
    EXPECT_FALSE(manager.SelectLayoutSet(0)) << "no sets yet";
    ASSERT_TRUE(manager.AddRule(0, nullptr, &c, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -10, -10, 0, 0));
    ASSERT_TRUE(manager.AddRule(1, nullptr, &c, WOXGUI_RIGHT, WOXGUI_BOTTOM, 0, 0, 0, 50, 30, 0, 0));
    // Adding a rule to set 1 does not select that set.
    EXPECT_EQ(manager.GetCurrentLayoutSet(), 0);

    EXPECT_TRUE(manager.ApplyLayout());
    EXPECT_EQ(RectText(At(c)), RectText(RECT{10, 10, 50, 30}));
    ASSERT_TRUE(manager.SelectLayoutSet(1));
    // A refused index leaves the selection as it was, at set 1.
    EXPECT_FALSE(manager.SelectLayoutSet(2));
    EXPECT_FALSE(manager.SelectLayoutSet(-1));
    EXPECT_EQ(manager.GetCurrentLayoutSet(), 1);
    EXPECT_TRUE(manager.Apply());
    // The left and top edges are tied to the client area's right and bottom here: 300 - 50 = 250
    // and 200 - 30 = 170. The kept size of 40 x 20 gives the other two edges.
    EXPECT_EQ(RectText(At(c)), RectText(RECT{250, 170, 290, 190}));

    // Empties the current set, number 1, but does not take it away: there are still two sets, and
    // set 0 keeps its rule.
    manager.ClearRules();
    EXPECT_EQ(manager.GetRuleCount(1), 0);
    EXPECT_EQ(manager.GetRuleCount(0), 1);
    EXPECT_EQ(manager.GetLayoutSetCount(), 2);
    // A place that neither set would give, so a move by Apply would show.
    Place(c, RECT{1, 1, 41, 21});
    EXPECT_TRUE(manager.Apply());
    EXPECT_EQ(RectText(At(c)), RectText(RECT{1, 1, 41, 21})) << "an empty set moves nothing";

    // Setting the variant lays out again.
    ASSERT_TRUE(manager.SelectLayoutSet(0));
    // No Apply follows, so the way from 1,1 back to 10,10 must be the work of this call.
    manager.SetLayoutVariant(3);
    EXPECT_EQ(manager.GetLayoutVariant(), 3);
    EXPECT_EQ(RectText(At(c)), RectText(RECT{10, 10, 50, 30}));
}

TEST_F(LayoutManagerTest, FlagsAndReferences) {
    CWOXLayoutManager manager(&dialog);
    // The first argument sets flags and the second clears them; the result tells whether anything
    // changed.
    EXPECT_TRUE(manager.SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0));
    EXPECT_FALSE(manager.SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0)) << "unchanged";
    // One call puts 0x10 in and takes the flag set above out, so 0x10 alone remains.
    EXPECT_TRUE(manager.SetFlags(0x10, WOXGUI_LAYOUT_PARENT_RELATIVE));
    EXPECT_EQ(manager.GetFlags(), 0x10u);
    EXPECT_FALSE(manager.SetFlags(0, 0));

    // A button sheet inside the dialog holds a button; a rule without reference places it
    // against the dialog's client area, or with flag 2 against the sheet's window rectangle.
    CWnd sheet, button;
    ASSERT_TRUE(
        sheet.Create(nullptr, "sheet", WS_CHILD | WS_VISIBLE, CRect(100, 50, 200, 150), &dialog, 300));
    ASSERT_TRUE(button.Create(nullptr, "b", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 10), &sheet, 301));
    CWOXLayoutManager bar(&dialog);
    ASSERT_TRUE(bar.AddRule(0, nullptr, &button, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -5, -5, 0, 0));
    ASSERT_TRUE(bar.Apply());
    // The rule counts from the dialog's client area, although the button is a child of the sheet.
    // Seen from the sheet, whose corner is at 100,50, the button is now at -95,-45.
    EXPECT_EQ(RectText(At(button)), RectText(RECT{5, 5, 25, 15}));
    bar.SetFlags(WOXGUI_LAYOUT_PARENT_RELATIVE, 0);
    ASSERT_TRUE(bar.Apply());
    // The values are the same but count from the sheet: 100 + 5 and 50 + 5.
    EXPECT_EQ(RectText(At(button)), RectText(RECT{105, 55, 125, 65}));

    // Without a dialog the control's parent client area serves.
    CWOXLayoutManager standalone;
    ASSERT_TRUE(standalone.AddRule(0, nullptr, &button, 0, 0, WOXGUI_RIGHT, WOXGUI_BOTTOM, 0, 0, 0, 0, 0));
    ASSERT_TRUE(standalone.Apply());
    // The sheet covers 100,50 to 200,150 in the dialog. With values of 0 the 20 x 10 button ends
    // in its bottom right corner and so begins at 180,140.
    EXPECT_EQ(RectText(At(button)), RectText(RECT{180, 140, 200, 150}));

    // A control whose window is gone is skipped; the other rules are still applied.
    CWnd gone;
    ASSERT_TRUE(gone.Create(nullptr, "g", WS_CHILD, CRect(0, 0, 5, 5), &dialog, 302));
    CWOXLayoutManager mixed(&dialog);
    ASSERT_TRUE(mixed.AddRule(0, nullptr, &gone, WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    // The control of this rule exists, but its reference will not, so this rule cannot be applied
    // either.
    ASSERT_TRUE(mixed.AddRule(0, &gone, &controls[1], WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(mixed.AddRule(0, nullptr, &controls[0], WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -3, -3, 0, 0));
    // Destroyed after the rules were added. The manager still holds the address of the CWnd, so
    // that object has to stay alive although its window is gone.
    gone.DestroyWindow();
    // False means that some rule could not be applied, not that nothing was done; the next line
    // shows the last rule at work.
    EXPECT_FALSE(mixed.Apply());
    EXPECT_EQ(RectText(At(controls[0])), RectText(RECT{3, 3, 43, 23}));
    // Still where SetUp put it, because the reference of its rule has no window.
    EXPECT_EQ(RectText(At(controls[1])), RectText(RECT{0, 0, 40, 20}));
}

TEST_F(LayoutManagerTest, ChainNavigationAndExchange) {
    // A column of buttons chained top to bottom: b0 at the top, b1 below b0, b2 below b1; a
    // static beside them that is not a button.
    CWOX_UniButton b0, b1;
    CDerivedButton b2;
    CWOX_UniButton* buttons[] = {&b0, &b1, &b2};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            buttons[i]->Create(nullptr, "b", WS_CHILD | WS_VISIBLE, CRect(20, 0, 60, 20), &dialog, 400 + i));
    CWnd& label = controls[0];
    CWOXLayoutManager manager(&dialog);
    ASSERT_TRUE(manager.AddRule(0, nullptr, &b0, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -20, -10, 0, 0));
    ASSERT_TRUE(manager.AddRule(0, &b0, &b1, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, WOXGUI_SIZEX, 0, -5, 0, 0));
    ASSERT_TRUE(manager.AddRule(0, &b1, &b2, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0, 0, -5, 0, 0));
    ASSERT_TRUE(manager.AddRule(0, nullptr, &label, WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -2, -100, 0, 0));
    ASSERT_TRUE(manager.Apply());
    // The column adds up from the top: b0 from 10 to 30, b1 from 35 to 55, b2 from 60 to 80, each
    // 20 px high with 5 px between.
    EXPECT_EQ(RectText(At(b2)), RectText(RECT{20, 60, 60, 80}));

    // With true as second argument only buttons count. The label stands at 2,100, further left and
    // further down than the buttons, so it is the answer for left and bottom as soon as other
    // controls count too.
    EXPECT_EQ(manager.GetFirstControl(WOXGUI_TOP, true), &b0);
    EXPECT_EQ(manager.GetFirstControl(WOXGUI_BOTTOM, true), &b2) << "derived classes count as buttons";
    EXPECT_EQ(manager.GetFirstControl(WOXGUI_BOTTOM, false), &label);
    EXPECT_EQ(manager.GetFirstControl(WOXGUI_LEFT, false), &label);
    EXPECT_EQ(manager.GetFirstControl(WOXGUI_LEFT, true), &b0) << "first in rule order on a tie";
    EXPECT_EQ(manager.GetFirstControl(WOXGUI_RIGHT, false), nullptr);

    EXPECT_EQ(manager.GetNeighbour(&b0, WOXGUI_BOTTOM), &b1);
    EXPECT_EQ(manager.GetNeighbour(&b1, WOXGUI_BOTTOM), &b2);
    // No added rule has b2 as its reference. The stored companion of b2's rule does, so null shows
    // that companions are not taken for neighbours; they would lead the way back up the column.
    EXPECT_EQ(manager.GetNeighbour(&b2, WOXGUI_BOTTOM), nullptr);
    // What counts is the edge code in the rule, not where the controls stand. The rule for b1 ties
    // its left edge to b0 with WOXGUI_LEFT, so b1 is the answer although it stands below.
    EXPECT_EQ(manager.GetNeighbour(&b0, WOXGUI_LEFT), &b1);
    EXPECT_EQ(manager.GetNeighbour(&b0, WOXGUI_TOP), nullptr);
    EXPECT_EQ(manager.GetNeighbour(nullptr, WOXGUI_TOP), &b0) << "rules without reference";

    // The chain walks the same neighbours in one pass.
    using Chain = std::vector<CWnd*>;
    // The chain begins with the control asked about and goes from neighbour to neighbour until
    // there is none. At the top b0 has no neighbour, so there the chain is b0 alone.
    EXPECT_EQ(manager.GetNeighbourChain(&b0, WOXGUI_BOTTOM), (Chain{&b0, &b1, &b2}));
    EXPECT_EQ(manager.GetNeighbourChain(&b1, WOXGUI_BOTTOM), (Chain{&b1, &b2}));
    EXPECT_EQ(manager.GetNeighbourChain(&b0, WOXGUI_TOP), (Chain{&b0}));
    // A null start gives an empty chain, while GetNeighbour takes null to mean the rules without
    // reference.
    EXPECT_EQ(manager.GetNeighbourChain(nullptr, WOXGUI_BOTTOM), Chain{});

    // Exchanging two placed controls swaps them as placed control and as reference.
    EXPECT_FALSE(manager.ExchangeControls(&b0, &controls[4])) << "not placed by any rule";
    // The rule that placed b1 under b0 now places b2 there, and the other places b1 under b2. The
    // values stay with the rules, so the two controls simply trade the places at 35 and 60.
    ASSERT_TRUE(manager.ExchangeControls(&b1, &b2));
    EXPECT_EQ(manager.GetNeighbour(&b0, WOXGUI_BOTTOM), &b2);
    EXPECT_EQ(manager.GetNeighbour(&b2, WOXGUI_BOTTOM), &b1);
    ASSERT_TRUE(manager.Apply());
    EXPECT_EQ(RectText(At(b2)), RectText(RECT{20, 35, 60, 55}));
    EXPECT_EQ(RectText(At(b1)), RectText(RECT{20, 60, 60, 80}));

    EXPECT_EQ(manager.GetNeighbourChain(&b0, WOXGUI_BOTTOM), (Chain{&b0, &b2, &b1}));
    // A chain led back onto itself ends before its first repeat.
    ASSERT_TRUE(manager.AddRule(0, &b1, &b0, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0, 0, 0, 0, 0));
    // The new rule makes b0 the bottom neighbour of b1. Without the stop at a repeat the walk b0,
    // b2, b1 would come to b0 again and not end.
    EXPECT_EQ(manager.GetNeighbourChain(&b0, WOXGUI_BOTTOM), (Chain{&b0, &b2, &b1}));

    // The empty set and a missing current set answer null.
    CWOXLayoutManager empty(&dialog);
    EXPECT_EQ(empty.GetFirstControl(WOXGUI_TOP, false), nullptr);
    EXPECT_EQ(empty.GetNeighbour(&b0, WOXGUI_BOTTOM), nullptr);
    int index = 0;
    EXPECT_EQ(empty.FindRule(&b0, nullptr, index), nullptr);
    EXPECT_FALSE(empty.ExchangeControls(&b0, &b1));
    // The rule names a control, but there is no index 0 to write to; WriteRule does not open a set
    // as AddRule does.
    EXPECT_FALSE(empty.WriteRule(0, WOXLayoutRule{&b0}));
    // With no rules there is nothing that could fail, so Apply returns true where the lookups and
    // edits above do not succeed.
    EXPECT_TRUE(empty.Apply());
}

TEST_F(LayoutManagerTest, EditOperationsRefuseBadIndexesAndRules) {
    CWOXLayoutManager manager(&dialog);
    CWnd *a = &controls[0], *b = &controls[1];
    ASSERT_TRUE(manager.AddRule(0, nullptr, a, WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    ASSERT_TRUE(manager.AddRule(0, a, b, WOXGUI_LEFT, WOXGUI_BOTTOM, 0, 0, 0, 0, -5, 0, 0));
    WOXLayoutRule rule;
    // Set 1 does not exist. Unlike AddRule, reading does not accept an index equal to the count.
    EXPECT_FALSE(manager.ReadRule(1, 0, rule));
    EXPECT_FALSE(manager.ReadRule(0, -1, rule));
    ASSERT_TRUE(manager.ReadRule(0, 1, rule));
    // This and noControl are copies of a valid rule with one thing changed, so the refusal must
    // come from that change.
    WOXLayoutRule wrongAxis = rule;
    // WOXGUI_RIGHT is a code of the horizontal axis and does not fit the top edge. WriteRule makes
    // the same test as AddRule.
    wrongAxis.nTopEdge = WOXGUI_RIGHT;
    EXPECT_FALSE(manager.WriteRule(1, wrongAxis));
    // The rule is valid, but index 2 equals the count: a write replaces a rule and does not append
    // one.
    EXPECT_FALSE(manager.WriteRule(2, rule));
    WOXLayoutRule noControl = rule;
    noControl.pControl = nullptr;
    EXPECT_FALSE(manager.WriteRule(0, noControl));
    WOXLayoutRule unchanged;
    // Read again after the refusals and compared with the copy from before, to show that a refused
    // write leaves the stored rule alone.
    ASSERT_TRUE(manager.ReadRule(0, 1, unchanged));
    EXPECT_TRUE(unchanged == rule);
}

TEST_F(LayoutManagerTest, RuleTextsReadBackAsTheSameRules) {
    std::map<std::string, CWnd*> byName;
    std::map<CWnd*, std::string> names;
    for (int i = 0; i < kControls; ++i) {
        const std::string name = "IDC_C" + std::to_string(i);
        byName[name] = &controls[i];
        names[&controls[i]] = name;
    }
    // An empty string means that the window has no name. The lookup asks count first because
    // operator[] would add an entry for an unknown window.
    const auto nameOf = [&](CWnd* w) { return names.count(w) ? names[w] : std::string(); };
    const auto find = [&](const std::string& n) { return byName.count(n) ? byName[n] : nullptr; };

    CWOXLayoutManager manager(&dialog);
    ASSERT_TRUE(manager.AddRule(0, nullptr, &controls[0], WOXGUI_LEFT, WOXGUI_TOP, 0, 0, 0, -10, -10, 0, 0));
    // The last two values are the ends of the int range, which the text has to carry without loss.
    // The lowest is written as a subtraction because 2147483648 does not fit in an int and so
    // cannot just be given a minus sign.
    ASSERT_TRUE(manager.AddRule(0, &controls[0], &controls[1], WOXGUI_LEFT, WOXGUI_BOTTOM, WOXGUI_RIGHT, 0,
                                WOXGUI_SIZEX | WOXGUI_CENTERY, 0, -5, -2147483647 - 1, 2147483647));
    // The text has eleven fields: control, reference, four edge codes, flags and four values. The
    // control comes before the reference, the reverse of AddRule's arguments. A missing reference
    // leaves its field empty, and a code or flag of 0 is written as WOXGUI_NONE.
    EXPECT_EQ(manager.GetRuleText(0, nameOf),
              "IDC_C0,,WOXGUI_LEFT,WOXGUI_TOP,WOXGUI_NONE,WOXGUI_NONE,WOXGUI_NONE,-10,-10,0,0");
    EXPECT_EQ(manager.GetRuleText(1, nameOf),
              "IDC_C1,IDC_C0,WOXGUI_LEFT,WOXGUI_BOTTOM,WOXGUI_RIGHT,WOXGUI_NONE,"
              "WOXGUI_SIZEX|WOXGUI_CENTERY,0,-5,-2147483648,2147483647");
    // An index past the last rule gives an empty text, the same answer as for a rule that cannot
    // be written.
    EXPECT_EQ(manager.GetRuleText(2, nameOf), "");

    CWOXLayoutManager restored(&dialog);
    // The text is a temporary that lives until the call returns, so the reader may use the pointer
    // during the call but must not keep it.
    for (int i = 0; i < manager.GetRuleCount(); ++i)
        ASSERT_TRUE(AddLayoutRuleFromText(restored, 0, manager.GetRuleText(i, nameOf).c_str(), find)) << i;
    ASSERT_EQ(restored.GetRuleCount(), 2);
    // Names lead back to the same CWnd objects, so whole rules can be compared, pointers included.
    for (int i = 0; i < 2; ++i) {
        WOXLayoutRule original, back;
        ASSERT_TRUE(manager.ReadRule(0, i, original));
        ASSERT_TRUE(restored.ReadRule(0, i, back));
        EXPECT_TRUE(original == back) << i;
    }

    // A rule whose controls have no usable name gives no text, so it is not saved wrongly.
    ASSERT_TRUE(manager.AddRule(0, &controls[4], &controls[2], WOXGUI_LEFT, 0, 0, 0, 0, 0, 0, 0, 0));
    // The lambda refers to the map and has no copy of it, so the next call already sees the
    // changed names.
    names.erase(&controls[4]);
    EXPECT_EQ(manager.GetRuleText(2, nameOf), "") << "reference without name";
    // The comma separates fields. Written out, this name would be read as two fields and shift the
    // ones after it.
    names[&controls[4]] = "IDC,C4";
    EXPECT_EQ(manager.GetRuleText(2, nameOf), "") << "a name with the separator";
    // Rule 0 gave a text above; without a name function it gives none.
    EXPECT_EQ(manager.GetRuleText(0, nullptr), "");
    // Unknown names and refused rules are not added.
    EXPECT_FALSE(AddLayoutRuleFromText(restored, 0, "IDC_NONE,,1,4,0,0,0", find));
    // An unknown reference is not treated like an empty one, which would tie the control to the
    // dialog instead.
    EXPECT_FALSE(AddLayoutRuleFromText(restored, 0, "IDC_C2,IDC_NONE,1,4,0,0,0", find));
    // The 4 that stands in the top field of the two texts above stands in the left field here.
    EXPECT_FALSE(AddLayoutRuleFromText(restored, 0, "IDC_C2,,4,4,0,0,0", find)) << "wrong axis";
    EXPECT_FALSE(AddLayoutRuleFromText(restored, 0, "IDC_C2,,1,4,0,0,0", nullptr));
    // The refused texts have left nothing behind; the two restored rules are still the whole set.
    EXPECT_EQ(restored.GetRuleCount(), 2);
}

} // namespace

// Whether a rule counts as already there follows every edit of the set: written over, removed,
// cleared, controls exchanged.
TEST_F(LayoutManagerTest, DuplicatesFollowTheEditsOfTheSet) {
    CWOXLayoutManager manager(&dialog);
    CWnd *a = &controls[0], *b = &controls[1];
    // Returns the rule count after the call. AddRule answers true for a rule that is already
    // there, so an unchanged count is the sign of a duplicate.
    const auto add = [&](CWnd* control, int value) {
        EXPECT_TRUE(manager.AddRule(0, nullptr, control, WOXGUI_LEFT, 0, 0, 0, 0, value, 0, 0, 0));
        return manager.GetRuleCount(0);
    };
    EXPECT_EQ(add(a, 1), 1);
    EXPECT_EQ(add(b, 2), 2);
    EXPECT_EQ(add(a, 1), 2) << "already there";
    WOXLayoutRule written{};
    ASSERT_TRUE(manager.ReadRule(0, 0, written));
    // Turns the rule of a from value 1 into value 7. From here on a with 7 has to count as known
    // and a with 1 as new.
    written.rcValues.left = 7;
    ASSERT_TRUE(manager.WriteRule(0, written));
    EXPECT_EQ(add(a, 7), 2) << "the written rule is there";
    EXPECT_EQ(add(a, 1), 3) << "the overwritten one is gone";
    // The set now holds a with 7, b with 2 and a with 1, so index 2 is the rule added just before.
    ASSERT_TRUE(manager.RemoveRule(2));
    EXPECT_EQ(add(a, 1), 3) << "removed, so added again";
    // Before this call the set is a with 7, b with 2, a with 1; after it b with 7, a with 2, b
    // with 1. That is why b with 7 is found below while a with 7 is added as a fourth rule.
    ASSERT_TRUE(manager.ExchangeControls(a, b));
    EXPECT_EQ(add(b, 7), 3) << "the rule of a now places b";
    EXPECT_EQ(add(a, 7), 4) << "and no longer a";
    // The set itself stays open at index 0, so the next rule goes into it and the count begins
    // again at 1.
    manager.ClearRules();
    EXPECT_EQ(add(b, 7), 1) << "cleared, so added again";
}
