// Docking of free windows: snapping while dragging, links between touching edges, sizing of
// linked neighbours, and scaling inside the MDI client.
#include "layout/LayoutDock.h"

#include "LayoutFixture.h"

using namespace layouttest;

namespace {

const char kDockSurface[] =
    "[LAYOUT]\ncount=1\n0=Free\n"
    "[LAYOUT:FREE]\nnumber=LAYOUT_NUM_EDIT\n"
    "flags=LAYOUT_WINDOW_VISIBLE_MAINFRAME|LAYOUT_WINDOW_VISIBLE_VIDEO|LAYOUT_WINDOW_VISIBLE_EXPLORER|"
    "LAYOUT_WINDOW_VISIBLE_IMPORT|LAYOUT_WINDOW_VISIBLE_MDICLIENT\n"
    "options=LAYOUT_OPT_FREE|LAYOUT_OPT_DOCKING\n";

class LayoutDockTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        WriteSurface(kDockSurface);
        MakeManager(LAYOUT_NUM_EDIT);
        frame = AddWindow(0x1, RECT{0, 0, 1000, 800}, "MainFrame");
        mdi = AddWindow(0x1000, RECT{0, 0, 400, 300}, "MDIClient");
        video = AddWindow(0x2, RECT{100, 20, 150, 70}, "Graphics");
        explorer = AddWindow(0x4, RECT{0, 100, 40, 140}, "Explorer");
        import = AddWindow(0x80, RECT{500, 500, 600, 600}, "Import");
        layout = layoutManager->GetActiveLayout();
        ASSERT_NE(layout, nullptr);
        dock = layout->GetDock();
        ASSERT_NE(dock, nullptr);
    }
    CLayoutWnd* L(CWnd* w) { return LayoutWndFromCWnd(w); }
    CWnd *frame, *mdi, *video, *explorer, *import;
    CLayout* layout = nullptr;
    CLayoutDock* dock = nullptr;
};

TEST_F(LayoutDockTest, MovingRectSnapsWithinTwentyPixels) {
    struct Case {
        int left;
        int expectedLeft;
    } cases[] = {
        {619, 600}, {620, 620},  // the left edge to the import window's right edge
        {451, 470}, {450, 450},  // the right edge to its left edge
        {515, 500},              // the left edges aligned
    };
    for (const Case& c : cases) {
        RECT n{c.left, 700, c.left + 30, 730}; // far from every other edge vertically
        dock->SnapMovingRect(L(video), &n);
        EXPECT_EQ(n.left, c.expectedLeft) << c.left;
        EXPECT_EQ(n.right - n.left, 30) << "the size stays";
    }
    // The frame never snaps, whatever lies near.
    RECT n{619, 700, 649, 730};
    ::SetCursorPos(0, 0);
    dock->OnEnterSizeMove(L(frame));
    RECT moving = n;
    dock->OnMoving(L(frame), &moving);
    EXPECT_EQ(RectText(moving), RectText(n));
}

TEST_F(LayoutDockTest, LinksNeverCloseAChain) {
    CLayoutDockInfo links;
    EXPECT_TRUE(links.Link(1, DOCK_EDGE_RIGHT, 2, DOCK_EDGE_LEFT));
    EXPECT_TRUE(links.Link(2, DOCK_EDGE_RIGHT, 3, DOCK_EDGE_LEFT));
    EXPECT_TRUE(links.Link(2, DOCK_EDGE_LEFT, 4, DOCK_EDGE_LEFT));
    EXPECT_FALSE(links.Link(1, DOCK_EDGE_RIGHT, 4, DOCK_EDGE_LEFT)) << "joined through 2 already";
    EXPECT_TRUE(links.IsLinked(1, DOCK_EDGE_RIGHT, 4, DOCK_EDGE_LEFT, 0, true));
    EXPECT_FALSE(links.IsLinked(1, DOCK_EDGE_RIGHT, 4, DOCK_EDGE_LEFT, 0, false));
    EXPECT_EQ(links.FindLinkEdge(1, DOCK_EDGE_RIGHT, 4), DOCK_EDGE_LEFT);
    EXPECT_EQ(links.FindLinkEdge(1, DOCK_EDGE_TOP, 4), DOCK_EDGE_NONE);
    EXPECT_FALSE(links.Unlink(1, DOCK_EDGE_RIGHT, 4, DOCK_EDGE_LEFT)) << "only direct links come apart";
    EXPECT_TRUE(links.Unlink(2, DOCK_EDGE_LEFT, 4, DOCK_EDGE_LEFT));
    EXPECT_FALSE(links.IsLinked(1, DOCK_EDGE_RIGHT, 4, DOCK_EDGE_LEFT, 0, true));
    EXPECT_FALSE(CLayoutDock::CanDock(L(frame), L(mdi)));
    EXPECT_FALSE(CLayoutDock::CanDock(L(mdi), L(frame)));
    EXPECT_TRUE(CLayoutDock::CanDock(L(frame), L(video)));
}

TEST_F(LayoutDockTest, SizingALinkedEdgeSizesTheNeighbour) {
    // The import window touches the video monitor's right edge.
    ::MoveWindow(import->GetSafeHwnd(), 150, 20, 100, 50, TRUE);
    dock->RebuildAllLinks();
    EXPECT_EQ(dock->m_links.FindLinkEdge(0x2, DOCK_EDGE_RIGHT, 0x80), DOCK_EDGE_LEFT);
    ::SetCursorPos(0, 0);
    dock->OnEnterSizeMove(L(video));
    RECT n{100, 20, 180, 70};
    dock->OnSizing(L(video), WMSZ_RIGHT, &n);
    EXPECT_EQ(RectText(WindowRectOf(import)), "180,20,250,70");
    // Past the neighbour's width the neighbour keeps its minimum tracking width.
    MINMAXINFO mmi{};
    ::SendMessageA(import->GetSafeHwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    RECT far{100, 20, 300, 70};
    dock->OnSizing(L(video), WMSZ_RIGHT, &far);
    EXPECT_EQ(WindowRectOf(import).left, std::min<int>(300, 250 - mmi.ptMinTrackSize.x));
    EXPECT_EQ(WindowRectOf(import).right, 250);
}

TEST_F(LayoutDockTest, MdiClientScalingKeepsProportionsAndDockedEdges) {
    // The video monitor at 25 % of the MDI client's width, the explorer docked to its left edge.
    layout->CaptureDockPositions();
    ASSERT_TRUE(dock->m_links.IsLinked(0x1000, DOCK_EDGE_LEFT, 0x4, DOCK_EDGE_LEFT, 0, true));
    ::MoveWindow(mdi->GetSafeHwnd(), 0, 0, 800, 300, TRUE);
    EXPECT_EQ(RectText(WindowRectOf(video)), "200,20,300,70");
    EXPECT_EQ(WindowRectOf(explorer).left, 0);
    const RECT start = WindowRectOf(video);
    for (int i = 0; i < 1000; ++i) {
        ::MoveWindow(mdi->GetSafeHwnd(), 0, 0, 333, 300, TRUE);
        ::MoveWindow(mdi->GetSafeHwnd(), 0, 0, 800, 300, TRUE);
    }
    const RECT end = WindowRectOf(video);
    EXPECT_LE(std::abs(end.left - start.left), 1);
    EXPECT_LE(std::abs(end.right - start.right), 1);
}

} // namespace
