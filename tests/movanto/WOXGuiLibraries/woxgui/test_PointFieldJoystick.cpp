// The point field's joysticks, on SDL2 virtual joysticks: DirectInput polling driven tick by tick
// through the polling timer's message (axes as pixel positions, the first button grabbing and
// dragging), the red cross at the polled position, and joystick 1 captured for its messages.
#include "TestSupport.h"
#include "VirtualJoystick.h"
#include "WOXPointField.h"
#include "test_DrawSurface.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

class TopWindow : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_POINTFIELD_NOTIFY)
            notified.push_back(static_cast<int64_t>(wParam) == -1 ? -1 : int(wParam & 0xFFFF));
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<int> notified;
};

// Every event as one line of text, in order.
struct Events : CWOX_PointFieldListener {
    void OnPointButtonDown(const CWOX_Sender&, UINT keys, int x, int y, int index) override {
        log.push_back("down " + std::to_string(keys) + " " + std::to_string(x) + " " + std::to_string(y) +
                      " " + std::to_string(index));
    }
    void OnPointButtonUp(const CWOX_Sender&, UINT keys, int x, int y) override {
        log.push_back("up " + std::to_string(keys) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    void OnPointTracked(const CWOX_Sender&, int x, int y, int index) override {
        log.push_back("tracked " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(index));
    }
    bool OnPointMoved(const CWOX_Sender&, int index) override {
        log.push_back("moved " + std::to_string(index));
        return true;
    }
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(log);
        return taken;
    }
    std::vector<std::string> log;
};

PointFieldPoint At(double x, double y, uint8_t flags) {
    PointFieldPoint p;
    p.x = x;
    p.y = y;
    p.pointFlags = flags;
    return p;
}

class PointFieldJoystick : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::VirtualJoystick::Begin())
            GTEST_SKIP() << "a joystick is attached to this machine";
        ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
        ASSERT_TRUE(field.CreateEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, 200, 200),
                                   &top, 90));
        ASSERT_TRUE(field.SetPlotRect(RECT{10, 10, 110, 110})); // value (50, 50) at pixel (60, 60)
        field.GetPointListeners().AddListenerWithMask(&events, 0);
        Pump();
    }
    void TearDown() override {
        if (field.GetSafeHwnd()) {
            field.GetPointListeners().RemoveListener(&events);
            field.DestroyWindow();
        }
        if (top.GetSafeHwnd())
            top.DestroyWindow();
        Pump();
        joy_.End();
    }

    void Attach() {
        joy_.Attach("Point Field Stick", 2, 2);
        ASSERT_NE(joy_.stick, nullptr);
    }
    void Detach() { joy_.Detach(); }
    // The stick where DirectInput reads the axes as (x, y): its axes run 0 ... 65535.
    void Set(int x, int y, bool first, bool second = false) {
        SDL_LockJoysticks();
        SDL_JoystickSetVirtualAxis(joy_.stick, 0, static_cast<Sint16>(x - 32768));
        SDL_JoystickSetVirtualAxis(joy_.stick, 1, static_cast<Sint16>(y - 32768));
        SDL_JoystickSetVirtualButton(joy_.stick, 0, first);
        SDL_JoystickSetVirtualButton(joy_.stick, 1, second);
        SDL_UnlockJoysticks();
    }
    // One message of the polling timer, as the window's timer would send it.
    void Tick() { field.SendMessage(WM_TIMER, WOXPF_JOYSTICK_TIMER, 0); }

    TopWindow top;
    CWOX_PointField field;
    Events events;
    testsupport::VirtualJoystick joy_;
};

TEST_F(PointFieldJoystick, WithoutAJoystickNothingIsPolledOrCaptured) {
    CWOX_PointField windowless;
    EXPECT_FALSE(windowless.StartJoystickPolling());
    EXPECT_FALSE(windowless.CaptureJoystick());
    EXPECT_FALSE(field.StartJoystickPolling());
    EXPECT_FALSE(field.IsJoystickPolling());
    EXPECT_FALSE(field.CaptureJoystick());
    EXPECT_FALSE(KillTimer(field.GetSafeHwnd(), WOXPF_JOYSTICK_TIMER)); // no timer was left
    field.AddPoint(At(50, 50, WOXPF_POINT_JOYSTICK));
    Tick();
    EXPECT_TRUE(events.Take().empty());

    // A joystick appears: polling starts; the window-less field still refuses.
    Attach();
    EXPECT_FALSE(windowless.StartJoystickPolling());
    ASSERT_TRUE(field.StartJoystickPolling(60000));
    EXPECT_TRUE(field.IsJoystickPolling());
    EXPECT_TRUE(field.StartJoystickPolling()); // already running
    field.StopJoystickPolling();
    EXPECT_FALSE(field.IsJoystickPolling());
    EXPECT_FALSE(KillTimer(field.GetSafeHwnd(), WOXPF_JOYSTICK_TIMER));
}

TEST_F(PointFieldJoystick, PolledButtonGrabsDragsAndReleasesAPoint) {
    Attach();
    field.AddPoint(At(50, 50, WOXPF_POINT_MOUSE | WOXPF_POINT_JOYSTICK)); // pixel (60, 60)
    field.AddPoint(At(20, 80, WOXPF_POINT_MOUSE));                        // pixel (30, 30), mouse only
    field.SetDragArea(RECT{10, 10, 110, 110});
    ASSERT_TRUE(field.SetCatchRadius(20));
    Set(0, 0, false);
    ASSERT_TRUE(field.StartJoystickPolling(60000)); // the ticks below are the test's own
    SetCursorPos(5, 5);

    struct Step {
        int x, y;
        bool button, second;
        std::vector<std::string> want;
        int grab;
        double x0, y0; // point 0 afterwards
    };
    const std::vector<Step> steps = {
        {0, 0, false, false, {}, -1, 50, 50},                             // as the previous sample
        {62, 58, false, false, {}, -1, 50, 50},                           // moving without the button
        {62, 58, true, false, {"down 0 62 58 0"}, 0, 50, 50},             // pressed next to point 0
        {62, 58, true, true, {}, 0, 50, 50},                              // other buttons are not looked at
        {70, 40, true, false, {"moved 0", "tracked 70 40 0"}, 0, 60, 70}, // dragged
        {70, 40, true, false, {}, 0, 60, 70},                             // unchanged
        {200, 5, true, false, {"moved 0", "tracked 110 10 0"}, 0, 100, 100}, // past the ranges
        {200, 5, false, false, {"up 0 200 5"}, -1, 100, 100},                // released
        {31, 29, true, false, {"down 0 31 29 1"}, 1, 100, 100},              // pressed on point 1
        {40, 40, true, false, {"tracked 40 40 1"}, 1, 100, 100},             // not joystick-draggable
        {40, 40, false, false, {"up 0 40 40"}, -1, 100, 100},
        {90, 90, true, false, {"down 0 90 90 -1"}, -1, 100, 100}, // pressed far from both
        {95, 95, true, false, {}, -1, 100, 100},                  // no grab: nothing to drag
        {95, 95, false, false, {"up 0 95 95"}, -1, 100, 100},
    };
    for (size_t s = 0; s < steps.size(); ++s) {
        const Step& step = steps[s];
        Set(step.x, step.y, step.button, step.second);
        Tick();
        EXPECT_EQ(events.Take(), step.want) << "step " << s;
        EXPECT_EQ(field.GetGrabIndex(), step.grab) << "step " << s;
        const PointFieldValue v = field.GetPointValue(0);
        EXPECT_DOUBLE_EQ(v.x, step.x0) << "step " << s;
        EXPECT_DOUBLE_EQ(v.y, step.y0) << "step " << s;
        const PointFieldValue at = field.GetJoystickPosition();
        EXPECT_EQ(at.x, float(step.x)) << "step " << s;
        EXPECT_EQ(at.y, float(step.y)) << "step " << s;
    }
    EXPECT_DOUBLE_EQ(field.GetPointValue(1).x, 20);
    EXPECT_DOUBLE_EQ(field.GetPointValue(1).y, 80);
    // Each drag step was sent to the top-level window; grabs and releases are not.
    EXPECT_EQ(top.notified, (std::vector<int>{0, 0, 1}));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 5); // a joystick grab leaves the mouse cursor alone
    EXPECT_EQ(cursor.y, 5);
}

TEST_F(PointFieldJoystick, ALostJoystickEndsEachStepQuietly) {
    Attach();
    field.AddPoint(At(50, 50, WOXPF_POINT_JOYSTICK));
    Set(60, 60, false);
    ASSERT_TRUE(field.StartJoystickPolling(60000));
    Set(60, 60, true);
    Tick();
    EXPECT_EQ(events.Take(), (std::vector<std::string>{"down 0 60 60 0"}));
    Detach();
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_TRUE(events.Take().empty());
    EXPECT_TRUE(field.IsJoystickPolling()); // retried at every tick
    EXPECT_EQ(field.GetGrabIndex(), 0);
    // Destroying the window ends the timer; the field gives the device back with itself.
    field.GetPointListeners().RemoveListener(&events);
    field.DestroyWindow();
}

TEST_F(PointFieldJoystick, TheCrossIsDrawnAtThePolledPositionOnlyWhilePolling) {
    Attach();
    field.SetCanvasRect(RECT{0, 0, 120, 120});
    field.SetBackgroundColor(RGB(0, 0, 90));
    const COLORREF red = RGB(255, 0, 0), back = RGB(0, 0, 90);
    auto paint = [&](int x, int y, std::vector<COLORREF> want) {
        const POINT probes[] = {{x - 8, y}, {x + 8, y},     {x, y - 8}, {x, y + 8},
                                {x, y},     {x - 5, y - 5}, {x + 14, y}};
        drawtest::Surface s(120, 120);
        field.PaintTo(s.dc());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(s.At(probes[i].x, probes[i].y), want[i]) << x << "," << y << " probe " << i;
    };
    const std::vector<COLORREF> cross = {red, red, red, red, red, back, back};
    const std::vector<COLORREF> none(7, back);

    field.SetFieldFlags(WOXPF_FLG_JOYSTICK_CROSS);
    paint(50, 70, none); // not polling yet
    Set(50, 70, false);
    ASSERT_TRUE(field.StartJoystickPolling(60000));
    Tick();
    paint(50, 70, cross);
    Set(30, 85, true);
    Tick();
    paint(30, 85, cross);
    field.SetFieldFlags(WOXPF_FLG_JOYSTICK_CROSS | WOXPF_FLG_LAYERED);
    field.SetLayerRect(RECT{0, 0, 120, 120});
    paint(30, 85, std::vector<COLORREF>(5, red)); // laid over the composed layers
    field.SetFieldFlags(0);
    paint(30, 85, none);
    field.SetFieldFlags(WOXPF_FLG_JOYSTICK_CROSS);
    field.StopJoystickPolling();
    paint(30, 85, none);
}

// Joystick 1 captured for the window: the platform's messages arrive from its polling thread,
// so this waits for them (not for a time).
TEST_F(PointFieldJoystick, ACapturedJoystickMovesAGrabbedPointByItsMessages) {
    Attach();
    Set(32768, 32768, false);
    field.AddPoint(At(75, 75, WOXPF_POINT_JOYSTICK)); // pixel (85, 35)
    ASSERT_TRUE(field.CaptureJoystick(10));
    CWOX_PointField other;
    ASSERT_TRUE(other.CreateEx(0, "Static", "", WS_CHILD, CRect(0, 0, 50, 50), &top, 91));
    EXPECT_FALSE(other.CaptureJoystick(10)); // held by the first field

    auto awaitLog = [&](size_t count) {
        for (int waits = 0; waits < 100 && events.log.size() < count; ++waits) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
            Pump();
        }
        return events.Take();
    };
    // The button's message comes before the move's, so the grab happens at the last position
    // (none yet: value (0, 100) at pixel (10, 10), within the catch radius). Raw (49152, 16384)
    // of 0 ... 65535 is then the value pair (75.001, 25.000); the value axis grows upwards, so
    // the pixel is (85, 35).
    Set(49152, 16384, true);
    EXPECT_EQ(awaitLog(3), (std::vector<std::string>{"down 0 10 10 0", "moved 0", "tracked 85 35 0"}));
    const PointFieldValue raw = field.GetJoystickPosition();
    EXPECT_FLOAT_EQ(raw.x, float(49152.0 / 65535.0 * 100.0));
    EXPECT_FLOAT_EQ(raw.y, float(16384.0 / 65535.0 * 100.0));
    Set(49152, 16384, false);
    EXPECT_EQ(awaitLog(1), (std::vector<std::string>{"up 0 85 35"}));
    EXPECT_EQ(field.GetGrabIndex(), -1);

    field.ReleaseJoystick();
    EXPECT_TRUE(other.CaptureJoystick(10));
    other.ReleaseJoystick();
    other.DestroyWindow();
}

} // namespace
