#include "model/ArrangerMouse.h"
#include "model/ArrangerRows.h"

#include "ObjectsOnTracksFixture.h"
#include "CurveRowLayout.h"
#include "TestSupport.h"
#include "TraceLogCapture.h"
#include "ModelTestSupport.h"

#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ModelWalk.h"
#include "model/ObjectDrag.h"
#include "model/ObjectDragMouse.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracks.h"
#include "model/ProjektConstruction.h"
#include "model/EffectParams.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/StoryboardMouse.h"
#include "audio/samples/SbGlobals.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/SearchServices.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"
#include "model/ViewServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using objectstest::ObjectsTest;
using searchtest::kRowHeight;

// The rows of the fixture: 100 samples a pixel, track i from y = 40 i to 40 i + 39. Clicks go to
// the lower band of a row, below the volume handle.
int32_t X(int32_t position) {
    return position / 100;
}
int32_t Y(int32_t track) {
    return track * kRowHeight + kRowHeight - 8;
}

// A small view: a 6-pixel start strip and end strip over the row, a 20 x 12 menu button left of
// the end at the bottom and a volume handle 12 wide in the middle above it, none under 12 pixels; grid lines
// every 10000 samples; the menus and guide lines it was asked for.
struct FakeView {
    std::vector<UINT> menus;
    int32_t guides = 0;
    bool transitionButtons = false; // two 12 x 12 buttons at the top corners
    bool storyboardButtons = false; // picture-edit, length and title from the bottom left, menu at the right
    bool effectSwitch = false;      // 10 x 10 from 10 pixels right of the left edge, at the top
    bool squares = false;           // 12 x 12 at the bottom corners
} g_view;

int32_t FakeHitRects(ObjectHitRegions* r, const PlayListEntry* o, const TrackViewState* row, SampleInfo*,
                     ProjektInfo*) {
    const int32_t left = PositionToViewXClamped(row, o->ple_StartZeit);
    const int32_t right = PositionToViewXClamped(row, o->ple_EndZeit);
    if (right - left < 12)
        return 0;
    const int32_t top = row->tvs_Y, bottom = row->tvs_Y + row->tvs_Height - 1;
    auto set = [&](TObjectRegion region, RECT rect) {
        r->ohr_Rects[region] = rect;
        r->ohr_Valid |= 1u << region;
    };
    if (g_view.transitionButtons) {
        set(OR_SB_TRANSITION_LEFT, RECT{left, top, left + 11, top + 11});
        set(OR_SB_TRANSITION_RIGHT, RECT{right - 11, top, right, top + 11});
    }
    if (g_view.storyboardButtons) {
        set(OR_SB_PICTURE_EDIT, RECT{left, bottom - 11, left + 11, bottom});
        set(OR_SB_CURSOR, RECT{left + 12, bottom - 11, left + 23, bottom});
        set(OR_SB_TITLE, RECT{left + 24, bottom - 11, left + 35, bottom});
        set(OR_SB_MENU, RECT{right - 19, bottom - 11, right, bottom});
    }
    if (g_view.effectSwitch)
        set(OR_EFFECT_SWITCH, RECT{left + 10, top, left + 19, top + 9});
    if (g_view.squares) {
        set(OR_START_SQUARE, RECT{left, bottom - 11, left + 11, bottom});
        set(OR_END_SQUARE, RECT{right - 11, bottom - 11, right, bottom});
    }
    set(OR_START_STRIP, RECT{left, top, left + 5, bottom});
    set(OR_END_STRIP, RECT{right - 5, top, right, bottom});
    if (right - left <= 24)
        return 2;
    set(OR_MENU_BUTTON, RECT{right - 26, bottom - 11, right - 7, bottom});
    const int32_t middle = (left + right) / 2;
    set(OR_VOLUME, RECT{middle - 6, top, middle + 5, bottom - 12});
    return 4;
}

ArrangerViewServices FakeServices() {
    ArrangerViewServices s{};
    s.calcObjectHitRects = &FakeHitRects;
    s.showObjectPopupMenu = [](HWND, int32_t, int32_t, UINT id, int32_t) -> UINT {
        g_view.menus.push_back(id);
        return 0;
    };
    s.showDragGuides = [](ProjektInfo*, int32_t, int32_t, int32_t, int32_t) { ++g_view.guides; };
    s.getGridLines = [](HDC, ProjektInfo*, const TrackViewState*, int32_t, int32_t* first, int32_t* step,
                        int32_t* count) {
        *first = 0;
        *step = 10000;
        *count = 10;
        return true;
    };
    return s;
}

class ArrangerMouseTest : public ObjectsTest {
public:
    void SetUp() override {
        ObjectsTest::SetUp();
        CancelArrangerGesture(nullptr);
        ClearMoveState();
        keptTool = GetEditToolWord();
        keptOptions = GetEditOptions();
        SetEditToolWord(ARR_TOOL_PLAIN);
        SetEditOptions(0);
        media = model->Media(SI_MEMORY);
        media->si_Size = 1000000;
        media->si_Channels = 1;
        g_view = FakeView{};
        services = FakeServices();
        SetArrangerViewServices(&services);
    }
    void TearDown() override {
        CancelArrangerGesture(nullptr);
        SetArrangerViewServices(nullptr);
        for (ProjektInfo* a : arrangements)
            DeleteAllUndoProjekts(a);
        ClearMoveState();
        SetEditToolWord(keptTool);
        SetEditOptions(keptOptions);
        ObjectsTest::TearDown();
    }
    ProjektInfo* Plain(int tracks) {
        ProjektInfo* a = Arrangement(tracks);
        a->pi_RasterOn = 0; // positions follow the mouse exactly
        arrangements.push_back(a);
        return a;
    }
    PlayListEntry* Clip(SampleInfo* t, int32_t start, int32_t end, bool selected = false,
                        SampleInfo* kind = nullptr) {
        PlayListEntry* o = Add(t, start, end, kind ? kind : media);
        o->ple_StartSample = o->ple_OrigStartSample = 50000;
        o->ple_EndSample = o->ple_OrigEndSample = 50000 + (end - start);
        if (selected)
            o->ple_Flags |= PLE_SELECTED;
        return o;
    }
    void Drag(ProjektInfo* a, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t keys = 0) {
        ArrangerLButtonDown(nullptr, a, x0, y0, keys, 0, false);
        ArrangerMouseMove(a, (x0 + x1) / 2, (y0 + y1) / 2, keys, 0, 0);
        ArrangerMouseMove(a, x1, y1, keys, 0, 0);
        ArrangerLButtonUp(nullptr, a, x1, y1, keys);
    }
    int32_t IndexOf(ProjektInfo* a, PlayListEntry* o) { return GetTrackIndexOfObject(a, o); }

    ArrangerViewServices services{};
    SampleInfo* media = nullptr;
    uint32_t keptTool = 0, keptOptions = 0;
    std::vector<ProjektInfo*> arrangements;
};

TEST_F(ArrangerMouseTest, APlainDragMovesTheSelectionByTheMousesTravelAndTracks) {
    ProjektInfo* a = Plain(4);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    PlayListEntry* other = Clip(Track(a, 1), 30000, 40000, true);
    const int32_t changes = GetProjektChangeCount(a);
    // Clicked in its middle, dragged 80 pixels right and one row down.
    Drag(a, X(15000), Y(0), X(15000) + 80, Y(1));
    EXPECT_EQ(o->ple_StartZeit, 18000);
    EXPECT_EQ(o->ple_EndZeit, 28000);
    EXPECT_EQ(IndexOf(a, o), 1);
    // A click without Shift or Ctrl on an unselected object drops the old selection.
    EXPECT_EQ(other->ple_StartZeit, 30000);
    EXPECT_FALSE(modelwalk::IsSelected(other));
    EXPECT_TRUE(modelwalk::IsSelected(o));
    EXPECT_EQ(o->ple_Flags & PLE_MOVED, 0u);
    EXPECT_GT(GetProjektChangeCount(a), changes);
    EXPECT_FALSE(GetArrangerGesture().ag_Armed);
}

TEST_F(ArrangerMouseTest, DragsPastTheTracksOrBeforeZeroAreClampedKeepingTheShape) {
    ProjektInfo* a = Plain(5);
    PlayListEntry* upper = Clip(Track(a, 2), 10000, 20000, true);
    PlayListEntry* lower = Clip(Track(a, 3), 12000, 22000, true);
    // Three rows down from track 2: the block stops at tracks 3 and 4.
    Drag(a, X(15000), Y(2), X(15000), Y(2) + 3 * kRowHeight, ARR_KEY_SHIFT);
    EXPECT_EQ(IndexOf(a, upper), 3);
    EXPECT_EQ(IndexOf(a, lower), 4);
    EXPECT_EQ(upper->ple_StartZeit, 10000); // Shift: tracks only
    // The lower one dragged far up and to the left: tracks 0 and 1, the first start at 0, the
    // distance kept.
    Drag(a, X(15000), Y(4), 0, Y(0));
    EXPECT_EQ(IndexOf(a, upper), 0);
    EXPECT_EQ(IndexOf(a, lower), 1);
    EXPECT_EQ(upper->ple_StartZeit, 0);
    EXPECT_EQ(lower->ple_StartZeit, 2000);
}

TEST_F(ArrangerMouseTest, RegionsDecideTheDragAndNarrowObjectsHaveNone) {
    struct Case {
        const char* what;
        int32_t start, end;
        int32_t clickX; // relative to the object's left pixel
        int32_t wantStart, wantEnd;
    };
    // Objects are dragged 20 pixels (2000 samples) right after the click.
    const Case cases[] = {
        {"first pixel inside the object", 20000, 40000, 1, 22000, 40000},
        {"right edge of the start strip (inside)", 20000, 40000, 5, 22000, 40000},
        {"just right of the start strip", 20000, 40000, 6, 22000, 42000},
        {"left edge of the end strip (inside)", 20000, 40000, 195, 20000, 42000},
        {"just left of the end strip", 20000, 40000, 194, 22000, 42000},
        {"the object's end pixel: not on the object", 20000, 40000, 200, 20000, 40000},
        {"11 pixels wide: moved, never trimmed", 20000, 21100, 1, 22000, 23100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Plain(2);
        PlayListEntry* o = Clip(Track(a, 0), c.start, c.end);
        const int32_t x = X(c.start) + c.clickX;
        Drag(a, x, Y(0), x + 20, Y(0));
        EXPECT_EQ(o->ple_StartZeit, c.wantStart);
        EXPECT_EQ(o->ple_EndZeit, c.wantEnd);
    }
}

TEST_F(ArrangerMouseTest, TheMenuButtonAsksForTheObjectsMenuInsteadOfDragging) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 20000, 40000);
    const int32_t x = X(40000) - 10, y = kRowHeight - 3;
    Drag(a, x, y, x + 30, y);
    EXPECT_EQ(o->ple_StartZeit, 20000);
    EXPECT_EQ(g_view.menus, std::vector<UINT>{IDR_MENU_AUDIO_OBJECT});
    EXPECT_EQ(GetMenuTrack(), 0);
    // With menus suppressed the click moves it.
    ArrangerLButtonDown(nullptr, a, x, y, 0, 0, true);
    ArrangerMouseMove(a, x + 30, y, 0, 0, 0);
    ArrangerLButtonUp(nullptr, a, x + 30, y, 0);
    EXPECT_EQ(o->ple_StartZeit, 23000);
    EXPECT_EQ(g_view.menus.size(), 1u);
    ArrangerLButtonUp(nullptr, a, x + 30, y, 0);

    // A title's menu button opens the title editor, as a double click on it does.
    PlayListEntry* title = Clip(Track(a, 1), 20000, 40000, false, model->Media(SI_TITLE));
    ArrangerEditorRequest r{};
    TakeArrangerEditorRequest(&r);
    ArrangerLButtonDown(nullptr, a, x, y + kRowHeight, 0, 0, false);
    EXPECT_FALSE(GetArrangerGesture().ag_Armed);
    ASSERT_TRUE(TakeArrangerEditorRequest(&r));
    EXPECT_EQ(r.er_Editor, AE_TITLE_EDITOR);
    EXPECT_EQ(r.er_Object, title);
    EXPECT_EQ(g_view.menus.size(), 1u);
}

TEST_F(ArrangerMouseTest, AClickNearAGridLineDragsTheViewElseALassoStarts) {
    ProjektInfo* a = Plain(2);
    a->pi_Size = 400000;
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    struct Case {
        int32_t x;
        bool drags;
    };
    // Grid lines at every 100 pixels; within 4 pixels the view follows the mouse.
    for (const Case c : {Case{304, true}, Case{296, true}, Case{305, false}, Case{295, false}}) {
        SCOPED_TRACE(c.x);
        for (SampleInfo* t = modelwalk::FirstTrack(a); t; t = modelwalk::NextTrack(t))
            t->si_TrackViews[0].tvs_Start = 0, t->si_TrackViews[0].tvs_End = 100000;
        ArrangerLButtonDown(dc, a, c.x, Y(0), 0, 0, false);
        EXPECT_EQ(GetArrangerGesture().ag_GridMarkerX >= 0, c.drags);
        EXPECT_EQ(GetArrangerGesture().ag_Lasso != 0, !c.drags);
        ArrangerMouseMove(a, c.x - 50, Y(0), 0, 0, 0);
        ArrangerMouseMove(a, c.x - 250, Y(0), 0, 0, 0);
        ArrangerLButtonUp(dc, a, c.x - 250, Y(0), 0);
        // Dragged 250 pixels left: the span moves 25000 later on every track, keeping its length.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Track(a, i)->si_TrackViews[0].tvs_Start, c.drags ? 25000 : 0);
            EXPECT_EQ(Track(a, i)->si_TrackViews[0].tvs_End, c.drags ? 125000 : 100000);
        }
    }
    // Never beyond the arrangement's end.
    ArrangerLButtonDown(dc, a, 300, Y(0), 0, 0, false);
    ArrangerMouseMove(a, -5000, Y(0), 0, 0, 0);
    ArrangerLButtonUp(dc, a, -5000, Y(0), 0);
    EXPECT_EQ(Track(a, 1)->si_TrackViews[0].tvs_Start, 300000);
    EXPECT_EQ(Track(a, 1)->si_TrackViews[0].tvs_End, 400000);
    DeleteDC(dc);
}

TEST_F(ArrangerMouseTest, AVolumeDragOnAVideoChangesOnlyTheSelectedVisualObjects) {
    ProjektInfo* a = Plain(3);
    SampleInfo* video = model->Media(SI_VIDEO);
    video->si_Size = 1000000;
    PlayListEntry* clicked = Clip(Track(a, 0), 10000, 30000, true, video);
    PlayListEntry* otherVideo = Clip(Track(a, 1), 40000, 60000, true, video);
    PlayListEntry* audio = Clip(Track(a, 2), 10000, 30000, true);
    for (PlayListEntry* o : {clicked, otherVideo, audio})
        o->ple_Volume = 10000;
    // The handle lies over the middle pixel; the mouse goes to the row's middle, then its top.
    ArrangerLButtonDown(nullptr, a, X(20000), 10, 0, 0, false);
    ASSERT_NE(GetMoveState()[DRAG_MODE_VOLUME], 0);
    ArrangerMouseMove(a, X(20000) + 40, kRowHeight / 2, 0, 0, 0);
    EXPECT_EQ(clicked->ple_Volume, 32767);
    EXPECT_EQ(otherVideo->ple_Volume, 32767);
    ArrangerMouseMove(a, X(20000) + 80, -30, 0, 0, 0); // above every row: still its own row
    ArrangerLButtonUp(nullptr, a, X(20000) + 80, -30, 0);
    EXPECT_EQ(clicked->ple_Volume, 65535);
    EXPECT_EQ(otherVideo->ple_Volume, 65535);
    EXPECT_EQ(audio->ple_Volume, 10000);
    EXPECT_EQ(clicked->ple_StartZeit, 10000);
    EXPECT_EQ(IndexOf(a, clicked), 0);
    EXPECT_STREQ(GetDragInfoText(), "V: 0 dB");
}

TEST_F(ArrangerMouseTest, TheMouseStepSnapsToTheEdgeOfANeighbour) {
    ProjektInfo* a = Plain(3);
    a->pi_RasterOn = 1;
    PlayListEntry* o = Clip(Track(a, 1), 10000, 20000);
    Clip(Track(a, 0), 0, 30550); // its end lies off the grid
    // Dragged so that its start comes 2 pixels short of the neighbour's end.
    Drag(a, X(15000), Y(1), X(15000) + 203, Y(1));
    EXPECT_EQ(o->ple_StartZeit, 30550);
    EXPECT_EQ(o->ple_EndZeit, 40550);
}

TEST_F(ArrangerMouseTest, ADoubleClickOpensTheEditorOfTheMediaOrResetsAHandle) {
    ProjektInfo* a = Plain(2);
    struct Case {
        uint32_t kind;
        TArrangerEditor editor;
    };
    const Case cases[] = {{SI_MEMORY, AE_AUDIO_CLEANING},
                          {SI_TITLE, AE_TITLE_EDITOR},
                          {SI_EFFECTLIB, AE_EFFECT_DIALOG},
                          {SI_VIDEO, AE_EXPLORER_ONLINE_MEDIA},
                          {SI_PICTURE, AE_EXPLORER_ONLINE_MEDIA}};
    ArrangerEditorRequest r{};
    TakeArrangerEditorRequest(&r);
    int32_t start = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        PlayListEntry* o = Clip(Track(a, 0), start, start + 10000, false, model->Media(c.kind));
        ArrangerLButtonDblClk(a, X(start + 2000), Y(0), 0);
        ASSERT_TRUE(TakeArrangerEditorRequest(&r));
        EXPECT_EQ(r.er_Editor, c.editor);
        EXPECT_EQ(r.er_Object, o);
        EXPECT_EQ(r.er_Count, 1);
        start += 10000;
    }
    // The volume handle goes back to full volume; off every object nothing is asked.
    PlayListEntry* o = Clip(Track(a, 1), 0, 20000);
    o->ple_Volume = 100;
    ArrangerLButtonDblClk(a, X(10000), 10 + kRowHeight, 0);
    EXPECT_EQ(o->ple_Volume, 65535);
    ArrangerLButtonDblClk(a, X(90000), Y(1), 0);
    ArrangerLButtonDblClk(a, X(5000), 3 * kRowHeight, 0);
    EXPECT_FALSE(TakeArrangerEditorRequest(&r));
}

TEST_F(ArrangerMouseTest, TheFramePreviewShowsTheDraggedEdgeOrTheCursor) {
    ProjektInfo* a = Plain(1);
    Clip(Track(a, 0), 48000, 96000);
    TakeFrameRequest(a, nullptr);
    FrameRequest f{};
    // An end trim shows the frame just before the end (1 ms and a sample), on the click and on
    // every step.
    ArrangerLButtonDown(nullptr, a, X(96000) - 2, Y(0), 0, 0, false);
    ASSERT_TRUE(TakeFrameRequest(a, &f));
    EXPECT_EQ(f.fr_Position, 96000 - 49);
    ArrangerMouseMove(a, X(96000) + 8, Y(0), 0, 0, 0);
    ASSERT_TRUE(TakeFrameRequest(a, &f));
    EXPECT_EQ(f.fr_Position, 97000 - 49);
    ArrangerLButtonUp(nullptr, a, X(96000) + 8, Y(0), 0);
    // A plain move shows the start on the click only.
    TakeFrameRequest(a, nullptr);
    ArrangerLButtonDown(nullptr, a, X(60000), Y(0), 0, 0, false);
    ASSERT_TRUE(TakeFrameRequest(a, &f));
    EXPECT_EQ(f.fr_Position, 48000);
    ArrangerMouseMove(a, X(60000) + 10, Y(0), 0, 0, 0);
    EXPECT_FALSE(TakeFrameRequest(a, &f));
    ArrangerLButtonUp(nullptr, a, X(60000) + 10, Y(0), 0);
    // With the cursor preview on, the frame at the cursor inside the object replaces the edge's.
    SetEditOptions(DRAG_PREVIEW_AT_CURSOR);
    a->RangeInfo.ri_Left = 70000;
    ArrangerLButtonDown(nullptr, a, X(49000) + 2, Y(0), 0, 0, false);
    ASSERT_TRUE(TakeFrameRequest(a, &f));
    EXPECT_EQ(f.fr_Position, 70000);
    EXPECT_EQ(f.fr_Count, 1);
    ArrangerLButtonUp(nullptr, a, X(49000) + 2, Y(0), 0);
}

TEST_F(ArrangerMouseTest, TheAudioPreviewToolPlaysInsteadOfDragging) {
    ProjektInfo* a = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 30000);
    SetEditToolWord(ARR_TOOL_PLAIN | ARR_TOOL_PREVIEW);
    a->pi_ViewFlags = 0x5u;
    TakeScrubPlayRequests();
    ArrangerLButtonDown(nullptr, a, X(20000), Y(0), 0, 0, false);
    EXPECT_FALSE(GetArrangerGesture().ag_Armed);
    EXPECT_EQ(a->pi_ViewFlags, 136u);
    EXPECT_EQ(TakeScrubPlayRequests(), 1);
    ArrangerMouseMove(a, X(20000) + 50, Y(0), 0, 0, 0);
    ArrangerLButtonUp(nullptr, a, X(20000) + 50, Y(0), 0);
    EXPECT_EQ(o->ple_StartZeit, 10000);
    EXPECT_EQ(a->pi_ViewFlags, 0x5u);
}

TEST_F(ArrangerMouseTest, TheSmartToolDragsTheChainOfTouchingObjects) {
    ProjektInfo* a = Plain(6);
    SetEditToolWord(0x402u);
    PlayListEntry* clicked = Clip(Track(a, 0), 10000, 20000);
    PlayListEntry* behind = Clip(Track(a, 0), 21000, 30000); // within a frame (1920) of its end
    PlayListEntry* apart = Clip(Track(a, 0), 50000, 60000);
    PlayListEntry* below = Clip(Track(a, 1), 25000, 35000);   // touches the one behind
    PlayListEntry* before = Clip(Track(a, 1), 0, 5000);       // starts before the clicked one
    PlayListEntry* far = Clip(Track(a, 3), 10000, 20000);     // two tracks away
    PlayListEntry* onFifth = Clip(Track(a, 4), 0, 100000);    // the fifth track never joins
    PlayListEntry* chained = Clip(Track(a, 2), 34000, 36000); // touches the one below
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(15000) + 30, Y(0), 0, 0, 0);
    // The chain is selected for the drag; the button up leaves the clicked object selected.
    for (PlayListEntry* o : {clicked, behind, below, chained})
        EXPECT_TRUE(modelwalk::IsSelected(o)) << o->ple_StartZeit;
    for (PlayListEntry* o : {apart, before, far, onFifth})
        EXPECT_FALSE(modelwalk::IsSelected(o)) << o->ple_StartZeit;
    ArrangerLButtonUp(nullptr, a, X(15000) + 30, Y(0), 0);
    EXPECT_TRUE(modelwalk::IsSelected(clicked));
    EXPECT_FALSE(modelwalk::IsSelected(behind));
    EXPECT_EQ(clicked->ple_StartZeit, 13000);
    EXPECT_EQ(behind->ple_StartZeit, 24000);
    EXPECT_EQ(below->ple_StartZeit, 28000);
    EXPECT_EQ(chained->ple_StartZeit, 37000);
    EXPECT_EQ(apart->ple_StartZeit, 50000);
    EXPECT_EQ(far->ple_StartZeit, 10000);
}

TEST_F(ArrangerMouseTest, TheMenuButtonsMenuFollowsTheMediaKind) {
    struct Case {
        const char* what;
        uint32_t kind;
        UINT menu;
    } cases[] = {
        {"effect", SI_EFFECTLIB, IDR_MENU_SETTINGS},
        {"video", SI_VIDEO, IDR_POPUPMENU_AVI_DISC},
        {"picture", SI_PICTURE, IDR_POPUPMENU_AVI_DISC},
        {"sound", SI_MEMORY, IDR_MENU_AUDIO_OBJECT},
        {"MIDI", SI_MIDI, IDR_MENU_AUDIO_OBJECT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_view.menus.clear();
        ProjektInfo* a = Plain(2);
        SampleInfo* kind = model->Media(c.kind);
        kind->si_Size = 1000000;
        Clip(Track(a, 0), 20000, 40000, false, kind);
        const int32_t x = X(40000) - 10, y = kRowHeight - 3;
        Drag(a, x, y, x + 30, y);
        EXPECT_EQ(g_view.menus, std::vector<UINT>{c.menu});
    }
    // Titles have no menu button; their right-click menu is the title menu.
    for (const auto& [kind, menu] : {std::pair{SI_TITLE, 781u}, {SI_TITLE | SI_PICTURE, 1011u}}) {
        SampleInfo* media = model->Media(kind);
        PlayListEntry* o = Clip(Track(Plain(1), 0), 0, 1000, false, media);
        EXPECT_EQ(ArrangerObjectMenuId(o), menu) << kind;
    }
    EXPECT_EQ(ArrangerObjectMenuId(nullptr), 1011u);
}

TEST_F(ArrangerMouseTest, TransitionButtonsOpenTheMenuOfTheirPlaceBetweenClips) {
    g_view.transitionButtons = true;
    struct Case {
        const char* what;
        int track;
        bool second; // the clip behind
        bool rightButton;
        UINT menu;
        bool intro, end;
    };
    const Case cases[] = {
        {"first clip, left", 1, false, false, IDR_MENU_TRANSITIONS_INTRO, true, false},
        {"first clip, right (a clip behind, none in front)", 1, false, true, IDR_MENU_TRANSITIONS_INTRO, true,
         false},
        {"second clip, left, upper track", 1, true, false, IDR_MENU_TRANSITIONS_ARR, false, false},
        {"second clip, left, first track", 0, true, false, IDR_MENU_TRANSITIONS, false, false},
        {"last clip, right", 1, true, true, IDR_MENU_TRANSITIONS_END, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_view.menus.clear();
        ProjektInfo* a = Plain(2);
        PlayListEntry* first = Clip(Track(a, c.track), 10000, 30000);
        PlayListEntry* second = Clip(Track(a, c.track), 40000, 60000);
        PlayListEntry* partner = Clip(Track(a, 1 - c.track), 0, 5000, true);
        PlayListEntry* o = c.second ? second : first;
        o->ple_Group = partner->ple_Group = 3;
        o->ple_EditFlags = 0x80000000u; // cleared before the decision
        const int32_t x = c.rightButton ? X(o->ple_EndZeit) - 2 : X(o->ple_StartZeit) + 2;
        const int32_t y = c.track * kRowHeight + 2;
        ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);
        ArrangerMouseMove(a, x + 30, y, 0, 0, 0);
        ArrangerLButtonUp(nullptr, a, x + 30, y, 0);
        EXPECT_EQ(g_view.menus, std::vector<UINT>{c.menu});
        EXPECT_EQ((o->ple_EditFlags & 0x80000000u) != 0, c.intro);
        EXPECT_EQ((o->ple_JoinFlags & 0x2000u) != 0, c.end);
        EXPECT_EQ(o->ple_StartZeit, c.second ? 40000 : 10000); // not dragged
        EXPECT_FALSE(modelwalk::IsSelected(partner));
    }
}

TEST_F(ArrangerMouseTest, ClicksSelectDeselectAndExtend) {
    ProjektInfo* a = Plain(3);
    PlayListEntry* first = Clip(Track(a, 0), 10000, 20000, true);
    PlayListEntry* partner = Clip(Track(a, 1), 10000, 20000, true);
    first->ple_Group = partner->ple_Group = 7;
    PlayListEntry* far = Clip(Track(a, 2), 50000, 60000);
    PlayListEntry* between = Clip(Track(a, 1), 30000, 40000);

    // Ctrl click on a selected object, no move: it leaves the selection with its group.
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), ARR_KEY_CONTROL, 0, false);
    ArrangerLButtonUp(nullptr, a, X(15000), Y(0), ARR_KEY_CONTROL);
    EXPECT_FALSE(modelwalk::IsSelected(first));
    EXPECT_FALSE(modelwalk::IsSelected(partner));
    EXPECT_EQ(first->ple_StartZeit, 10000);

    // Shift click extends to the rectangle of the selection and the clicked object.
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerLButtonUp(nullptr, a, X(15000), Y(0), 0);
    EXPECT_TRUE(modelwalk::IsSelected(first));
    EXPECT_TRUE(modelwalk::IsSelected(partner)); // its group
    ArrangerLButtonDown(nullptr, a, X(55000), Y(2), ARR_KEY_SHIFT, 0, false);
    ArrangerLButtonUp(nullptr, a, X(55000), Y(2), ARR_KEY_SHIFT);
    for (PlayListEntry* o : {first, partner, far, between})
        EXPECT_TRUE(modelwalk::IsSelected(o));
}

TEST_F(ArrangerMouseTest, ALassoSelectsTheSameObjectsInEitherDirection) {
    struct Case {
        const char* what;
        int32_t x0, y0, x1, y1;
        bool reachesThirdRow;
    };
    const Case cases[] = {
        {"down and right", X(27000), Y(0), X(65000), Y(1), false},
        {"up and left", X(65000), Y(1), X(27000), Y(0), false},
        {"past the rows' right end and below the rows", X(27000), Y(0), 5000, Y(1) + 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Plain(3);
        PlayListEntry* left = Clip(Track(a, 0), 10000, 20000);    // ends before the lasso
        PlayListEntry* touched = Clip(Track(a, 1), 20000, 28000); // overlaps its start
        PlayListEntry* inside = Clip(Track(a, 1), 40000, 50000);
        PlayListEntry* below = Clip(Track(a, 2), 40000, 50000);
        Drag(a, c.x0, c.y0, c.x1, c.y1);
        EXPECT_FALSE(modelwalk::IsSelected(left));
        EXPECT_TRUE(modelwalk::IsSelected(touched));
        EXPECT_TRUE(modelwalk::IsSelected(inside));
        EXPECT_EQ(modelwalk::IsSelected(below), c.reachesThirdRow);
        EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0);
        EXPECT_EQ(touched->ple_StartZeit, 20000);
    }
}

TEST_F(ArrangerMouseTest, AClickOutsideEveryRowStartsNothing) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000, true);
    for (POINT p : {POINT{X(15000), -5}, POINT{X(15000), 2 * kRowHeight + 3}, POINT{1200, Y(0)}}) {
        ArrangerLButtonDown(nullptr, a, p.x, p.y, 0, 0, false);
        EXPECT_FALSE(GetArrangerGesture().ag_Armed);
        EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0);
        EXPECT_EQ(GetArrangerGesture().ag_ClickedTrackIndex, -1);
        ArrangerMouseMove(a, p.x + 50, Y(1), 0, 0, 0);
        ArrangerLButtonUp(nullptr, a, p.x + 50, Y(1), 0);
    }
    EXPECT_TRUE(modelwalk::IsSelected(o));
    EXPECT_EQ(o->ple_StartZeit, 10000);
}

TEST_F(ArrangerMouseTest, ACtrlDragCopiesOnceAfterLeavingTheClickArea) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000, true);
    const int32_t x = X(15000), y = Y(0);
    ArrangerLButtonDown(nullptr, a, x, y, ARR_KEY_CONTROL, 0, false);
    ArrangerMouseMove(a, x + 5, y + 5, ARR_KEY_CONTROL, 0, 0); // inside the 5 x 6 area
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 1);
    ArrangerMouseMove(a, x + 30, y, ARR_KEY_CONTROL, 0, 0);
    ArrangerMouseMove(a, x + 60, y, ARR_KEY_CONTROL, 0, 0);
    ArrangerLButtonUp(nullptr, a, x + 60, y, ARR_KEY_CONTROL);
    ASSERT_EQ(Track(a, 0)->si_PlayListEntryList.count, 2);
    EXPECT_EQ(o->ple_StartZeit, 10000); // the original stays
    PlayListEntry* copy = modelwalk::NextObject(o);
    ASSERT_NE(copy, nullptr);
    // The copy lies behind the original and takes the drag (and the selection) from there.
    EXPECT_EQ(copy->ple_StartZeit, 26000);
    EXPECT_TRUE(modelwalk::IsSelected(copy));
    EXPECT_FALSE(modelwalk::IsSelected(o));
}

TEST_F(ArrangerMouseTest, ADragIntoAnotherArrangementBringsTheSampleRate) {
    ProjektInfo* a = Plain(2);
    ProjektInfo* b = Plain(2);
    b->pi_Periods = 44100;
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerMouseMove(b, X(15000) + 100, Y(1), 0, 0, 0);
    ArrangerLButtonUp(nullptr, b, X(15000) + 100, Y(1), 0);
    EXPECT_EQ(Track(a, 0)->si_PlayListEntryList.count, 0);
    EXPECT_EQ(GetTrackIndexOfObject(b, o), 1);
    EXPECT_EQ(o->ple_StartZeit, 20000);
    EXPECT_EQ(b->pi_Periods, 48000);
}

TEST_F(ArrangerMouseTest, ALostCaptureOrAClosedWindowEndsTheGesture) {
    ProjektInfo* a = Plain(2);
    ProjektInfo* other = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(15000) + 50, Y(0), 0, 0, 0);
    EXPECT_EQ(o->ple_StartZeit, 15000);
    // Another window going leaves this gesture alone.
    CancelArrangerGesture(other);
    EXPECT_TRUE(GetArrangerGesture().ag_Armed);
    const int32_t undo = GetUndoCount(a);
    CancelArrangerGesture(a);
    const ArrangerGesture& g = GetArrangerGesture();
    EXPECT_FALSE(g.ag_Armed);
    EXPECT_EQ(g.ag_Clicked, nullptr);
    EXPECT_EQ(g.ag_Arrangement, nullptr);
    EXPECT_EQ(o->ple_Flags & PLE_MOVED, 0u);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    for (int w = 0; w < MOVE_STATE_WORDS; ++w)
        EXPECT_EQ(GetMoveState()[w], 0);
    // Later moves and the button up find no gesture.
    ArrangerMouseMove(a, X(15000) + 90, Y(0), 0, 0, 0);
    ArrangerLButtonUp(nullptr, a, X(15000) + 90, Y(0), 0);
    EXPECT_EQ(o->ple_StartZeit, 15000);

    // A lasso cut short selects nothing.
    ArrangerLButtonDown(nullptr, a, X(50000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(5000), Y(1), 0, 0, 0);
    CancelArrangerGesture(a);
    ArrangerLButtonUp(nullptr, a, X(5000), Y(1), 0);
    EXPECT_FALSE(modelwalk::IsSelected(o));
}

TEST_F(ArrangerMouseTest, AGestureWhoseArrangementClosedIsDroppedUntouched) {
    ProjektInfo* a = Plain(2);
    ProjektInfo* other = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 20000);
    ArrangerLButtonDown(nullptr, a, X(15000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(15000) + 50, Y(0), 0, 0, 0);
    // The arrangement leaves the open list (its window went without a word).
    ListRemove(&a->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    const uint32_t flags = o->ple_Flags;
    ArrangerMouseMove(other, X(15000) + 90, Y(1), 0, 0, 0);
    EXPECT_FALSE(GetArrangerGesture().ag_Armed);
    EXPECT_EQ(o->ple_Flags, flags);
    EXPECT_EQ(o->ple_StartZeit, 15000);
    EXPECT_EQ(Track(other, 1)->si_PlayListEntryList.count, 0);
    ListAddTail(&SampleBase->sb_PLProjektList.list, &a->pi_Node, &SampleBase->sb_PLProjektList.count, 0);
    EXPECT_EQ(GetUndoCount(a), 0);
}

TEST_F(ArrangerMouseTest, TheLassoTracesWithoutADeviceContext) {
    modeltest::TraceLogCapture log;
    ProjektInfo* a = Plain(1);
    ArrangerLButtonDown(nullptr, a, 100, Y(0), 0, 0, false);
    EXPECT_TRUE(log.Has("Kein pDc in DrawLasso"));
    ArrangerLButtonUp(nullptr, a, 100, Y(0), 0);
}

// A 32-bit top-down picture the lasso draws into, handed out as the view's device context.
struct Canvas {
    static constexpr int kWidth = 1000, kHeight = 120;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr;
    Canvas() {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* p = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<uint32_t*>(p);
        if (dc && bitmap)
            old = SelectObject(dc, bitmap);
        // Rows of stripes, so that an XOR leaves no colour unchanged.
        for (int y = 0; bits && y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                bits[y * kWidth + x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 13) & 0xFF) << 8 |
                                       static_cast<uint32_t>(y * 2);
    }
    ~Canvas() {
        if (old)
            SelectObject(dc, old);
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
    }
    std::vector<uint32_t> Pixels() const { return std::vector<uint32_t>(bits, bits + kWidth * kHeight); }
    // A BMP file of the pixels, for ImageMagick.
    bool Write(const std::string& path) const {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
        if (!f)
            return false;
        const uint32_t bytes = kWidth * kHeight * 4;
        uint8_t header[54] = {'B', 'M'};
        auto put32 = [&](int at, uint32_t v) { std::memcpy(header + at, &v, 4); };
        put32(2, 54 + bytes);
        put32(10, 54);
        put32(14, 40);
        put32(18, kWidth);
        put32(22, static_cast<uint32_t>(-kHeight));
        header[26] = 1;
        header[28] = 32;
        put32(34, bytes);
        return std::fwrite(header, 1, sizeof header, f.get()) == sizeof header &&
               std::fwrite(bits, 1, bytes, f.get()) == bytes;
    }
};
Canvas* g_canvas = nullptr;

// The count of differing pixels ImageMagick finds, -1 when it cannot tell.
long CompareAE(const std::string& a, const std::string& b) {
    const std::string command = "compare -metric AE '" + a + "' '" + b + "' null: 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return -1;
    char text[128] = {};
    if (!std::fgets(text, sizeof text, pipe.get()))
        return -1;
    char* end = nullptr;
    const double n = std::strtod(text, &end);
    return end == text ? -1 : static_cast<long>(n);
}

TEST_F(ArrangerMouseTest, TheLassoDrawsDottedInXorSoThatItsEraseLeavesThePictureAsItWas) {
    Canvas canvas;
    ASSERT_NE(canvas.bits, nullptr);
    g_canvas = &canvas;
    ArrangerViewPainter painter{};
    painter.getViewDC = [](ProjektInfo*, int32_t) { return g_canvas->dc; };
    painter.releaseViewDC = [](ProjektInfo*, int32_t, HDC) {};
    SetArrangerViewPainter(&painter);
    ProjektInfo* a = Plain(3);
    const std::vector<uint32_t> before = canvas.Pixels();

    ArrangerLButtonDown(nullptr, a, 100, 10, 0, 0, false);
    ArrangerMouseMove(a, 300, 50, 0, 0, 0);
    ArrangerMouseMove(a, 400, 70, 0, 0, 0);
    const std::vector<uint32_t> shown = canvas.Pixels();
    // Only the outline from (100, 10) to (400, 70) changed, every other pixel of it (dotted).
    int changed = 0, outside = 0;
    for (int y = 0; y < Canvas::kHeight; ++y)
        for (int x = 0; x < Canvas::kWidth; ++x) {
            const bool differs = shown[y * Canvas::kWidth + x] != before[y * Canvas::kWidth + x];
            const bool onOutline = (x >= 100 && x <= 400 && (y == 10 || y == 70)) ||
                                   (y >= 10 && y <= 70 && (x == 100 || x == 400));
            changed += differs;
            outside += differs && !onOutline;
        }
    EXPECT_EQ(outside, 0);
    const int perimeter = 2 * 300 + 2 * 60;
    EXPECT_GT(changed, perimeter / 3);
    EXPECT_LT(changed, perimeter * 2 / 3 + 4);

    testsupport::ScopedTempDir dir;
    ASSERT_TRUE(canvas.Write(dir.file("shown.bmp")));
    ArrangerLButtonUp(nullptr, a, 400, 70, ARR_KEY_CONTROL); // Ctrl: only erased
    EXPECT_EQ(canvas.Pixels(), before);
    ASSERT_TRUE(canvas.Write(dir.file("after.bmp")));
    std::memcpy(canvas.bits, before.data(), before.size() * 4);
    ASSERT_TRUE(canvas.Write(dir.file("before.bmp")));
    if (std::system("command -v compare >/dev/null 2>&1") == 0) {
        EXPECT_EQ(CompareAE(dir.file("before.bmp"), dir.file("after.bmp")), 0);
        EXPECT_EQ(CompareAE(dir.file("before.bmp"), dir.file("shown.bmp")), changed);
    }
    SetArrangerViewPainter(nullptr);
    g_canvas = nullptr;
}

TEST_F(ArrangerMouseTest, ScrubbingOwnsTheRangeUntilTheButtonGoesUp) {
    ProjektInfo* a = Plain(1);
    Clip(Track(a, 0), 0, 50000);
    SetEditToolWord(ARR_TOOL_PLAIN | ARR_TOOL_SCRUB);
    a->pi_ViewFlags = 0x8u | 0x1u;
    const MarkerDescriptor ds{1000, 0, 0x7FFF, -0x8000, nullptr};
    const MarkerDescriptor de{80000, 0, 0x7FFF, -0x8000, nullptr};
    MarkerListEntry* start = NewCursorEntry(a, MT_START, &ds, nullptr);
    MarkerListEntry* end = NewCursorEntry(a, MT_END, &de, nullptr);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    TakeScrubPlayRequests();

    ArrangerLButtonDown(nullptr, a, X(20000), Y(0), 0, 0, false);
    EXPECT_TRUE(IsScrubbing());
    EXPECT_EQ(a->RangeInfo.ri_Left, 20000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 20000 + SCRUB_LENGTH);
    EXPECT_EQ(a->pi_ViewFlags, 0x1u); // no loop
    EXPECT_EQ(TakeScrubPlayRequests(), 1);
    ArrangerMouseMove(a, X(30000), Y(0), 0, 0, 0);
    EXPECT_EQ(a->RangeInfo.ri_Left, 30000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 30000 + SCRUB_LENGTH);
    // A moved END leaves the scrub window alone; a moved START takes it along.
    MoveCursorEntry(a, end, 70000, -1, 0, nullptr);
    EXPECT_EQ(a->RangeInfo.ri_Left, 30000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 30000 + SCRUB_LENGTH);
    MoveCursorEntry(a, start, 2000, -1, 0, nullptr);
    EXPECT_EQ(a->RangeInfo.ri_Left, 2000);
    EXPECT_EQ(a->RangeInfo.ri_Right, 2000 + SCRUB_LENGTH);
    // The button up gives the range back to the markers.
    ArrangerLButtonUp(nullptr, a, X(30000), Y(0), 0);
    EXPECT_FALSE(IsScrubbing());
    EXPECT_EQ(a->pi_ViewFlags, 0x9u);
    EXPECT_EQ(a->RangeInfo.ri_Left, 2000);
    EXPECT_EQ(a->RangeInfo.ri_Right, end->mle_StartSample); // the linked END came along to the right
    EXPECT_EQ(end->mle_StartSample, 71000);
    FreeAllMarkers(&a->pi_CursorList.list, &a->pi_CursorList.count);
}

TEST_F(ArrangerMouseTest, TheFeedbackTextFollowsTheMode) {
    ProjektInfo* a = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 48000, 96000);
    ArrangerLButtonDown(nullptr, a, X(96000) - 2, Y(0), 0, 0, false);
    EXPECT_STREQ(GetDragInfoText(), "E: 0:00:02.000");
    ArrangerMouseMove(a, X(96000) - 2 + 24, Y(0), 0, 0, 0);
    EXPECT_STREQ(GetDragInfoText(), "E: 0:00:02.050");
    ArrangerLButtonUp(nullptr, a, X(96000) + 22, Y(0), 0);
    ArrangerLButtonDown(nullptr, a, X(60000), Y(0), 0, 0, false);
    EXPECT_STREQ(GetDragInfoText(), "S: 0:00:01.000 E: 0:00:02.050");
    ArrangerLButtonUp(nullptr, a, X(60000), Y(0), 0);

    // The volume in dB, truncated toward zero; 0 counts as 1.
    struct Case {
        int32_t volume;
        const char* text;
    };
    const Case cases[] = {{65535, "V: 0 dB"}, {32768, "V: -6 dB"}, {6554, "V: -19 dB"}, {0, "V: -96 dB"}};
    for (const Case& c : cases) {
        o->ple_Volume = c.volume;
        ShowDragInfo(a, Track(a, 0), o, DRAG_INFO_VOLUME, 0);
        EXPECT_STREQ(GetDragInfoText(), c.text) << c.volume;
    }
    SetDragInfoSuppressed(1);
    ShowDragInfo(a, Track(a, 0), o, DRAG_INFO_START, 0);
    EXPECT_STREQ(GetDragInfoText(), "V: -96 dB");
    SetDragInfoSuppressed(0);
}

} // namespace

namespace {

// START where the test can watch it; freed by FreeStart.
MarkerListEntry* AddStart(ProjektInfo* a, int32_t at) {
    const MarkerDescriptor d{at, 0, 0x7FFF, -0x8000, nullptr};
    return NewCursorEntry(a, MT_START, &d, nullptr);
}
void FreeMarkers(ProjektInfo* a) {
    FreeAllMarkers(&a->pi_CursorList.list, &a->pi_CursorList.count);
}

const int32_t kStoryboardMode = FirstDrawModeWith(DRAWMODE_STORYBOARD); // the storyboard layout

// The storyboard clip's buttons ask for their editors instead of dragging; the length and
// title buttons bring START to the clip's picture start (behind its fade-in) first.
TEST_F(ArrangerMouseTest, StoryboardButtonsAskForTheirEditorsAtThePictureStart) {
    ASSERT_TRUE(GetDrawModeProperties(kStoryboardMode) & DRAWMODE_STORYBOARD);
    g_view.storyboardButtons = true;
    struct Case {
        const char* what;
        uint32_t kind;
        int32_t dx; // from the clip's left edge, on the bottom line
        TArrangerEditor editor;
        int32_t start;     // START afterwards
        int32_t clipStart; // the clip's start afterwards
    } const cases[] = {
        {"picture edit", SI_PICTURE, 3, AE_PICTURE_EDITOR, 1000, 10000},
        {"picture length", SI_PICTURE, 15, AE_LENGTH_DIALOG, 12000, 10000},
        {"title", SI_TITLE, 27, AE_TITLE_EDITOR, 12000, 10000},
        {"a video's picture-edit spot is its start strip", SI_VIDEO, 3, AE_NONE, 1000, 14000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Plain(2);
        a->pi_DrawMode = kStoryboardMode;
        MarkerListEntry* start = AddStart(a, 1000);
        ASSERT_NE(start, nullptr);
        PlayListEntry* o = Clip(Track(a, 0), 10000, 40000, false, model->Media(c.kind));
        o->ple_StartOffset = 2000;
        ArrangerEditorRequest r{};
        TakeArrangerEditorRequest(&r);
        const int32_t x = X(10000) + c.dx, y = kRowHeight - 2;
        ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);
        ArrangerMouseMove(a, x + 40, y, 0, 0, 0);
        ArrangerLButtonUp(nullptr, a, x + 40, y, 0);
        if (c.editor == AE_NONE) {
            EXPECT_FALSE(TakeArrangerEditorRequest(&r));
        } else {
            ASSERT_TRUE(TakeArrangerEditorRequest(&r));
            EXPECT_EQ(r.er_Editor, c.editor);
            EXPECT_EQ(r.er_Object, o);
        }
        EXPECT_EQ(start->mle_StartSample, c.start);
        EXPECT_EQ(o->ple_StartZeit, c.clipStart); // a button decides instead of a drag
        FreeMarkers(a);
    }
}

// The menu button of a storyboard clip edits the picture's own sound; without one the user
// hears whether any sound lies at START.
TEST_F(ArrangerMouseTest, TheStoryboardsMenuButtonOpensTheVolumeOfThePicturesOwnSound) {
    g_view.storyboardButtons = true;
    struct Case {
        const char* what;
        bool ownSound, soundAtStart;
        const char* message;
    } const cases[] = {
        {"own sound", true, false, nullptr},
        {"other sound at START", false, true, "aucun son original"},
        {"nothing at START", false, false, "Pas d'objet audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjektInfo* a = Plain(3);
        a->pi_DrawMode = kStoryboardMode;
        MarkerListEntry* start = AddStart(a, 1000);
        PlayListEntry* v = Clip(Track(a, 0), 10000, 40000, false, model->Media(SI_VIDEO));
        PlayListEntry* sound = nullptr;
        if (c.ownSound) {
            sound = Clip(Track(a, 1), 10000, 40000);
            sound->ple_Group = v->ple_Group = 5;
        }
        if (c.soundAtStart) // under the picture start, but no partner of the picture
            Clip(Track(a, 2), 5000, 20000);
        modeltest::ShownMessages shown;
        ArrangerEditorRequest r{};
        TakeArrangerEditorRequest(&r);
        ArrangerLButtonDown(nullptr, a, X(40000) - 3, kRowHeight - 2, 0, 0, false);
        ArrangerLButtonUp(nullptr, a, X(40000) - 3, kRowHeight - 2, 0);
        EXPECT_EQ(start->mle_StartSample, 10000); // the picture start
        if (c.message) {
            EXPECT_FALSE(TakeArrangerEditorRequest(&r));
            EXPECT_TRUE(shown.Contains(c.message)) << (shown.texts.empty() ? "" : shown.texts[0]);
        } else {
            ASSERT_TRUE(TakeArrangerEditorRequest(&r));
            EXPECT_EQ(r.er_Editor, AE_VOLUME_DIALOG);
            EXPECT_EQ(r.er_Object, sound);
            EXPECT_EQ(FindActiveObject(a, nullptr), sound);
            EXPECT_TRUE(shown.texts.empty());
        }
        EXPECT_TRUE(g_view.menus.empty()); // no menu in the storyboard
        FreeMarkers(a);
    }
}

// In the storyboard the intro button stands one automatic-scroll step left of the first clip's
// first transition button and asks for the intro transitions.
TEST_F(ArrangerMouseTest, TheIntroButtonInFrontOfTheFirstClipOpensTheIntroMenu) {
    g_view.transitionButtons = true;
    ProjektInfo* a = Plain(2);
    a->pi_DrawMode = kStoryboardMode;
    PlayListEntry* first = Clip(Track(a, 1), 10000, 30000);
    PlayListEntry* second = Clip(Track(a, 1), 40000, 60000);
    const int32_t step = GetAutoScrollStep(1);
    ASSERT_GT(step, 12);
    for (PlayListEntry* o : {first, second}) {
        g_view.menus.clear();
        o->ple_EditFlags = 0;
        const int32_t x = X(o->ple_StartZeit) - step + 2, y = kRowHeight + 2;
        ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);
        ArrangerLButtonUp(nullptr, a, x, y, 0);
        if (o == first) {
            EXPECT_EQ(g_view.menus, std::vector<UINT>{IDR_MENU_TRANSITIONS_INTRO});
            EXPECT_NE(o->ple_EditFlags & 0x80000000u, 0u);
        } else { // a clip in front: no intro button, and the point lies in the first clip's gap
            EXPECT_TRUE(g_view.menus.empty());
        }
    }
}

// The effect switch of an effect object turns its direction each time and shows the frame at
// the cursor when the cursor lies inside the object (the press still arms a plain move).
TEST_F(ArrangerMouseTest, TheEffectSwitchTurnsTheEffectAndShowsTheFrameAtTheCursor) {
    g_view.effectSwitch = true;
    ProjektInfo* a = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 40000, false, model->Media(SI_EFFECTLIB));
    a->RangeInfo.ri_Left = 20000;
    TakeFrameRequest(a, nullptr);
    const int32_t x = X(10000) + 14, y = 3;
    for (bool reversed : {true, false}) {
        ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);
        ArrangerLButtonUp(nullptr, a, x, y, 0);
        EXPECT_EQ((o->ple_Flags & PLE_EFFECT_REVERSED) != 0, reversed);
        EXPECT_NE(o->ple_Flags & 0x2000u, 0u);
        FrameRequest f{};
        ASSERT_TRUE(TakeFrameRequest(a, &f));
        EXPECT_EQ(f.fr_Position, 20000);
    }
    a->RangeInfo.ri_Left = 50000; // outside: the switch turns, no frame
    ArrangerLButtonDown(nullptr, a, x, y, 0, 0, false);
    ArrangerLButtonUp(nullptr, a, x, y, 0);
    EXPECT_NE(o->ple_Flags & PLE_EFFECT_REVERSED, 0u);
    FrameRequest f{};
    if (TakeFrameRequest(a, &f))
        EXPECT_NE(f.fr_Position, 50000);
    Drag(a, x, y, x + 50, y); // and the drag goes on from the switch
    EXPECT_EQ(o->ple_StartZeit, 15000);
    EXPECT_EQ(o->ple_Flags & PLE_EFFECT_REVERSED, 0u);
}

// A storyboard handler that takes what it is told to and counts what reaches it.
class FakeStoryboardHandler final : public IStoryboardMouseHandler {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStoryboardMouseHandler)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(BOOL)
    OnLButtonDown(ProjektInfo*, PlayListEntry* o, HWND, uint32_t, int32_t, int32_t) override {
        offered.push_back(o);
        return take;
    }
    STDMETHODIMP_(BOOL)
    OnMouseMove(ProjektInfo*, PlayListEntry*, HWND, uint32_t, int32_t, int32_t, BOOL) override {
        ++moves;
        return TRUE;
    }
    STDMETHODIMP_(void) OnLButtonUp(ProjektInfo*, PlayListEntry*, HWND, uint32_t, int32_t, int32_t) override {
        ++ups;
    }
    ULONG refs = 0;
    bool take = false;
    std::vector<PlayListEntry*> offered;
    int moves = 0, ups = 0;
};
FakeStoryboardHandler g_handler;

TEST_F(ArrangerMouseTest, AStoryboardHandlerThatTakesThePressOwnsTheGesture) {
    const StoryboardMouseServices services{[](ProjektInfo*) -> IStoryboardMouseHandler* {
                                               g_handler.AddRef();
                                               return &g_handler;
                                           },
                                           nullptr, nullptr};
    SetStoryboardMouseServices(&services);
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 40000);
    o->ple_StartOffset = 1000;
    struct Case {
        bool take;
        int32_t x, y;
        bool onObject;
    } const cases[] = {
        {false, X(25000), Y(0), true}, {true, X(25000), Y(0), true}, {true, X(80000), Y(0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.take) + " " + std::to_string(c.x));
        g_handler = FakeStoryboardHandler{};
        g_handler.take = c.take;
        TakeFrameRequest(a, nullptr);
        o->ple_StartZeit = 10000;
        o->ple_EndZeit = 40000;
        ArrangerLButtonDown(nullptr, a, c.x, c.y, 0, 0, false);
        // Asked with the clip where no region decided, and at the end with the clip or none.
        ASSERT_FALSE(g_handler.offered.empty());
        EXPECT_EQ(g_handler.offered.back(), c.onObject ? o : nullptr);
        EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0) << "a lasso only when nobody took the press";
        ArrangerMouseMove(a, c.x + 50, c.y, MK_LBUTTON, 0, 0);
        ArrangerLButtonUp(nullptr, a, c.x + 50, c.y, 0);
        EXPECT_EQ(g_handler.moves, c.take ? 1 : 0);
        EXPECT_EQ(g_handler.ups, c.take ? 1 : 0);
        EXPECT_EQ(o->ple_StartZeit, c.take ? 10000 : 15000); // the handler's move is not a drag
        FrameRequest f{};
        if (c.take && c.onObject) {
            ASSERT_TRUE(TakeFrameRequest(a, &f));
            EXPECT_EQ(f.fr_Position, 11000); // the clip's picture start
        }
        EXPECT_EQ(g_handler.refs, 0u) << "every reference given back";
        EXPECT_EQ(GetArrangerGesture().ag_Storyboard, nullptr);
    }
    // A gesture cut short gives its handler back too.
    g_handler = FakeStoryboardHandler{};
    g_handler.take = true;
    ArrangerLButtonDown(nullptr, a, X(25000), Y(0), 0, 0, false);
    EXPECT_EQ(g_handler.refs, 1u);
    CancelArrangerGesture(a);
    EXPECT_EQ(g_handler.refs, 0u);
    SetStoryboardMouseServices(nullptr);
}

// The curve tool switches on the volume curve of the audio object under the press (unless the
// effect pages hold the edit) and drags nothing.
TEST_F(ArrangerMouseTest, TheCurveToolSwitchesOnTheVolumeCurveOfAnAudioObject) {
    static bool pagesHold = false;
    const ArrangerNeighbourHooks hooks{nullptr, nullptr, [] { return pagesHold; }};
    SetArrangerNeighbourHooks(&hooks);
    SetEditToolWord(ARR_TOOL_CURVES);
    ProjektInfo* a = Plain(2);
    PlayListEntry* audio = Clip(Track(a, 0), 10000, 40000);
    PlayListEntry* video = Clip(Track(a, 1), 10000, 40000, false, model->Media(SI_VIDEO));
    struct Case {
        PlayListEntry* object;
        int track;
        bool hold;
        bool on;
    } const cases[] = {{audio, 0, true, false}, {video, 1, false, false}, {audio, 0, false, true}};
    for (const Case& c : cases) {
        pagesHold = c.hold;
        Drag(a, X(20000), Y(c.track), X(30000), Y(c.track));
        EXPECT_EQ(IsRubberCurveActive(c.object, RFX_VOLUME, 0, nullptr) != 0, c.on);
        EXPECT_EQ(c.object->ple_StartZeit, 10000);
    }
    SetArrangerNeighbourHooks(nullptr);
}

// In the stretch tool a double click on a stretched object's square gives it back the tempo its
// source brings: the source's tempo against the arrangement's for audio, 1 for the rest.
TEST_F(ArrangerMouseTest, ADoubleClickOnAStretchedObjectsSquareResetsItsTempo) {
    g_view.squares = true;
    SetEditToolWord(ARR_TOOL_PLAIN | EDIT_TOOL_STRETCH);
    ProjektInfo* a = Plain(2);
    a->pi_BPM = 120.0;
    ProjektInfo* source = model->AddWaveProjekt(1000000, 1);
    source->pi_BPM = 100.0;
    SetSampleProjektClosingSuppressed(true); // the hand-made source belongs to the test model
    struct Case {
        uint32_t kind;
        bool endSquare;
        double want;
    } const cases[] = {{SI_MEMORY, false, 1.2}, {SI_MEMORY, true, 1.2}, {SI_VIDEO, false, 1.0}};
    for (const Case& c : cases) {
        PlayListEntry* o = Clip(Track(a, 0), 10000, 40000, false, model->Media(c.kind));
        o->ple_PI = source;
        ASSERT_TRUE(SetPlayListEntryTSPSResParams(o, 1.5f, 0.0f, TSPS_SET_STRETCH_TOOL, a));
        const int32_t undo = GetUndoCount(a);
        const int32_t x = c.endSquare ? X(o->ple_EndZeit) - 3 : X(o->ple_StartZeit) + 3;
        ArrangerLButtonDblClk(a, x, kRowHeight - 2, 0);
        EXPECT_NEAR(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a), c.want, 1e-6) << c.kind;
        EXPECT_EQ(GetUndoCount(a), undo + 1);
        DeleteObjectFromTrack(Track(a, 0), o);
    }
    // Outside the stretch tool the square is no reset.
    SetEditToolWord(ARR_TOOL_PLAIN);
    PlayListEntry* o = Clip(Track(a, 1), 10000, 40000);
    o->ple_PI = source;
    SetPlayListEntryTSPSResParams(o, 1.5f, 0.0f, TSPS_SET_STRETCH_TOOL, a);
    ArrangerLButtonDblClk(a, X(10000) + 3, kRowHeight + kRowHeight - 2, 0);
    EXPECT_NEAR(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a), 1.5, 1e-6);
    SetSampleProjektClosingSuppressed(false);
}

// A plain drag that ends over the media explorer hands it the selection; a trim does not, and
// without an explorer no point lies over it.
TEST_F(ArrangerMouseTest, APlainDragEndingOverTheExplorerHandsItTheSelection) {
    static std::vector<ProjektInfo*> exported;
    exported.clear();
    const ArrangerNeighbourHooks hooks{[](int32_t x, int32_t) { return x >= 600; },
                                       [](ProjektInfo* a) { exported.push_back(a); }, nullptr};
    ProjektInfo* a = Plain(1);
    Clip(Track(a, 0), 10000, 30000);
    EXPECT_FALSE(IsClientPointOverExplorer(a, 700, 10)); // no explorer
    Drag(a, X(20000), Y(0), 700, Y(0));
    SetArrangerNeighbourHooks(&hooks);
    EXPECT_TRUE(IsClientPointOverExplorer(a, 700, 10));
    EXPECT_FALSE(IsClientPointOverExplorer(nullptr, 700, 10));
    EXPECT_TRUE(exported.empty());
    PlayListEntry* o = Clip(Track(a, 0), 30000, 50000);
    Drag(a, X(40000), Y(0), 700, Y(0));
    EXPECT_EQ(exported, std::vector<ProjektInfo*>{a});
    Drag(a, X(o->ple_StartZeit) + 2, Y(0), 650, Y(0)); // the start strip: a trim
    EXPECT_EQ(exported.size(), 1u);
    SetArrangerNeighbourHooks(nullptr);
}

// A press on a handle of an object's edited curve drags the point, not the object; the point
// stays between its neighbours, follows only while the mouse is over its object, and a moved
// point leaves one undo step at the button up. Drawing rectangles are whole rows: a value of
// 32767 lies on the row's second pixel (y 1 of track 0), the lowest value on its last.
TEST_F(ArrangerMouseTest, APressOnACurveHandleDragsThePointWithOneUndoStep) {
    services.calcTrackViewLayout = &CurveRowLayout;
    SetArrangerViewServices(&services);
    struct Case {
        const char* what;
        int32_t pressX, pressY, toX, toY;
        bool taken;
        int32_t position, value; // the middle point's timeline position and value afterwards
        bool undo;
    } const cases[] = {
        {"down and right", 300, 1, 320, 39, true, 32000, std::max(-32768, GetSFXMinValue(12)), true},
        {"past the next point", 300, 1, 450, 1, true, 40000, 32767, true},
        {"past the previous point", 302, 2, 150, 1, true, 20000, 32767, true},
        {"off the object", 300, 1, 600, 39, true, 30000, 32767, false},
        {"held still", 300, 1, 300, 1, true, 30000, 32767, false},
        // A press on the line adds a point there and drags that one: the middle point stays.
        {"the line between handles", 250, 1, 280, 39, true, 30000, 32767, true},
        {"below the line", 250, 20, 280, 39, false, 33000, 32767, true}, // the object moves
    };
    for (const Case& c : cases) {
        ProjektInfo* a = Plain(2);
        PlayListEntry* o = Clip(Track(a, 0), 10000, 50000);
        RubberCurve* curve = CreateRubberCurveOnObject(o, 12);
        ASSERT_NE(curve, nullptr);
        curve->rc_Flags |= RC_SHOWN | RC_EDITED;
        o->ple_CurveActive.OrWith(CEffFlags::FromFlagNumber(12));
        for (int32_t at : {20000, 30000, 40000})
            InsertRubberPoint(curve, TimelinePosToPointPos(o, at), 32767, 0, 0.0, 0, 0,
                              RUBBER_POINT_NO_RELPOS);
        RubberPoint* middle = CountedListNext(CountedListFirst<RubberPoint>(curve->rc_Points));
        const int32_t undo = GetUndoCount(a);
        ArrangerLButtonDown(nullptr, a, c.pressX, c.pressY, 0, 0, false);
        const bool onLine = c.pressX == 250;
        if (onLine)
            EXPECT_NE(GetArrangerGesture().ag_CurvePoint, middle) << c.what;
        else
            EXPECT_EQ(GetArrangerGesture().ag_CurvePoint, c.taken ? middle : nullptr) << c.what;
        ArrangerMouseMove(a, c.toX, c.toY, 0, 0, 0);
        ArrangerLButtonUp(nullptr, a, c.toX, c.toY, 0);
        EXPECT_EQ(GetPointTimelinePos(middle, o), c.position) << c.what;
        EXPECT_EQ(middle->rp_Value, c.value) << c.what;
        EXPECT_EQ(GetUndoCount(a), undo + (c.undo ? 1 : 0)) << c.what;
        if (c.taken) {
            // The object itself stays where it was, and its point is the selected one.
            EXPECT_EQ(o->ple_StartZeit, 10000) << c.what;
            EXPECT_EQ(curve->rc_Points.count, onLine ? 4 : 3) << c.what;
            if (!onLine)
                EXPECT_TRUE(middle->rp_Flags & RP_SELECTED) << c.what;
        } else {
            EXPECT_EQ(o->ple_StartZeit, 10000 + (280 - 250) * 100) << c.what; // a plain move
        }
        EXPECT_EQ(GetArrangerGesture().ag_CurvePoint, nullptr) << c.what;
    }
}

// A point drag cut by lost capture keeps the point where it is as one undo step; a drag whose
// arrangement closed is dropped untouched.
TEST_F(ArrangerMouseTest, ACutPointDragKeepsThePointAsOneUndoStep) {
    services.calcTrackViewLayout = &CurveRowLayout;
    SetArrangerViewServices(&services);
    ProjektInfo* a = Plain(1);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 50000);
    RubberCurve* curve = CreateRubberCurveOnObject(o, 12);
    curve->rc_Flags |= RC_SHOWN | RC_EDITED;
    o->ple_CurveActive.OrWith(CEffFlags::FromFlagNumber(12));
    RubberPoint* p = InsertRubberPoint(curve, TimelinePosToPointPos(o, 30000), 32767, 0, 0.0, 0, 0,
                                       RUBBER_POINT_NO_RELPOS);
    const int32_t undo = GetUndoCount(a);
    ArrangerLButtonDown(nullptr, a, 300, 1, 0, 0, false);
    ArrangerMouseMove(a, 310, 1, 0, 0, 0);
    CancelArrangerGesture(a);
    EXPECT_EQ(GetPointTimelinePos(p, o), 31000);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_EQ(GetArrangerGesture().ag_CurvePoint, nullptr);
    // A later button up finds no gesture and leaves no further step.
    ArrangerLButtonUp(nullptr, a, 310, 1, 0);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
}

// The views' other gestures ask for their undo step; the button up records it once and ends
// there, and a cut gesture records it as well.
TEST_F(ArrangerMouseTest, AnUndoStepAskedForByTheViewsIsRecordedAtTheButtonUp) {
    ProjektInfo* a = Plain(2);
    PlayListEntry* o = Clip(Track(a, 0), 10000, 30000);
    const int32_t undo = GetUndoCount(a);
    RequestGestureUndo(nullptr); // nothing to record
    ArrangerLButtonUp(nullptr, a, X(20000), Y(0), 0);
    EXPECT_EQ(GetUndoCount(a), undo);
    RequestGestureUndo(a);
    ArrangerLButtonUp(nullptr, a, X(20000), Y(0), 0);
    ArrangerLButtonUp(nullptr, a, X(20000), Y(0), 0);
    EXPECT_EQ(GetUndoCount(a), undo + 1);
    EXPECT_EQ(GetArrangerGesture().ag_UndoRequest, nullptr);
    RequestGestureUndo(a);
    CancelArrangerGesture(a);
    EXPECT_EQ(GetUndoCount(a), undo + 2);
    EXPECT_EQ(o->ple_StartZeit, 10000);
    // Asked for during a drag: the drag finishes, one step holds both.
    ArrangerLButtonDown(nullptr, a, X(20000), Y(0), 0, 0, false);
    ArrangerMouseMove(a, X(20000) + 50, Y(0), 0, 0, 0);
    RequestGestureUndo(a);
    ArrangerLButtonUp(nullptr, a, X(20000) + 50, Y(0), 0);
    EXPECT_EQ(o->ple_StartZeit, 15000);
    EXPECT_EQ(o->ple_Flags & PLE_MOVED, 0u);
    EXPECT_EQ(GetUndoCount(a), undo + 3);
    // Asked for during a lasso (whose press deselects): the lasso selects, and the step follows.
    ArrangerLButtonDown(nullptr, a, X(5000), Y(1), 0, 0, false);
    ArrangerMouseMove(a, X(40000), Y(0), 0, 0, 0);
    RequestGestureUndo(a);
    ArrangerLButtonUp(nullptr, a, X(40000), Y(0), 0);
    EXPECT_TRUE(modelwalk::IsSelected(o));
    EXPECT_EQ(GetUndoCount(a), undo + 4);
    EXPECT_EQ(GetArrangerGesture().ag_Lasso, 0);
}

// At the button up of a click or drag on objects, the production wizard hears of every selected
// object it generated, and of no other; without a wizard nobody is told.
TEST_F(ArrangerMouseTest, EditedGeneratedObjectsAreReportedToTheProductionWizard) {
    static std::vector<PlayListEntry*> told;
    told.clear();
    ProjektInfo* a = Plain(2);
    PlayListEntry* generated = Clip(Track(a, 0), 10000, 30000);
    PlayListEntry* own = Clip(Track(a, 0), 40000, 60000);
    PlayListEntry* generatedAside = Clip(Track(a, 1), 10000, 30000);
    generated->ple_Flags |= PLE_GENERATED;
    generatedAside->ple_Flags |= PLE_GENERATED;
    Drag(a, X(20000), Y(0), X(20000) + 30, Y(0)); // no wizard
    ArrangerNeighbourHooks hooks{};
    hooks.generatedObjectEdited = [](ProjektInfo*, PlayListEntry* o) { told.push_back(o); };
    SetArrangerNeighbourHooks(&hooks);
    Drag(a, X(23000), Y(0), X(23000) + 30, Y(0));
    EXPECT_EQ(told, std::vector<PlayListEntry*>{generated});
    told.clear();
    // Shift-clicks extend the selection over the other objects: each button up tells of the
    // selected generated ones.
    ArrangerLButtonDown(nullptr, a, X(50000), Y(0), ARR_KEY_SHIFT, 0, false);
    ArrangerLButtonUp(nullptr, a, X(50000), Y(0), ARR_KEY_SHIFT);
    EXPECT_TRUE(modelwalk::IsSelected(own));
    EXPECT_EQ(told, std::vector<PlayListEntry*>{generated});
    told.clear();
    ArrangerLButtonDown(nullptr, a, X(20000), Y(1), ARR_KEY_SHIFT, 0, false);
    ArrangerLButtonUp(nullptr, a, X(20000), Y(1), ARR_KEY_SHIFT);
    std::sort(told.begin(), told.end());
    std::vector<PlayListEntry*> both{generated, generatedAside};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(told, both);
    SetArrangerNeighbourHooks(nullptr);
}

} // namespace
