// The monitor's tools: a selection on the picture turned into the object's zoom (free and
// keeping the movie's proportions), the zoom commands and their checks, the test for effects,
// the tool events the monitor window sends, and the film overview's arranger zoom.
#include "preview/MonitorTools.h"

#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/SearchServices.h"
#include "model/UndoHistory.h"
#include "model/records/SampleInfo.h"
#include "video/CPosSizeValues.h"
#include "video/GeometryTypes.h"

#include "MonitorFixture.h"

#include <cmath>
#include <vector>

namespace {

using monitortest::MonitorTest;

int32_t Value(const PlayListEntry* o, int32_t id) {
    return IsObjectEffectActive(o, id, 0) ? LoadEffectValue(o, id) : 0;
}

class MonitorToolsTest : public MonitorTest {
protected:
    void SetUp() override {
        MonitorTest::SetUp();
        SetMonitorToolState(MONITOR_TOOL_NONE);
        SetMonitorToolHooks(nullptr);
        // Square pixels: the picture of the frame's size fills the frame, the monitor shows it at
        // half size.
        SetFormat(720, 576, 1.25);
        monitor.video = SIZE{360, 288};
    }
    void TearDown() override {
        SetMonitorToolHooks(nullptr);
        SetMonitorToolState(MONITOR_TOOL_NONE);
        SetCurrentArrangement(nullptr);
        DeleteAllUndoProjekts(&arrangement); // the zoom tools' undo steps
        MonitorTest::TearDown();
    }
    // Where the engine now places the object in the 720 x 576 frame.
    DRECT Placed(PlayListEntry* o) {
        DRECT r{};
        GetPLEPosRectD(&r, o, &arrangement, 0, SIZE{arrangement.pi_Res[0], arrangement.pi_Res[1]}, 1.25,
                       nullptr, POSRECT_KEEP_FRACTIONS, 0);
        return r;
    }
};

TEST(ZoomValues, FactorsAreStoredAsSigned16Offsets) {
    const struct {
        double factor;
        int32_t value;
    } cases[] = {{1.0, 0},     {2.0, 32768}, {3.0, 65536}, {0.5, -16384},
                 {1.00001, 0}, {1.5, 16384}, {0.0, -32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(ToSigned16Offset(c.factor), c.value);
        EXPECT_NEAR(FXValueToFactor(c.value), c.factor, 1.0 / 32768);
    }
}

TEST_F(MonitorToolsTest, ASelectionBecomesTheObjectsZoom) {
    const RECT monitorRect{0, 0, 360, 288}; // the 720 x 576 movie at half size
    const struct {
        const char* what;
        int tool;
        RECT selection;
        DRECT placed; // the picture in the frame afterwards
        bool equalZooms;
    } cases[] = {
        {"the right half fills the frame",
         MONITOR_TOOL_FREE_ZOOM,
         {180, 0, 360, 288},
         {-720, 0, 720, 576},
         false},
        {"the top-left quarter", MONITOR_TOOL_FREE_ZOOM, {0, 0, 180, 144}, {0, 0, 1440, 1152}, true},
        {"beyond the picture it is cut to the picture",
         MONITOR_TOOL_FREE_ZOOM,
         {180, -50, 500, 288},
         {-720, 0, 720, 576},
         false},
        // 20 x 96 widened to 5:4 (120 x 96): 240 x 192 movie pixels at (200, 100), three times.
        {"a tall narrow selection keeps the proportions",
         MONITOR_TOOL_KEEP_ASPECT_ZOOM,
         {100, 50, 120, 146},
         {-600, -300, 1560, 1428},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* o = AddObject(SI_PICTURE);
        ASSERT_TRUE(ApplyZoomSelection(o, &track, &arrangement, monitorRect, c.selection, c.tool));
        const DRECT r = Placed(o);
        EXPECT_NEAR(r.left, c.placed.left, 1.0);
        EXPECT_NEAR(r.top, c.placed.top, 1.0);
        EXPECT_NEAR(r.right, c.placed.right, 1.0);
        EXPECT_NEAR(r.bottom, c.placed.bottom, 1.0);
        EXPECT_EQ(Value(o, RFX_WIDTH) == Value(o, RFX_HEIGHT), c.equalZooms);
        arrangement.pi_SampleInfoList = {};
        CountedListInit(&arrangement.pi_SampleInfoList);
    }
}

TEST_F(MonitorToolsTest, ASelectionOfNoHeightInMoviePixelsCountsAsOne) {
    // A monitor larger than the movie: one monitor row is less than half a movie row.
    PlayListEntry* o = AddObject(SI_PICTURE);
    ASSERT_TRUE(ApplyZoomSelection(o, &track, &arrangement, RECT{0, 0, 1800, 1440}, RECT{0, 0, 900, 1},
                                   MONITOR_TOOL_FREE_ZOOM));
    EXPECT_EQ(Value(o, RFX_WIDTH), ToSigned16Offset(2.0));
    EXPECT_EQ(Value(o, RFX_HEIGHT), ToSigned16Offset(576.0));
    EXPECT_TRUE(std::isfinite(Placed(o).bottom));
}

TEST_F(MonitorToolsTest, SelectionsThatChangeNothing) {
    const RECT monitorRect{0, 0, 360, 288};
    const struct {
        const char* what;
        uint32_t kind;
        RECT monitor;
        RECT selection;
    } cases[] = {
        {"3 x 3 pixels", SI_PICTURE, monitorRect, {10, 10, 13, 13}},
        {"an audio object", 0x1u, monitorRect, {0, 0, 192, 144}},
        {"an empty monitor rectangle", SI_PICTURE, {0, 0, 0, 0}, {0, 0, 192, 144}},
        {"outside the picture", SI_PICTURE, monitorRect, {400, 300, 500, 400}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* o = AddObject(c.kind);
        EXPECT_FALSE(
            ApplyZoomSelection(o, &track, &arrangement, c.monitor, c.selection, MONITOR_TOOL_FREE_ZOOM));
        EXPECT_FALSE(IsObjectEffectActive(o, RFX_WIDTH, 0));
        EXPECT_FALSE(IsObjectEffectActive(o, RFX_X_POSITION, 0));
        arrangement.pi_SampleInfoList = {};
        CountedListInit(&arrangement.pi_SampleInfoList);
    }
    PlayListEntry* o = AddObject(SI_PICTURE);
    EXPECT_FALSE(ApplyZoomSelection(nullptr, &track, &arrangement, monitorRect, RECT{0, 0, 180, 144}, 2));
    SetFormat(720, 576, 20.0); // no usable aspect
    EXPECT_FALSE(ApplyZoomSelection(o, &track, &arrangement, monitorRect, RECT{0, 0, 180, 144}, 2));
    SetFormat(0, 576, 1.25);
    EXPECT_FALSE(ApplyZoomSelection(o, &track, &arrangement, monitorRect, RECT{0, 0, 180, 144}, 2));
}

TEST_F(MonitorToolsTest, ZoomCommandsReplaceTheZoomAndCheckTheirOwn) {
    PlayListEntry* o = AddObject(SI_VIDEO);
    auto checks = [&] {
        std::string marks;
        for (int kind = 0; kind < 5; ++kind)
            marks += ZoomCommandChecked(o, kind) ? '1' : '0';
        return marks;
    };
    EXPECT_EQ(checks(), "00000");
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_TIMES_3));
    EXPECT_EQ(checks(), "01000");
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_TIMES_2));
    EXPECT_EQ(checks(), "10000");
    EXPECT_NEAR(GetUniformZoomFactor(o), 2.0, 1e-9);
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);

    // The free tool resets the zoom and arms itself with a free tracker.
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_FREE_SELECTION));
    EXPECT_EQ(checks(), "00000");
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_FREE_ZOOM);
    EXPECT_EQ(monitor.trackerAspect, -1.0);
    EXPECT_EQ(MonitorToolCursor(), UINT(IDC_CURSOR_FREE_ZOOM));
    // A stretched zoom checks the free tool, an equal shifted one the proportional tool.
    ASSERT_TRUE(ApplyZoomSelection(o, &track, &arrangement, RECT{0, 0, 360, 288}, RECT{180, 0, 360, 96}, 2));
    EXPECT_EQ(checks(), "00100");
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_KEEP_ASPECT));
    EXPECT_NEAR(monitor.trackerAspect, 1.25, 1e-12);
    ASSERT_TRUE(
        ApplyZoomSelection(o, &track, &arrangement, RECT{0, 0, 360, 288}, RECT{100, 50, 120, 146}, 3));
    EXPECT_EQ(checks(), "00010");

    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_RESET));
    EXPECT_EQ(checks(), "00000");
    EXPECT_FALSE(IsObjectEffectActive(o, RFX_X_POSITION, 0));
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);
    EXPECT_DOUBLE_EQ(GetUniformZoomFactor(o), -1.0);

    // An audio object is left alone.
    media.si_Flags = 0x1u;
    EXPECT_FALSE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_TIMES_2));
    EXPECT_FALSE(IsObjectEffectActive(o, RFX_WIDTH, 0));
}

TEST_F(MonitorToolsTest, WhatCountsAsEffects) {
    PlayListEntry* o = AddObject(SI_PICTURE);
    const PlayListEntry plain = object;
    EXPECT_FALSE(ObjectHasEffects(nullptr));
    const struct {
        const char* what;
        void (*change)(PlayListEntry*);
    } cases[] = {
        {"an effect switched on", [](PlayListEntry* x) { SFXSetActive(x, RFX_BRIGHTNESS); }},
        {"the volume", [](PlayListEntry* x) { x->ple_Volume = 30000; }},
        {"a time stretch", [](PlayListEntry* x) { x->ple_TimeFactor = 1.5f; }},
        {"a blue-box mix",
         [](PlayListEntry* x) { x->ple_PictureFlags = (x->ple_PictureFlags & ~0x7C00u) | 0x800u; }},
        {"grey", [](PlayListEntry* x) { x->ple_PictureFlags |= 0x8000u; }},
        {"the second mix word", [](PlayListEntry* x) { x->ple_PictureFlags2 |= 0x2000u; }},
        {"the third mix word", [](PlayListEntry* x) { x->ple_PictureFlags3 |= 0x1000u; }},
    };
    ASSERT_FALSE(ObjectHasEffects(o));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change(o);
        EXPECT_TRUE(ObjectHasEffects(o));
        EXPECT_EQ(MonitorVideoEffectState(o, 0), 1);
        EXPECT_EQ(MonitorVideoEffectState(o, ID_REMOVE_VIDEO_EFFECTS), 1);
        object.ple_FXActive = plain.ple_FXActive;
        object.ple_Volume = plain.ple_Volume;
        object.ple_TimeFactor = plain.ple_TimeFactor;
        object.ple_PictureFlags = plain.ple_PictureFlags;
        object.ple_PictureFlags2 = plain.ple_PictureFlags2;
        object.ple_PictureFlags3 = plain.ple_PictureFlags3;
        EXPECT_FALSE(ObjectHasEffects(o));
    }
}

TEST_F(MonitorToolsTest, TheMonitorsSelectionZoomsTheSelectedObject) {
    PlayListEntry* o = AddObject(SI_PICTURE);
    SetCurrentArrangement(&arrangement);
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_FREE_SELECTION));
    // Ctrl keeps the tool armed for a further selection.
    OnMonitorSelectionFinished(RECT{180, 0, 360, 288}, true);
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_FREE_ZOOM);
    EXPECT_NEAR(Placed(o).left, -720, 1.0);
    OnMonitorSelectionFinished(RECT{0, 0, 180, 288}, false);
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);
    EXPECT_EQ(MonitorToolCursor(), 0u);
    // The left half of the right half: the picture's third quarter fills the frame.
    EXPECT_NEAR(Placed(o).left, -1440, 1.0);
    EXPECT_NEAR(Placed(o).right, 1440, 1.0);
    EXPECT_EQ(monitor.trackerAspect, -1.0);
    EXPECT_EQ(monitor.repaints, 2);

    // A double click disarms the tool.
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_KEEP_ASPECT));
    OnMonitorDoubleClick();
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);
}

// The program keeps no current arrangement while a movie document is active: the selection goes
// to the open movie whose command armed the tool; armed without a movie, it zooms nothing.
TEST_F(MonitorToolsTest, TheSelectionZoomsTheObjectOfTheMovieThatArmedTheTool) {
    SetCurrentArrangement(nullptr);
    PlayListEntry* o = AddObject(SI_PICTURE);
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_FREE_SELECTION));
    OnMonitorSelectionFinished(RECT{180, 0, 360, 288}, false);
    EXPECT_NEAR(Placed(o).left, -720, 1.0);
    EXPECT_EQ(o->ple_Flags & PLE_CHANGED, PLE_CHANGED); // its frames are made again

    PlayListEntry* other = AddObject(SI_PICTURE);
    ASSERT_TRUE(ZoomObjectCommand(other, nullptr, ID_ZOOM_FREE_SELECTION));
    OnMonitorSelectionFinished(RECT{180, 0, 360, 288}, false);
    EXPECT_FALSE(IsObjectEffectActive(other, RFX_WIDTH, 0));
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);
}

ProjektInfo* g_zoomedArrangement = nullptr;
RECT g_zoomRect{};
POINT g_zoomPoint{-1, -1};

TEST_F(MonitorToolsTest, TheFilmOverviewZoomsTheArranger) {
    MonitorToolHooks h{};
    h.zoomArrangerToRect = [](ProjektInfo* a, const RECT& r) {
        g_zoomedArrangement = a;
        g_zoomRect = r;
    };
    h.zoomArrangerToPoint = [](ProjektInfo* a, POINT p) {
        g_zoomedArrangement = a;
        g_zoomPoint = p;
    };
    SetMonitorToolHooks(&h);
    SetCurrentArrangement(&arrangement);
    arrangement.pi_StateFlags |= PI_STATE_FILM_OVERVIEW;
    OnMonitorSelectionFinished(RECT{300, 200, 100, 50}, false); // drawn from bottom right
    EXPECT_EQ(g_zoomedArrangement, &arrangement);
    EXPECT_EQ(g_zoomRect.left, 100);
    EXPECT_EQ(g_zoomRect.top, 50);
    EXPECT_EQ(g_zoomRect.right, 300);
    EXPECT_EQ(g_zoomRect.bottom, 200);
    EXPECT_EQ(arrangement.pi_StateFlags & PI_STATE_FILM_OVERVIEW, 0u);
    arrangement.pi_StateFlags |= PI_STATE_FILM_OVERVIEW;
    OnMonitorSelectionFinished(RECT{40, 30, 42, 31}, false); // a click
    EXPECT_EQ(g_zoomPoint.x, 40);
    EXPECT_EQ(g_zoomPoint.y, 30);
    // An armed zoom tool leaves the selected object alone while the overview takes the selection.
    PlayListEntry* o = AddObject(SI_PICTURE);
    ASSERT_TRUE(ZoomObjectCommand(o, &arrangement, ID_ZOOM_FREE_SELECTION));
    arrangement.pi_StateFlags |= PI_STATE_FILM_OVERVIEW;
    OnMonitorSelectionFinished(RECT{180, 0, 360, 288}, false);
    EXPECT_FALSE(IsObjectEffectActive(o, RFX_WIDTH, 0));
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);
    // Without the mark the arranger stays.
    g_zoomedArrangement = nullptr;
    OnMonitorSelectionFinished(RECT{100, 50, 300, 200}, false);
    EXPECT_EQ(g_zoomedArrangement, nullptr);
}

TEST_F(MonitorToolsTest, NeighboursThatAreAbsentAnswerNotAvailable) {
    PlayListEntry* o = AddObject(SI_PICTURE);
    EXPECT_FALSE(PanZoomEffectCommand(o, &arrangement, ID_PAN_ZOOM_FIRST + 3));
    EXPECT_FALSE(MonitorVideoEffectCommand(&arrangement, o, 36867)); // deinterlacing is the engine's
    EXPECT_TRUE(MonitorVideoEffectCommand(&arrangement, o, ID_ZOOM_TIMES_2));
    EXPECT_EQ(MonitorVideoEffectState(o, ID_ZOOM_TIMES_2), 1);
    // The logo point without the commercial detection: the tool is disarmed, nothing else.
    SetMonitorToolState(MONITOR_TOOL_LOGO_POINT);
    EXPECT_EQ(MonitorToolCursor(), UINT(IDC_CURSOR_LOGO_POINT));
    OnMonitorPointPicked(POINT{10, 10}, false);
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_NONE);
}

POINT g_logoPoint{-1, -1};

TEST_F(MonitorToolsTest, TheLogoPointGoesToTheCommercialDetection) {
    MonitorToolHooks h{};
    h.setCommercialLogoPoint = [](POINT p) {
        g_logoPoint = p;
        return false;
    };
    SetMonitorToolHooks(&h);
    SetMonitorToolState(MONITOR_TOOL_LOGO_POINT);
    OnMonitorPointPicked(POINT{120, 80}, true); // Ctrl keeps the tool
    EXPECT_EQ(g_logoPoint.x, 120);
    EXPECT_EQ(g_logoPoint.y, 80);
    EXPECT_EQ(GetMonitorToolState(), MONITOR_TOOL_LOGO_POINT);
}

// The film overview as the monitor paints it: every track in its even strip from the movie's start
// to its end, drawn by the views' painter, and a red frame from START to END on the current
// track's strip alone.
std::vector<TrackViewState> g_paintedRows;

TEST_F(MonitorToolsTest, TheFilmOverviewShowsEveryTrackAndTheRangeOnTheCurrentOne) {
    SampleInfo second{};
    CountedListInit(&second.si_PlayListEntryList);
    AddObject(SI_VIDEO);
    ListAddTail(&arrangement.pi_SampleInfoList.list, &second.si_Node, &arrangement.pi_SampleInfoList.count,
                0);
    arrangement.pi_Size = 400000;
    arrangement.pi_CurrentTrack = 1;
    arrangement.RangeInfo.ri_Left = 200000;  // START at the middle
    arrangement.RangeInfo.ri_Right = 100000; // END at a quarter: the frame takes the two in order
    ArrangerViewPainter painter{};
    painter.drawOneCompleteView = [](HDC, ProjektInfo*, SampleInfo*, TrackViewState* row, int, int32_t) {
        g_paintedRows.push_back(*row);
    };
    SetArrangerViewPainter(&painter);
    g_paintedRows.clear();

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 200;
    bi.bmiHeader.biHeight = -101;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    PaintFilmOverview(dc, &arrangement, RECT{0, 0, 200, 101});
    SetArrangerViewPainter(nullptr);

    ASSERT_EQ(g_paintedRows.size(), 2u);
    const struct { int32_t y, height; } strips[] = {{0, 50}, {50, 51}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_paintedRows[i].tvs_X, 0);
        EXPECT_EQ(g_paintedRows[i].tvs_Width, 200);
        EXPECT_EQ(g_paintedRows[i].tvs_Y, strips[i].y);
        EXPECT_EQ(g_paintedRows[i].tvs_Height, strips[i].height);
        EXPECT_EQ(g_paintedRows[i].tvs_Start, 0);
        EXPECT_EQ(g_paintedRows[i].tvs_End, 400000);
    }
    // The red frame: its sides at 50 and 100, over the second strip's rows, nowhere else.
    int inFrame = 0, elsewhere = 0;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 200; ++x) {
            if (::GetPixel(dc, x, y) != RGB(255, 0, 0))
                continue;
            const bool side = (x == 50 || x == 100) && y >= 50;
            const bool edge = (y == 50 || y == 100) && x >= 50 && x <= 100;
            (side || edge ? inFrame : elsewhere)++;
        }
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(inFrame, 2 * 51 + 2 * 49);
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    ListRemove(&second.si_Node, &arrangement.pi_SampleInfoList.count, 0);
}

} // namespace
