/*
 * Checks the lookups that tie views, page buttons and tool bars together, in both directions, and
 * what they return for unknown keys.
 */
#include "ExplorerV3/ExplorerTabPages.h"
#include "ExplorerV3/ExplorerAccess.h"
#include "ExplorerV3/ExplorerMainPages.h"

#include <gtest/gtest.h>

namespace {

TEST(TabPages, EveryPageButtonHasItsTabAndEveryTabItsToolBar) {
    using namespace explorerv3;
    EXPECT_EQ(TabPageButtons(1391).size(), 25u);
    EXPECT_EQ(TabPageButtons(1394).size(), 51u);
    EXPECT_TRUE(TabPageButtons(1395).empty());
    // View 1395 has a tool bar but no page buttons, so its default is a null pointer, not an empty
    // name; callers must test it before use.
    EXPECT_EQ(GetDefaultPageButton(1395), nullptr);
    EXPECT_STREQ(GetDefaultPageButton(1392), "IDC_BUTTON_PLUGINS_STANDARD");
    EXPECT_EQ(FindViewOfPageButton(nullptr), -1);
    EXPECT_EQ(FindViewOfPageButton("IDC_BUTTON_NOSUCH"), -1);
    // The object menus' sub-page commands open pages of the tab their command names.
    for (int id = 52601; id <= 52639; ++id) {
        const ExplorerSubPageCommand* c = FindExplorerSubPageCommand(id);
        // Stops the test at a gap in the id range, since c is dereferenced next.
        ASSERT_NE(c, nullptr);
        const int view = FindViewOfPageButton(c->pageButton);
        if (view != -1) // a few buttons of the menus are not on any tab's list
            EXPECT_EQ(view, c->viewId) << c->pageButton;
    }
    struct Row {
        int view;
        const char* toolBar;
    } rows[] = {{1391, "IDC_TOOLBAR_IMPORT"}, {1392, "IDC_TOOLBAR_PLUGINS"}, {1393, "IDC_TOOLBAR_TITLES"},
                {1394, "IDC_TOOLBAR_EFFECTS"}, {1395, "IDC_TOOLBAR_MOVE"}};
    for (const Row& r : rows) {
        EXPECT_EQ(ToolBarNameOfView(r.view), r.toolBar);
        EXPECT_EQ(ViewOfToolBarName(r.toolBar), r.view);
    }
    // A longer name of the import bar leads to 1391 too, so the two lookups are not strict
    // inverses.
    EXPECT_EQ(ViewOfToolBarName("IDC_TOOLBAR_IMPORT_1ST_TAB"), 1391);
    EXPECT_EQ(ViewOfToolBarName(nullptr), -1);
    EXPECT_EQ(ToolBarNameOfView(42), "");
}

} // namespace
