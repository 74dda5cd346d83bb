// Snapping: targets and their pixel tests, the masks that requests give, the frame, field and bar
// rasters, and the edge index of a snapping session against the plain walk.
#include "model/ProjektConstruction.h"
#include "model/Snapping.h"

#include "SearchTestModel.h"
#include "model/ObjectSearch.h"
#include "model/SearchServices.h"
#include "model/ViewServices.h"

#include "VideoStandardForTests.h"

#include <gtest/gtest.h>

#include <random>

using searchtest::TestModel;

namespace {

// Gives each test an arrangement with three tracks at 100 samples per pixel. Snap settings and
// video standard are global, so they are put back afterwards and one test can't change the next.
class SnappingTest : public ::testing::Test {
protected:
    void SetUp() override { SetSnapSettings(0, 0); }
    void TearDown() override {
        SetSnapSettings(0, 0);
        UseVideoStandardForTest(0);
    }

    // The view state supplies the zoom that turns a distance in samples into pixels.
    const TrackViewState* Row() { return &model.Track(a, 0)->si_TrackViews[0]; }

    // Declared first because the initialisers of the two members below call it.
    TestModel model;
    SampleInfo* audio = model.Media(0x1);
    ProjektInfo* a = model.AddArrangement(3, 1000000); // rows: 100 samples per pixel
};

TEST_F(SnappingTest, RasterOffLeavesEveryPositionAlone) {
    a->pi_RasterOn = 0;
    // The cursor is about half a pixel from the tested position and would catch it if the raster
    // were on.
    a->RangeInfo.ri_Left = 5000;
    for (uint32_t mask : {0x01u, 0x08u, 0x30u, 0x40u, 0x7Fu}) {
        // Starts at a value no call would give, so the zero shows that the result was written even
        // without a hit.
        uint32_t hit = 99;
        EXPECT_EQ(SnapPosition(a, nullptr, Row(), 5050.5, SNAP_ROUND_NEAREST, mask, &hit), 5050.5);
        EXPECT_EQ(hit, 0u);
    }
    EXPECT_EQ(SnapPositionInView(a, Row(), 5051, SNAP_ROUND_UP, SNAP_REQ_DEFAULT), 5051);
    EXPECT_EQ(SnapPosition(nullptr, nullptr, Row(), 7.0, SNAP_ROUND_UP, 0x7F, nullptr), 7.0);
}

TEST_F(SnappingTest, TheCursorCatchesWithinNinePixels) {
    a->RangeInfo.ri_Left = 50000;
    uint32_t hit = 0;
    // 900 samples are 9 pixels and still catch; 1000 samples are 10 pixels and do not.
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 50900, SNAP_ROUND_NEAREST, SNAP_CURSOR, &hit), 50000.0);
    EXPECT_EQ(hit, SNAP_CURSOR);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 51000, SNAP_ROUND_NEAREST, SNAP_CURSOR, &hit), 51000.0);
    EXPECT_EQ(hit, 0u);
    // Without a usable row no pixel test succeeds.
    EXPECT_EQ(SnapPosition(a, nullptr, nullptr, 50100, SNAP_ROUND_NEAREST, SNAP_CURSOR, &hit), 50100.0);
    // The distance is now a single pixel, so what stops the catch is the flag, and further down
    // the storyboard mode.
    SetSnapSettings(0, GRIDFLAG_NO_CURSOR);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 50100, SNAP_ROUND_NEAREST, SNAP_CURSOR, &hit), 50100.0);
    SetSnapSettings(0, 0);
    a->pi_DrawMode = FirstDrawModeWith(DRAWMODE_STORYBOARD);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 50100, SNAP_ROUND_NEAREST, SNAP_CURSOR, &hit), 50100.0);
}

TEST_F(SnappingTest, ZoomedInFarEnoughOnlyTheFrameRasterApplies) {
    a->pi_RasterUnit = 3;
    a->RangeInfo.ri_Left = 50000;
    // This edge lies one pixel from the tested position, so distance is not what keeps it from
    // catching.
    model.AddObject(model.Track(a, 1), 50800, 60000, audio);
    uint32_t hit = 0;
    // 1920 samples a frame, 19 pixels: cursor and edges are ignored.
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 50900, SNAP_ROUND_NEAREST, 0x49, &hit), 51840.0);
    EXPECT_EQ(hit, SNAP_FRAMES);

    // A copy, so the arrangement's own row keeps its zoom.
    TrackViewState wide = *Row();
    wide.tvs_End = 10000000; // 10000 samples a pixel: the cursor catches, then rounds down
    // The steps build on each other: the cursor pulls the position to 50000, and the frame raster
    // then takes 26.04 frames down to 26, at 49920. Both bits are reported.
    EXPECT_EQ(SnapPosition(a, nullptr, &wide, 50900, SNAP_ROUND_NEAREST, 0x49, &hit), 49920.0);
    EXPECT_EQ(hit, SNAP_CURSOR | SNAP_FRAMES);
    // Frames are not asked for: the grid bits are dropped on a frame raster.
    EXPECT_EQ(SnapPosition(a, nullptr, &wide, 70000, SNAP_ROUND_NEAREST, 0x30, &hit), 70000.0);
    // With the first setting on, frames apply although the mask does not name them: 70000 is 36.46
    // frames and goes to 36, at 69120.
    SetSnapSettings(1, 0);
    EXPECT_EQ(SnapPosition(a, nullptr, &wide, 70000, SNAP_ROUND_NEAREST, 0x30, &hit), 69120.0);
    EXPECT_EQ(hit, SNAP_FRAMES);
}

TEST_F(SnappingTest, ObjectEdgesAndTheSelection) {
    PlayListEntry* plain = model.AddObject(model.Track(a, 1), 20000, 40000, audio);
    PlayListEntry* selected = model.AddObject(model.Track(a, 2), 30500, 45000, audio);
    selected->ple_Flags = PLE_SELECTED;
    (void)plain;
    uint32_t hit = 0;
    // The near edge at 30500 belongs to a selected object, which is passed over unless
    // SNAP_ALL_OBJECTS is given.
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 30800, SNAP_ROUND_NEAREST, SNAP_EDGES, &hit), 30800.0);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 30800, SNAP_ROUND_NEAREST, SNAP_EDGES | SNAP_ALL_OBJECTS, &hit),
              30500.0);
    EXPECT_EQ(hit, SNAP_EDGES | SNAP_ALL_OBJECTS);
    // The end of the unselected object is 6 pixels away, and the default request includes edges.
    EXPECT_EQ(SnapPositionReq(a, Row(), 39400, SNAP_ROUND_NEAREST, SNAP_REQ_DEFAULT), 40000.0);
    // Only the given track's objects.
    EXPECT_EQ(SnapPosition(a, model.Track(a, 2), Row(), 39400, SNAP_ROUND_NEAREST, SNAP_EDGES, &hit),
              39400.0);
    // Position 0 is a target too.
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 600, SNAP_ROUND_NEAREST, SNAP_EDGES, &hit), 0.0);
    SetSnapSettings(0, GRIDFLAG_NO_EDGES);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 600, SNAP_ROUND_NEAREST, SNAP_EDGES, &hit), 600.0);
}

TEST_F(SnappingTest, TheGridCatchesNearLinesOrAlways) {
    a->pi_RasterKind = 2;
    a->pi_GridStep = 96000.0; // one bar at 120 beats per minute
    // The origin shifts the lines to 1000, 97000, 193000 and so on.
    a->pi_GridOrigin = 1000;
    uint32_t hit = 0;
    // 97500 is 5 pixels from the line at 97000, while 130000 is 330 pixels from it and stays put
    // unless the grid always applies.
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 97500, SNAP_ROUND_NEAREST, SNAP_GRID_NEAR, &hit), 97000.0);
    EXPECT_EQ(hit, SNAP_GRID_NEAR);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 130000, SNAP_ROUND_NEAREST, SNAP_GRID_NEAR, &hit), 130000.0);
    EXPECT_EQ(SnapPosition(a, nullptr, Row(), 130000, SNAP_ROUND_UP, SNAP_GRID_ALWAYS, &hit), 193000.0);
    // "GridFlags" 0x16: the bar grid catches positions far from any line.
    EXPECT_EQ(SnapPositionReq(a, Row(), 130000, SNAP_ROUND_NEAREST, SNAP_REQ_DEFAULT), 130000.0);
    SetSnapSettings(0, 0x16);
    EXPECT_EQ(SnapPositionReq(a, Row(), 130000, SNAP_ROUND_NEAREST, SNAP_REQ_DEFAULT), 97000.0);

    // The flags from above still hold, so the raster kind alone makes the difference.
    a->pi_RasterKind = 1; // no regular grid
    EXPECT_EQ(SnapPositionReq(a, Row(), 130000, SNAP_ROUND_NEAREST, SNAP_REQ_DEFAULT), 130000.0);
    a->pi_RasterKind = 7; // unknown: traced, nothing caught
    double p = 130000;
    // The position is changed through the pointer and the return value tells what caught, so a
    // miss must leave both p and the result untouched by the grid.
    EXPECT_EQ(SnapToGrid(&p, a, Row(), SNAP_ROUND_NEAREST, SNAP_GRID_ALWAYS), 0u);
    EXPECT_EQ(p, 130000.0);
    a->pi_RasterKind = 2;
    a->pi_GridStep = 0.0; // a grid without a step has no lines
    EXPECT_EQ(SnapToGrid(&p, a, Row(), SNAP_ROUND_NEAREST, SNAP_GRID_ALWAYS), 0u);
}

// Each row sets the raster unit and the global settings, then names a request and the mask it must
// become.
TEST_F(SnappingTest, RequestsBecomeMasks) {
    struct Case {
        int32_t unit;
        int32_t alwaysFrames;
        uint32_t gridFlags;
        uint32_t request;
        uint32_t mask;
    } cases[] = {
        {6, 0, 0, 6, 0x10},   {6, 0, 0, 0, 0x1B},    {6, 0, 0, 34, 0x1C},    {6, 0, 0x4, 6, 0x10},
        {6, 0, 0x4, 0, 0x13}, {6, 0, 0x16, 0, 0x30}, {6, 0, 0x16, 34, 0x30}, {3, 1, 0, 6, 0x40},
        {3, 0, 0, 6, 0x00},   {3, 1, 0, 0, 0x4B},    {20, 1, 0x16, 0, 0x42},
    };
    // Comparing rows shows the rules. Flag 0x4 takes bit 0x08 out, turning 0x1B into 0x13. Flags
    // 0x16 leave just 0x30 on unit 6. On unit 3 bit 0x40 takes the place of 0x10, and without
    // alwaysFrames request 6 gives an empty mask.
    for (const Case& c : cases) {
        a->pi_RasterUnit = c.unit;
        SetSnapSettings(c.alwaysFrames, c.gridFlags);
        EXPECT_EQ(SnapMaskFromRequest(a, c.request), c.mask)
            << "unit " << c.unit << " flags " << c.gridFlags << " request " << c.request;
    }
}

TEST_F(SnappingTest, IntegerFormsAndClamping) {
    a->pi_RasterUnit = 3;
    a->pi_RasterKind = 2;
    SetSnapSettings(1, 0);
    // Rounding up leaves a position one sample past a frame on that frame, so 1921 gives 1920 and
    // not 3840.
    EXPECT_EQ(SnapPositionInView(a, Row(), 1921, SNAP_ROUND_UP, SNAP_REQ_GRID_OR_FRAMES), 1920);
    EXPECT_EQ(SnapPositionInView(a, Row(), 1900, SNAP_ROUND_UP, SNAP_REQ_GRID_OR_FRAMES), 1920);
    EXPECT_EQ(SnapPositionInt(a, nullptr, Row(), 2900, SNAP_ROUND_NEAREST, SNAP_FRAMES, nullptr), 3840);
    EXPECT_EQ(SnapPositionMask(a, Row(), 2000, SNAP_ROUND_DOWN, SNAP_FRAMES), 1920);
    // The next call is given no row, so the view is chosen through the arrangement.
    a->pi_CurrentView = 0;
    EXPECT_EQ(SnapPositionToGrid(a, 2000, SNAP_ROUND_DOWN, SNAP_REQ_GRID_OR_FRAMES), 1920);

    a->pi_Size = 999000; // not on the raster: at the end it rounds down
    // The position is first limited to the size of 999000, which is 520.3 frames. Rounding up
    // would pass the end, so the result is frame 520.
    EXPECT_EQ(SnapPositionClamped(a, Row(), 5000000, SNAP_ROUND_UP), 998400);
    EXPECT_EQ(SnapPositionClamped(a, Row(), -50, SNAP_ROUND_UP), 0);
    EXPECT_EQ(SnapPositionClamped(nullptr, Row(), 10, SNAP_ROUND_UP), -1);
}

// At 48000 samples and 25 frames a second one frame is 1920 samples. The rounding value acts as
// the part of a frame added before cutting down: with 0.5, 2880 reaches 3840 while 2879 falls back
// to 1920.
TEST(SnappingRasters, FramesFieldsAndMilliseconds) {
    struct Case {
        double position, rounding;
        int32_t expected;
    } cases[] = {{1920, SNAP_ROUND_UP, 1920},  {1921, SNAP_ROUND_UP, 1920}, {1922, SNAP_ROUND_UP, 3840},
                 {0, SNAP_ROUND_UP, 0},        {2880, 0.5, 3840},           {2879, 0.5, 1920},
                 {3839, SNAP_ROUND_DOWN, 1920}};
    for (const Case& c : cases)
        EXPECT_EQ(SnapSamplePosToFrame(48000, c.position, 25.0, c.rounding), c.expected) << c.position;
    // Beyond 32 bits the last whole frame.
    EXPECT_EQ(SnapSamplePosToFrame(48000, 3e9, 25.0, SNAP_ROUND_DOWN), 2147483520);
    EXPECT_EQ(SnapSamplePosToFrame(48000, 77.0, 0.0, SNAP_ROUND_DOWN), 77); // no raster without a rate

    // Frames last 40 ms here, so 1010 is 25.25 frames and 1030 is 25.75. Without a rate this
    // function returns 0, unlike the sample version, which keeps the position.
    EXPECT_EQ(SnapMsToFrame(1010.0, 25.0, 0.5), 1000.0);
    EXPECT_EQ(SnapMsToFrame(1030.0, 25.0, 0.5), 1040.0);
    EXPECT_EQ(SnapMsToFrame(1030.0, 0.0, 0.5), 0.0);

    UseVideoStandardForTest(0);
    // Without an arrangement the rate is 44100, so one of 50 fields a second has 882 samples.
    // Under the other standard a field is about 735.7 samples, rounded to 736.
    EXPECT_EQ(SnapToFieldRaster(nullptr, 1000, 0.5), 882);
    UseVideoStandardForTest(1);
    EXPECT_EQ(SnapToFieldRaster(nullptr, 1000, 0.5), 736);
    // Another test may have left a current arrangement, whose own rate could then be returned.
    if (!GetCurrentArrangement()) {
        EXPECT_DOUBLE_EQ(GetCurrentFrameRate(), 30000.0 / 1001.0); // NTSC without an arrangement
    }
    UseVideoStandardForTest(0);
    EXPECT_EQ(GetFrameLength(nullptr), 1764);
}

TEST_F(SnappingTest, ArrangementRasters) {
    EXPECT_EQ(SnapProjektPosToFrame(a, 1000, 0.5), 1920);
    // The next boundary is strictly later: a position already on a frame moves on by a whole one.
    EXPECT_EQ(NextFrameBoundary(a, 1920), 3840);
    EXPECT_EQ(NextFrameBoundary(a, 0), 1920);
    EXPECT_EQ(NextFrameBoundary(a, 2000), 3840);
    EXPECT_EQ(SnapToFieldRaster(a, 1000, 0.5), 960);

    EXPECT_EQ(GetFrameLength(a), 100); // snapping to frames is not on
    SetSnapSettings(1, 0);
    EXPECT_EQ(GetFrameLength(a), 1920);
    EXPECT_EQ(a->pi_RasterUnit, 6); // restored

    EXPECT_EQ(SamplesPerBar(a), 96000.0);
    EXPECT_EQ(SnapToBar(130000, a, 0.5), 96000);
    // With no arrangement a bar is 88200 samples, so 130000 goes up to the second bar line.
    EXPECT_EQ(SnapToBar(130000, nullptr, SNAP_ROUND_UP), 176400);
    // A tempo of zero gives no bar length, so the position comes back unchanged.
    EXPECT_EQ(SnapToBarAtTempo(130000, 48000, 0.0, 4, 0.5), 130000.0);
    EXPECT_EQ(RasterUnitLength(a, 4), 24000);
    // Three beats of 24000 make the bar 72000, while the length of a single beat stays the same.
    a->pi_BarMeasures[0] = 3;
    EXPECT_EQ(RasterUnitLength(a, 1), 72000);
    EXPECT_EQ(RasterUnitLength(a, 0), 24000); // the arrangement's division
    // The division would give less than one sample; the result stays at 1, as it does with no
    // tempo or no arrangement.
    EXPECT_EQ(RasterUnitLength(a, 1000000), 1);
    a->pi_BPM = 0.0;
    EXPECT_EQ(RasterUnitLength(a, 4), 1);
    EXPECT_EQ(RasterUnitLength(nullptr, 4), 1);
}

// The first value read is kept for the rest of the process, so this test needs to make the first
// call. The x part of the point is used, and the argument does not matter once a value is kept.
TEST(SnappingLayout, GridMarkerAreaOffsetIsReadOnce) {
    SetLayoutPoint("TIMELINE", "GridMarkerAreaOffset", POINT{42, 7});
    EXPECT_EQ(GridMarkerAreaOffset(15), 42);
    SetLayoutPoint("TIMELINE", "GridMarkerAreaOffset", POINT{50, 7});
    EXPECT_EQ(GridMarkerAreaOffset(3), 42);
}

// The edge index of a session answers exactly as the walk, ties and exclusions included.
TEST_F(SnappingTest, SessionIndexAnswersAsTheWalk) {
    // A fixed seed keeps a failure repeatable. Steps may be 0 and lengths reach 900, so objects
    // share starts and overlap, which produces ties.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> step(0, 400), length(1, 900), head(0, 50), coin(0, 9);
    for (int t = 0; t < 3; ++t) {
        int32_t start = 0;
        for (int i = 0; i < 300; ++i) {
            start += step(random);
            PlayListEntry* o = model.AddObject(model.Track(a, t), start, start + length(random), audio);
            o->ple_HeadLength = head(random);
            // Each property has its own draw, so one object can be selected, excluded and have a
            // changed temporary end together.
            if (coin(random) == 0)
                o->ple_Flags = PLE_SELECTED;
            if (coin(random) == 1)
                o->ple_SnapFlags = PLE_SNAP_EXCLUDED;
            if (coin(random) == 2)
                o->ple_TempEndZeit = o->ple_EndZeit + 10;
        }
    }
    std::uniform_int_distribution<int32_t> where(-100, 70000);
    std::vector<int32_t> positions;
    for (int i = 0; i < 3000; ++i)
        positions.push_back(where(random));
    // The expected answers are taken before a session exists, since afterwards the same function
    // answers from the index.
    std::vector<int32_t> walked;
    for (int32_t p : positions)
        for (uint32_t excluded : {0u, PLE_SELECTED})
            walked.push_back(SnapDeltaToEdges(a, p, excluded));

    // Creating the session is enough to switch SnapDeltaToEdges over. The loops below must keep
    // the order used above, because i walks through the stored answers.
    CSnapSession session(a);
    size_t i = 0;
    for (int32_t p : positions)
        for (uint32_t excluded : {0u, PLE_SELECTED})
            ASSERT_EQ(SnapDeltaToEdges(a, p, excluded), walked[i++])
                << "position " << p << " excluded " << excluded;

    // A new object is seen without a refresh; a selection change too.
    PlayListEntry* added = model.AddObject(model.Track(a, 0), 80000, 81000, audio);
    EXPECT_EQ(SnapDeltaToEdges(a, 80100, PLE_SELECTED), -100);
    // Selecting the object excludes it from this query, so its edge 100 samples back must no
    // longer be the answer.
    added->ple_Flags = PLE_SELECTED;
    EXPECT_NE(SnapDeltaToEdges(a, 80100, PLE_SELECTED), -100);
    // A moved object that is the nearest edge is noticed.
    added->ple_Flags = 0;
    // The start is changed in place, with no call that could inform the session. The distance
    // shrinks from -100 to -50, and a refresh must not alter that.
    added->ple_StartZeit = 80050;
    EXPECT_EQ(SnapDeltaToEdges(a, 80100, PLE_SELECTED), -50);
    session.Refresh();
    EXPECT_EQ(SnapDeltaToEdges(a, 80100, PLE_SELECTED), -50);
}

// Ties between tracks, and between position 0 (offered after the first track) and the edges of
// the other tracks, go the walk's way in a session too.
TEST_F(SnappingTest, SessionTiesAcrossTracksGoAsTheWalk) {
    model.AddObject(model.Track(a, 0), 5000, 6000, audio);
    model.AddObject(model.Track(a, 1), 100, 3000, audio);  // 50 is as near to 0 as to 100
    model.AddObject(model.Track(a, 1), 7000, 9000, audio); // 6500: 6000 (track 0) or 7000
    model.AddObject(model.Track(a, 2), 12000, 14000, audio);
    model.AddObject(model.Track(a, 1), 10000, 11000, audio); // 11500: 11000 (track 1) or 12000
    const struct {
        int32_t position;
        int32_t delta; // the walk's answer
    } cases[] = {{50, -50}, {6500, -500}, {11500, -500}, {4000, 1000}, {-20, 20}};
    // The table is first proven against the walk, so a later failure points to the session. The
    // edge offered first wins a tie, not the lower one: 4000 goes to 5000 on track 0, although
    // 3000 on track 1 is just as near.
    for (const auto& c : cases)
        ASSERT_EQ(SnapDeltaToEdges(a, c.position, 0), c.delta) << c.position;
    CSnapSession session(a);
    for (const auto& c : cases)
        EXPECT_EQ(SnapDeltaToEdges(a, c.position, 0), c.delta) << c.position << " in a session";
}

} // namespace
