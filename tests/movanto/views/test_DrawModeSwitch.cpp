// Which mode a draw-mode switch lands on and what a storyboard-type mode disables.
#include "views/DrawModeSwitch.h"

#include "../model/ArrangementFixture.h"
#include "model/records/ProjektInfo.h"
#include "core/ProgramOptionBits.h"
#include "views/DocumentInterface.h"

#include <afxwin.h>

#include <gtest/gtest.h>

namespace {

using views::DrawModeTable;

constexpr uint64_t A = DRAWMODE_ARRANGER, B = DRAWMODE_DEFAULT, S = DRAWMODE_STORYBOARD, SKIP = DRAWMODE_SKIP;
// Both storyboard kinds carry the storyboard flag and add a line flag, so a test for S matches
// either, while the line flag tells them apart.
constexpr uint64_t SL = S | DRAWMODE_SINGLE_LINE, ML = S | DRAWMODE_MULTI_LINE;

TEST(DrawModeSwitch, TheProgramsTableCyclesThroughTheMultiLineStoryboard) {
    const DrawModeTable t = views::CurrentDrawModeTable();
    EXPECT_EQ(t.FirstWith(A), 0);
    EXPECT_EQ(t.FirstWith(DRAWMODE_SINGLE_LINE), 1);
    EXPECT_EQ(t.FirstWith(B), 2);
    EXPECT_EQ(t.FirstWith(DRAWMODE_MULTI_LINE), 3);
    // No mode in the table carries this flag, and -1 says so.
    EXPECT_EQ(t.FirstWith(0x8), -1);
    struct Case {
        // A request of -1 means the next mode, and after 3 the count starts again at 0. Mode 7 is
        // not in the table; asked for from mode 1 it gives 2, the same as asking for the next.
        int32_t old, requested, want;
    } cases[] = {{0, -1, 1}, {1, -1, 2}, {2, -1, 3}, {3, -1, 0}, {0, 2, 2}, {2, 3, 3}, {1, 7, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(views::DrawModeSwitchTarget(t, c.old, c.requested, false, 1), c.want) << c.old << " " << c.requested;
}

TEST(DrawModeSwitch, SkippedModesAndTheDefaultLayoutDecideTheTarget) {
    struct Case {
        const char* what;
        DrawModeTable table;
        int32_t old, requested;
        bool second;
        // The kind 0 selects the default-layout rules of the last four rows. There an arranger
        // variant ends on the higher of the two arranger modes whatever was requested: from 0 with
        // 1 requested the result is 2, and from 2 with 0 requested it stays 2. For the passed-over
        // rows, leaving mode 1 meets 2, 3 and 0, all skipped, and the flag named second then picks
        // 0 when false and 2 when true.
        int32_t layoutKind, want;
    } cases[] = {
        {"passed-over modes", {{A, SL, B | SKIP, ML | SKIP}}, 1, -1, false, 1, 0},
        {"leaving a storyboard onto a passed-over 0", {{A | SKIP, SL, B | SKIP, ML | SKIP}}, 1, -1, false, 1, 0},
        {"the second variant chosen", {{A | SKIP, SL, B | SKIP, ML | SKIP}}, 1, -1, true, 1, 2},
        {"mode 0 is never passed over", {{A | SKIP, SL, B, ML}}, 3, -1, false, 1, 0},
        {"default layout: first variant steps up", {{A, SL, B, ML}}, 0, 1, false, 0, 2},
        {"default layout: second variant stays above", {{A, SL, B, ML}}, 2, 0, false, 0, 2},
        {"default layout: lower second variant steps up", {{B, SL, A, ML}}, 0, -1, false, 0, 2},
        {"default layout: a storyboard keeps its mode", {{A, SL, B, ML}}, 1, 0, false, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(views::DrawModeSwitchTarget(c.table, c.old, c.requested, c.second, c.layoutKind), c.want) << c.what;
    const DrawModeTable t{{A, SL, B, ML}};
    // A switch between the two arranger variants, 0 and 2, applies to all movies. With a
    // storyboard on either side it does not.
    EXPECT_TRUE(views::DrawModeSwitchAppliesToAll(t, 0, 2));
    EXPECT_FALSE(views::DrawModeSwitchAppliesToAll(t, 0, 1));
    EXPECT_FALSE(views::DrawModeSwitchAppliesToAll(t, 3, 0));
}

TEST(DrawModeSwitch, AStoryboardDisablesItsCommandRanges) {
    struct Case {
        uint32_t id;
        bool enabled;
    } cases[] = {{33011, false}, {33012, true}, {33021, false}, {33030, true}, {33511, true}, {33512, false},
                 {33515, false}, {33516, true}, {34652, true}, {34653, false}, {34660, false}, {34661, true}};
    // Most rows sit at the edges of a blocked range: 33512 and 33515 are blocked while 33511 and
    // 33516 are not, and 34653 to 34660 is tested the same way. Outside a storyboard none of these
    // ids is blocked.
    for (const Case& c : cases) {
        EXPECT_EQ(views::DrawModeCommandEnabled(c.id, true), c.enabled) << c.id;
        EXPECT_TRUE(views::DrawModeCommandEnabled(c.id, false)) << c.id;
    }
    ProjektInfo p{};
    p.pi_DrawMode = 1;
    EXPECT_TRUE(views::IsStoryboardDrawMode(&p));
    // 4 and -1 lie outside the four modes 0 to 3 and must give false without failing.
    for (int32_t mode : {0, 2, 4, -1}) {
        p.pi_DrawMode = mode;
        EXPECT_FALSE(views::IsStoryboardDrawMode(&p)) << mode;
    }
    EXPECT_FALSE(views::IsStoryboardDrawMode(nullptr));
}

// The option word outlives a test, so the bit is cleared here, where it happens even after a
// failed assertion.
class GlobalDrawModeTest : public arrangementtest::ArrangementTest {
protected:
    void TearDown() override {
        ProgramOptionWord &= ~PROGRAM_OPTION_SIMPLE_INTERFACE;
        ArrangementTest::TearDown();
    }
};

TEST_F(GlobalDrawModeTest, TheProgramsInterfaceChoiceIsAppliedToTheShownMoviesAgain) {
    CWnd view; // never created: the movies only need to have one
    ProjektInfo* shown = NewArrangement(1);
    ProjektInfo* unshown = NewArrangement(1);
    ASSERT_TRUE(shown && unshown);
    shown->pi_View = &view;
    const int32_t singleLine = views::CurrentDrawModeTable().FirstWith(DRAWMODE_SINGLE_LINE);
    ASSERT_GE(singleLine, 0);
    struct Case {
        bool simple;
        int32_t from, shownTo;
    } cases[] = {
        {true, 0, singleLine},
        {true, singleLine, singleLine},
        {false, singleLine, 0},
        {false, 2, 2}, // the second arranger variant is no storyboard
    };
    for (const Case& c : cases) {
        // Both movies start in the same mode, so a difference afterwards can come only from one
        // having a view and the other none.
        shown->pi_DrawMode = unshown->pi_DrawMode = c.from;
        if (c.simple)
            ProgramOptionWord |= PROGRAM_OPTION_SIMPLE_INTERFACE;
        else
            ProgramOptionWord &= ~PROGRAM_OPTION_SIMPLE_INTERFACE;
        views::ApplyGlobalDrawMode();
        EXPECT_EQ(shown->pi_DrawMode, c.shownTo) << c.simple << " from " << c.from;
        EXPECT_EQ(unshown->pi_DrawMode, c.from) << "a movie without view keeps its mode";
        EXPECT_EQ(IsSimpleInterface(), c.simple);
    }
    // The view is a local that ends with this function, while the movie lives on into TearDown, so
    // the pointer must not stay behind.
    shown->pi_View = nullptr;
}

} // namespace
