// The cursor of the track area: the object parts in each mouse mode as a table, the range edges,
// and the window's answer over an object, an empty row, a grid line and the ruler.
#include "views/ArrangerContextMenus.h"
#include "views/ArrangerCursors.h"
#include "views/ArrangerGeometry.h"
#include "views/ArrangerView.h"
#include "views/DocCommands.h"

#include "../model/SearchTestModel.h"
#include "ArrangerWindowFixture.h"
#include "model/ArrangerRows.h"
#include "model/Markers.h"
#include "model/ObjectListServices.h"
#include "model/RubberCurves.h"
#include "model/Ruler.h"
#include "model/PlayListEntry.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <win32/messagebox.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using searchtest::TestModel;
using views::CursorArea;

namespace {

constexpr int32_t kArrow = 32512, kNWSE = 32642, kNESW = 32643, kWE = 32644, kNS = 32645;

TEST(ArrangerCursors, EachPartOfAnObjectGetsItsCursorInEachMode) {
    struct Case {
        uint32_t mode;
        CursorArea area;
        uint32_t media;
        uint32_t flags;
        bool stretched, left;
        int32_t cursor;
    } cases[] = {
        {MOUSEMODE_OBJECT, CursorArea::Other, SI_MEMORY, 0, false, false, IDC_ARRANGER_DEFAULT},
        {MOUSEMODE_OBJECT, CursorArea::Other, SI_MEMORY, 0, false, true, IDC_ARRANGER_MOVE},
        {MOUSEMODE_OBJECT | 0x200, CursorArea::Other, SI_MEMORY, 0, false, false, IDC_ARRANGER_MODE_200},
        {MOUSEMODE_INTELLI, CursorArea::Other, SI_MEMORY, 0, false, false, CURSOR_NEXT_OBJECT},
        // The transport's modes win over every part.
        {0x1002, CursorArea::Horizontal, SI_MEMORY, 0, false, false, IDC_ARRANGER_MODE_1000},
        {0x802, CursorArea::Body, SI_MEMORY, 0, false, false, IDC_ARRANGER_MODE_800},
        {0x2002, CursorArea::Other, SI_MEMORY, 0, false, false, IDC_ARRANGER_MODE_2000},
        {0x8002, CursorArea::Other, SI_MEMORY, 0, false, false, IDC_ARRANGER_MODE_8000},
        {MOUSEMODE_OBJECT, CursorArea::Special, SI_EFFECTLIB, 0, false, false, IDC_ARRANGER_SPECIAL},
        {MOUSEMODE_OBJECT, CursorArea::Special, SI_MEMORY, 0x40000000u, false, false, IDC_ARRANGER_SPECIAL},
        {MOUSEMODE_OBJECT, CursorArea::Special, SI_MEMORY, 0, false, false, CURSOR_KEEP},
        {MOUSEMODE_OBJECT, CursorArea::Crossfade, SI_MEMORY, 0, false, false, IDC_ARRANGER_CROSS},
        {MOUSEMODE_OBJECT, CursorArea::Stop, SI_MEMORY, 0, false, false, kArrow},
        {MOUSEMODE_OBJECT, CursorArea::FirstDiagonal, SI_MEMORY, 0, false, false, kNWSE},
        {MOUSEMODE_OBJECT, CursorArea::SecondDiagonal, SI_MEMORY, 0, false, false, kNESW},
        {MOUSEMODE_OBJECT, CursorArea::FirstDiagonal, SI_EFFECTLIB, 0, false, false, CURSOR_NEXT_OBJECT},
        // Handles do not count in the intelligent mode: the next object decides.
        {MOUSEMODE_INTELLI, CursorArea::SecondDiagonal, SI_MEMORY, 0, false, false, CURSOR_NEXT_OBJECT},
        {MOUSEMODE_OBJECT, CursorArea::Vertical, SI_MEMORY, 0, false, false, kNS},
        {MOUSEMODE_OBJECT, CursorArea::Vertical, SI_EFFECTLIB, 0, false, false, CURSOR_KEEP},
        {MOUSEMODE_OBJECT, CursorArea::Vertical, SI_EFFECTLIB | SI_MEMORY, 0, true, false, kNS},
        {MOUSEMODE_OBJECT, CursorArea::Vertical, SI_EFFECTLIB | SI_MEMORY, 0, false, false, CURSOR_KEEP},
        {MOUSEMODE_OBJECT, CursorArea::Horizontal, SI_MEMORY, 0, false, false, kWE},
        {MOUSEMODE_INTELLI, CursorArea::Horizontal, SI_MEMORY, 0, false, true, CURSOR_NEXT_OBJECT},
        {MOUSEMODE_OBJECT, CursorArea::Body, SI_MEMORY, 0, false, false, kArrow},
    };
    for (const Case& c : cases) {
        views::ObjectCursorInput in;
        in.mouseMode = c.mode;
        in.area = c.area;
        in.mediaFlags = c.media;
        in.objectFlags = c.flags;
        in.stretched = c.stretched;
        in.leftButton = c.left;
        EXPECT_EQ(views::ObjectCursor(in), c.cursor)
            << "mode " << std::hex << c.mode << " area " << static_cast<int>(c.area) << " media " << c.media;
    }
}

TEST(ArrangerCursors, TheRangeEdgesReachOnePixelOutAndSixIn) {
    const struct {
        int32_t x;
        bool near;
    } cases[] = {{98, false},  {99, true},  {100, true}, {106, true}, {107, false}, {150, false},
                 {193, false}, {194, true}, {200, true}, {201, true}, {202, false}};
    for (const auto& c : cases)
        EXPECT_EQ(views::NearRangeEdge(c.x, 100, 200), c.near) << c.x;
}

class ArrangerCursorWindow : public ArrangerWindowFixture {
protected:
    void SetUp() override {
        ArrangerWindowFixture::SetUp();
        for (int i = 0; i < 4; ++i) {
            Row(i).tvs_Start = 0;
            Row(i).tvs_End = 1000000;
        }
    }
};

TEST_F(ArrangerCursorWindow, ObjectsRowsGridLinesAndTheRulerGetTheirCursors) {
    model.AddObject(model.Track(a, 1), 200000, 600000, model.Media(SI_MEMORY));
    const TrackViewState& row = Row(1);
    const int32_t x0 = PositionToViewXClamped(&row, 200000);
    const int32_t mid = row.tvs_Y + row.tvs_Height / 2;
    EXPECT_EQ(views::ArrangerCursorAt(a, x0 + 2, mid, false), kWE); // the start strip
    EXPECT_EQ(views::ArrangerCursorAt(a, x0 + 40, row.tvs_Y + 3, false), IDC_ARRANGER_DEFAULT); // the body
    EXPECT_EQ(views::ArrangerCursorAt(a, x0 + 40, row.tvs_Y + 3, true), IDC_ARRANGER_MOVE);

    // An empty row, zoomed in until the grid lines lie apart: the grid cursor within 5 pixels of
    // a grid line, else the cross.
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 20000;
    const TrackViewState& empty = Row(2);
    const int32_t y = empty.tvs_Y + 5;
    int32_t first = 0, step = 0, lines = 0;
    ASSERT_TRUE(views::GetGridLines(nullptr, a, &empty, 0, &first, &step, &lines));
    ASSERT_GT(lines, 1);
    const int32_t gridX = PositionToViewXClamped(&empty, first + step);
    const int32_t nextX = PositionToViewXClamped(&empty, first + 2 * step);
    ASSERT_GT(nextX - gridX, 12);
    EXPECT_EQ(views::ArrangerCursorAt(a, gridX + 5, y, false), IDC_ARRANGER_GRID);
    EXPECT_EQ(views::ArrangerCursorAt(a, (gridX + nextX) / 2, y, false), IDC_ARRANGER_CROSS);

    // The ruler: the marked range's edges, the arrow between them.
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 1000000;
    a->RangeInfo.ri_Left = 300000;
    a->RangeInfo.ri_Right = 700000;
    const TrackViewState& top = Row(0);
    const int32_t rulerY = top.tvs_Y - 4;
    const int32_t left = PositionToViewXClamped(&top, 300000), right = PositionToViewXClamped(&top, 700000);
    EXPECT_EQ(views::ArrangerCursorAt(a, left + 3, rulerY, false), kWE);
    EXPECT_EQ(views::ArrangerCursorAt(a, right, rulerY, false), kWE);
    EXPECT_EQ(views::ArrangerCursorAt(a, (left + right) / 2, rulerY, false), kArrow);
    // The window sets the chosen cursor on WM_SETCURSOR.
    POINT p{x0 + 2, mid};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(win32::StandardCursorId(GetCursor()), 32644u);
}

// The header column left of the rows and the ruler above them are areas of their own: their
// cursor shows the range's edges (kept as it is in a storyboard) and a right press there offers
// the zoom menu.
TEST_F(ArrangerCursorWindow, TheHeaderAndTheRulerAreAreasOfTheirOwn) {
    const TrackViewState& top = Row(0);
    const TrackViewState& row = Row(2);
    const int32_t rulerY = RulerTop(&top) + 2, rowY = row.tvs_Y + 2, right = top.tvs_X + top.tvs_Width;
    const struct {
        int32_t x, y, area;
    } points[] = {
        {top.tvs_X + 50, rulerY, VIEW_AREA_RULER},
        {right, top.tvs_Y - 1, VIEW_AREA_RULER},
        {top.tvs_X - 1, rulerY, VIEW_AREA_OUTSIDE}, // above the header column
        {right + 1, rulerY, VIEW_AREA_OUTSIDE},
        {top.tvs_X + 50, rowY, VIEW_AREA_ROW},
        {right, row.tvs_Y + row.tvs_Height, VIEW_AREA_ROW},
        {top.tvs_X - 1, rowY, VIEW_AREA_HEADER},
        {top.tvs_X - ARRANGER_HEADER_WIDTH, rowY, VIEW_AREA_HEADER},
        {top.tvs_X + 50, RulerTop(&top) - 1, VIEW_AREA_OUTSIDE},
        {790, rowY, VIEW_AREA_OUTSIDE}, // the thumb
    };
    for (const auto& p : points)
        EXPECT_EQ(views::HitTestViewArea(a, p.x, p.y), p.area) << p.x << "," << p.y;
    EXPECT_EQ(views::HitTestViewArea(nullptr, 100, 100), VIEW_AREA_OUTSIDE);
    TrackViewState* viewTop = nullptr;
    views::HitTestViewArea(a, top.tvs_X - 1, rowY, &viewTop);
    EXPECT_EQ(viewTop, &top);

    // A range from the view's start: its edge reaches into the header by one pixel.
    a->RangeInfo.ri_Left = 0;
    a->RangeInfo.ri_Right = 500000;
    EXPECT_EQ(views::ArrangerCursorAt(a, top.tvs_X - 1, rowY, false), kWE);
    EXPECT_EQ(views::ArrangerCursorAt(a, top.tvs_X - 20, rowY, false), kArrow);
    EXPECT_EQ(views::ArrangerCursorAt(a, top.tvs_X + 2, rulerY, false), kWE);

    std::vector<std::string> offered;
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        offered = q.buttons;
        return 0;
    });
    for (const auto& at : {POINT{top.tvs_X + 300, rulerY}, POINT{top.tvs_X - 20, rowY}}) {
        offered.clear();
        SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
        SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        ASSERT_FALSE(offered.empty()) << at.x << "," << at.y;
        EXPECT_EQ(offered[0].substr(0, 12), "Zoom 1 image");
    }
    offered.clear();
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(top.tvs_X + 300, rowY));
    SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(top.tvs_X + 300, rowY));
    EXPECT_TRUE(offered.empty()); // an empty row offers nothing

    // A storyboard keeps the cursor and shows no zoom menu there.
    for (int m = 0; m < DRAWMODE_COUNT; ++m)
        SetDrawModeProperties(m, DefaultDrawModeProperties(m));
    const int32_t mode = a->pi_DrawMode;
    a->pi_DrawMode = 1;
    EXPECT_EQ(views::ArrangerCursorAt(a, top.tvs_X + 2, rulerY, false), CURSOR_KEEP);
    EXPECT_FALSE(views::ShowZoomMenuInRuler(a, top.tvs_X + 300, rulerY));
    EXPECT_TRUE(offered.empty());
    a->pi_DrawMode = mode;
    win32::SetAnswerHook(previous);
}

// The program-wide mouse mode decides: objects answer only in object modes (the intelligent bit
// only where the layout has it), the curve mode shows the cross over a track whose curve is
// edited, and a dragged marker keeps the horizontal arrows anywhere.
TEST_F(ArrangerCursorWindow, TheMouseModeChoosesTheCursor) {
    const uint32_t kept = GetEditToolWord();
    PlayListEntry* o = model.AddObject(model.Track(a, 1), 200000, 600000, model.Media(SI_MEMORY));
    model.AddObject(model.Track(a, 2), 200000, 600000, model.Media(SI_MEMORY));
    const TrackViewState& row = Row(1);
    const int32_t bodyX = PositionToViewXClamped(&row, 200000) + 40;
    const int32_t bodyY = row.tvs_Y + 3;
    struct Case {
        uint32_t mode;
        int32_t layoutKind;
        bool edited; // the object's volume curve is edited
        int track;
        int32_t cursor;
    } const cases[] = {
        {MOUSEMODE_OBJECT, 0, false, 1, IDC_ARRANGER_DEFAULT},
        {MOUSEMODE_INTELLI, 2, false, 1, IDC_ARRANGER_DEFAULT}, // the intelligent bit does not count
        {MOUSEMODE_INTELLI, 0, false, 1, IDC_ARRANGER_CROSS},   // no object takes the point
        {0x2002, 0, false, 1, IDC_ARRANGER_MODE_2000},
        {MOUSEMODE_RUBBER, 0, true, 1, IDC_ARRANGER_CROSS},
        {MOUSEMODE_RUBBER, 0, true, 2, kArrow}, // that track edits no curve
        {MOUSEMODE_RUBBER, 0, false, 1, kArrow},
        {MOUSEMODE_OBJECT, 0, true, 1, IDC_ARRANGER_DEFAULT},
    };
    for (const Case& c : cases) {
        SetEditToolWord(c.mode);
        a->pi_TrackLayoutKind = c.layoutKind;
        if (c.edited) {
            SetRubberCurveActive(o, 0);
            SetCurveFlags(o, 0, RC_EDIT_CURVE);
        } else {
            ClearCurveFlags(o, 0, RC_EDIT_CURVE);
        }
        const TrackViewState& at = Row(c.track);
        EXPECT_EQ(views::ArrangerCursorAt(a, bodyX, at.tvs_Y + 3, false), c.cursor)
            << std::hex << c.mode << " layout " << c.layoutKind << " edited " << c.edited << " track "
            << c.track;
    }
    // A press on the START flag drags it: the horizontal arrows over an object, until the release.
    SetEditToolWord(MOUSEMODE_OBJECT);
    a->pi_TrackLayoutKind = 0;
    ASSERT_NE(SetCursorEntry(a, "S", MT_START, 500000, 0), nullptr);
    const TrackViewState& top = Row(0);
    const RECT flag = MarkerFlagRect(&top, PositionToViewXClamped(&top, 500000));
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(flag.left + 1, flag.top + 1));
    ASSERT_NE(GetRulerGestureRow(), nullptr);
    EXPECT_EQ(views::ArrangerCursorAt(a, bodyX, bodyY, true), kWE);
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(flag.left + 1, flag.top + 1));
    EXPECT_EQ(GetRulerGestureRow(), nullptr);
    EXPECT_NE(views::ArrangerCursorAt(a, bodyX, bodyY, false), kWE);
    SetEditToolWord(kept);
}

// The main screen's mode buttons reach the document's commands: the cursor resting over an
// object changes with the mode at once, without a mouse move.
TEST_F(ArrangerCursorWindow, AMouseModeCommandChangesTheCursorUnderTheMouse) {
    const uint32_t kept = GetEditToolWord();
    model.AddObject(model.Track(a, 1), 200000, 600000, model.Media(SI_MEMORY));
    const TrackViewState& row = Row(1);
    POINT p{PositionToViewXClamped(&row, 200000) + 40, row.tvs_Y + 3};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    a->pi_TrackLayoutKind = 0;
    ASSERT_TRUE(RunDocCommand(a, 483)); // single objects
    EXPECT_EQ(GetEditToolWord(), static_cast<uint32_t>(MOUSEMODE_OBJECT));
    EXPECT_EQ(GetCursor(), views::LoadArrangerCursor(IDC_ARRANGER_DEFAULT));
    ASSERT_TRUE(RunDocCommand(a, 482)); // the smart mode: no object takes the point
    EXPECT_EQ(GetEditToolWord(), static_cast<uint32_t>(MOUSEMODE_INTELLI));
    EXPECT_EQ(GetCursor(), views::LoadArrangerCursor(IDC_ARRANGER_CROSS));
    SetEditToolWord(kept);
}

} // namespace
