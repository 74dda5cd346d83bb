// The colour wheel: the rendered disc (judged by python's colorsys), painting, the position
// interface, dragging, the double-click toggle, the mouse-wheel steps and the notifications.
#include "TestSupport.h"
#include "WOXColorWheel.h"
#include "WOXControlFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks the colour wheel from the bare disc up to the finished control. The disc tests call the
// renderer directly and compare its pixels with Python's results or with values worked out by
// hand. The control tests create a wheel in a popup parent, send it mouse messages or call its
// position interface, and compare its state, its painted pixels and the calls counted by a
// listener. Since SendMessage returns after the message is handled, the results can be checked at
// once. Positions are percentages of the radius with y pointing up, and hue runs counter-clockwise
// from the top.
COLORREF PixelOf(const CWOX_DIB& image, int x, int y) {
    // Pixels are three bytes each in the order blue, green, red, so the red part is p[2].
    const uint8_t* p = image.GetRowPointer(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

TEST(ColorWheelDisc, EveryPixelEqualsColorsys) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    testsupport::ScopedTempDir dir;
    std::ofstream list(dir.file("list.txt"));
    const COLORREF back = RGB(10, 200, 30);
    int n = 0;
    // The option-4 render computes the disc at twice the size before scaling: 202 and 512 here.
    for (int size : {101, 256, 202})
        for (float zoom : {1.f, 2.f})
            for (float value : {1.f, 0.6f}) {
                CWOX_DIB image;
                ASSERT_TRUE(RenderColorWheelDisc(image, size, size, zoom, value, back));
                // The real size is taken from the image because the width can exceed the one asked
                // for: 101 becomes 104. The list carries both, so the script can tell the disc
                // from the extra columns.
                const int f = image.GetWidth(), e = image.GetAbsHeight();
                const std::string path = dir.file("disc" + std::to_string(n++) + ".raw");
                std::ofstream raw(path, std::ios::binary);
                for (int y = 0; y < e; ++y)
                    raw.write(reinterpret_cast<const char*>(image.GetRowPointer(y)), 3 * f);
                raw.close();
                char line[400];
                // Nine significant digits are enough to restore a float exactly, so the script
                // works with the same 0.6f as the renderer.
                std::snprintf(line, sizeof line, "%s %d %d %d %.9g %.9g %d %d %d\n", path.c_str(), size, f, e,
                              double(zoom), double(value), GetRValue(back), GetGValue(back), GetBValue(back));
                list << line;
            }
    // The list has to be flushed and closed before the script opens it.
    list.close();
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_color_wheel.py";
    std::string out;
    ASSERT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + dir.file("list.txt") + "' 2>&1", &out), 0)
        << out;
    EXPECT_EQ(out, "ok\n");
}

TEST(ColorWheelDisc, KnownPixelsAndSizes) {
    CWOX_DIB image;
    ASSERT_TRUE(RenderColorWheelDisc(image, 101, 101, 1.f, 1.f, 0));
    EXPECT_EQ(image.GetWidth(), 104);
    EXPECT_EQ(image.GetAbsHeight(), 101);
    ASSERT_TRUE(RenderColorWheelDisc(image, 100, 100, 1.f, 1.f, RGB(1, 2, 3)));
    // Row 24 lies 25 rows above the centre row 49, half the radius of 50. Saturation 0.5 gives 255
    // - 127.5 = 127.5, cut to 127.
    EXPECT_EQ(PixelOf(image, 50, 24), RGB(255, 127, 127)); // hue 0 at half the radius above the centre
    EXPECT_EQ(PixelOf(image, 0, 0), RGB(1, 2, 3));
    EXPECT_EQ(PixelOf(image, 50, 49), RGB(255, 255, 255)); // the centre is white
    // Zoom 2: the rim shows saturation 0.5; just inside it at the top 0.48 (255 - 0.48 * 255 = 132.6).
    ASSERT_TRUE(RenderColorWheelDisc(image, 100, 100, 2.f, 1.f, 0));
    EXPECT_EQ(PixelOf(image, 50, 1), RGB(255, 132, 132));
    // A zero, negative or huge side is refused. The image still holds the zoomed disc on the first
    // pass, so the check also shows that a failure discards the old picture.
    for (const SIZE bad : {SIZE{0, 10}, SIZE{10, 0}, SIZE{-5, 10}, SIZE{100000, 10}}) {
        EXPECT_FALSE(RenderColorWheelDisc(image, bad.cx, bad.cy, 1.f, 1.f, 0));
        EXPECT_TRUE(image.IsEmpty());
    }
}

// Counts the notifications by kind and can call back into the wheel from inside one. moveAnswer
// stays -1 until that is tried, then becomes 0 for refused or 1 for accepted.
struct Log : CWOX_ColorWheelListener {
    void OnColorChanging(const CWOX_Sender& s) override {
        ++changing;
        if (tryMove)
            moveAnswer = static_cast<CWOX_ColorWheel*>(s.GetOwner())->SetColorPosition(0, 0) ? 1 : 0;
    }
    void OnColorChanged(const CWOX_Sender&) override { ++changed; }
    void OnZoomChanged(const CWOX_Sender&) override { ++zoomed; }
    int changing = 0, changed = 0, zoomed = 0;
    bool tryMove = false;
    int moveAnswer = -1;
};

class ColorWheelTest : public ::testing::Test {
protected:
    // Called by the tests themselves, as each needs its own size, behaviour flags (options) and
    // set-up bits (extra). The set-up bits say which fields of init are to be applied.
    void Make(int width, int height, uint32_t options = 0, uint32_t extra = 0) {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        ASSERT_TRUE(reticle.CreateBlank(10, 10, 24, 0));
        reticle.Fill(RGB(0, 0, 255));
        ColorWheelInit init;
        init.setupFlags = WOXCW_OPT_CREATE | WOXCW_OPT_INIT | WOXCW_OPT_RETICLE_GRAPHICS | WOXCW_OPT_BACKGROUND_COLOR |
                          WOXCW_OPT_LINE_COLOR | extra;
        init.pReticleSource = &reticle;
        init.reticleSourceRect = RECT{0, 0, 10, 10};
        init.windowRect = RECT{0, 0, width, height};
        init.windowStyle = WS_CHILD | WS_VISIBLE;
        init.options = options;
        init.backgroundColor = RGB(20, 20, 20);
        init.lineColor = RGB(0, 255, 0);
        // The tests that compare painted pixels with a disc of value 0.5 also pass
        // WOXCW_OPT_SET_L_VALUE in extra, so that this field is applied.
        init.value = 0.5f;
        ASSERT_EQ(wheel.InitColorWheel(&parent, 200, &init), 1);
        // A mask of 0 does not silence the log: the changing, changed and zoom calls all reach it
        // in the tests below.
        wheel.GetWheelListeners().AddListenerWithMask(&log, 0);
    }
    void TearDown() override {
        // Members are destroyed in reverse order, so log goes before wheel. Taking it off the list
        // here keeps the wheel from holding a pointer to a dead listener.
        wheel.GetWheelListeners().RemoveListener(&log);
        wheel.DestroyWindow();
        parent.DestroyWindow();
    }
    // Turns the position in percent into client pixels. At 200 by 200, x = 50 gives 100 + 50 / 200
    // * 200 = 150, and y = 100 gives 0, as y is subtracted because it points up.
    CPoint Centre() const {
        float x = 0, y = 0;
        wheel.GetColorPosition(&x, &y);
        const ColorWheelState& s = wheel.GetState();
        return CPoint(int(std::lround(s.width / 2 + x / 200 * s.width)), int(std::lround(s.height / 2 - y / 200 * s.height)));
    }
    CWnd parent;
    CWOX_ColorWheel wheel;
    CWOX_DIB reticle;
    Log log;
};

TEST_F(ColorWheelTest, SetUpRefusesWhatItDoesNotKnow) {
    Make(200, 200);
    // A null description is refused even on a wheel that is already set up.
    EXPECT_EQ(wheel.InitColorWheel(nullptr, 1, nullptr), 0);
    CWOX_ColorWheel other;
    ColorWheelInit init;
    init.setupFlags = WOXCW_OPT_SUBCLASS;
    EXPECT_EQ(other.InitColorWheel(&parent, 999, &init), 0); // no such dialog item
    EXPECT_FALSE(wheel.LoadReticle(2, &reticle, nullptr));
    EXPECT_FALSE(wheel.LoadReticle(1, nullptr, nullptr));
    // Index 2 is the line colour; 0 and 3 are refused.
    EXPECT_FALSE(wheel.SetWheelColor(3, 0));
    EXPECT_FALSE(wheel.SetWheelColor(0, 0));
    EXPECT_TRUE(wheel.SetWheelColor(2, RGB(1, 1, 1)));
    EXPECT_EQ(wheel.GetState().lineColor, RGB(1, 1, 1));
    // The reticle starts centred on the wheel centre.
    float x = 1, y = 1;
    wheel.GetColorPosition(&x, &y);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    // Values are held between 0 and 1, and NaN is stored as 0.
    const struct {
        float value, stored;
    } values[] = {{0.5f, 0.5f}, {-1.f, 0.f}, {2.f, 1.f}, {0.f, 0.f}, {NAN, 0.f}};
    for (const auto& v : values) {
        wheel.SetValue(v.value);
        EXPECT_EQ(wheel.GetState().value, v.stored) << v.value;
    }
}

// Up is hue 0, left 90, down 180 and right 270. The limit lies a little past the rim: 100.9 is
// taken and kept as it is, 101 is refused, and so is NaN.
TEST_F(ColorWheelTest, PositionsInPercentAndHueSaturation) {
    Make(200, 200);
    const struct {
        float x, y;
        bool taken;
        float hue, saturation;
    } cases[] = {
        {0, 100, true, 0, 100},     {-50, 0, true, 90, 50},  {0, -100, true, 180, 100}, {100, 0, true, 270, 100},
        {100.9f, 0, true, 270, 100.9f}, {101, 0, false, 0, 0}, {0, -101, false, 0, 0},  {NAN, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wheel.SetColorPosition(c.x, c.y), c.taken) << c.x << "," << c.y;
        if (!c.taken)
            continue;
        float x = 0, y = 0, hue = 0, saturation = 0;
        wheel.GetColorPosition(&x, &y);
        EXPECT_NEAR(x, c.x, 1e-3);
        EXPECT_NEAR(y, c.y, 1e-3);
        EXPECT_TRUE(wheel.GetHueSaturation(&hue, &saturation));
        EXPECT_NEAR(hue, c.hue, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(saturation, c.saturation, 1e-3);
    }
    EXPECT_TRUE(wheel.SetHueSaturation(90, 50)); // halfway between the centre and the left rim
    float x = 0, y = 0;
    wheel.GetColorPosition(&x, &y);
    EXPECT_NEAR(x, -50, 1e-3);
    EXPECT_NEAR(y, 0, 1e-3);
    // False does not mean unchanged here: the reticle has moved, but to saturation 100 instead of
    // 150. SetColorPosition refuses such a point instead.
    EXPECT_FALSE(wheel.SetHueSaturation(0, 150)); // limited to the rim
    wheel.GetColorPosition(&x, &y);
    EXPECT_NEAR(y, 100, 1e-3);
    EXPECT_EQ(log.changing + log.changed, 0); // the position interface tells nobody
}

TEST_F(ColorWheelTest, DraggingTheReticleNotifiesAndStopsAtTheRim) {
    Make(200, 200);
    // The drag starts only from a press on the reticle, so the test asks where it is and presses
    // there.
    const CPoint start = Centre();
    ASSERT_EQ(start, CPoint(100, 100));
    wheel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
    EXPECT_EQ(wheel.GetState().dragState, 2u);
    EXPECT_TRUE(wheel.GetFlags() & WOXCTRL_FLG_PRESSED);
    // 30 pixels left of the centre with a radius of 100 is x = -30, which is hue 90 and saturation
    // 30.
    wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x - 30, start.y));
    EXPECT_EQ(log.changing, 1);
    float hue = 0, saturation = 0;
    wheel.GetHueSaturation(&hue, &saturation);
    EXPECT_NEAR(hue, 90, 0.5);
    EXPECT_NEAR(saturation, 30, 0.6);
    wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x, 2)); // beyond the top rim... nearly
    wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x, 0));
    // The point is 90 right of and 90 above the centre, about 127 away. The distance is cut to 100
    // and the direction kept: 45 degrees clockwise from the top is hue 360 - 45 = 315.
    wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 10)); // outside the disc: onto the rim
    wheel.GetHueSaturation(&hue, &saturation);
    EXPECT_NEAR(saturation, 100, 0.01);
    EXPECT_NEAR(hue, 315, 0.5);
    wheel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(190, 10));
    EXPECT_EQ(log.changed, 1);
    EXPECT_EQ(wheel.GetState().dragState, 1u);
    EXPECT_FALSE(wheel.GetFlags() & WOXCTRL_FLG_PRESSED);

    // A press beside the reticle drags nothing and the release tells nobody.
    const CPoint now = Centre();
    // The reticle now sits near (171, 29), far from this press.
    wheel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 100));
    wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 100));
    wheel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(60, 100));
    EXPECT_EQ(Centre(), now);
    EXPECT_EQ(log.changed, 1);
    // One call for the first move and three for the moves towards the rim; the moves after the
    // press beside the reticle add none.
    EXPECT_EQ(log.changing, 4);
    EXPECT_FALSE(wheel.GetFlags() & WOXCTRL_FLG_PRESSED);
}

TEST_F(ColorWheelTest, ListenersCannotMoveTheReticleWhileTold) {
    Make(200, 200);
    log.tryMove = true;
    // The press on the centred reticle is needed to begin a drag, since a plain move would notify
    // nobody and leave moveAnswer at -1.
    wheel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 100));
    EXPECT_EQ(log.moveAnswer, 0);
    wheel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(120, 100));
    log.tryMove = false;
    EXPECT_TRUE(wheel.SetColorPosition(0, 0)); // outside a notification it is taken
}

TEST_F(ColorWheelTest, TwoDoubleClicksReturnTheReticle) {
    Make(200, 200);
    ASSERT_TRUE(wheel.SetColorPosition(40, -20));
    // The first double-click centres the reticle and remembers (40, -20), the second goes back
    // there. The point (5, 5) lies outside the disc, so the place of the click does not matter,
    // and both clicks report a finished change.
    wheel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    float x = 1, y = 1;
    wheel.GetColorPosition(&x, &y);
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, 0, 1e-4);
    wheel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    wheel.GetColorPosition(&x, &y);
    EXPECT_NEAR(x, 40, 1e-3);
    EXPECT_NEAR(y, -20, 1e-3);
    EXPECT_EQ(log.changed, 2);
}

TEST_F(ColorWheelTest, WheelTurnsZoomTurnHueAndScaleTheRadius) {
    Make(200, 200, WOXCW_FLG_MOUSE_WHEEL_Y_INCREASE | WOXCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION |
                       WOXCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION);
    // This message carries the turn in the low word of wParam and the keys in lParam, unlike
    // WM_MOUSEWHEEL. A negative turn is cut to 16 bits there and has to be read back as signed.
    auto turn = [&](UINT keys, int delta) { wheel.SendMessage(WM_WOX_WHEEL, MAKEWPARAM(delta, 0), keys); };
    turn(0, 120);
    EXPECT_EQ(wheel.GetZoom(), 1.f); // never below 1
    // Taken after the turn that met the lower limit, so the comparison below counts the next notch
    // alone.
    const int zoomed = log.zoomed;
    turn(0, -120);
    EXPECT_NEAR(wheel.GetZoom(), 1.01f, 1e-6);
    EXPECT_EQ(log.zoomed, zoomed + 1);
    turn(0, 120);
    EXPECT_NEAR(wheel.GetZoom(), 1.f, 1e-6);
    turn(MK_LBUTTON, -120); // a held button: nothing
    EXPECT_NEAR(wheel.GetZoom(), 1.f, 1e-6);

    // Saturation 60 at zoom 1.5: a backward notch (zoom 1.51, 100 / 1.51 = 66.2) is applied.
    turn(0, -6000);
    ASSERT_NEAR(wheel.GetZoom(), 1.5f, 1e-5);
    const struct {
        float saturation;
        bool applied;
    } zooms[] = {{60, true}, {67, false}};
    for (const auto& z : zooms) {
        // The first case leaves the zoom at 1.51, so it is turned back to 1.5 before the next. The
        // bound of 1.5001 leaves room for float rounding.
        while (wheel.GetZoom() > 1.5001f)
            turn(0, 120);
        // 67 at zoom 1.5 lies beyond the rim: the reticle stops there, at 66.7.
        EXPECT_EQ(wheel.SetHueSaturation(30, z.saturation), z.applied);
        // The second case sits at 66.7, but zoom 1.51 can show no more than 66.2. The notch is
        // refused, as it would have to change the colour under the reticle.
        turn(0, -120);
        EXPECT_NEAR(wheel.GetZoom(), z.applied ? 1.51f : 1.5f, 1e-4) << z.saturation;
        float hue = 0, saturation = 0;
        wheel.GetHueSaturation(&hue, &saturation);
        EXPECT_NEAR(saturation, std::min(z.saturation, 100.f / 1.5f), 0.01); // the colour under the reticle stays
        EXPECT_NEAR(hue, 30, 0.01);
    }

    // Shift: one degree counter-clockwise per notch, from the stored hue at saturation 0.
    ASSERT_TRUE(wheel.SetHueSaturation(100, 0));
    turn(MK_SHIFT, 120);
    float hue = 0, saturation = 0;
    wheel.GetHueSaturation(&hue, &saturation);
    EXPECT_NEAR(hue, 101, 1e-3);
    ASSERT_TRUE(wheel.SetHueSaturation(200, 40));
    turn(MK_SHIFT, -120);
    wheel.GetHueSaturation(&hue, &saturation);
    EXPECT_NEAR(hue, 199, 1e-2);
    EXPECT_NEAR(saturation, 40, 1e-2);

    // Ctrl: 1.5 % farther along the recorded direction; nothing without a direction's x part.
    ASSERT_TRUE(wheel.SetHueSaturation(270, 40)); // on the right: direction recorded by the hue step
    // One step forward and one back restore hue 270 but leave a recorded direction, which the Ctrl
    // step needs.
    turn(MK_SHIFT, 120);
    turn(MK_SHIFT, -120);
    float x0 = 0, y0 = 0;
    wheel.GetColorPosition(&x0, &y0);
    turn(MK_CONTROL, 120);
    float x1 = 0, y1 = 0;
    wheel.GetColorPosition(&x1, &y1);
    // Comparing the ratio of the two distances keeps the check independent of the zoom of 1.5
    // still in force.
    EXPECT_NEAR(std::hypot(x1, y1) / std::hypot(x0, y0), 1.015, 2e-3);
}

TEST_F(ColorWheelTest, UnmanagedPaintShowsASquareDiscInTheTopLeftCorner) {
    Make(120, 80, WOXCW_FLG_MARK_FUNDAMENTAL_COLORS, WOXCW_OPT_SET_L_VALUE);
    // The centred reticle covers about rows and columns 35 to 45, clear of the points sampled
    // below.
    wheel.SetColorPosition(0, 0);
    wheel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // The state holds the side of the square, the smaller of 120 and 80, not the size of the
    // window.
    EXPECT_EQ(wheel.GetState().width, 80);
    EXPECT_EQ(wheel.GetState().height, 80);
    CWOX_DIB disc;
    // The reference disc needs the same value and background as the control, otherwise no pixel
    // would match.
    ASSERT_TRUE(RenderColorWheelDisc(disc, 80, 80, 1.f, 0.5f, RGB(20, 20, 20)));
    HDC dc = ::GetDC(wheel.GetSafeHwnd());
    ASSERT_NE(dc, nullptr);
    // These points avoid the reticle and the marks, so the bare disc shows there.
    for (const POINT p : {POINT{40, 20}, POINT{20, 40}, POINT{60, 55}, POINT{30, 65}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), PixelOf(disc, p.x, p.y)) << p.x << "," << p.y;
    EXPECT_EQ(GetPixel(dc, 40, 40), RGB(0, 0, 255)); // the reticle at the centre
    EXPECT_EQ(GetPixel(dc, 40, 1), RGB(0, 255, 0));  // the tick mark pointing up (rows 0 and 1)
    EXPECT_EQ(GetPixel(dc, 40, 2), PixelOf(disc, 40, 2));
    EXPECT_EQ(GetPixel(dc, 40, 78), RGB(0, 255, 0)); // the short mark pointing down (rows 77 to 80)
    // Column 100 lies beyond the 80 pixel square; a disc centred in the window would show its
    // column 80 there.
    EXPECT_NE(GetPixel(dc, 100, 40), PixelOf(disc, 60, 40)); // right of the square: no disc
    ::ReleaseDC(wheel.GetSafeHwnd(), dc);
}

// Creation and set-up are separate steps: create gives an object without arguments, and setup
// makes it a child window from the description. The id must lead back to the same object, and the
// width is 110 - 10 = 100.
TEST(ColorWheel, TheFactoryMakesItFromADescription) {
    RegisterStandInControlFactories();
    WOXControlFactoryOps ops;
    ASSERT_TRUE(FindControlFactory("CWOX_ColorWheel", &ops));
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    WOXControlDescription d;
    d.rcPlacement = {10, 20, 110, 120};
    d.dwStyle = WS_VISIBLE;
    WOXControlCreateContext context;
    context.pDescription = &d;
    context.pParent = &parent;
    context.nId = 333;
    CWnd* made = ops.create();
    ASSERT_TRUE(ops.setup(made, context));
    EXPECT_EQ(parent.GetDlgItem(333), made);
    EXPECT_EQ(static_cast<CWOX_ColorWheel*>(made)->GetState().width, 100);
    // The window is destroyed first, then the object goes back to the factory that made it.
    made->DestroyWindow();
    ops.destroy(made);
    parent.DestroyWindow();
}

} // namespace

// A repaint of an unchanged wheel shows the picture it composed before; a moved reticle, another
// line colour or another reticle picture are composed anew.
TEST_F(ColorWheelTest, RepaintsShowEveryChangeOfReticleAndLine) {
    Make(80, 80, 0, WOXCW_OPT_SET_L_VALUE);
    // RDW_UPDATENOW paints before the call returns, so the pixels can be read straight afterwards.
    const auto paint = [&] { wheel.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); };
    const auto at = [&](int x, int y) {
        HDC dc = ::GetDC(wheel.GetSafeHwnd());
        const COLORREF c = GetPixel(dc, x, y);
        ::ReleaseDC(wheel.GetSafeHwnd(), dc);
        return c;
    };
    CWOX_DIB disc;
    ASSERT_TRUE(RenderColorWheelDisc(disc, 80, 80, 1.f, 0.5f, RGB(20, 20, 20)));
    ASSERT_TRUE(wheel.SetColorPosition(0, 0));
    paint();
    // (37, 37) is inside the 10 by 10 reticle around (40, 40) but off the horizontal line tested
    // later, so it shows the disc once the reticle has left.
    EXPECT_EQ(at(37, 37), RGB(0, 0, 255)) << "the reticle at the centre";
    paint();
    EXPECT_EQ(at(37, 37), RGB(0, 0, 255)) << "unchanged";
    ASSERT_TRUE(wheel.SetColorPosition(50, 0));
    paint();
    const CPoint moved = Centre();
    EXPECT_EQ(at(37, 37), PixelOf(disc, 37, 37)) << "the old place shows the disc again";
    EXPECT_EQ(at(moved.x, moved.y), RGB(0, 0, 255)) << "the reticle at its new place";
    // The line from the centre towards the reticle takes a new colour.
    ASSERT_EQ(at(44, 40), RGB(0, 255, 0));
    ASSERT_TRUE(wheel.SetWheelColor(2, RGB(255, 255, 0)));
    paint();
    EXPECT_EQ(at(44, 40), RGB(255, 255, 0));
    // Another reticle picture.
    CWOX_DIB red;
    ASSERT_TRUE(red.CreateBlank(10, 10, 24, 0));
    red.Fill(RGB(255, 0, 0));
    ASSERT_TRUE(wheel.LoadReticle(1, &red, nullptr));
    // The position is set again so that the check does not depend on where loading a picture
    // leaves the reticle.
    ASSERT_TRUE(wheel.SetColorPosition(50, 0));
    paint();
    const CPoint again = Centre();
    EXPECT_EQ(at(again.x, again.y), RGB(255, 0, 0));
}
