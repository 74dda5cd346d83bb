// The arranger views: the hit regions of objects, grid lines, the window's layout and painting,
// the object menus and the inverted cursor line; the services reach the model once registered.
#include "views/ArrangerDrawModeWindow.h"
#include "views/ArrangerCursors.h"
#include "views/ArrangerGeometry.h"
#include "views/ArrangerToolTip.h"
#include "views/ArrangerView.h"
#include "views/ArrangerToolStrip.h"
#include "views/ArrangerMenus.h"
#include "views/DocCommands.h"
#include "views/StoryboardSlots.h"
#include "model/ProjektConstruction.h"
#include "core/AppServices.h"

#include "../model/SearchTestModel.h"
#include "ArrangerWindowFixture.h"
#include "model/ArrangerMouse.h"
#include "model/ArrangerRows.h"
#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/Ruler.h"
#include "model/PlayListEntry.h"
#include "model/SearchServices.h"
#include "model/TrackViews.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"

#include <win32/messagebox.h>
#include <win32/present.h>
#include <win32/timeapi.h>
#include <win32/userinject.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

#include <cstdlib>
#include <string>
#include <vector>

using searchtest::TestModel;

namespace {

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class HitRegionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        row.tvs_X = 100;
        row.tvs_Y = 50;
        row.tvs_Width = 1000;
        row.tvs_Height = 60;
        row.tvs_Start = 0;
        row.tvs_End = 100000; // 100 samples a pixel
        row.tvs_ValueTop = 32767;
        row.tvs_ValueBottom = -32768;
    }
    PlayListEntry* Object(int32_t start, int32_t end) {
        PlayListEntry* o = model.AddObject(model.Track(a, 0), start, end, model.Media(SI_MEMORY));
        o->ple_Volume = 65535;
        return o;
    }
    TestModel model;
    ProjektInfo* a = model.AddArrangement(1, 1000000);
    TrackViewState row{};
    ObjectHitRegions regions{};
};

TEST_F(HitRegionsTest, AWideObjectGetsEveryRegionAtItsSize) {
    PlayListEntry* o = Object(10000, 30000); // x 200 .. 400
    const int32_t n = views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    const int64_t fadeIn = views::PositionX(row, GetFadeInEnd(o));
    const int64_t fadeOut = views::PositionX(row, GetFadeOutStart(o));
    struct Case {
        TObjectRegion region;
        RECT rect;
    } cases[] = {
        {OR_START_STRIP, {200, 50, 206, 110}},
        {OR_END_STRIP, {394, 50, 400, 110}},
        {OR_START_SQUARE, {200, 98, 212, 110}},
        {OR_END_SQUARE, {388, 98, 400, 110}},
        {OR_VOLUME, {294, 50, 306, 62}}, // full volume: at the top
        {OR_MENU_BUTTON, {368, 98, 388, 110}},
        {OR_FADE_IN, {static_cast<LONG>(fadeIn - 6), 50, static_cast<LONG>(fadeIn + 6), 58}},
        {OR_FADE_OUT, {static_cast<LONG>(fadeOut - 6), 50, static_cast<LONG>(fadeOut + 6), 58}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(HasRegion(regions, c.region)) << c.region;
        const RECT& r = regions.ohr_Rects[c.region];
        EXPECT_TRUE(Same(r, c.rect)) << c.region << ": " << r.left << "," << r.top << "," << r.right << ","
                                     << r.bottom;
    }
    EXPECT_FALSE(HasRegion(regions, OR_EFFECT_SWITCH));
    EXPECT_EQ(n, 8);

    o->ple_Volume = 0; // the handle follows the volume line down, inside the row
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    EXPECT_EQ(regions.ohr_Rects[OR_VOLUME].bottom, 110);
}

// The crossfades with the neighbours are areas of their own between the edge strips, above the
// squares' row: the cursor over them is the crossfade's and its tip "Fondu enchaîné"; the handles
// standing in them keep theirs.
TEST_F(HitRegionsTest, ACrossfadeIsAnAreaWithItsCursorAndTip) {
    PlayListEntry* o = Object(10000, 30000); // x 200 .. 400
    o->ple_StartXFadeLen = 5000;             // to x 250
    o->ple_EndXFadeLen = 2000;               // from x 380
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    ASSERT_TRUE(HasRegion(regions, OR_CROSSFADE_START));
    ASSERT_TRUE(HasRegion(regions, OR_CROSSFADE_END));
    EXPECT_TRUE(Same(regions.ohr_Rects[OR_CROSSFADE_START], RECT{206, 50, 250, 98}));
    EXPECT_TRUE(Same(regions.ohr_Rects[OR_CROSSFADE_END], RECT{380, 50, 394, 98}));
    o->ple_StartXFadeLen = o->ple_EndXFadeLen = 0;
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    EXPECT_FALSE(HasRegion(regions, OR_CROSSFADE_START));
    EXPECT_FALSE(HasRegion(regions, OR_CROSSFADE_END));

    views::ObjectCursorInput in;
    in.area = views::CursorArea::Crossfade;
    EXPECT_EQ(views::ObjectCursor(in), IDC_ARRANGER_CROSS);
    EXPECT_TRUE(views::TipCounts(views::TipPart::Crossfade, 0, {}));
    EXPECT_EQ(views::TipText(views::TipPart::Crossfade, 0, {}, ""), "Fondu enchaîné");
}

TEST_F(HitRegionsTest, NarrowObjectsHaveNoRegionsAndMiddleOnesOnlyStrips) {
    struct Case {
        int32_t start, end, regions;
    } cases[] = {
        {10000, 11100, 0}, // 11 pixels
        {10000, 11200, 2}, // 12 pixels: the strips
        {10000, 12400, 2}, // 24 pixels
        {10000, 12500, 8}, // 25 pixels: squares, handles and the menu button too
        {10000, 10000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(views::CalcObjectHitRects(&regions, Object(c.start, c.end), &row, model.Track(a, 0), a),
                  c.regions)
            << c.start << ".." << c.end;
}

// A low row leaves the clip's middle to its body (a press there moves the clip); from the height
// of two handles on the volume handle stands on the volume line, inside the row.
TEST_F(HitRegionsTest, ALowRowHasNoVolumeHandleOverItsHeight) {
    PlayListEntry* o = Object(10000, 30000);
    for (const int32_t height : {11, 13, 23, 24, 60}) {
        row.tvs_Height = height;
        views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
        EXPECT_EQ(HasRegion(regions, OR_VOLUME), height >= 2 * HIT_HANDLE_WIDTH) << height;
        EXPECT_TRUE(HasRegion(regions, OR_START_STRIP) && HasRegion(regions, OR_END_STRIP)) << height;
        if (HasRegion(regions, OR_VOLUME))
            EXPECT_LE(regions.ohr_Rects[OR_VOLUME].bottom, row.tvs_Y + height) << height;
    }
}

TEST_F(HitRegionsTest, EdgesOutsideTheVisibleSpanLoseTheirRegions) {
    row.tvs_Start = 20000;
    row.tvs_End = 120000; // the object starts left of the view
    PlayListEntry* o = Object(10000, 50000);
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    EXPECT_FALSE(HasRegion(regions, OR_START_STRIP));
    EXPECT_FALSE(HasRegion(regions, OR_START_SQUARE));
    EXPECT_TRUE(HasRegion(regions, OR_END_STRIP));
    EXPECT_TRUE(HasRegion(regions, OR_END_SQUARE));
    row.tvs_End = 40000; // and ends right of it
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    EXPECT_FALSE(HasRegion(regions, OR_END_STRIP));
    EXPECT_FALSE(HasRegion(regions, OR_END_SQUARE));
}

TEST_F(HitRegionsTest, TransitionsGetTheEffectSwitchAndStoryboardClipsTheirButtons) {
    PlayListEntry* o = Object(10000, 30000);
    o->ple_Flags2 |= PLE2_TRANSITION;
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    ASSERT_TRUE(HasRegion(regions, OR_EFFECT_SWITCH));
    EXPECT_TRUE(Same(regions.ohr_Rects[OR_EFFECT_SWITCH], RECT{210, 75, 220, 85}));
    row.tvs_Height = 32; // not taller than 32
    views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a);
    EXPECT_FALSE(HasRegion(regions, OR_EFFECT_SWITCH));

    a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_STORYBOARD); // the clip's buttons instead
    row.tvs_Height = 60;
    EXPECT_EQ(views::CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a), 6);
    struct Case {
        TObjectRegion region;
        RECT rect;
    } const cases[] = {
        {OR_SB_TRANSITION_LEFT, {200, 74, 212, 86}}, {OR_SB_TRANSITION_RIGHT, {388, 74, 400, 86}},
        {OR_SB_PICTURE_EDIT, {200, 98, 212, 110}},   {OR_SB_CURSOR, {212, 98, 224, 110}},
        {OR_SB_TITLE, {224, 98, 236, 110}},          {OR_SB_MENU, {380, 98, 400, 110}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(HasRegion(regions, c.region)) << c.region;
        EXPECT_TRUE(Same(regions.ohr_Rects[c.region], c.rect)) << c.region;
    }
    EXPECT_FALSE(HasRegion(regions, OR_START_STRIP));
    EXPECT_FALSE(HasRegion(regions, OR_EFFECT_SWITCH));
    // A narrow clip keeps only its transition buttons; under 12 pixels nothing.
    EXPECT_EQ(views::CalcObjectHitRects(&regions, Object(10000, 16000), &row, model.Track(a, 0), a), 2);
    EXPECT_EQ(views::CalcObjectHitRects(&regions, Object(10000, 11100), &row, model.Track(a, 0), a), 0);
    EXPECT_EQ(views::CalcObjectHitRects(&regions, nullptr, &row, nullptr, a), 0);
    EXPECT_EQ(views::CalcObjectHitRects(nullptr, o, &row, nullptr, a), 0);
}

TEST_F(HitRegionsTest, TheModelAsksTheRegisteredViews) {
    PlayListEntry* o = Object(10000, 30000);
    EXPECT_EQ(CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a), 0); // no views
    TrackViewLayout layout{};
    EXPECT_EQ(CalcTrackViewLayout(&layout, &row, o, model.Track(a, 0), a, 4, 0, 0), 0);
    views::RegisterArrangerViews();
    EXPECT_EQ(CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a), 8);
    ASSERT_EQ(CalcTrackViewLayout(&layout, &row, o, model.Track(a, 0), a, 4, 0, 0), 1);
    EXPECT_TRUE(Same(layout.tvl_Rect, RECT{200, 50, 400, 110}));
    EXPECT_TRUE(IsObjectVisibleInView(&layout, o, model.Track(a, 0), a));
    int32_t start = 0, end = 0;
    GetObjectDisplaySpan(o, &row, a, &start, &end);
    EXPECT_EQ(start, 10000);
    EXPECT_EQ(end, 30000);
    EXPECT_EQ(PositionToViewX(50000, &row, a), 600);
    ShowDragGuides(a, 100, -1, 0, 1);
    const std::vector<views::GuideLineRecord> guides = views::TakeGuideLines(a);
    ASSERT_EQ(guides.size(), 1u);
    EXPECT_EQ(guides[0].glr_Start, 100);
    EXPECT_EQ(guides[0].glr_End, -1);
    views::UnregisterArrangerViews();
    EXPECT_EQ(CalcObjectHitRects(&regions, o, &row, model.Track(a, 0), a), 0);
}

TEST_F(HitRegionsTest, GridLinesAreThinnedToFourPixels) {
    a->pi_GridStep = 1000.0;
    struct Case {
        int32_t width, start, first, step, count;
    } cases[] = {
        {1000, 0, 0, 1000, 101}, // 10 pixels a line
        {100, 0, 0, 4000, 26},   // 1 pixel a line: every fourth
        {1000, 1500, 2000, 1000, 99},
    };
    for (const Case& c : cases) {
        row.tvs_Width = c.width;
        row.tvs_Start = c.start;
        int32_t first = -1, step = -1, count = -1;
        ASSERT_TRUE(views::GetGridLines(nullptr, a, &row, 0, &first, &step, &count)) << c.width;
        EXPECT_EQ(first, c.first) << c.width;
        EXPECT_EQ(step, c.step) << c.width;
        EXPECT_EQ(count, c.count) << c.width;
    }
    row.tvs_Width = 0;
    EXPECT_FALSE(views::GetGridLines(nullptr, a, &row, 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(views::GetGridLines(nullptr, nullptr, &row, 0, nullptr, nullptr, nullptr));
}

class ArrangerWindowTest : public ArrangerWindowFixture {};

// An 800 x 400 picture made for the arranger's window, to paint into and read back.
struct WindowCanvas {
    explicit WindowCanvas(HWND window) {
        HDC screen = GetDC(window);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 800, 400);
        old = SelectObject(dc, bitmap);
        ReleaseDC(window, screen);
    }
    ~WindowCanvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    WindowCanvas(const WindowCanvas&) = delete;
    WindowCanvas& operator=(const WindowCanvas&) = delete;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

// The layout pass measures the window again only when its area changed: a new size, a strip
// taking the bottom, the window showing another arrangement and back.
TEST_F(ArrangerWindowTest, TheLayoutFollowsTheWindowsSizeStripAndArrangement) {
    const int32_t ruler = RulerLayout().rl_MarkerAreaHeight + RulerLayout().rl_ExtraRulerHeight;
    auto spacing = [&](ProjektInfo* movie) {
        views::SetMyViews(movie, false);
        const TrackViewState* rows = &model.Track(movie, 0)->si_TrackViews[0];
        return std::make_pair(rows->tvs_Width, model.Track(movie, 1)->si_TrackViews[0].tvs_Y - rows->tvs_Y);
    };
    const int32_t rowsWidth = 800 - ARRANGER_HEADER_WIDTH - ARRANGER_KNOB_SIZE;
    EXPECT_EQ(spacing(a), std::make_pair(rowsWidth, (400 - ruler - ARRANGER_KNOB_SIZE) / 4));
    SetWindowPos(window, nullptr, 0, 0, 600, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(spacing(a), std::make_pair(rowsWidth - 200, (300 - ruler - ARRANGER_KNOB_SIZE) / 4));
    ASSERT_TRUE(views::AddArrangerToolStrip(window));
    EXPECT_EQ(spacing(a),
              std::make_pair(rowsWidth - 200, (300 - ARRANGER_STRIP_HEIGHT - ruler - ARRANGER_KNOB_SIZE) / 4));
    // Another arrangement meets the window at its present size; the first one, shown again after
    // a resize meanwhile, too.
    ProjektInfo* other = model.AddArrangement(4, 1000000);
    views::AttachArrangerWindow(window, other);
    SetWindowPos(window, nullptr, 0, 0, 700, 300, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(spacing(other).first, rowsWidth - 100);
    views::AttachArrangerWindow(window, a);
    EXPECT_EQ(spacing(a).first, rowsWidth - 100);
    ForgetArrangerViewLayout(other);
}

TEST_F(ArrangerWindowTest, TheWheelScrollsHalfASpanAndCtrlZoomsAroundTheCursor) {
    std::vector<std::string> messages;
    const win32::AnswerHook previous = win32::SetAnswerHook([&](const win32::Question& q) {
        messages.push_back(q.text);
        return q.defaultAnswer;
    });
    ASSERT_TRUE(SetViewSpan(a, 0, 200000, 400000, 0, 4, 0));
    a->RangeInfo.ri_Left = 300000; // the play cursor inside the view
    auto wheel = [&](int16_t delta, WORD keys) {
        SendMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), MAKELPARAM(300, 100));
        return std::make_pair(Row(0).tvs_Start, Row(0).tvs_End);
    };
    EXPECT_EQ(wheel(120, MK_CONTROL), std::make_pair(250000, 350000));
    EXPECT_EQ(wheel(-120, MK_CONTROL), std::make_pair(200000, 400000));
    EXPECT_EQ(wheel(0, MK_CONTROL), std::make_pair(200000, 400000));
    EXPECT_EQ(wheel(120, 0), std::make_pair(100000, 300000));
    EXPECT_EQ(wheel(-120, 0), std::make_pair(200000, 400000));
    EXPECT_TRUE(messages.empty());
    // Zooming out past the limit says so and keeps the range.
    a->pi_Size = 1 << 30;
    ASSERT_TRUE(SetViewSpan(a, 0, (1 << 30) - 110, (1 << 30) - 10, 0, 4, 0));
    EXPECT_EQ(wheel(-120, MK_CONTROL), std::make_pair((1 << 30) - 110, (1 << 30) - 10));
    EXPECT_EQ(messages.size(), 1u);
    win32::SetAnswerHook(previous);
}

TEST_F(ArrangerWindowTest, TheLayoutPutsRowsBelowTheRulerAndThumbsBesideThem) {
    const int32_t ruler = RulerLayout().rl_MarkerAreaHeight + RulerLayout().rl_ExtraRulerHeight;
    EXPECT_EQ(Row(0).tvs_X, ARRANGER_HEADER_WIDTH);
    EXPECT_EQ(Row(0).tvs_Y, ruler);
    EXPECT_EQ(Row(0).tvs_Width, 800 - ARRANGER_HEADER_WIDTH - ARRANGER_KNOB_SIZE);
    EXPECT_EQ(RulerTop(&Row(0)), 0);
    const int32_t spacing = Row(1).tvs_Y - Row(0).tvs_Y;
    EXPECT_EQ(spacing, (400 - ruler - ARRANGER_KNOB_SIZE) / 4);
    EXPECT_EQ(Row(3).tvs_Y, Row(0).tvs_Y + 3 * spacing);
    for (int track = 0; track < 4; ++track)
        EXPECT_EQ(FindTrackIndexAtPoint(a, 300, Row(track).tvs_Y + 2), track);
    EXPECT_EQ(FindScrollKnobAt(a, 795, Row(0).tvs_Y + 5), 0);
    EXPECT_EQ(FindScrollKnobAt(a, 400, Row(3).tvs_Y + Row(3).tvs_Height + 4), 3);

    a->pi_ViewFirstTrack[0] = 2; // two shown tracks share the height
    RECT client{};
    GetClientRect(window, &client);
    views::LayoutArrangerViews(a, client);
    EXPECT_EQ(Row(2).tvs_Y, ruler);
    EXPECT_EQ(Row(0).tvs_Height, 0);
    EXPECT_EQ(FindTrackIndexAtPoint(a, 300, ruler + 2), 2);

    // A second view takes the lower half; left out again, its thumbs and buttons go, and a
    // further pass with one view leaves them empty.
    a->pi_ViewCount = 2;
    views::LayoutArrangerViews(a, client);
    const ArrangerViewLayout* layout = GetArrangerViewLayout(a);
    const RECT lowerKnob = layout->avl_Knobs[1];
    ASSERT_GT(lowerKnob.bottom, lowerKnob.top);
    EXPECT_EQ(FindScrollKnobAt(a, 795, lowerKnob.top + 2), 1);
    for (int pass = 0; pass < 2; ++pass) {
        a->pi_ViewCount = 1;
        views::LayoutArrangerViews(a, client);
        for (const RECT& r : {layout->avl_Knobs[1], layout->avl_Knobs[4], layout->avl_TrackArea[1],
                              layout->avl_Buttons[1][0].vb_Rect, layout->avl_Buttons[1][VIEW_BUTTON_COUNT - 1].vb_Rect})
            EXPECT_TRUE(r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0) << "pass " << pass;
        EXPECT_NE(FindScrollKnobAt(a, 795, lowerKnob.top + 2), 1);
    }
}

// A range chosen afresh shows as many tracks as a curve can be edited on, at least 8, from the
// first shown one; the vertical thumb reaches the others.
TEST_F(ArrangerWindowTest, AFreshRangeShowsTracksHighEnoughForACurve) {
    while (a->pi_SampleInfoList.count < 16)
        model.AddTrack(a);
    struct Case {
        int height;    // of the window
        int32_t shown; // tracks shown
    } cases[] = {{400, 8}, {300, 8}, {220, 4}, {900, 16}};
    for (const Case& c : cases) {
        SetWindowPos(window, nullptr, 0, 0, 800, c.height, SWP_NOMOVE | SWP_NOZORDER);
        a->pi_ViewFirstTrack[0] = 0;
        a->pi_ViewLastTrack[0] = 16;
        views::SetMyViews(a, true);
        const int32_t first = a->pi_ViewFirstTrack[0], shown = a->pi_ViewLastTrack[0] - first;
        EXPECT_EQ(first, 0) << c.height;
        EXPECT_EQ(shown, c.shown) << c.height;
        for (int32_t t = 0; t < shown; ++t)
            EXPECT_GE(Row(t).tvs_Height, ARRANGER_CURVE_TRACK_HEIGHT - 1) << c.height << " track " << t;
        EXPECT_EQ(Row(shown < 16 ? shown : 15).tvs_Height == 0, shown < 16) << c.height;
    }
    // The person's range is kept by a pass without reset.
    a->pi_ViewLastTrack[0] = 16;
    views::SetMyViews(a, false);
    EXPECT_EQ(a->pi_ViewLastTrack[0] - a->pi_ViewFirstTrack[0], 16);
}

// Sixteen tracks share a small window; the view's first button makes them taller (fewer shown,
// down to one), the second lower again while they stay high enough to be edited.
TEST_F(ArrangerWindowTest, TheViewsFirstButtonsMakeTheTracksTallerAndLower) {
    while (a->pi_SampleInfoList.count < 16)
        model.AddTrack(a);
    views::SetMyViews(a, true);
    // All sixteen shown, as the second button leaves them.
    a->pi_ViewFirstTrack[0] = 0;
    a->pi_ViewLastTrack[0] = 16;
    views::SetMyViews(a, false);
    ASSERT_EQ(a->pi_ViewLastTrack[0] - a->pi_ViewFirstTrack[0], 16);
    const RECT area = GetArrangerViewLayout(a)->avl_TrackArea[0];
    auto click = [&](int button) {
        const RECT r = GetArrangerViewLayout(a)->avl_Buttons[0][button].vb_Rect;
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(window, WM_LBUTTONUP, 0, at);
    };
    struct Step {
        int button;
        int32_t shown;
    } steps[] = {{0, 12}, {0, 8}, {0, 6}, {0, 4}, {0, 2}, {0, 1},
                 {0, 1},  {1, 2}, {1, 4}, {1, 6}, {1, 8}, {1, 12}};
    int32_t lastHeight = Row(0).tvs_Height;
    for (const Step& s : steps) {
        click(s.button);
        const int32_t first = a->pi_ViewFirstTrack[0], shown = a->pi_ViewLastTrack[0] - first;
        EXPECT_EQ(shown, s.shown) << "button " << s.button;
        const TrackViewState& top = Row(first);
        // The shown tracks share the area; taller ones as fewer are shown.
        EXPECT_GE(top.tvs_Height, (area.bottom - area.top) / shown - 2) << shown;
        if (s.button == 0)
            EXPECT_GE(top.tvs_Height, lastHeight) << shown;
        else
            EXPECT_LE(top.tvs_Height, lastHeight) << shown;
        lastHeight = top.tvs_Height;
    }
    // No more than leave each track ARRANGER_MIN_TRACK_HEIGHT pixels.
    for (int i = 0; i < 6; ++i)
        click(1);
    const int32_t shown = a->pi_ViewLastTrack[0] - a->pi_ViewFirstTrack[0];
    EXPECT_GE((area.bottom - area.top) / shown, ARRANGER_MIN_TRACK_HEIGHT);
    EXPECT_LE(shown, 16);
}

TEST_F(ArrangerWindowTest, PaintingShowsObjectsAndTheCursorLineInvertsTwiceToNothing) {
    PlayListEntry* o = model.AddObject(model.Track(a, 1), 100000, 300000, model.Media(SI_MEMORY));
    o->ple_Volume = 0;
    a->pi_RasterOn = 0; // the rows' plain background, without the grid's lines
    WindowCanvas canvas(window);
    HDC dc = canvas.dc;
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 1000000;
    }
    a->RangeInfo.ri_Left = 500000;
    views::PaintArrangerViews(dc, a);
    const int32_t mid =
        (PositionToViewXClamped(&Row(1), 100000) + PositionToViewXClamped(&Row(1), 300000)) / 2;
    EXPECT_EQ(GetPixel(dc, mid, Row(1).tvs_Y + Row(1).tvs_Height / 2), ARRANGER_OBJECT);
    EXPECT_EQ(GetPixel(dc, mid, Row(0).tvs_Y + 3), ARRANGER_ROW);
    const int32_t cursorX = PositionToViewXClamped(&Row(0), 500000);
    EXPECT_NE(GetPixel(dc, cursorX, Row(0).tvs_Y + 3), ARRANGER_ROW); // inverted

    const int32_t lineX = PositionToViewXClamped(&Row(2), 550000);
    const COLORREF before = GetPixel(dc, lineX, Row(2).tvs_Y + 3);
    DrawCursorLine(dc, a, model.Track(a, 2), &Row(2), 550000, 0, nullptr);
    EXPECT_NE(GetPixel(dc, lineX, Row(2).tvs_Y + 3), before);
    DrawCursorLine(dc, a, model.Track(a, 2), &Row(2), 550000, 1, nullptr);
    EXPECT_EQ(GetPixel(dc, lineX, Row(2).tvs_Y + 3), before);
}

// A transition's holder is drawn over the clips it joins, its picture by the hook that draws
// it; objects the hook does not draw keep their plain body.
TEST_F(ArrangerWindowTest, ATransitionsHolderShowsItsPictureOverTheClipsItJoins) {
    SampleInfo* track = model.Track(a, 1);
    PlayListEntry* first = model.AddObject(track, 0, 300000, model.Media(SI_MEMORY));
    PlayListEntry* holder = model.AddObject(track, 200000, 300000, model.Media(SI_MEMORY));
    PlayListEntry* second = model.AddObject(track, 200000, 500000, model.Media(SI_MEMORY));
    for (PlayListEntry* o : {first, holder, second})
        o->ple_Volume = 0;
    holder->ple_Flags2 |= PLE2_TRANSITION;
    a->pi_RasterOn = 0;
    static PlayListEntry* s_holder = nullptr;
    static RECT s_drawn{};
    s_holder = holder;
    views::SetObjectPictureHook([](HDC d, PlayListEntry* o, const RECT& r) {
        if (o != s_holder)
            return false;
        s_drawn = r;
        HBRUSH brush = CreateSolidBrush(RGB(1, 200, 3));
        FillRect(d, &r, brush);
        DeleteObject(brush);
        return true;
    });
    WindowCanvas canvas(window);
    HDC dc = canvas.dc;
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 1000000;
    }
    views::PaintViews(dc, a, true);
    views::SetObjectPictureHook(nullptr);
    const int32_t y = Row(1).tvs_Y + Row(1).tvs_Height / 2;
    const int32_t overlap = (PositionToViewXClamped(&Row(1), 200000) + PositionToViewXClamped(&Row(1), 300000)) / 2;
    EXPECT_EQ(GetPixel(dc, overlap, y), RGB(1, 200, 3)) << "the holder over the second clip";
    EXPECT_GT(s_drawn.right - s_drawn.left, 2);
    EXPECT_LT(s_drawn.left, overlap);
    EXPECT_GT(s_drawn.right, overlap);
    const int32_t alone = PositionToViewXClamped(&Row(1), 400000);
    EXPECT_EQ(GetPixel(dc, alone, y), ARRANGER_OBJECT) << "the second clip keeps its body";
}

// Two clips of one family that overlap fade into each other: the overlap shows as a band with the
// two fades crossing, over both clips. Clips of two families, or clips that only meet, do not.
TEST_F(ArrangerWindowTest, OverlappingClipsOfOneFamilyShowTheirCrossFade) {
    struct Case {
        const char* what;
        uint32_t first, second; // the clips' media kinds
        int32_t secondStart;
        bool band;
    } cases[] = {{"two pictures", SI_PICTURE, SI_PICTURE, 200000, true},
                 {"two sounds", SI_MEMORY, SI_MEMORY, 200000, true},
                 {"a picture and a sound", SI_PICTURE, SI_MEMORY, 200000, false},
                 {"two sounds that meet", SI_MEMORY, SI_MEMORY, 300000, false}};
    a->pi_RasterOn = 0;
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        for (PlayListEntry* o :
             {model.AddObject(model.Track(a, i), 0, 300000, model.Media(c.first)),
              model.AddObject(model.Track(a, i), c.secondStart, 500000, model.Media(c.second))})
            o->ple_Volume = 0;
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 1000000;
    }
    WindowCanvas canvas(window);
    views::PaintViews(canvas.dc, a, true);
    for (int i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        const TrackViewState& row = Row(i);
        const int32_t left = PositionToViewXClamped(&row, 200000),
                      right = PositionToViewXClamped(&row, 300000);
        const int32_t mid = (left + right) / 2, top = row.tvs_Y + 3, middle = row.tvs_Y + row.tvs_Height / 2;
        EXPECT_EQ(GetPixel(canvas.dc, mid, top) == ARRANGER_CROSSFADE, c.band) << c.what;
        // The two fades cross in the band's middle.
        bool crossing = false;
        for (int32_t y = middle - 1; y <= middle + 1; ++y)
            crossing = crossing || GetPixel(canvas.dc, mid, y) == ARRANGER_FADE_LINE;
        EXPECT_EQ(crossing, c.band) << c.what;
        // Beside the overlap each clip keeps its body.
        EXPECT_NE(GetPixel(canvas.dc, left - 10, top), ARRANGER_CROSSFADE) << c.what;
        EXPECT_NE(GetPixel(canvas.dc, right + 10, top), ARRANGER_CROSSFADE) << c.what;
    }
}

// In the storyboard every clip of the first track takes a slide of the same width, however long
// it is, one behind the other from the clip at the row's start; a transition takes none. The
// slides are where the clips are drawn, where the mouse finds them and where their times lie;
// the spacing between them holds no clip, and the other rows keep the timeline.
TEST_F(ArrangerWindowTest, StoryboardClipsTakeEqualSlidesWhateverTheirLength) {
    SampleInfo* track = model.Track(a, 0);
    PlayListEntry* clips[] = {model.AddObject(track, 0, 100000, model.Media(SI_VIDEO)),
                              model.AddObject(track, 100000, 120000, model.Media(SI_PICTURE)), nullptr};
    PlayListEntry* transition = model.AddObject(track, 110000, 130000, model.Media(SI_VIDEO));
    transition->ple_Flags2 |= PLE2_TRANSITION;
    clips[2] = model.AddObject(track, 120000, 420000, model.Media(SI_VIDEO));
    PlayListEntry* sound = model.AddObject(model.Track(a, 1), 0, 100000, model.Media(SI_MEMORY));
    a->pi_RasterOn = 0;
    a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_STORYBOARD);
    ASSERT_GE(a->pi_DrawMode, 0);
    SetWindowPos(window, nullptr, 0, 0, 800, 160, SWP_NOMOVE | SWP_NOZORDER);
    views::SetMyViews(a, true);
    TrackViewState& row = Row(0);
    row.tvs_Start = 0;
    row.tvs_End = 1000000;
    const int32_t width = views::StoryboardSlotWidth(row, false),
                  pitch = views::StoryboardSlotWidth(row, true);
    ASSERT_GE(row.tvs_Width, 3 * pitch);
    const int32_t middleY = row.tvs_Y + row.tvs_Height / 2;
    WindowCanvas canvas(window);
    views::PaintViews(canvas.dc, a, true);
    for (int k = 0; k < 3; ++k) {
        PlayListEntry* c = clips[k];
        SCOPED_TRACE(k);
        TrackViewLayout layout{};
        ASSERT_TRUE(views::CalcTrackViewLayout(&layout, &row, c, track, a, 4, 0, 0));
        const int32_t left = row.tvs_X + k * pitch;
        EXPECT_EQ(layout.tvl_Rect.left, left);
        EXPECT_EQ(layout.tvl_Rect.right - layout.tvl_Rect.left, width);
        EXPECT_EQ(PositionToViewXClamped(&row, c->ple_StartZeit), left);
        const int32_t half = ViewXToPosition(&row, left + width / 2);
        EXPECT_NEAR(half, (c->ple_StartZeit + c->ple_EndZeit) / 2,
                    (c->ple_EndZeit - c->ple_StartZeit) / width + 1);
        EXPECT_EQ(FindObjectAtPoint(a, left + width / 4, middleY), c);
        EXPECT_NE(GetPixel(canvas.dc, left + width / 2, row.tvs_Y + 2), ARRANGER_ROW) << "the slide is drawn";
        // The spacing behind the slide holds no clip; the transition lies between the two clips
        // it joins.
        const int32_t spacing = left + width + STORYBOARD_SLOT_SPACING / 2;
        EXPECT_EQ(FindObjectAtPoint(a, spacing, middleY), k == 1 ? transition : nullptr);
        EXPECT_EQ(GetPixel(canvas.dc, spacing, middleY) == ARRANGER_ROW, k != 1);
    }
    // Behind the last slide: no clip.
    EXPECT_EQ(FindObjectAtPoint(a, row.tvs_X + 3 * pitch + width / 2, middleY), nullptr);
    // Scrolled on: the clip that holds the row's start takes the first slide.
    row.tvs_Start = 110000;
    TrackViewLayout layout{};
    ASSERT_TRUE(views::CalcTrackViewLayout(&layout, &row, clips[1], track, a, 4, 0, 0));
    EXPECT_EQ(layout.tvl_Rect.left, row.tvs_X);
    // The sound's row is no storyboard row.
    a->pi_DrawMode = 0;
    TrackViewState& timeline = Row(1);
    timeline.tvs_Start = 0;
    timeline.tvs_End = 1000000;
    EXPECT_EQ(views::StoryboardTrackOfRow(&timeline), nullptr);
    EXPECT_EQ(views::StoryboardTrackOfRow(&row), nullptr) << "nor the first, in the timeline";
    EXPECT_EQ(PositionToViewXClamped(&timeline, 500000), timeline.tvs_X + timeline.tvs_Width / 2);
    (void)sound;
}

// A quick redraw shows again the rows and the ruler a complete one drew, while nothing they show
// changed, and draws the others anew; the cursor line goes over either kind once.
TEST_F(ArrangerWindowTest, AQuickRedrawShowsTheUnchangedRowsAsTheLastCompleteRedrawDrewThem) {
    PlayListEntry* o = nullptr;
    for (int i = 0; i < 4; ++i) {
        PlayListEntry* added = model.AddObject(model.Track(a, i), 0, 300000, model.Media(SI_MEMORY));
        added->ple_Volume = 0;
        if (i == 1)
            o = added;
    }
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 1000000;
    }
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 500000;
    WindowCanvas canvas(window);
    HDC dc = canvas.dc;
    const auto pixels = [&] {
        std::vector<COLORREF> out;
        for (int y = 0; y < 400; y += 2)
            for (int x = 0; x < 800; x += 3)
                out.push_back(GetPixel(dc, x, y));
        return out;
    };
    // The row's area in the quick form differs from the complete one: a mark drawn into the
    // complete picture only (the curve painter runs in both forms) tells which one is shown.
    static bool s_complete = false;
    views::SetObjectCurvePainter([](HDC d, ProjektInfo*, SampleInfo*, TrackViewState* row, PlayListEntry*) {
        if (s_complete)
            SetPixel(d, row->tvs_X + 5, row->tvs_Y + 5, RGB(1, 2, 3));
    });
    s_complete = true;
    views::PaintViews(dc, a, true);
    s_complete = false;
    const std::vector<COLORREF> complete = pixels();
    const int32_t markX = Row(1).tvs_X + 5, markY = Row(1).tvs_Y + 5;
    ASSERT_EQ(GetPixel(dc, markX, markY), RGB(1, 2, 3));
    views::TakeRowDrawCount(a);

    views::PaintViews(dc, a, false); // nothing changed: every row as it was, cursor line and all
    EXPECT_EQ(views::TakeRowDrawCount(a), 0);
    const std::vector<COLORREF> quick = pixels();
    for (size_t i = 0; i < quick.size() && i < complete.size(); ++i)
        if (quick[i] != complete[i]) {
            ADD_FAILURE() << "the quick redraw differs at (" << i % 267 * 3 << ", " << i / 267 * 2 << ")";
            break;
        }

    o->ple_Volume = 65535; // the object's row changes, the others stay
    views::PaintViews(dc, a, false);
    EXPECT_EQ(views::TakeRowDrawCount(a), 1);
    EXPECT_NE(GetPixel(dc, markX, markY), RGB(1, 2, 3)) << "drawn anew in the quick form";
    EXPECT_EQ(GetPixel(dc, Row(2).tvs_X + 5, Row(2).tvs_Y + 5), RGB(1, 2, 3)) << "shown again";

    model.Track(a, 3)->si_ChangeWords[0] = 1; // a track asked to be drawn again is drawn
    views::PaintViews(dc, a, false);
    EXPECT_EQ(views::TakeRowDrawCount(a), 2);
    model.Track(a, 3)->si_ChangeWords[0] = 0;

    // A marked range shows on the ruler at once.
    const int32_t bandX = PositionToViewXClamped(&Row(0), 200000);
    const int32_t bandY = RulerTop(&Row(0)) + 1;
    const COLORREF unmarked = GetPixel(dc, bandX, bandY);
    a->RangeInfo.ri_Left = 100000;
    views::PaintViews(dc, a, false);
    EXPECT_NE(GetPixel(dc, bandX, bandY), unmarked);

    // A complete redraw clipped to part of the window keeps no pictures of rows it did not
    // cover whole: the next quick redraw draws them.
    o->ple_Volume = 0;
    a->RangeInfo.ri_Left = 500000;
    views::PaintViews(dc, a, true);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 0, 0, 400, 400);
    views::PaintViews(dc, a, true);
    RestoreDC(dc, saved);
    views::TakeRowDrawCount(a);
    views::PaintViews(dc, a, false);
    EXPECT_EQ(views::TakeRowDrawCount(a), 4);
    views::SetObjectCurvePainter(nullptr);
}

// After one object of a row moved, a quick redraw shows the row's kept picture and draws only the
// objects that changed, old place and new, in the quick form; a change over most of the row
// draws the whole row again.
TEST_F(ArrangerWindowTest, AQuickRedrawAfterAMoveDrawsOnlyWhereTheObjectWasAndIs) {
    SampleInfo* track = model.Track(a, 0);
    std::vector<PlayListEntry*> objects;
    for (int i = 0; i < 5; ++i)
        objects.push_back(model.AddObject(track, i * 200000, i * 200000 + 60000, model.Media(SI_MEMORY)));
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 1000000;
    }
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 950000;
    WindowCanvas canvas(window);
    HDC dc = canvas.dc;
    // A mark at each object's left end, drawn into the complete pictures only.
    static bool s_complete = false;
    views::SetObjectCurvePainter([](HDC d, ProjektInfo*, SampleInfo*, TrackViewState* row, PlayListEntry* o) {
        if (s_complete)
            SetPixel(d, PositionToViewXClamped(row, o->ple_StartZeit) + 5, row->tvs_Y + 5, RGB(1, 2, 3));
    });
    const auto markAt = [&](int32_t position) {
        return GetPixel(dc, PositionToViewXClamped(&Row(0), position) + 5, Row(0).tvs_Y + 5) == RGB(1, 2, 3);
    };
    const auto rowPixels = [&] {
        std::vector<COLORREF> out;
        for (int y = Row(0).tvs_Y; y < Row(0).tvs_Y + Row(0).tvs_Height; y += 3)
            for (int x = Row(0).tvs_X; x < Row(0).tvs_X + Row(0).tvs_Width; ++x)
                out.push_back(GetPixel(dc, x, y));
        return out;
    };
    s_complete = true;
    views::PaintViews(dc, a, true);
    s_complete = false;
    for (PlayListEntry* o : objects)
        ASSERT_TRUE(markAt(o->ple_StartZeit));

    // The middle object moves right, clear of where it was; the same row drawn whole in the quick
    // form is the reference where it was and is, the complete picture elsewhere.
    PlayListEntry* moved = objects[2];
    const int32_t oldLeft = PositionToViewXClamped(&Row(0), moved->ple_StartZeit);
    moved->ple_StartZeit += 100000;
    moved->ple_EndZeit += 100000;
    moved->ple_TempEndZeit = moved->ple_EndZeit;
    const int32_t newRight = PositionToViewXClamped(&Row(0), moved->ple_EndZeit);
    const std::vector<COLORREF> before = rowPixels();
    views::TakeRowDrawCount(a);
    views::PaintViews(dc, a, false);
    EXPECT_EQ(views::TakeRowDrawCount(a), 1);
    const std::vector<COLORREF> partial = rowPixels();
    for (PlayListEntry* o : {objects[0], objects[1], objects[3], objects[4]})
        EXPECT_TRUE(markAt(o->ple_StartZeit)) << "an unchanged object stays as the complete picture has it";
    EXPECT_FALSE(markAt(moved->ple_StartZeit)) << "the moved object is drawn in the quick form";
    {
        // The whole row in the quick form, for the changed part.
        const int saved = SaveDC(dc);
        views::ForgetArrangerRecords(a);
        views::PaintViews(dc, a, false);
        RestoreDC(dc, saved);
    }
    const std::vector<COLORREF> quick = rowPixels();
    const int width = Row(0).tvs_Width;
    for (size_t i = 0; i < partial.size(); ++i) {
        const int x = Row(0).tvs_X + static_cast<int>(i % size_t(width));
        const bool changed = x >= oldLeft - 1 && x <= newRight + 1;
        const COLORREF expected = changed ? quick[i] : before[i];
        if (partial[i] != expected && !(x == oldLeft - 1 || x == newRight + 1)) {
            ADD_FAILURE() << "the row differs at x " << x << (changed ? " (changed part)" : " (kept part)");
            break;
        }
    }

    // Most of the row changed: drawn whole again.
    s_complete = true;
    views::PaintViews(dc, a, true);
    s_complete = false;
    for (PlayListEntry* o : objects) {
        o->ple_StartZeit += 10000;
        o->ple_EndZeit += 10000;
        o->ple_TempEndZeit = o->ple_EndZeit;
    }
    views::PaintViews(dc, a, false);
    EXPECT_FALSE(markAt(objects[0]->ple_StartZeit));
    EXPECT_FALSE(markAt(objects[4]->ple_StartZeit));
    views::SetObjectCurvePainter(nullptr);
}

// On the window itself a quick redraw leaves alone the rows that show what they would show, and
// only while nothing else has drawn into the window since: a row painted over, the cursor line
// moved or an object changed are drawn again, and the window then shows what a complete redraw
// shows.
TEST_F(ArrangerWindowTest, AQuickRedrawOnTheWindowRedrawsWhatWasDrawnOverOrChanged) {
    std::vector<PlayListEntry*> objects;
    for (int i = 0; i < 4; ++i)
        objects.push_back(model.AddObject(model.Track(a, i), 100000, 400000, model.Media(SI_MEMORY)));
    PlayListEntry* second = model.AddObject(model.Track(a, 0), 750000, 850000, model.Media(SI_MEMORY));
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 1000000;
    }
    a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 600000;
    HDC dc = GetDC(window);
    const auto pixels = [&] {
        std::vector<COLORREF> out;
        for (int i = 0; i < 4; ++i)
            for (int y = Row(i).tvs_Y; y < Row(i).tvs_Y + Row(i).tvs_Height; y += 2)
                for (int x = Row(i).tvs_X; x < Row(i).tvs_X + Row(i).tvs_Width; ++x)
                    out.push_back(GetPixel(dc, x, y));
        return out;
    };
    const auto complete = [&] {
        views::PaintViews(dc, a, true);
        return pixels();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing changed", [] {}},
        {"a row painted over",
         [&] {
             const RECT r{Row(1).tvs_X, Row(1).tvs_Y, Row(1).tvs_X + 200, Row(1).tvs_Y + Row(1).tvs_Height};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }},
        {"the cursor line moved", [&] { a->RangeInfo.ri_Left = a->RangeInfo.ri_Right = 700000; }},
        {"an object's volume changed", [&] { objects[2]->ple_Volume = 10000; }},
        {"an object dragged and put back, then another of its row dragged",
         [&] {
             const auto move = [](PlayListEntry* o, int32_t by) {
                 o->ple_StartZeit += by;
                 o->ple_EndZeit += by;
                 o->ple_TempEndZeit = o->ple_EndZeit;
             };
             move(objects[0], 50000);
             views::PaintViews(dc, a, false);
             move(objects[0], -50000);
             move(second, 50000);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        views::PaintViews(dc, a, true);
        views::PaintViews(dc, a, false);
        step.change();
        views::PaintViews(dc, a, false);
        const std::vector<COLORREF> quick = pixels();
        EXPECT_EQ(quick, complete());
    }
    ReleaseDC(window, dc);
}

TEST_F(ArrangerWindowTest, TheModelsRedrawsReachTheWindowsRows) {
    for (int i = 0; i < 4; ++i)
        CommitDrawnSpan(&Row(i), 1);
    views::TakeRowDrawCount(a);
    Row(0).tvs_Start = 10;
    EXPECT_TRUE(RedrawChangedViews(a, 1, 1));
    EXPECT_EQ(views::TakeRowDrawCount(a), 1);
    EXPECT_TRUE(RedrawChangedViews(a, 1, 0));
    EXPECT_EQ(views::TakeRowDrawCount(a), 4);
    DestroyWindow(window);
    window = nullptr;
    EXPECT_FALSE(RedrawChangedViews(a, 1, 0)); // no window: no device context
    EXPECT_EQ(GetViewDC(a, 0), nullptr);
}

// The object menus' items follow the document's gates: the sound tools, the object properties
// and a complete table of transitions are present, with a selected object in the current movie.
class ObjectMenuGates {
public:
    explicit ObjectMenuGates(searchtest::TestModel& model, ProjektInfo* a) : m_saved(GetDocumentNeighbours()) {
        DocumentNeighbours n = m_saved;
        n.audioTool = [](ProjektInfo*, PlayListEntry*, UINT) {};
        n.openObjectProperties = [](ProjektInfo*) {};
        n.applyTransition = [](ProjektInfo*, PlayListEntry*, int32_t) { return true; };
        n.transitionTableSize = [] { return int32_t{48}; };
        SetDocumentNeighbourServices(&n);
        model.AddObject(model.Track(a, 0), 0, 1000, model.Media(SI_MEMORY))->ple_Flags = PLE_SELECTED;
        SetCurrentArrangement(a);
    }
    ~ObjectMenuGates() {
        SetCurrentArrangement(nullptr);
        SetDocumentNeighbourServices(&m_saved);
    }

private:
    DocumentNeighbours m_saved;
};

TEST_F(ArrangerWindowTest, ObjectMenusOpenTenPixelsFromTheClickWithTheirItems) {
    ObjectMenuGates gates(model, a);
    std::vector<std::string> offered;
    auto previous = win32::SetAnswerHook([&](const win32::Question& q) {
        offered = q.buttons;
        return 2;
    });
    struct Case {
        UINT menu;
        UINT chosen;
        const char* second;
    } cases[] = {
        {IDR_MENU_TRANSITIONS, 50001, "Fondu croisé"},
        {IDR_MENU_TRANSITIONS_INTRO, 50002, "Afficher"},
        {IDR_MENU_TRANSITIONS_END, 50002, "Masquer"},
        {IDR_MENU_TRANSITIONS_ARR, 50001, "Fondu croisé"},
        {IDR_MENU_AUDIO_OBJECT, 33472, "Optimisation du son..."},
        {IDR_POPUPMENU_AVI_DISC, 50000, "Transitions > Coupure (pas de fondu)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowObjectPopupMenu(window, 30, 40, c.menu, 0), c.chosen) << c.menu;
        ASSERT_GE(offered.size(), 2u) << c.menu;
        EXPECT_EQ(offered[1], c.second) << c.menu;
    }
    POINT at{};
    EXPECT_EQ(views::LastPopupMenu(&at), static_cast<UINT>(IDR_POPUPMENU_AVI_DISC));
    POINT expected{40, 50};
    ClientToScreen(window, &expected);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_EQ(at.y, expected.y);
    EXPECT_EQ(ShowObjectPopupMenu(window, 0, 0, 12345, 0), 0u); // no such menu
    win32::SetAnswerHook(previous);
    EXPECT_NE(LoadCursorA(nullptr, MAKEINTRESOURCEA(IDC_MOVE_OBJECT)), nullptr);
}

// The item chosen in an object menu runs as a command of the main frame (which routes it to the
// active view and its document); without a main frame it only comes back to the caller.
TEST_F(ArrangerWindowTest, AChosenObjectMenuItemGoesToTheMainFrame) {
    ObjectMenuGates gates(model, a);
    static std::vector<WPARAM> commands;
    commands.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_COMMAND)
            commands.push_back(w);
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "ArrangerMenuTestFrame";
    RegisterClassA(&wc);
    HWND frame =
        CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    auto previous = win32::SetAnswerHook([](const win32::Question&) { return 2; }); // the second item
    auto pump = [] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    };
    EXPECT_EQ(ShowObjectPopupMenu(window, 30, 40, IDR_MENU_AUDIO_OBJECT, 0), 33472u);
    pump();
    EXPECT_TRUE(commands.empty());
    SetMainFrameHwnd(frame);
    EXPECT_EQ(ShowObjectPopupMenu(window, 30, 40, IDR_MENU_AUDIO_OBJECT, 0), 33472u);
    EXPECT_EQ(ShowObjectPopupMenu(window, 30, 40, IDR_POPUP_TTL_AVCOMPOSER, 0), 33072u);
    pump();
    EXPECT_EQ(commands, (std::vector<WPARAM>{33472, 33072}));
    SetMainFrameHwnd(nullptr);
    win32::SetAnswerHook(previous);
    DestroyWindow(frame);
}

// Captures for the outside check: the window before, and after the cursor line was drawn twice
// (the inverted line leaves nothing behind). ImageMagick compares them in the check script.
TEST_F(ArrangerWindowTest, CapturesBeforeAndAfterADoubleCursorLine) {
    const char* dir = std::getenv("MOVANTO_CAPTURE_DIR");
    if (!dir)
        GTEST_SKIP() << "MOVANTO_CAPTURE_DIR names where the captures go";
    model.AddObject(model.Track(a, 0), 10000, 60000, model.Media(SI_MEMORY));
    UpdateWindow(window);
    ASSERT_TRUE(win32::CaptureWindow(window, std::string(dir) + "/before.png"));
    HDC dc = GetDC(window);
    DrawCursorLine(dc, a, model.Track(a, 0), &Row(0), 40000, 0, nullptr);
    ASSERT_TRUE(win32::CaptureWindow(window, std::string(dir) + "/once.png"));
    DrawCursorLine(dc, a, model.Track(a, 0), &Row(0), 40000, 1, nullptr);
    ReleaseDC(window, dc);
    ASSERT_TRUE(win32::CaptureWindow(window, std::string(dir) + "/twice.png"));
}

} // namespace

namespace {

// A press, move and release injected over an object of the shown window moves it where the same
// gesture given straight to the arranger's mouse handling moves its twin.
TEST_F(ArrangerWindowTest, AnInjectedDragEndsWhereTheSyntheticGestureDoes) {
    ProjektInfo* b = model.AddArrangement(4, 1000000);
    a->pi_RasterOn = b->pi_RasterOn = 0;
    RECT client{};
    GetClientRect(window, &client);
    views::LayoutArrangerViews(b, client);
    PlayListEntry* shown = model.AddObject(model.Track(a, 0), 100000, 200000, model.Media(SI_MEMORY));
    PlayListEntry* twin = model.AddObject(model.Track(b, 0), 100000, 200000, model.Media(SI_MEMORY));
    for (ProjektInfo* p : {a, b})
        for (int i = 0; i < 4; ++i) {
            model.Track(p, i)->si_TrackViews[0].tvs_Start = 0;
            model.Track(p, i)->si_TrackViews[0].tvs_End = 1000000;
        }
    const TrackViewState& row = Row(0);
    const int32_t x0 = (PositionToViewXClamped(&row, 100000) + PositionToViewXClamped(&row, 200000)) / 2;
    const int32_t y0 = row.tvs_Y + row.tvs_Height / 2 - 5;
    const int32_t x1 = x0 + 69, y1 = y0;

    POINT p0{x0, y0}, p1{x1, y1};
    ClientToScreen(window, &p0);
    ClientToScreen(window, &p1);
    win32::InjectMouseMove(p0.x, p0.y);
    win32::InjectMouseButton(win32::MouseButton::Left, true, p0.x, p0.y);
    win32::InjectMouseMove((p0.x + p1.x) / 2, p0.y);
    win32::InjectMouseMove(p1.x, p1.y);
    win32::InjectMouseButton(win32::MouseButton::Left, false, p1.x, p1.y);
    win32::PumpPendingMessages();

    ArrangerLButtonDown(nullptr, b, x0, y0, MK_LBUTTON, 0, false);
    ArrangerMouseMove(b, (x0 + x1) / 2, y0, MK_LBUTTON, 0, 0);
    ArrangerMouseMove(b, x1, y1, MK_LBUTTON, 0, 0);
    ArrangerLButtonUp(nullptr, b, x1, y1, 0);

    EXPECT_NE(twin->ple_StartZeit, 100000); // the gesture moved it
    EXPECT_EQ(shown->ple_StartZeit, twin->ple_StartZeit);
    EXPECT_EQ(shown->ple_EndZeit, twin->ple_EndZeit);
    EXPECT_EQ(GetCapture(), nullptr);
    ForgetArrangerViewLayout(b);
}

} // namespace

namespace {

// A gesture cut by lost capture or by the window going leaves no gesture state behind.
TEST_F(ArrangerWindowTest, LostCaptureAndADestroyedWindowEndTheGesture) {
    model.AddObject(model.Track(a, 0), 100000, 600000, model.Media(SI_MEMORY));
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 1000000;
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 900, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    const int32_t x = PositionToViewXClamped(&Row(0), 300000), y = Row(0).tvs_Y + Row(0).tvs_Height / 2 - 5;
    for (bool destroy : {false, true}) {
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        ASSERT_EQ(GetCapture(), window);
        ASSERT_EQ(GetArrangerGesture().ag_Clicked != nullptr, true) << destroy;
        EXPECT_TRUE(IsAutoScrolling());
        if (destroy) {
            DestroyWindow(window);
            window = nullptr;
        } else {
            SetCapture(other);
        }
        win32::PumpPendingMessages();
        EXPECT_EQ(GetArrangerGesture().ag_Clicked, nullptr) << destroy;
        EXPECT_FALSE(IsAutoScrolling()) << destroy;
        ReleaseCapture();
    }
    DestroyWindow(other);
}

} // namespace

namespace {

// The guide lines of a drag stand inverted over every shown row, survive a row drawn again,
// make way for the next ones and leave nothing behind when hidden.
TEST_F(ArrangerWindowTest, GuideLinesAreDrawnOverTheRowsAndLeaveNothingBehind) {
    model.AddObject(model.Track(a, 1), 100000, 300000, model.Media(SI_MEMORY));
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 1000000;
    UpdateWindow(window);
    HDC dc = GetDC(window);
    auto column = [&](int32_t position) {
        std::vector<COLORREF> pixels;
        const int32_t x = PositionToViewXClamped(&Row(0), position);
        for (int i = 0; i < 4; ++i)
            for (int32_t y = Row(i).tvs_Y; y < Row(i).tvs_Y + Row(i).tvs_Height; ++y)
                pixels.push_back(GetPixel(dc, x, y));
        return pixels;
    };
    auto inverted = [](const std::vector<COLORREF>& now, const std::vector<COLORREF>& before) {
        if (now.size() != before.size() || now.empty())
            return false;
        for (size_t i = 0; i < now.size(); ++i)
            if (now[i] != (~before[i] & 0xFFFFFFu))
                return false;
        return true;
    };
    const std::vector<COLORREF> at150 = column(150000), at300 = column(300000), at700 = column(700000);

    ShowDragGuides(a, 150000, 300000, 0, 2);
    EXPECT_TRUE(inverted(column(150000), at150)); // over the object and the empty rows alike
    EXPECT_TRUE(inverted(column(300000), at300));
    EXPECT_EQ(column(700000), at700);
    DrawOneCompleteView(dc, a, model.Track(a, 1), &Row(1), 0, 0); // a row drawn again keeps them
    EXPECT_TRUE(inverted(column(150000), at150));

    ShowDragGuides(a, 700000, -1, 0, 0); // the next guides replace the last
    EXPECT_EQ(column(150000), at150);
    EXPECT_EQ(column(300000), at300);
    EXPECT_TRUE(inverted(column(700000), at700));
    EXPECT_EQ(views::ShownDragGuides(a), std::vector<int32_t>{700000});

    views::HideDragGuides(a);
    EXPECT_EQ(column(700000), at700);
    EXPECT_TRUE(views::ShownDragGuides(a).empty());
    ReleaseDC(window, dc);
    ASSERT_EQ(views::TakeGuideLines(a).size(), 2u); // still recorded as asked
}

// A press and release over an object shows its guides while the button is down and takes them
// away when it comes up.
TEST_F(ArrangerWindowTest, AClickShowsTheGuidesUntilTheButtonGoesUp) {
    model.AddObject(model.Track(a, 0), 100000, 600000, model.Media(SI_MEMORY));
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 1000000;
    const int32_t x = PositionToViewXClamped(&Row(0), 300000), y = Row(0).tvs_Y + Row(0).tvs_Height / 2 - 5;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    EXPECT_EQ(views::ShownDragGuides(a), (std::vector<int32_t>{100000, 600000}));
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_TRUE(views::ShownDragGuides(a).empty());
}

} // namespace

namespace {

struct SinkRecord {
    std::vector<std::string> calls;
    int32_t clickMs = -2;
} g_sinkRecord;

void RecordDown(HDC, ProjektInfo*, int32_t, int32_t, uint32_t) {
    g_sinkRecord.calls.push_back("down");
}
void RecordMove(ProjektInfo*, int32_t, int32_t, uint32_t) {
    g_sinkRecord.calls.push_back("move");
}
void RecordUp(HDC, ProjektInfo*, int32_t, int32_t, uint32_t, int32_t clickMs) {
    g_sinkRecord.calls.push_back("up");
    g_sinkRecord.clickMs = clickMs;
}
void RecordDblClk(ProjektInfo*, int32_t, int32_t, uint32_t) {
    g_sinkRecord.calls.push_back("dblclk");
}
void RecordRDown(HDC, ProjektInfo*, int32_t, int32_t, uint32_t) {
    g_sinkRecord.calls.push_back("rdown");
}
void RecordCancel(ProjektInfo*) {
    g_sinkRecord.calls.push_back("cancel");
}

std::vector<PlayListEntry*> g_menuObjects;
void RecordMenuObject(ProjektInfo*, PlayListEntry* object) {
    g_menuObjects.push_back(object);
}

// A right press on an object selects it, makes it the transitions' menu object and opens the menu
// of its kind at the press + (10, 10); beside the objects (an empty row) no menu opens.
TEST_F(ArrangerWindowTest, ARightPressOnAnObjectOpensTheMenuOfItsKind) {
    auto previous = win32::SetAnswerHook([](const win32::Question&) { return 0; }); // nothing chosen
    const DocumentNeighbours neighboursBefore = GetDocumentNeighbours();
    DocumentNeighbours neighbours = neighboursBefore;
    neighbours.markObjectForMenu = &RecordMenuObject;
    SetDocumentNeighbourServices(&neighbours);
    g_menuObjects.clear();
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 400000;
    }
    struct Case {
        const char* what;
        uint32_t kind;
        UINT menu;
    } cases[] = {
        {"sound", SI_MEMORY, IDR_MENU_AUDIO_OBJECT},
        {"video", SI_VIDEO, IDR_POPUPMENU_AVI_DISC},
        {"title", SI_TITLE, IDR_POPUP_TTL_AVCOMPOSER},
    };
    int track = 0;
    for (const Case& c : cases) {
        PlayListEntry* o = model.AddObject(model.Track(a, track), 100000, 300000, model.Media(c.kind));
        const int32_t x = PositionToViewXClamped(&Row(track), 200000), y = Row(track).tvs_Y + Row(track).tvs_Height / 2;
        views::LastPopupMenu(nullptr);
        SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(x, y));
        SendMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(x, y));
        EXPECT_TRUE(modelwalk::IsSelected(o)) << c.what;
        POINT at{};
        EXPECT_EQ(views::LastPopupMenu(&at), c.menu) << c.what;
        EXPECT_EQ(g_menuObjects, std::vector<PlayListEntry*>{o}) << c.what;
        g_menuObjects.clear();
        POINT want{x + 10, y + 10};
        ClientToScreen(window, &want);
        EXPECT_EQ(at.x, want.x) << c.what;
        EXPECT_EQ(at.y, want.y) << c.what;
        ++track;
    }
    // The fourth row is empty: the last menu stays the last one opened. The press is a click
    // there too: no gesture is left waiting for a left release (its release never comes).
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, Row(3).tvs_Y + 2));
    EXPECT_EQ(views::LastPopupMenu(nullptr), IDR_POPUP_TTL_AVCOMPOSER);
    EXPECT_EQ(GetArrangerGesture().ag_ClickedTrackIndex, -1);
    EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0);
    EXPECT_TRUE(g_menuObjects.empty());
    SetDocumentNeighbourServices(&neighboursBefore);
    win32::SetAnswerHook(previous);
}

// The window tells the button-up how long the button was held, by the tick clock that message
// times and double clicks read.
TEST_F(ArrangerWindowTest, TheButtonUpTellsHowLongTheButtonWasHeld) {
    const views::ArrangerMouseSink sink{&RecordDown,   &RecordMove,  &RecordUp,
                                        &RecordDblClk, &RecordRDown, &RecordCancel};
    views::SetArrangerMouseSink(&sink);
    win32::SetManualTickCount(true, 100000);
    for (ULONGLONG held : {0ull, 499ull, 1200ull}) {
        g_sinkRecord = SinkRecord{};
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 100));
        win32::AdvanceTickCount(held);
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(310, 100));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(310, 100));
        EXPECT_EQ(g_sinkRecord.clickMs, static_cast<int32_t>(held));
        EXPECT_EQ(g_sinkRecord.calls, (std::vector<std::string>{"down", "move", "up"}));
    }
    win32::SetManualTickCount(false);
    g_sinkRecord = SinkRecord{};
    SendMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(300, 100));
    // The right press is a click of its own: what it began ends with it.
    EXPECT_EQ(g_sinkRecord.calls, (std::vector<std::string>{"rdown", "cancel"}));
    views::RegisterArrangerViews();
}

// Through the window the ruler sees the press first: on the horizontal thumb it drags the
// thumb, and the arranger never hears of it.
TEST_F(ArrangerWindowTest, APressOnTheThumbDragsItAndReachesNoObject) {
    a->pi_ViewFirstTrack[0] = 0;
    a->pi_ViewLastTrack[0] = 4;
    for (int i = 0; i < 4; ++i) {
        Row(i).tvs_Start = 0;
        Row(i).tvs_End = 100000;
    }
    const RECT knob = GetArrangerViewLayout(a)->avl_Knobs[3];
    int32_t low = 0, high = 0;
    ASSERT_TRUE(GetKnobThumb(a, 3, &low, &high));
    const int32_t y = (knob.top + knob.bottom) / 2;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((low + high) / 2, y));
    EXPECT_TRUE(GetKnobDragState().kds_Active);
    EXPECT_FALSE(IsAutoScrolling());
    SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((low + high) / 2 + 20, y));
    EXPECT_GT(Row(0).tvs_Start, 0);
    EXPECT_EQ(Row(0).tvs_End - Row(0).tvs_Start, 100000);
    EXPECT_EQ(Row(3).tvs_Start, Row(0).tvs_Start);
    SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM((low + high) / 2 + 20, y));
    EXPECT_FALSE(GetKnobDragState().kds_Active);
    EXPECT_EQ(GetArrangerGesture().ag_ClickedTrackIndex, -1);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace

namespace {

// The ruler's grid-marker band: the 12 rows above the first row, 11 pixels beyond the rows on
// either side; not the marker strip above it, not the rows.
TEST_F(ArrangerWindowTest, TheRulersGridMarkerBandIsHitBesideTheRowsToo) {
    const TrackViewState& top = Row(0);
    ASSERT_GT(top.tvs_Width, 0);
    const int32_t left = top.tvs_X, right = top.tvs_X + top.tvs_Width, y = top.tvs_Y - 2;
    const struct {
        int32_t x, y;
        bool hit;
    } cases[] = {
        {left + 50, y, true},          {left - 11, y, true},           {right + 11, y, true},
        {left - 12, y, false},         {right + 12, y, false},         {left + 50, top.tvs_Y - 12, true},
        {left + 50, top.tvs_Y - 13, false}, {left + 50, top.tvs_Y, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(views::HitTestRuler(a, c.x, c.y), c.hit) << c.x << ", " << c.y;
    EXPECT_FALSE(views::HitTestRuler(nullptr, left + 50, y));
}

// The window asks to hear of the mouse leaving it once, not on every move, and again after the
// leave came.
TEST_F(ArrangerWindowTest, TheMouseLeaveIsAskedForOnceUntilItArrives) {
    ShowWindow(window, SW_SHOW);
    POINT p{200, 100};
    ClientToScreen(window, &p);
    SetCursorPos(p.x, p.y);
    auto tracked = [&] {
        TRACKMOUSEEVENT q{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
        EXPECT_TRUE(TrackMouseEvent(&q));
        return q.hwndTrack == window && (q.dwFlags & TME_LEAVE) != 0;
    };
    auto cancel = [&] {
        TRACKMOUSEEVENT c{sizeof(TRACKMOUSEEVENT), TME_CANCEL | TME_LEAVE, window, 0};
        TrackMouseEvent(&c);
    };
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(200, 100));
    ASSERT_TRUE(tracked());
    cancel();
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(201, 100));
    EXPECT_FALSE(tracked()) << "a further move asked again";
    SendMessageA(window, WM_MOUSELEAVE, 0, 0);
    SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(202, 100));
    EXPECT_TRUE(tracked()) << "the first move after the leave asks again";
}

// A press in a view's marker strip belongs to the ruler; capture lost in the middle of it ends
// the ruler's gesture as well.
TEST_F(ArrangerWindowTest, LostCaptureEndsAGestureTheRulerOwns) {
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 1000000;
    const int32_t y = RulerTop(&Row(0)) + 6, x = Row(0).tvs_X + 200;
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    ASSERT_EQ(GetRulerGestureRow(), &Row(0));
    EXPECT_EQ(GetArrangerGesture().ag_ClickedTrackIndex, -1); // the rows never saw it
    EXPECT_TRUE(IsAutoScrolling());
    HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 900, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    SetCapture(other);
    win32::PumpPendingMessages();
    EXPECT_EQ(GetRulerGestureRow(), nullptr);
    EXPECT_FALSE(IsAutoScrolling());
    ReleaseCapture();
    DestroyWindow(other);
}

} // namespace

namespace {

// A press paints the window anew only on the thumbs and buttons: on the rows a repaint would
// take away the lasso the press drew straight into the window.
TEST_F(ArrangerWindowTest, OnlyPressesOnTheThumbsPaintTheWindowAnew) {
    for (int i = 0; i < 4; ++i)
        Row(i).tvs_End = 1000000;
    const RECT knob = GetArrangerViewLayout(a)->avl_Knobs[3];
    struct Case {
        const char* what;
        int32_t x, y;
        bool repainted;
    } const cases[] = {
        {"a row, off every object: a lasso", Row(1).tvs_X + 300, Row(1).tvs_Y + 5, false},
        {"the marker strip", Row(0).tvs_X + 300, RulerTop(&Row(0)) + 6, false},
        {"the horizontal thumb", (knob.left + knob.right) / 2, (knob.top + knob.bottom) / 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateWindow(window);
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
        RECT update{};
        EXPECT_EQ(GetUpdateRect(window, &update, FALSE) != FALSE, c.repainted);
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
    }
}

// The default skin gives the arranger's window its description for screens at most 800 pixels
// wide, and the normal one on wider screens; both are descriptions the window can load.
TEST(ArrangerSkin, TheDefaultSkinHasTheArrangersNarrowScreenDescription) {
    const std::string skin = std::string(MOVANTO_SOURCE_DIR) + "/resources/skin/";
    EXPECT_EQ(views::GetDrawModeSkinFileName("CArrangerDrawModeWindow", 800, skin), "CArrangerDrawModeWindow_800.ini");
    EXPECT_EQ(views::GetDrawModeSkinFileName("CArrangerDrawModeWindow", 1024, skin), "CArrangerDrawModeWindow.ini");
    for (const char* name : {"CArrangerDrawModeWindow.ini", "CArrangerDrawModeWindow_800.ini"}) {
        const std::string path = skin + "mainscreen/" + name;
        char value[64] = {};
        GetPrivateProfileStringA("dialog", "controlTemplateFile", "", value, sizeof value, path.c_str());
        EXPECT_STREQ(value, "woxgui_templates.ini") << path;
    }
}

} // namespace
