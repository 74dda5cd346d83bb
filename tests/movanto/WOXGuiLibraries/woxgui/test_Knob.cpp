// The knob: its angle rule, the user's clicks, drags, double clicks and wheel turns, creation
// from a description, and its captured pixels judged by numpy.
#include "WOXKnob.h"

#include "WOXControlFactory.h"
#include "WOXHoverReport.h"

#include "TestSupport.h"
#include "win32/present.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <vector>

namespace {

// Reads the raw value at the moment of each value notification, so a store that is corrected
// straight afterwards still shows up. The casts hold only while the owner behind the sender is a
// knob.
struct CodeLog : CWOXPropertyChangedListener {
    void PropertyChanged(const CWOX_Sender& sender, int code) override {
        if (code == WOX_PROPERTY_VALUE)
            values.push_back(static_cast<CWOX_Knob*>(static_cast<CWOX_ControlBase*>(sender.GetOwner()))->GetValueRaw());
    }
    std::vector<int> values;
};

// Owns a visible parent window and the knobs placed on it. The knobs sit behind unique_ptr, so a
// reference from Add stays valid when the vector grows.
class KnobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "knobs", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    }
    void TearDown() override {
        // The knobs go while their parent window still exists; left to the fixture's destructor,
        // they would outlive it.
        knobs.clear();
        parent.DestroyWindow();
    }
    // Creates a knob through a description, the face taken from the top left of the skin at the
    // knob's own size. The maximum, value and default go in through the same description.
    CWOX_Knob& Add(RECT rect, DWORD style, int maximum, int value, int defaultValue, UINT id,
                   const CWOX_DIB* skin = nullptr) {
        knobs.push_back(std::make_unique<CWOX_Knob>());
        CWOX_Knob& k = *knobs.back();
        KnobDescription d;
        d.flags = WOXKNOB_DESC_CREATE | WOXKNOB_DESC_PLACE | WOXKNOB_DESC_INIT;
        d.windowStyle = WS_CHILD | WS_VISIBLE;
        d.rect = CWOXRect{rect.left, rect.top, rect.right, rect.bottom};
        d.style = style;
        d.maximum = maximum;
        d.value = value;
        d.defaultValue = defaultValue;
        d.skin = skin;
        const int w = rect.right - rect.left, h = rect.bottom - rect.top;
        d.faceRect = CWOXRect{0, 0, w, h};
        // The extended parts lie to the right of the face in the skin: for a 64-pixel knob the arc
        // spans x 64 to 112 and the pointer 112 to 120, 20 rows high.
        if (style & WOXKNOB_EXTENDED) {
            d.flags |= WOXKNOB_DESC_ARC | WOXKNOB_DESC_POINTER;
            d.arcRect = CWOXRect{w, 0, w + 48, 48};
            d.pointerRect = CWOXRect{w + 48, 0, w + 56, 20};
        }
        // An ASSERT cannot stand here, because it returns without a value and this method returns
        // a reference.
        EXPECT_EQ(k.CreateFromDescription(&parent, id, &d), 1);
        return k;
    }
    // Takes client coordinates. SendMessage returns after the knob has handled the message, so the
    // value can be checked on the next line.
    static LRESULT Send(CWOX_Knob& k, UINT message, int x, int y, WPARAM keys = 0) {
        return k.SendMessage(message, keys, MAKELPARAM(x, y));
    }
    CWnd parent;
    std::vector<std::unique_ptr<CWOX_Knob>> knobs;
};

// A normal knob sweeps 300 degrees from 30 to 330, so 50 of 100 gives 30 + 150 = 180; an endless
// one sweeps the full 360. Values outside the range stop at the ends, and a maximum of 0 gives the
// start angle.
TEST_F(KnobTest, AngleOfTheValue) {
    struct Case {
        DWORD style;
        int maximum, value;
        float want;
    } cases[] = {
        {0, 100, 0, 30},     {0, 100, 100, 330}, {0, 100, 50, 180}, {0, 100, 150, 330},
        {0, 100, -5, 30},    {0, 0, 0, 30},      {WOXKNOB_ENDLESS, 360, 0, 0}, {WOXKNOB_ENDLESS, 360, 360, 360},
        {WOXKNOB_ENDLESS, 0, 5, 0},
    };
    CWOX_Knob& k = Add({0, 0, 40, 40}, 0, 100, 0, 0, 500);
    for (const Case& c : cases) {
        k.SetStyle(c.style);
        // Written straight to the fields, so that 150 and -5 reach the angle rule without passing
        // through SetValue.
        k.MaxValue = c.maximum;
        k.Value = c.value;
        EXPECT_FLOAT_EQ(CWOX_KnobGUIBase::GetKnobAngle(&k), c.want) << c.maximum << ' ' << c.value;
    }
    EXPECT_EQ(CWOX_KnobGUIBase::GetKnobAngle(nullptr), 0.0f);
}

// On this 40-pixel knob a press at x 30 steps up, and one at x 20, the exact middle, steps down.
// At 0 and 100 a further step changes nothing.
TEST_F(KnobTest, ClicksDoubleClicksAndWheelStepTheValue) {
    CWOX_Knob& k = Add({0, 0, 40, 40}, 0, 100, 50, 20, 501);
    struct Step {
        UINT message;
        int x;
        WPARAM keys;
        int start, want;
    } steps[] = {
        {WM_LBUTTONDOWN, 30, 0, 50, 51}, {WM_LBUTTONDOWN, 20, 0, 50, 49}, {WM_LBUTTONDOWN, 5, 0, 0, 0},
        {WM_LBUTTONDOWN, 35, 0, 100, 100}, {WM_LBUTTONDBLCLK, 2, 0, 50, 49}, {WM_LBUTTONDBLCLK, 38, 0, 50, 51},
    };
    for (const Step& s : steps) {
        k.Value = s.start;
        Send(k, s.message, s.x, 20, s.keys);
        // Ends the press, so that the next step does not start inside a drag.
        Send(k, WM_LBUTTONUP, s.x, 20);
        EXPECT_EQ(k.GetValue(), s.want) << s.message << " at " << s.x;
    }
    // A middle double click away from the default restores it, at the default the last value.
    k.Value = 70;
    // This press takes 70 to 71, yet the second double click brings back 70: the value kept is the
    // one from before the press.
    Send(k, WM_LBUTTONDOWN, 30, 20);
    Send(k, WM_LBUTTONUP, 30, 20);
    Send(k, WM_LBUTTONDBLCLK, 20, 20);
    EXPECT_EQ(k.GetValue(), 20);
    Send(k, WM_LBUTTONDBLCLK, 20, 20);
    EXPECT_EQ(k.GetValue(), 70);

    // A plain notch from 95 reaches the maximum of 100, while with Shift it moves by one, to 96. A
    // delta of 0 leaves the value alone, and the message still returns 1.
    struct Wheel {
        int start;
        short delta;
        WPARAM keys;
        int want;
    } wheels[] = {{95, 120, 0, 100}, {95, 120, MK_SHIFT, 96}, {5, -120, 0, 0}, {50, 0, 0, 50}};
    for (const Wheel& w : wheels) {
        k.Value = w.start;
        // The cast to 16 bits keeps a negative delta from spreading its sign over the whole
        // WPARAM; the key flags travel in the LPARAM.
        EXPECT_EQ(k.SendMessage(WM_WOX_WHEEL, WPARAM(uint16_t(w.delta)), LPARAM(w.keys)), 1);
        EXPECT_EQ(k.GetValue(), w.want);
    }
    k.SetStyle(WOXKNOB_ENDLESS);
    k.MaxValue = 360;
    // An endless knob wraps past its ends: 355 + 10 = 365 becomes 5, and 5 - 10 = -5 becomes 355.
    // Exactly 360 stays 360 and does not turn into 0.
    for (auto [start, delta, want] : {std::tuple{355, 10, 5}, {5, -10, 355}, {350, 10, 360}}) {
        k.Value = start;
        k.StepBy(delta);
        EXPECT_EQ(k.GetValue(), want);
    }
}

TEST_F(KnobTest, DragsLinearlyOrAlongTheRim) {
    CWOX_Knob& k = Add({0, 0, 40, 40}, 0, 100, 50, 0, 502);
    Send(k, WM_LBUTTONDOWN, 30, 20); // 51
    // Ten pixels right and five down from the press raise the value by 5, from 51 to 56.
    Send(k, WM_MOUSEMOVE, 40, 25, MK_LBUTTON);
    Send(k, WM_LBUTTONUP, 40, 25);
    EXPECT_EQ(k.GetValue(), 56);
    // Angular: the first move places the cursor, its echo is ignored, then the angle counts.
    k.SetStyle(WOXKNOB_ANGULAR);
    k.Value = 50;
    Send(k, WM_LBUTTONDOWN, 20, 20); // 49
    Send(k, WM_MOUSEMOVE, 21, 20, MK_LBUTTON);
    EXPECT_EQ(k.GetDragMode(), 2);
    // The press left the value at 49 of 100, hence 0.49 of the sweep. The point is converted
    // because GetCursorPos answers in screen coordinates.
    POINT rim = CWOX_Knob::RimPoint(RECT{0, 0, 40, 40}, 0.49, false);
    k.ClientToScreen(&rim);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_LE(std::abs(cursor.x - rim.x), 1);
    EXPECT_LE(std::abs(cursor.y - rim.y), 1);
    // Taken as the echo of the cursor's own jump: it only brings the drag mode from 2 back to 0.
    Send(k, WM_MOUSEMOVE, 20, 2, MK_LBUTTON);
    EXPECT_EQ(k.GetDragMode(), 0);
    // Straight right is 0.8 of the sweep; the single-precision pi leaves it just below 80.
    Send(k, WM_MOUSEMOVE, 38, 20, MK_LBUTTON);
    // Angles run clockwise from the bottom, so right is 270 degrees and (270 - 30) / 300 = 0.8.
    // The result is cut off, not rounded, which gives 79.
    EXPECT_EQ(k.GetValue(), 79);
    // Crossing the gap at the bottom is ignored.
    k.Value = 5;
    // The point lies just right of the bottom, at the high end of the sweep, while 5 is near the
    // low end; following it would throw the value across almost the whole range.
    Send(k, WM_MOUSEMOVE, 22, 39, MK_LBUTTON);
    EXPECT_EQ(k.GetValue(), 5);
    Send(k, WM_LBUTTONUP, 22, 39);
    // The centre has no direction, and it counts as the middle of the sweep.
    EXPECT_DOUBLE_EQ(CWOX_Knob::AngleFraction(0, 0, false), 0.5);
}

TEST_F(KnobTest, SetValueClampsAndReportsEachStore) {
    CWOX_Knob& k = Add({0, 0, 40, 40}, 0, 100, 10, 0, 503);
    CodeLog log;
    k.AddListenerWithMask(&log, 0);
    k.SetValue(150, false);
    // The value is stored first and limited afterwards, and both stores are reported, so a
    // listener can see 150 on a knob whose maximum is 100.
    EXPECT_EQ(log.values, (std::vector<int>{150, 100}));
    log.values.clear();
    k.SetValue(100, false);
    EXPECT_TRUE(log.values.empty());
    k.SetValue(-4, false);
    EXPECT_EQ(k.GetValue(), 0);
    // The knob lives until TearDown but the log ends with this test, so it has to be taken off the
    // listener list here.
    k.RemoveListener(&log);
    // A description without parent or record, or an absent dialog item, fails.
    CWOX_Knob other;
    KnobDescription d;
    EXPECT_EQ(other.CreateFromDescription(nullptr, 1, &d), 0);
    EXPECT_EQ(other.CreateFromDescription(&parent, 1, nullptr), 0);
    d.flags = WOXKNOB_DESC_ATTACH;
    EXPECT_EQ(other.CreateFromDescription(&parent, 4242, &d), 0);
    d.flags = 0;
    EXPECT_EQ(other.CreateFromDescription(&parent, 1, &d), 0); // no painter
    RegisterStandInControlFactories();
    EXPECT_TRUE(IsControlFactoryRegistered("CWOX_Knob"));
}

TEST_F(KnobTest, HoverReportsFollowTheLibrarySwitch) {
    CWOX_Knob& k = Add({0, 0, 40, 40}, 0, 100, 10, 0, 504);
    MSG msg;
    // Empties the parent's queue of earlier knob messages, so that a report found below comes from
    // the move just sent.
    while (PeekMessage(&msg, parent.GetSafeHwnd(), WM_WOX_KNOB_VALUE, WM_WOX_HOVER, PM_REMOVE)) {
    }
    for (bool on : {false, true}) {
        SetHoverReportSwitch(on);
        Send(k, WM_MOUSEMOVE, 7, 9);
        const bool got = PeekMessage(&msg, parent.GetSafeHwnd(), WM_WOX_HOVER, WM_WOX_HOVER, PM_REMOVE);
        EXPECT_EQ(got, on);
        if (got) {
            EXPECT_EQ(msg.wParam, WPARAM(504));
            // The report carries x in the high word and y in the low word, the reverse of
            // MAKELPARAM.
            EXPECT_EQ(msg.lParam, LPARAM((7 << 16) | 9));
        }
    }
    // The switch is shared by the whole library, so it is left off for the tests that follow.
    SetHoverReportSwitch(false);
}

// The indicator and the extended knob's arc, face and pointer, from the capture.
TEST_F(KnobTest, CapturedKnobsFollowTheGeometry) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 with numpy and PIL judges the pixels";
    testsupport::ScopedTempDir dir;
    std::ofstream out(dir.file("knobs.txt"));
    struct Plain {
        int value, maximum, defaultValue;
        DWORD style;
    } plains[] = {{0, 100, 50, 0}, {100, 100, 50, 0}, {50, 100, 50, 0}, {73, 100, 50, 0}, {90, 360, 0,
                                                                                             WOXKNOB_ENDLESS}};
    UINT id = 520;
    int x = 0;
    for (const Plain& p : plains) {
        CWOX_Knob& k = Add({x, 0, x + 48, 48}, p.style, p.maximum, p.value, p.defaultValue, id++);
        // One line per knob for the script: kind, position, size, centre within the knob,
        // indicator inset, value, maximum, default and the endless flag.
        out << "plain " << x << " 0 48 48 24 24 " << k.GetPainter()->GetIndicatorInset() << ' ' << p.value << ' '
            << p.maximum << ' ' << p.defaultValue << ' ' << ((p.style & WOXKNOB_ENDLESS) ? 1 : 0) << '\n';
        k.GetPainter()->FaceColor = WOXColor(100, 100, 100);
        x += 56;
    }
    // An inset beyond the radius draws no indicator.
    CWOX_Knob& none = Add({300, 100, 340, 140}, 0, 100, 10, 0, id++);
    // The radius is 20, so an inset of 30 leaves no room. The surface is rendered directly, and
    // each of its pixels must then be the face colour.
    none.SetIndicatorInset(30);
    none.GetPainter()->FaceColor = WOXColor(100, 100, 100);
    none.RenderToSurface();

    CWOX_DIB skin;
    ASSERT_TRUE(skin.CreateBlank(64 + 56, 64, 24, 0));
    for (int yy = 0; yy < 64; ++yy)
        for (int xx = 0; xx < 120; ++xx) {
            // Each part gets one solid colour, face blue, arc red and pointer green, so that the
            // capture shows which part a pixel came from.
            const COLORREF c = xx < 64 ? RGB(0, 0, 255) : xx < 112 ? RGB(255, 0, 0) : RGB(0, 255, 0);
            // At 24 bits a pixel takes three bytes, stored as blue, green, red.
            uint8_t* p = skin.GetRowPointer(yy) + xx * 3;
            p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        }
    x = 0;
    for (auto [value, maximum, style] : {std::tuple{0, 100, 0u}, {50, 100, 0u}, {100, 100, 0u}, {37, 100, 0u},
                                         {300, 360, unsigned(WOXKNOB_ENDLESS)}}) {
        Add({x, 100, x + 64, 164}, WOXKNOB_EXTENDED | style, maximum, value, 0, id++, &skin);
        out << "extended " << x << " 100 64 64 32 32 " << value << ' ' << maximum << ' '
            << ((style & WOXKNOB_ENDLESS) ? 1 : 0) << " 48 48 8 20\n";
        x += 72;
        if (x + 64 > 300)
            break;
    }
    // Flushes the geometry to disk before the script reads it.
    out.close();
    // Has any pending paint of the parent done before the capture.
    parent.UpdateWindow();
    CDC* dc = none.GetControlRC().GetDC();
    ASSERT_NE(dc, nullptr);
    for (int yy = 0; yy < 40; ++yy)
        for (int xx = 0; xx < 40; ++xx)
            ASSERT_EQ(GetPixel(dc->GetSafeHdc(), xx, yy), RGB(100, 100, 100));
    const std::string capture = dir.file("knobs.png");
    ASSERT_TRUE(win32::CaptureWindow(parent.GetSafeHwnd(), capture));
    const std::string script =
        std::string(MOVANTO_SOURCE_DIR) + "/tests/movanto/WOXGuiLibraries/woxgui/scripts/check_knob.py";
    std::string said;
    EXPECT_EQ(testsupport::RunCommand(python + " '" + script + "' '" + capture + "' '" + dir.file("knobs.txt") +
                                          "' 2>&1",
                                      &said),
              0)
        << said;
    // The error stream is merged into the output, so even a warning printed by a successful run
    // fails here.
    EXPECT_EQ(said, "ok\n");
}

} // namespace
