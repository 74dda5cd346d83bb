// Curves over their objects: value rows, colours beside Python's colorsys, the drawing checked on
// a capture by a Python reader, handle and line hits, the press of the curve mouse handler, and
// key-frame groups of several curves.
#include "model/CurveEditing.h"

#include "model/EffectParams.h"

#include "../../platform/win32/test_gdi_support.h"
#include "SearchTestModel.h"
#include "CurveRowLayout.h"
#include "TestSupport.h"
#include "model/ObjectRubberMouseHandler.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/ViewServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using searchtest::TestModel;

// Checks curve geometry, colours, drawing, mouse picking and key groups on two video objects, one
// on each of two tracks. A test adds curves through the Curve helper, adjusts the row state where
// it needs to, and calls the editing functions with the row, the object and the curve. Positions
// reach the screen through the row layout service that SetUp installs, and colours through a skin
// colour; both are global, so they are set before and reset after each test. Two tests hand their
// input and results to Python scripts, and skip themselves where Python is missing.
class CurveEditingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ArrangerViewServices views{};
        views.calcTrackViewLayout = CurveRowLayout;
        SetArrangerViewServices(&views);
        a = model.AddArrangement(2, 100000);
        media = model.Media(0x10); // video
        for (int i = 0; i < 2; ++i)
            objects[i] = model.AddObject(model.Track(a, i), 0, 100000, media);
        // Source and timeline positions are made to coincide over 0 to 100000, so a point's
        // position can be read as either. The last test shifts them apart on purpose.
        for (PlayListEntry* o : objects) {
            o->ple_StartSample = 0;
            o->ple_EndSample = 100000;
        }
        // -1 stands for no skin colour. With it, the line colour comes from the effect parameter.
        SetRubberObjectSkinColour(-1);
    }
    void TearDown() override {
        SetArrangerViewServices(nullptr);
        SetRubberObjectSkinColour(-1);
    }
    TrackViewState* Row(int i) { return &model.Track(a, i)->si_TrackViews[0]; }
    // Builds a curve that is ready for drawing and hit tests: created on the object, given the
    // extra flags on top of those it already has, switched on in the object's set of active curves
    // and filled with the listed points.
    RubberCurve* Curve(PlayListEntry* o, int32_t id, uint32_t flags,
                       std::initializer_list<std::tuple<int32_t, int32_t, uint32_t>> points) {
        RubberCurve* c = CreateRubberCurveOnObject(o, id);
        c->rc_Flags |= flags;
        o->ple_CurveActive.OrWith(CEffFlags::FromFlagNumber(id)); // switched on
        for (auto [position, value, pointFlags] : points)
            InsertRubberPoint(c, position, value, pointFlags, 0.0, 0, 0, RUBBER_POINT_NO_RELPOS);
        return c;
    }

    TestModel model;
    ProjektInfo* a = nullptr;
    SampleInfo* media = nullptr;
    PlayListEntry* objects[2] = {};
};

TEST_F(CurveEditingTest, ValuesAndRowsOfTheDrawingRectangle) {
    TrackViewState* row = Row(0);
    row->tvs_Y = 100;
    row->tvs_Height = 42; // 40 rows between the top and bottom pixel
    RubberCurve* c = Curve(objects[0], 12, RC_SHOWN, {});
    SampleInfo* t = model.Track(a, 0);
    // The 65535 values spread over 40 rows, about 1638 a row, and are rounded to the nearest row.
    // 800 is 31967 below the top, 19.51 rows, and lands on 121; 819 is 19.4998 rows below it and
    // lands on 120.
    struct Case {
        int32_t value, y;
    } const cases[] = {{32767, 101},  {-32768, 141}, {0, 121},  {16384, 111},
                       {-16384, 131}, {800, 121},    {819, 120}};
    for (const Case& k : cases) {
        EXPECT_EQ(CurveValueToViewY(a, t, row, objects[0], c, k.value), k.y) << k.value;
        // Back from the row: within one row's worth of values.
        EXPECT_NEAR(CurveViewYToValue(a, t, row, objects[0], c, k.y), k.value, 65535 / 40 / 2 + 1) << k.value;
    }
    // The two ends of the range come back exactly, although values in between may be off by half a
    // row.
    EXPECT_EQ(CurveViewYToValue(a, t, row, objects[0], c, 101), 32767);
    EXPECT_EQ(CurveViewYToValue(a, t, row, objects[0], c, 141), -32768);
    // No curve, no view, an empty range, no layout.
    EXPECT_EQ(CurveValueToViewY(a, t, row, objects[0], nullptr, 0), 0);
    EXPECT_EQ(CurveValueToViewY(a, t, nullptr, objects[0], c, 0), 0);
    // Low equal to high leaves no range to divide by, and the result is 0. The low end is restored
    // afterwards because the following checks use the same curve.
    c->rc_RangeLow = c->rc_RangeHigh;
    EXPECT_EQ(CurveValueToViewY(a, t, row, objects[0], c, 0), 0);
    c->rc_RangeLow = -32768;
    // Without the layout service the value falls back to the row's own top, 100, and the way back
    // gives 0.
    SetArrangerViewServices(nullptr);
    EXPECT_EQ(CurveValueToViewY(a, t, row, objects[0], c, 0), 100);
    EXPECT_EQ(CurveViewYToValue(a, t, row, objects[0], c, 120), 0);
}

TEST_F(CurveEditingTest, AdjustedColoursMatchColorsys) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    // The levels crowd around 0, 128 and 255, where rounding and the choice of the largest channel
    // are most delicate. With 12 levels for each channel, 7 brightness and 6 saturation values
    // this makes 72576 cases.
    const int levels[] = {0, 1, 2, 37, 64, 100, 127, 128, 129, 200, 254, 255};
    const int brightness[] = {0, 1, 35, 50, 99, 100, 140};
    const int saturation[] = {0, 1, 21, 50, 99, 100};
    struct Case {
        COLORREF colour;
        int b, s;
    };
    std::vector<Case> cases;
    for (int r : levels)
        for (int g : levels)
            for (int b : levels)
                for (int br : brightness)
                    for (int s : saturation)
                        cases.push_back({RGB(r, g, b), br, s});
    testsupport::ScopedTempDir dir;
    const std::string in = dir.file("colours.txt"), out = dir.file("adjusted.txt");
    {
        // The enclosing block closes the stream, so the whole list is on disk before the script
        // opens it. Sending the cases in one file also means that Python starts only once.
        std::ofstream f(in);
        for (const Case& c : cases)
            f << c.colour << ' ' << c.b << ' ' << c.s << '\n';
    }
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/model/data/adjust_colour.py";
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(python + " " + script + " " + in + " " + out, &output), 0) << output;
    std::ifstream expected(out);
    int mismatches = 0;
    for (const Case& c : cases) {
        COLORREF want = 0;
        // Results are read in the order the cases were written, with no key to match them. A
        // missing or unreadable line therefore ends the test instead of shifting the rest.
        ASSERT_TRUE(expected >> want);
        const COLORREF got = AdjustColour(c.colour, c.b, c.s);
        // Every mismatch is counted, but only the first ten are printed, so that a systematic
        // error does not flood the log.
        if (got != want && ++mismatches <= 10)
            ADD_FAILURE() << std::hex << "colour 0x" << c.colour << std::dec << " at " << c.b << " % and "
                          << c.s << " %: 0x" << std::hex << got << ", colorsys 0x" << want;
    }
    EXPECT_EQ(mismatches, 0) << "of " << cases.size();
}

TEST_F(CurveEditingTest, LineColourComesFromTheSkinElseTheParameter) {
    const COLORREF own = GetSFXCurveColour(static_cast<EffectParamId>(12));
    EXPECT_EQ(GetCurveLineColour(12, nullptr, nullptr), own);
    // A skin colour replaces the parameter's colour unchanged. The object and arrangement
    // arguments may be null for both sources.
    SetRubberObjectSkinColour(0x123456);
    EXPECT_EQ(GetCurveLineColour(12, nullptr, nullptr), 0x123456u);
}

// The canvas written as a 32-bit top-down BMP for the Python reader.
bool SaveBmp(gditest::Canvas& canvas, const std::string& path) {
    const int w = canvas.width(), h = canvas.height();
    // Four bytes a pixel keep each line a multiple of four, so BMP needs no padding and the bits
    // can be written in one block.
    const uint32_t size = static_cast<uint32_t>(w) * h * 4;
    std::ofstream f(path, std::ios::binary);
    // Writes the bytes as they lie in memory, which on Windows is the little-endian order that BMP
    // requires.
    auto put16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    auto put32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    f.write("BM", 2);
    // File size, reserved field, offset of the pixels (14 + 40 = 54), then the info header's own
    // size, width and height. The negative height marks the lines as running from top to bottom.
    for (uint32_t v :
         {14u + 40u + size, 0u, 14u + 40u, 40u, static_cast<uint32_t>(w), static_cast<uint32_t>(-h)})
        put32(v);
    put16(1);
    put16(32);
    // No compression, the size of the pixel data, the resolution in pixels per metre in both
    // directions and two zero colour counts. The order of these fields is fixed by the format.
    for (uint32_t v : {0u, size, 2835u, 2835u, 0u, 0u})
        put32(v);
    f.write(reinterpret_cast<const char*>(canvas.bits()), size);
    return f.good();
}

TEST_F(CurveEditingTest, DrawnCurvesMatchThePythonReader) {
    const std::string python = testsupport::SystemPython();
    // Tries the imports first, so that a Python without these modules skips the test instead of
    // failing it.
    if (python.empty() || testsupport::RunCommand(python + " -c 'import numpy, PIL'") != 0)
        GTEST_SKIP() << "python3 with numpy and PIL is not installed";
    // Two rows: an edited curve (one point selected, one at the top clipped) and a dimmed one.
    struct RowSpec {
        int32_t x, y, w, h;
        bool edited;
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> points;
    } const rows[] = {
        {20, 10, 400, 60, true, {{4000, 20000, 0}, {12000, -10000, RP_SELECTED}, {30000, 32767, 0}}},
        {20, 90, 400, 60, false, {{10000, 0, 0}, {25000, -20000, 0}}}};
    const COLORREF colour = RGB(255, 200, 40);
    SetRubberObjectSkinColour(static_cast<int32_t>(colour));
    gditest::Canvas capture(440, 170, RGB(0, 0, 0));
    ASSERT_NE(capture.bits(), nullptr);
    testsupport::ScopedTempDir dir;
    std::ofstream scene(dir.file("scene.txt"));
    for (int i = 0; i < 2; ++i) {
        const RowSpec& r = rows[i];
        TrackViewState* row = Row(i);
        row->tvs_X = r.x;
        row->tvs_Y = r.y;
        row->tvs_Width = r.w;
        row->tvs_Height = r.h;
        row->tvs_Start = 0;
        // 400 pixels now show 40000 samples, 100 a pixel, so the first point at 4000 is drawn 40
        // pixels into the row, at x 60.
        row->tvs_End = 40000;
        // Shortens the object to the shown span, in its timeline end, its temporary end and its
        // source end, so that curve, object and row cover the same 0 to 40000.
        objects[i]->ple_EndZeit = objects[i]->ple_TempEndZeit = 40000;
        objects[i]->ple_EndSample = 40000;
        // Created without points, because the helper takes an initializer list and the row's
        // points are in a vector. They are inserted one by one below.
        RubberCurve* c = Curve(objects[i], 12, r.edited ? RC_EDIT_CURVE : RC_SHOWN, {});
        for (auto [p, v, f] : r.points)
            InsertRubberPoint(c, p, v, f, 0.0, 0, 0, RUBBER_POINT_NO_RELPOS);
        DrawObjectCurves(objects[i], capture.dc, row, a);
        // The script gets the same numbers the drawing used: the row rectangle, its span, the
        // value range, the object's range, the edit state and the colour. It can work out the
        // expected pixels from them alone.
        scene << "row " << r.x << ' ' << r.y << ' ' << r.w << ' ' << r.h << " 0 40000 -32768 32767 0 40000 "
              << r.edited << ' ' << colour << '\n';
        for (auto [p, v, f] : r.points)
            scene << "point " << p << ' ' << v << ' ' << ((f & RP_SELECTED) ? 1 : 0) << '\n';
    }
    // Closed here because the script reads the file while this function is still running, and
    // buffered lines would be missing.
    scene.close();
    // The handle of the first point is kept relative to the row: x 60 - 20 - 3 .. + 3.
    const RubberPoint* first = CountedListFirst<RubberPoint>(FindRubberCurve(objects[0], 12, 0)->rc_Points);
    EXPECT_EQ(first->rp_Handle.left, 37);
    EXPECT_EQ(first->rp_Handle.right, 43);
    const std::string bmp = dir.file("capture.bmp");
    ASSERT_TRUE(SaveBmp(capture, bmp));
    const std::string script = std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/model/data/curve_capture.py";
    std::string output;
    EXPECT_EQ(
        testsupport::RunCommand(python + " " + script + " " + bmp + " " + dir.file("scene.txt"), &output), 0)
        << output;
}

TEST_F(CurveEditingTest, HandlesAreClippedToTheRow) {
    TrackViewState* row = Row(0);
    row->tvs_X = 100;
    row->tvs_Y = 50;
    row->tvs_Width = 200;
    row->tvs_Height = 40;
    // A handle is relative to the row and reaches 3 pixels to either side, but 2 up and 4 down:
    // (150, 70) is (50, 20) in the row and gives 47 to 53 and 18 to 24. At (299, 70) the right
    // side would be 202 and is cut to the width of 200; at (150, 89) the bottom would be 43 and is
    // cut to 40.
    struct Case {
        int32_t x, y;
        RECT handle;
    } const cases[] = {
        {150, 70, {47, 18, 53, 24}}, {100, 70, {0, 18, 3, 24}},   {299, 70, {196, 18, 200, 24}},
        {150, 50, {47, 0, 53, 4}},   {150, 89, {47, 37, 53, 40}}, {101, 51, {0, 0, 4, 5}},
    };
    RubberPoint point{};
    for (const Case& c : cases) {
        // A null device context is enough here: the handle rectangle is stored in the point even
        // when there is nothing to draw on.
        DrawPointHandle(a, nullptr, objects[0], &point, row, c.x, c.y, 0, 0);
        EXPECT_EQ(point.rp_Handle.left, c.handle.left) << c.x << "," << c.y;
        EXPECT_EQ(point.rp_Handle.top, c.handle.top) << c.x << "," << c.y;
        EXPECT_EQ(point.rp_Handle.right, c.handle.right) << c.x << "," << c.y;
        EXPECT_EQ(point.rp_Handle.bottom, c.handle.bottom) << c.x << "," << c.y;
    }
}

// Row 0: 1000 pixels over 0 .. 100000, 40 high: a value of 0 lies on row 20.
TEST_F(CurveEditingTest, HandlesAndTheLineAreHitAndThePressTakesAHandle) {
    SampleInfo* t = model.Track(a, 0);
    TrackViewState* row = Row(0);
    // At 100 samples a pixel the points lie at x 100, 108 and 500. The first two are close enough
    // for both handles to be within reach of one click.
    RubberCurve* c = Curve(objects[0], 12, RC_EDIT_CURVE, {{10000, 0, 0}, {10800, 0, 0}, {50000, 0, 0}});
    // Equal distance from the handles at x 100 and 108: the earlier point.
    EXPECT_EQ(NearestHandleInView(a, t, row, objects[0], 104, 20),
              CountedListFirst<RubberPoint>(c->rc_Points));
    RubberPoint* third = CountedListLast<RubberPoint>(c->rc_Points);
    EXPECT_EQ(NearestHandleInView(a, t, row, objects[0], 509, 20), third);   // 9 away: within the pick radius
    EXPECT_EQ(NearestHandleInView(a, t, row, objects[0], 506, 27), nullptr); // 9.2 rounds up to 10
    EXPECT_EQ(NearestHandleInView(a, t, row, objects[0], 300, 20), nullptr);
    // On the line between the points, away from the handles: a hit, but no point is added.
    EXPECT_TRUE(HitTestEditCurve(a, t, row, objects[0], 300, 23));
    // The line lies on row 20 and is hit up to three rows away, so 23 counts and 24 does not.
    EXPECT_FALSE(HitTestEditCurve(a, t, row, objects[0], 300, 24));
    EXPECT_EQ(AddPointByClick(a, t, row, objects[0], 300, 20), nullptr);
    EXPECT_EQ(c->rc_Points.count, 3);

    IMouseHandler* handler = CreateObjectRubberMouseHandler();
    ASSERT_NE(handler, nullptr);
    // The line: a point is added there and taken.
    ASSERT_TRUE(handler->OnLButtonDown(a, 300, 20));
    EXPECT_EQ(GetRubberMouseState(handler)->rms_Flags, RUBBER_MOUSE_DRAGGING | RUBBER_MOUSE_CREATED);
    ASSERT_EQ(c->rc_Points.count, 4);
    // Takes the new point out again, through the handler's state while that still names it. The
    // curve is then back to its three points for the next press.
    DeleteCurvePoint(GetRubberMouseState(handler)->rms_Point, c);
    // Sets up the opposite of the expected result, the first point selected and the third not, so
    // the press has to clear one selection and set the other.
    third->rp_Flags = 0;
    CountedListFirst<RubberPoint>(c->rc_Points)->rp_Flags = RP_SELECTED;
    // Three pixels right of the third point and two below it, inside its handle. An existing point
    // is taken, so the created flag must be absent this time.
    ASSERT_TRUE(handler->OnLButtonDown(a, 503, 22));
    const RubberMouseState* s = GetRubberMouseState(handler);
    EXPECT_EQ(s->rms_Point, third);
    EXPECT_EQ(s->rms_Curve, c);
    EXPECT_EQ(s->rms_Object, objects[0]);
    EXPECT_EQ(s->rms_View, row);
    EXPECT_EQ(s->rms_Flags, RUBBER_MOUSE_DRAGGING);
    EXPECT_EQ(third->rp_Flags & (RP_SELECTED | RP_SELECTION_SHOWN), RP_SELECTED | RP_SELECTION_SHOWN);
    EXPECT_EQ(CountedListFirst<RubberPoint>(c->rc_Points)->rp_Flags & RP_SELECTED, 0u); // selection cleared
    // Changing the selection by a press already marks the object as changed, before the mouse has
    // moved.
    EXPECT_TRUE(objects[0]->ple_Flags & PLE_CHANGED);
    // Outside every row, or on an object without an edited curve: not taken, state reset.
    EXPECT_FALSE(handler->OnLButtonDown(a, 500, 500));
    EXPECT_EQ(GetRubberMouseState(handler)->rms_Object, nullptr);
    // y 60 is in the second row, whose object has no curve at all.
    EXPECT_FALSE(handler->OnLButtonDown(a, 500, 60));
    EXPECT_FALSE(handler->OnLButtonDown(nullptr, 0, 0));
    // The handler came from a create function and is given back through Release, not with delete.
    handler->Release();
}

TEST_F(CurveEditingTest, MarksFollowTheSelectionAndReportChangesInView) {
    TrackViewState* row = Row(0);
    // The view shows 0 to 50000. Of the three points, 0 lies on its edge, 20000 inside and 80000
    // beyond, so only the middle one can make the function report a change.
    row->tvs_End = 50000;
    RubberCurve* c =
        Curve(objects[0], 12, RC_SHOWN,
              {{0, 0, RP_SELECTED}, {20000, 0, RP_SELECTED | RP_MARKED}, {80000, 0, RP_SELECTED}});
    const RubberPoint* p = CountedListFirst<RubberPoint>(c->rc_Points);
    // Only the point strictly inside the span counts as a change in view.
    EXPECT_TRUE(SyncPointMarks(a, objects[0], row, c));
    EXPECT_FALSE(SyncPointMarks(a, objects[0], row, c)); // nothing changed since
    // The point on the edge did not count towards the result, yet its shown flag was brought up to
    // date all the same.
    EXPECT_EQ(p->rp_Flags, RP_SELECTED | RP_SELECTION_SHOWN);
    p = CountedListNext(p);
    EXPECT_EQ(p->rp_Flags, RP_SELECTED | RP_MARKED | RP_SELECTION_SHOWN | RP_MARK_SHOWN);
    CountedListFirst<RubberPoint>(c->rc_Points)->rp_Flags = 0;
    EXPECT_FALSE(SyncPointMarks(a, objects[0], row, c)); // at the span's start: not inside
    // Both flags are gone: the stale shown flag was removed although the call returned false. A
    // false result therefore means nothing to redraw, not that no flag was written.
    EXPECT_EQ(CountedListFirst<RubberPoint>(c->rc_Points)->rp_Flags, 0u);
}

TEST_F(CurveEditingTest, KeyGroupsJoinNearPointsAndMoveThemWithinTheirNeighbours) {
    PlayListEntry* o = objects[0];
    // 1000 and 1030 are close enough to become one key, while the other points stand alone. Each
    // curve has its own selected point, which lets the checks tell which curve a search looked at
    // first.
    RubberCurve* c12 = Curve(o, 12, RC_SHOWN, {{1000, 100, 0}, {5000, 200, 0}, {9000, 300, RP_SELECTED}});
    RubberCurve* c13 = Curve(o, 13, RC_SHOWN, {{1030, 400, RP_SELECTED}, {7000, 500, 0}});
    const int32_t ids[] = {12, 13};
    CurveKeyGroup g{};
    // The joined key takes the position 1000 from curve 12 and is selected because the point at
    // 1030 is. Five points thus give four keys, in order of position.
    RubberCurve* key = BuildKeyCurve(&g, o, nullptr, 2, ids);
    ASSERT_NE(key, nullptr);
    std::vector<std::pair<int32_t, uint32_t>> keys;
    for (auto* p = CountedListFirst<RubberPoint>(key->rc_Points); p; p = CountedListNext(p))
        keys.emplace_back(p->rp_Position, p->rp_Flags & RP_SELECTED);
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, uint32_t>>{
                        {1000, RP_SELECTED}, {5000, 0}, {7000, 0}, {9000, RP_SELECTED}}));
    EXPECT_EQ(FirstKey(&g).kp_Position, 1000);
    EXPECT_EQ(LastKey(&g).kp_Position, 9000);

    // Walking the ids in order: the first selected point of curve 12 comes before curve 13's.
    int32_t at = -1;
    ASSERT_TRUE(GetSelectedKey(&g, &at));
    EXPECT_EQ(at, 9000);
    ASSERT_TRUE(NextSelectedKeyAfter(&g, 2000, &at));
    EXPECT_EQ(at, 9000);
    // The search is strictly after the given position, so starting from the last selected key
    // finds nothing instead of the same key again.
    EXPECT_FALSE(NextSelectedKeyAfter(&g, 9000, &at));

    // Moving the key at 5000 right stops one short of the next point of its curve.
    EXPECT_TRUE(MoveKey(&g, 5000, 9500));
    EXPECT_EQ(CountedListNext(CountedListFirst<RubberPoint>(c12->rc_Points))->rp_Position, 8999);
    // Left, past the previous point, stops one after it; curve 13 has no point there.
    EXPECT_TRUE(MoveKey(&g, 8999, 10));
    EXPECT_EQ(CountedListNext(CountedListFirst<RubberPoint>(c12->rc_Points))->rp_Position, 1001);
    EXPECT_FALSE(MoveKey(&g, 3000, 4000)); // no point near 3000
    // Curve 13 kept its point at 1030 through the moves, since none of them named a position near
    // it.
    EXPECT_EQ(CountedListFirst<RubberPoint>(c13->rc_Points)->rp_Position, 1030);

    // The deletion reaches the curve itself and not just the joined keys: curve 13 drops from two
    // points to one.
    DeleteKeyAt(&g, 7000);
    EXPECT_EQ(c13->rc_Points.count, 1);
    ClearKeySelection(&g);
    EXPECT_FALSE(GetSelectedKey(&g, &at));
    // Selecting near 1030 takes the moved point at 1001 of curve 12 as well, which comes first.
    SelectKeyAt(&g, 1030);
    ASSERT_TRUE(GetSelectedKey(&g, &at));
    EXPECT_EQ(at, 1001);
    EXPECT_TRUE(CountedListFirst<RubberPoint>(c13->rc_Points)->rp_Flags & RP_SELECTED);
    // After this the group answers with position -1, the value for no key, so it can still be
    // asked.
    FreeKeyCurve(&g);
    EXPECT_EQ(FirstKey(&g).kp_Position, -1);

    // No curves of the ids: no key curve.
    const int32_t none[] = {40};
    // An id without a curve on the object, like a missing object, gives a null result, so callers
    // have to check it before walking the keys.
    EXPECT_EQ(BuildKeyCurve(&g, o, nullptr, 1, none), nullptr);
    EXPECT_EQ(BuildKeyCurve(&g, nullptr, nullptr, 2, ids), nullptr);
    EXPECT_EQ(NextKey(&g, 0).kp_Position, -1);
}

TEST_F(CurveEditingTest, NearestPointByXCountsSourceOrKeyPositions) {
    PlayListEntry* o = objects[0];
    // Timeline and source now differ: a source position is the timeline position + 5000 - 20000.
    // Without the shift, the two ways of reading a point's position would give the same x and the
    // flag could not be checked.
    o->ple_StartZeit = 20000;
    o->ple_StartSample = 5000;
    TrackViewState* row = Row(0); // 0 .. 100000 over 1000 pixels: source positions here
    RubberCurve* c = Curve(o, 12, RC_SHOWN, {{10000, 0, 0}, {30000, 0, 0}});
    // Read as a source position, 10000 lies at x 100, five pixels from the click.
    EXPECT_EQ(NearestPointByX(a, row, o, 105, c, false), CountedListFirst<RubberPoint>(c->rc_Points));
    EXPECT_EQ(NearestPointByX(a, row, o, 115, c, false), nullptr); // 15 pixels away
    // As a key curve its positions are timeline ones: 10000 is source 10000 + 5000 - 20000 < 0.
    EXPECT_EQ(NearestPointByX(a, row, o, 0, c, true), nullptr);
    // Read as a timeline position, 30000 becomes 30000 + 5000 - 20000 = 15000, which is x 150.
    // Read as a source position it would have been x 300.
    EXPECT_EQ(NearestPointByX(a, row, o, 150, c, true), CountedListLast<RubberPoint>(c->rc_Points));
}

} // namespace
