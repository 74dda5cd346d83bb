// The point field: value and pixel mapping (judged by python floats), hit testing, dragging with
// its notifications, the set-up refusals, and the painting stages.
#include "TestSupport.h"
#include "WOXControlFactory.h"
#include "WOXPointField.h"
#include "test_DrawSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Handles whatever is queued and returns at once when nothing is left. Posted messages arrive only
// while this runs, so tests call it before they look at TopWindow's list.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Stands in for the application window that owns the field and records the point index of each
// notification in order of arrival.
class TopWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // -1 means no point and is checked on the full wParam first: masked to 16 bits it would
        // come out as 65535. Other values carry the index in their low 16 bits. The message still
        // goes on to the base class.
        if (message == WM_POINTFIELD_NOTIFY)
            notified.push_back(static_cast<int>(static_cast<int64_t>(wParam) == -1 ? -1 : int(wParam & 0xFFFF)));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> notified;
};

// Records the callbacks that the field makes directly, next to the window messages that TopWindow
// collects, so a test can tell the two routes apart.
struct Events : CWOX_PointFieldListener {
    void OnPointButtonDown(const CWOX_Sender&, UINT, int, int, int index) override { downs.push_back(index); }
    void OnPointButtonUp(const CWOX_Sender&, UINT, int, int) override { ++ups; }
    void OnPointTracked(const CWOX_Sender&, int, int, int index) override { tracked.push_back(index); }
    // The field asks here before it moves a point; false keeps the point where it is.
    bool OnQueryMovePoint(const CWOX_Sender&, int, const PointFieldValue&) override { return allow; }
    bool OnPointMoved(const CWOX_Sender&, int index) override {
        moved.push_back(index);
        return true;
    }
    std::vector<int> downs, tracked, moved;
    int ups = 0;
    bool allow = true;
};

// The default pair (20, 30) differs from the dragged positions, so a reset to it can be seen.
// Weight 1 is the smallest that AddPoint accepts.
PointFieldPoint At(double x, double y, uint32_t weight = 1) {
    PointFieldPoint p;
    p.x = x;
    p.y = y;
    p.defaultX = 20;
    p.defaultY = 30;
    p.hitWeight = weight;
    return p;
}

// A field whose middle stage is a grid, as derived fields draw theirs.
class GridField : public CWOX_PointField {
public:
    bool DrawMiddleStage(HDC dc) override {
        // CLR_INVALID switches the grid off; false reports that nothing was drawn in this stage.
        if (gridColour == CLR_INVALID)
            return false;
        HBRUSH b = CreateSolidBrush(gridColour);
        // Vertical stripes 10 pixels wide with gaps of 10, from x = 0 to 109.
        for (int x = 0; x < 120; x += 20) {
            RECT r{x, 0, x + 10, 120};
            FillRect(dc, &r, b);
        }
        // The brush is made anew in each paint and has to be released in each, or GDI objects pile
        // up.
        DeleteObject(b);
        return true;
    }
    COLORREF gridColour = CLR_INVALID;
};

// Builds a field inside a recording parent, with the recording listener attached, and clears the
// queue so that no message from the creation reaches a test.
class PointFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
        ASSERT_TRUE(field.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 200), &top, 90));
        // 100 pixels each way over the starting axes of 0 to 100 make one pixel per unit: value v
        // lies at x = 10 + v and y = 110 - v, as y grows upwards. The coordinates in the tests
        // below rest on this.
        ASSERT_TRUE(field.SetPlotRect(RECT{10, 10, 110, 110}));
        field.GetPointListeners().AddListenerWithMask(&events, 0);
        Pump();
    }
    void TearDown() override {
        // The listener is taken out first, so nothing that happens while the windows go down is
        // recorded in events.
        field.GetPointListeners().RemoveListener(&events);
        field.DestroyWindow();
        top.DestroyWindow();
        Pump();
    }
    void Send(UINT message, UINT keys, int x, int y) {
        // SendMessage returns after the field has handled the message, so its state can be checked
        // at once, without Pump. The WORD casts keep each coordinate in its own half of lParam.
        field.SendMessage(message, keys, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    TopWindow top;
    GridField field;
    Events events;
};

TEST_F(PointFieldTest, MappingAgreesWithPython) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        RECT plot;
        double x0, x1, y0, y1, vx, vy;
        int px, py;
    };
    // Hand-picked edges: values outside the axes, plots of only a few pixels, a plot whose left
    // exceeds its right, a y axis that runs downwards, very large next to very small spans, and a
    // plot with a negative origin.
    std::vector<Case> cases = {
        {{10, 10, 110, 110}, 0, 100, 0, 100, 50, 50, 10, 10},   {{10, 10, 110, 110}, 0, 100, 0, 100, 150, -5, 60, 60},
        {{0, 0, 3, 3}, 0, 2, 0, 2, 1, 1, 1, 2},                 {{0, 0, 5, 5}, 0, 2, 0, 2, 0.2, 1.8, 4, 1},
        {{100, 0, 0, 50}, 0, 4, -1, 1, 1, 0.5, 75, 13},         {{0, 0, 640, 480}, -1e6, 1e6, 1e-9, 2e-9, 1234.5, 1.5e-9, 321, 7},
        {{5, 7, 8, 300}, 0.5, 1.5, 10, -10, 0.75, 3, 6, 299},   {{-50, -20, 50, 20}, 0, 10, 0, 10, 2.5, 7.5, -25, 10},
    };
    // Python's own random draws add a spread of plots, ranges and points.
    unsigned seed = 12345;
    // A small generator with a fixed start gives the same 200 cases in every run. Unsigned
    // arithmetic wraps by definition, and the lowest 8 bits are shifted out because they repeat
    // after short periods.
    auto next = [&](int m) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(m));
    };
    for (int i = 0; i < 200; ++i) {
        const int l = next(100) - 50, t = next(100) - 50;
        // The 1 + keeps each plot at least one pixel wide and high, as SetPlotRect refuses empty
        // ones. Braced initialisers run left to right, so the order of the draws is fixed.
        Case c{{l, t, l + 1 + next(400), t + 1 + next(300)}, double(next(50)) - 25, 0, double(next(20)) * 0.5, 0, 0, 0, 0, 0};
        // The span is at least 0.25, and 0.125 for y below, so the ends never coincide, which
        // SetAxes would refuse.
        c.x1 = c.x0 + 0.25 * (1 + next(80));
        c.y1 = c.y0 + 0.125 * (1 + next(80));
        // The factor runs from -0.1 to 1.099, so some values lie just outside the axes at either
        // end.
        c.vx = c.x0 + (c.x1 - c.x0) * (next(1200) - 100) / 1000.0;
        c.vy = c.y0 + (c.y1 - c.y0) * (next(1200) - 100) / 1000.0;
        c.px = c.plot.left + next(500) - 50;
        c.py = c.plot.top + next(400) - 50;
        cases.push_back(c);
    }
    std::ostringstream lines;
    lines.precision(17);
    std::vector<std::string> ours;
    for (const Case& c : cases) {
        // Plot and axes are both set anew for each case, since the mapping depends on the two
        // together.
        ASSERT_TRUE(field.SetPlotRect(c.plot));
        ASSERT_TRUE(field.SetAxes(c.x0, c.x1, c.y0, c.y1));
        const POINT p = field.ValueToPixel(PointFieldValue{c.vx, c.vy});
        const PointFieldValue v = field.PixelToValue(POINT{c.px, c.py});
        lines << c.plot.left << ' ' << c.plot.top << ' ' << c.plot.right << ' ' << c.plot.bottom << ' ' << c.x0 << ' '
              << c.x1 << ' ' << c.y0 << ' ' << c.y1 << ' ' << c.vx << ' ' << c.vy << ' ' << c.px << ' ' << c.py
              << '\n';
        char buffer[200];
        std::snprintf(buffer, sizeof buffer, "%ld %ld %.17g %.17g", long(p.x), long(p.y), v.x, v.y);
        ours.push_back(buffer);
    }
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("cases.txt"), lines.str());
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/point_field_mapping.py";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + dir.file("cases.txt") + "'", &out), 0) << out;
    std::istringstream said(out);
    std::string line;
    size_t i = 0;
    for (; std::getline(said, line) && i < ours.size(); ++i) {
        long px = 0, py = 0;
        double vx = 0, vy = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%ld %ld %lf %lf", &px, &py, &vx, &vy), 4) << line;
        long ox = 0, oy = 0;
        double wx = 0, wy = 0;
        // Our own line is parsed back in the same way as python's, so both sides go through the
        // same conversion from decimal text.
        std::sscanf(ours[i].c_str(), "%ld %ld %lf %lf", &ox, &oy, &wx, &wy);
        EXPECT_EQ(ox, px) << "case " << i;
        EXPECT_EQ(oy, py) << "case " << i;
        // Equal within 4 units in the last place, not bit for bit; the pixels above must match
        // exactly.
        EXPECT_DOUBLE_EQ(wx, vx) << "case " << i;
        EXPECT_DOUBLE_EQ(wy, vy) << "case " << i;
    }
    // The loop also stops when the script prints too few lines, and every comparison made until
    // then could pass. The count catches that.
    EXPECT_EQ(i, ours.size());
}

TEST_F(PointFieldTest, SetUpRefusesWhatLeavesAMappingUndefined) {
    // Equal ends leave no span to divide by.
    EXPECT_FALSE(field.SetAxes(5, 5, 0, 1));
    EXPECT_FALSE(field.SetAxes(0, 1, 2, 2));
    EXPECT_FALSE(field.SetAxes(0, NAN, 0, 1));
    EXPECT_FALSE(field.SetAxes(-1e308, 1e308, 0, 1)); // a span that is not finite
    EXPECT_FALSE(field.SetPlotRect(RECT{10, 10, 10, 50}));
    EXPECT_FALSE(field.SetPlotRect(RECT{10, 10, 50, 10}));
    // The refused rectangles left the plot from SetUp in place.
    EXPECT_EQ(field.GetPlotRect().right, 110);
    // A point with weight 0 is refused with -1 and not stored, so the next one still gets index 0.
    EXPECT_EQ(field.AddPoint(At(1, 1, 0)), -1);
    EXPECT_EQ(field.GetPointCount(), 0);
    ASSERT_EQ(field.AddPoint(At(1, 1)), 0);
    EXPECT_FALSE(field.SetHitWeight(0, 0));
    // One point exists, so index 1 is out of range.
    EXPECT_FALSE(field.SetHitWeight(1, 2));
    EXPECT_FALSE(field.SetCatchRadius(-1));
    EXPECT_FALSE(field.SetJoystickCaps(0, 0, 0, 100));
    EXPECT_FALSE(field.SetPointAlpha(256));
    // The stages are the bits 1, 2, 4, 8 and 16, and an order has to name each once; this one has
    // 2 twice and lacks 4. In the same way 3 below is no single stage.
    const int32_t badOrder[5] = {1, 2, 2, 8, 16};
    EXPECT_FALSE(field.SetStageOrder(badOrder));
    EXPECT_FALSE(field.SetStageAlpha(3, 10));
    // Values are clamped into the ranges; NaN becomes the minimum; other indices are ignored.
    field.SetPointValue(0, PointFieldValue{NAN, 500});
    // NaN cannot be ordered against a limit, so it needs its own rule: it becomes 0, while 500 is
    // cut to 100.
    EXPECT_EQ(field.GetPointValue(0).x, 0);
    EXPECT_EQ(field.GetPointValue(0).y, 100);
    field.SetPointValue(5, PointFieldValue{1, 1});
    // Reading an index without a point gives a zero pair, so the write to index 5 above left no
    // trace.
    EXPECT_EQ(field.GetPointValue(5).x, 0);
    EXPECT_EQ(field.GetPointValue(-1).y, 0);
    ASSERT_TRUE(field.SetAxes(0, 100, 0, 100, 1, 2)); // a y scale other than linear maps nothing
    EXPECT_EQ(field.ValueToPixel(PointFieldValue{50, 50}).x, 0);
    EXPECT_EQ(field.ValueToPixel(PointFieldValue{50, 50}).y, 0);
}

TEST_F(PointFieldTest, HitTestingByWeightedDistance) {
    POINT click{0, 0};
    EXPECT_EQ(field.HitTest(&click), -1); // a fresh field has no point
    // Plot (10, 10, 110, 110) over 0..100: value v lies at pixel 10 + v (x) and 110 - v (y).
    const struct {
        // In the first row the points lie at pixels (50, 60) and (70, 60), each 10 from the click
        // at (60, 60). In the second they are 2 and 20 pixels away, and the farther one wins by
        // its weight.
        std::vector<PointFieldPoint> points;
        POINT click;
        // The distance limit is exclusive: with the point at pixel (60, 60), 100 * 100 + 99 * 99 =
        // 19801 still hits, while 100 * 100 + 100 * 100 = 20000 does not.
        int want;
    } cases[] = {
        {{At(40, 50), At(60, 50)}, {60, 60}, 0},             // a tie: the lower index
        {{At(52, 50), At(70, 50, 2)}, {60, 60}, 1},          // weight 2 wins over a nearer point
        {{At(50, 50)}, {-40, -39}, 0},                       // 100 right, 99 below: 19801
        {{At(50, 50)}, {-40, -40}, -1},                      // 100 and 100: 20000 is the limit
    };
    for (const auto& c : cases) {
        field.RemoveAllPoints();
        for (const auto& p : c.points)
            field.AddPoint(p);
        // HitTest takes a pointer to a writable point, so it gets a copy and the table stays as it
        // is.
        POINT at = c.click;
        EXPECT_EQ(field.HitTest(&at), c.want) << c.click.x << "," << c.click.y;
        // HitTest also stores its result as the grabbed point, and a miss stores -1.
        EXPECT_EQ(field.GetGrabIndex(), c.want);
    }
    field.RemoveAllPoints();
    field.AddPoint(At(50, 50));
    field.AddPoint(At(50, 50));
    // Both points lie on the same spot, so the tie would go to index 0; hidden, it drops out and 1
    // is found. Once that one is marked WOXPF_POINT_NO_HIT, nothing is left to hit.
    field.SetPointHidden(0, true);
    POINT at{60, 60};
    EXPECT_EQ(field.HitTest(&at), 1);
    field.SetPointFlags(1, WOXPF_POINT_NO_HIT);
    at = POINT{60, 60};
    EXPECT_EQ(field.HitTest(&at), -1);
}

TEST_F(PointFieldTest, DraggingMovesReportsAndRespectsTheLocks) {
    field.AddPoint(At(50, 50));
    // A fresh press beside every point reports -1.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 190, 190);
    Send(WM_LBUTTONUP, 0, 190, 190);
    Pump();
    ASSERT_EQ(events.downs.size(), 1u);
    EXPECT_EQ(events.downs[0], -1);
    // (190, 190) is 130 pixels off both ways, beyond the catch distance. Press and release each
    // send one message, both with -1.
    EXPECT_EQ(top.notified, (std::vector<int>{-1, -1}));

    field.SetFieldFlags(WOXPF_FLG_KEEP_X);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 60, 60);
    EXPECT_EQ(field.GetGrabIndex(), 0);
    // Pixel (90, 30) stands for the value (80, 80). The flag holds x at 50, and y becomes 110 - 30
    // = 80.
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90, 30);
    EXPECT_EQ(field.GetPointValue(0).x, 50); // x kept
    EXPECT_EQ(field.GetPointValue(0).y, 80);
    EXPECT_EQ(events.moved, (std::vector<int>{0}));
    events.allow = false; // a refusing listener keeps the point, tracking still arrives
    Send(WM_MOUSEMOVE, MK_LBUTTON, 20, 100);
    // Pixel y = 100 would have meant the value 10.
    EXPECT_EQ(field.GetPointValue(0).y, 80);
    EXPECT_EQ(events.tracked.size(), 3u); // the release above, then two moves
    Send(WM_LBUTTONUP, 0, 20, 100);
    EXPECT_EQ(field.GetGrabIndex(), -1);
    EXPECT_EQ(events.ups, 2);
    Pump();
    // After the first two come press, two moves and release, all for point 0. The refused move is
    // reported to the window as well.
    EXPECT_EQ(top.notified, (std::vector<int>{-1, -1, 0, 0, 0, 0}));

    // No window messages with 0x800; listeners are still told.
    events.allow = true;
    // The new set has no WOXPF_FLG_KEEP_X, so x may change again.
    field.SetFieldFlags(WOXPF_FLG_NO_MESSAGES | WOXPF_FLG_DBLCLK_RESETS);
    top.notified.clear();
    // (60, 30) is where the point now lies: 10 + 50 and 110 - 80.
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, 60, 30);
    Pump();
    EXPECT_TRUE(top.notified.empty());
    EXPECT_EQ(field.GetPointValue(0).x, 20); // the default pair
    EXPECT_EQ(field.GetPointValue(0).y, 30);
    // The reset counts as a move; the drag that the listener refused did not.
    EXPECT_EQ(events.moved.size(), 2u);
}

// The pen adds 100 to red and stops at 255. 200 + 100 = 300 must not run over into green, which
// sits in the next byte. Green, blue and the top byte pass through unchanged.
TEST(PointFieldInfo, PenColourRaisesRedWithoutCarry) {
    const struct {
        COLORREF back, pen;
    } cases[] = {
        {RGB(255, 255, 255), RGB(255, 255, 255)}, {RGB(10, 20, 30), RGB(110, 20, 30)},
        {RGB(200, 0, 0), RGB(255, 0, 0)},         {0, RGB(100, 0, 0)},
        {0x01000000u | RGB(1, 2, 3), 0x01000000u | RGB(101, 2, 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointFieldInfoPenColor(c.back), c.pen) << std::hex << c.back;
}

// A 5 x 5 picture: a magenta frame around a 3 x 3 square of the colour, hot spot in the middle.
CWOX_DIB Marker(COLORREF colour) {
    CWOX_DIB picture;
    picture.CreateBlank(5, 5, 24, 0);
    // Magenta is the colour that the field leaves out when it draws a point's picture, so only the
    // inner square shows.
    picture.Fill(RGB(255, 0, 255));
    for (int y = 1; y < 4; ++y) {
        uint8_t* row = picture.GetRowPointer(y);
        for (int x = 1; x < 4; ++x) {
            // A 24-bit row stores blue, green, red, the reverse of the order in RGB().
            row[3 * x] = GetBValue(colour);
            row[3 * x + 1] = GetGValue(colour);
            row[3 * x + 2] = GetRValue(colour);
        }
    }
    return picture;
}

// Paints the field directly into a test surface, so pixels can be read without capturing a window.
class PointFieldPaintTest : public PointFieldTest {
protected:
    void Paint(drawtest::Surface& s) { field.PaintTo(s.dc()); }
};

TEST_F(PointFieldPaintTest, PointsOverThePictureAtTheirAlpha) {
    field.SetCanvasRect(RECT{0, 0, 120, 120});
    field.SetBackgroundColor(RGB(0, 0, 90));
    CWOX_DIB picture;
    ASSERT_TRUE(picture.CreateBlank(60, 60, 24, 0));
    // The picture covers 60 x 60 of the 120 x 120 canvas. It is not stretched, so (90, 90) below
    // shows the background colour.
    picture.Fill(RGB(200, 200, 0));
    ASSERT_TRUE(field.SetBackground(&picture));
    {
        drawtest::Surface s(120, 120);
        Paint(s); // no points: colour and picture only
        EXPECT_EQ(s.At(30, 30), RGB(200, 200, 0));
        EXPECT_EQ(s.At(90, 90), RGB(0, 0, 90));
    }
    const int red = field.AddImage(Marker(RGB(255, 0, 0)), POINT{2, 2});
    const int green = field.AddImage(Marker(RGB(0, 255, 0)), POINT{2, 2});
    PointFieldPoint a = At(20, 80), b = At(21, 80);
    a.imageIndex = red;
    b.imageIndex = green;
    a.drawOrder = 2; // over b
    b.drawOrder = 1;
    field.AddPoint(a);
    field.AddPoint(b);
    PointFieldPoint none = At(80, 80);
    none.imageIndex = 9; // no such image: no picture, no crash
    field.AddPoint(none);
    // Point a at pixel (30, 30), b at (31, 30).
    const struct {
        int32_t alpha;
        bool reverse;
        // The inner squares cover x 29 to 31 for a and 30 to 32 for b. At 30 they overlap and the
        // draw order decides, 32 belongs to b alone, and (28, 28) is a corner of a's frame, where
        // the picture shows through.
        COLORREF at30, at32, frame;
    } cases[] = {
        {-1, false, RGB(255, 0, 0), RGB(0, 255, 0), RGB(200, 200, 0)},
        {255, false, RGB(255, 0, 0), RGB(0, 255, 0), RGB(200, 200, 0)},
        {-1, true, RGB(0, 255, 0), RGB(0, 255, 0), RGB(200, 200, 0)},
        {0, false, RGB(200, 200, 0), RGB(200, 200, 0), RGB(200, 200, 0)},
    };
    for (const auto& c : cases) {
        // -1 and 255 both draw the points solid, and 0 leaves them out.
        ASSERT_TRUE(field.SetPointAlpha(c.alpha));
        field.SetReverseDrawOrder(c.reverse);
        // Each case gets a new surface, so no pixels remain from the one before.
        drawtest::Surface s(120, 120);
        Paint(s);
        EXPECT_EQ(s.At(30, 30), c.at30) << c.alpha << " " << c.reverse;
        EXPECT_EQ(s.At(32, 30), c.at32) << c.alpha;
        EXPECT_EQ(s.At(28, 28), c.frame) << c.alpha; // magenta is transparent
    }
}

TEST_F(PointFieldPaintTest, InfoBoxOncePerGrab) {
    field.SetCanvasRect(RECT{0, 0, 120, 120});
    field.SetBackgroundColor(RGB(0, 0, 0));
    field.SetInfoColors(RGB(10, 20, 30), RGB(250, 250, 250));
    field.SetShowInfoBox(true);
    field.AddPoint(At(20, 90)); // pixel (30, 20)
    // The press hits the point and grabs it; the grab is what brings up the box at the next paint.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 30, 20);
    ASSERT_EQ(field.GetGrabIndex(), 0);
    {
        drawtest::Surface s(120, 120);
        Paint(s);
        // Red 10 + 100 = 110, the pen rule of PointFieldInfoPenColor.
        EXPECT_EQ(s.At(0, 0), RGB(110, 20, 30));  // the outline
        // The last pixel inside: x runs from 0 to 84 and y from 0 to 24. The next two checks lie
        // just past the right and bottom edges.
        EXPECT_EQ(s.At(84, 24), RGB(110, 20, 30)); // 85 x 25
        EXPECT_EQ(s.At(85, 10), RGB(0, 0, 0));
        EXPECT_EQ(s.At(10, 25), RGB(0, 0, 0));
        EXPECT_EQ(s.At(40, 22), RGB(10, 20, 30)); // the fill
    }
    drawtest::Surface again(120, 120);
    Paint(again);
    // The point is still grabbed, but the first paint used the box up.
    EXPECT_EQ(again.At(40, 22), RGB(0, 0, 0));
    Send(WM_LBUTTONUP, 0, 30, 20);
}

// Layered: each stage in its own layer with its alpha, composed in order; the result must equal
// numpy's blend of the stages, each captured by itself, within one level.
TEST_F(PointFieldPaintTest, LayeredStagesBlendLikeNumpy) {
    const std::string python = testsupport::SystemPython();
    if (python.empty() || testsupport::RunCommand(python + " -c 'import numpy'") != 0)
        GTEST_SKIP() << "python3 with numpy judges the blend";
    field.SetCanvasRect(RECT{0, 0, 120, 120});
    // Black wherever a stage draws nothing, so each capture below holds that stage alone over
    // zeros.
    field.SetBackgroundColor(RGB(0, 0, 0));
    CWOX_DIB picture;
    ASSERT_TRUE(picture.CreateBlank(120, 120, 24, 0));
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            uint8_t* p = picture.GetRowPointer(y) + 3 * x;
            // The largest values are 2 * 119 = 238 and 119 + 119 = 238, so no channel wraps around
            // in its byte.
            p[0] = uint8_t(2 * x), p[1] = uint8_t(2 * y), p[2] = uint8_t(x + y);
        }
    const int image = field.AddImage(Marker(RGB(250, 250, 250)), POINT{2, 2});
    for (int i = 0; i < 8; ++i) {
        PointFieldPoint p = At(10 + 10 * i, 20 + 9 * i);
        p.imageIndex = image;
        field.AddPoint(p);
    }
    // Stage 4 is the grid at 100 and stage 16 is left out with 0. The points, stage 8, get their
    // 128 through SetPointAlpha.
    ASSERT_TRUE(field.SetStageAlpha(4, 100));
    ASSERT_TRUE(field.SetStageAlpha(16, 0));
    ASSERT_TRUE(field.SetPointAlpha(128));
    testsupport::ScopedTempDir dir;
    auto dump = [&](const drawtest::Surface& s, const std::string& name) {
        std::ofstream raw(dir.file(name), std::ios::binary);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const COLORREF c = s.At(x, y);
                // Written as red, green, blue, row by row from the top: 120 * 120 * 3 bytes, which
                // is the shape the script gives the array.
                const char px[3] = {char(GetRValue(c)), char(GetGValue(c)), char(GetBValue(c))};
                raw.write(px, 3);
            }
    };
    // Each stage alone, plain mode: the background picture, the grid, the points.
    ASSERT_TRUE(field.SetBackground(&picture));
    // Shows the chosen stages, hides the others and saves the result. It leaves background, grid,
    // hidden points and alpha changed, so all four are set again before the layered paint.
    auto only = [&](bool background, bool grid, bool points, const std::string& name) {
        field.SetBackground(background ? &picture : nullptr);
        field.gridColour = grid ? RGB(30, 160, 60) : CLR_INVALID;
        for (int i = 0; i < 8; ++i)
            field.SetPointHidden(i, !points);
        // Points are captured solid; numpy applies the 128 itself, and captured at 128 they would
        // be weakened twice.
        ASSERT_TRUE(field.SetPointAlpha(-1));
        drawtest::Surface s(120, 120);
        Paint(s);
        dump(s, name);
    };
    only(true, false, false, "stage1.raw");
    only(false, true, false, "stage4.raw");
    only(false, false, true, "stage8.raw");
    field.SetBackground(&picture);
    field.gridColour = RGB(30, 160, 60);
    for (int i = 0; i < 8; ++i)
        field.SetPointHidden(i, false);
    ASSERT_TRUE(field.SetPointAlpha(128));
    // Set only after the single captures, which need the plain mode.
    field.SetFieldFlags(WOXPF_FLG_LAYERED);
    drawtest::Surface s(120, 120);
    Paint(s);
    dump(s, "composed.raw");
    // Layers cover each other without transparent spots. The opaque black layer hides the picture,
    // then grid and points are mixed in. A grid pixel with green 160 becomes 160 * 100 / 255 =
    // 62.7, rounded to 63; where no point lies, the black of the points layer at 128 lowers it to
    // 31. The test allows a difference of 1 for rounding.
    const std::string script = std::string(R"(import numpy as np, sys
d = sys.argv[1]
load = lambda n: np.fromfile(d + '/' + n, dtype=np.uint8).reshape(120, 120, 3).astype(float)
s1, s4, s8, got = load('stage1.raw'), load('stage4.raw'), load('stage8.raw'), load('composed.raw')
black = np.zeros_like(s1)
out = s1.copy()
for layer, a in ((black, 255), (s4, 100), (s8, 128), (black, 0)):
    out = layer.copy() if a == 255 else np.floor(out + (layer - out) * a / 255.0 + 0.5)
diff = np.abs(out - got).max()
print('ok' if diff <= 1 else 'max difference %d at %s' % (diff, np.unravel_index(np.abs(out - got).argmax(), got.shape)))
)");
    testsupport::WriteFileText(dir.file("blend.py"), script);
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " '" + dir.file("blend.py") + "' '" + dir.str() + "' 2>&1", &out), 0) << out;
    EXPECT_EQ(out, "ok\n");
}

TEST(PointField, TheFactoryMakesItFromADescription) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    // The lookup fills ops with the functions used below: create, setup and destroy.
    ASSERT_TRUE(FindControlFactory("CWOX_PointField", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    WOXControlDescription d;
    d.rcPlacement = {10, 20, 110, 120};
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 222;
    CWnd* made = ops.create();
    // create only makes the object. Its window comes with setup, which takes parent, id and
    // placement from the context, and the parent then finds the same object under id 222.
    ASSERT_TRUE(ops.setup(made, context));
    EXPECT_EQ(parent.GetDlgItem(222), made);
    // The description sets no caption, so this one is the field's own.
    EXPECT_STREQ(static_cast<CWOX_PointField*>(made)->GetCaption(0), "IN:");
    // The window goes first, then the object through the factory that made it, and the parent
    // last.
    made->DestroyWindow();
    ops.destroy(made);
    parent.DestroyWindow();
}

} // namespace
