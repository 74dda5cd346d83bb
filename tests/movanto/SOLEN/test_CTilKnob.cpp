// The legacy rotary knob: wrap of endless knobs, wheel steps and multiples, clicks, the bottom
// gap of the 300-degree scale, double clicks, picture-strip frames, pointer tips and refused
// maxima.
#include "QVTestSupport.h"
#include "SOLEN/CTilKnob.h"
#include "SOLEN/QVBase.h"

#include "ShownMessages.h"

#include <gtest/gtest.h>
#include <win32/userinject.h>

using qvtest::At;

namespace {

class KnobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(parent.Make()); }
    void TearDown() override {
        // The child goes before its parent, and the queue is emptied last so that no message left
        // over reaches the next test.
        knob.DestroyWindow();
        parent.DestroyWindow();
        qvtest::Pump();
    }
    void Make(int maximum, int value, int options, int defaultValue = 0) {
        // The parent sits at the screen's origin, so the knob's middle, (32, 32) in its own
        // coordinates, is (132, 132) on the screen. The cursor checks rely on this.
        ASSERT_TRUE(knob.Create("", WS_CHILD | WS_VISIBLE, RECT{100, 100, 164, 164}, &parent, 8));
        ASSERT_TRUE(knob.Init(8, maximum, defaultValue, kQVKeyColour, value, &parent, options));
    }
    // Gives -1 when no value was reported, which no knob here can hold since their values start at
    // 0.
    int LastSent() const {
        const auto values = parent.Of(QVM_KNOB_VALUE);
        return values.empty() ? -1 : int(values.back().lParam);
    }
    qvtest::RecordingWindow parent;
    CTilKnob knob;
};

// An endless knob wraps by its maximum: 100 + 1 gives 1, 0 - 1 gives 99 and 95 + 30 gives 25. The
// others are held at 0 and the maximum.
TEST_F(KnobTest, EndlessKnobsWrapOthersStopAtTheEnds) {
    const struct {
        int options, maximum, value, delta, want;
    } cases[] = {
        {QVK_ENDLESS, 100, 100, 1, 1},
        {QVK_ENDLESS, 100, 0, -1, 99},
        {QVK_ENDLESS, 100, 95, 30, 25},
        {0, 100, 100, 1, 100},
        {0, 100, 0, -1, 0},
        {0, 100, 50, 10, 60},
    };
    for (const auto& c : cases) {
        Make(c.maximum, c.value, c.options);
        knob.StepValue(c.delta);
        EXPECT_EQ(knob.GetValue(), c.want) << c.value << " + " << c.delta << " options " << c.options;
        // The record runs on through all cases, but neighbouring cases want different values, so a
        // report left from the case before can't pass here.
        EXPECT_EQ(LastSent(), c.want);
        knob.DestroyWindow();
    }
}

// With the multiples style a notch goes to the next multiple of 10, so 23 becomes 30 or 20, and 30
// goes on to 20. Without it the step is plain: 23 + 10 = 33, 1 with Shift, and 95 + 10 is cut to
// 100.
TEST_F(KnobTest, WheelStepsLandOnMultiplesUnderTheirStyle) {
    const struct {
        int options, value;
        bool shift;
        short delta;
        int want;
    } cases[] = {
        {QVK_WHEEL_MULTIPLES, 23, false, 120, 30},
        {QVK_WHEEL_MULTIPLES, 23, false, -120, 20},
        {QVK_WHEEL_MULTIPLES, 30, false, -120, 20},
        {0, 23, false, 120, 33},
        {0, 23, true, -120, 22},
        {0, 95, false, 120, 100},
    };
    for (const auto& c : cases) {
        Make(100, c.value, c.options);
        if (c.shift)
            win32::InjectKey(VK_SHIFT, true);
        // SendMessage goes past the queue, so the injected key has to be pumped through before the
        // wheel message is sent.
        qvtest::Pump();
        // The whole wParam carries the signed delta, unlike WM_MOUSEWHEEL, which has it in the
        // high word.
        EXPECT_EQ(knob.SendMessage(QVM_MOUSEWHEEL, WPARAM(int(c.delta)), 0), 1);
        if (c.shift)
            win32::InjectKey(VK_SHIFT, false);
        qvtest::Pump();
        EXPECT_EQ(knob.GetValue(), c.want) << c.value << " delta " << c.delta;
        knob.DestroyWindow();
    }
}

TEST_F(KnobTest, AClickStepsByOneAndTheNextMovePutsThePointerOnTheKnob) {
    Make(100, 50, 0);
    knob.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(40, 32));
    EXPECT_EQ(knob.GetValue(), 51) << "right of the middle";
    EXPECT_EQ(knob.GetMouseState(), 1);
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(40, 32));
    EXPECT_EQ(knob.GetMouseState(), 2);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Value 51 of 100 on the 300-degree scale points almost straight up: (4 - 5g) pi / 3.
    EXPECT_NEAR(cursor.x, 100 + 32, 2);
    // For g = 0.51 the angle is 1.45 pi / 3, about 87 degrees. With a radius of 31 the tip is 1.6
    // pixels right of the middle and 31 above it, which the tolerance of 2 allows.
    EXPECT_NEAR(cursor.y, 100 + 32 - 31, 2);
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(40, 32));
    EXPECT_EQ(knob.GetMouseState(), 0) << "the move the jump caused is ignored";
    EXPECT_EQ(knob.GetValue(), 51);
    knob.SendMessage(WM_LBUTTONUP, 0, At(40, 32));
    knob.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 32));
    EXPECT_EQ(knob.GetValue(), 50) << "left of the middle";
    knob.SendMessage(WM_LBUTTONUP, 0, At(10, 32));
}

TEST_F(KnobTest, DraggingAcrossTheBottomGapDoesNotFlipTheValue) {
    Make(100, 1, 0);
    knob.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 32));
    ASSERT_EQ(knob.GetValue(), 0);
    // These two moves use up the jump of the pointer and the move it causes, as in the click test;
    // only the next one turns the knob.
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 32));
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 32));
    // Straight down and a little right: the far end of the scale, 0.5 away from 0 or more.
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(36, 63));
    EXPECT_EQ(knob.GetValue(), 0);
    EXPECT_EQ(LastSent(), 0) << "sent on every move, also unchanged";
    // From the middle this is 30 left and 24 down, about 219 degrees. By the angle formula of the
    // click test g is (4 - 3.64) / 5 = 0.07, a value near 7.
    knob.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(2, 56));
    EXPECT_GT(knob.GetValue(), 0) << "the near side of the gap is taken";
    EXPECT_LT(knob.GetValue(), 10);
    knob.SendMessage(WM_LBUTTONUP, 0, At(2, 56));
}

TEST_F(KnobTest, DoubleClickTogglesBetweenTheDefaultAndTheValueOfTheLastPress) {
    Make(100, 70, 0, 20);
    knob.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(40, 32)); // remembers 70, steps to 71
    knob.SendMessage(WM_LBUTTONUP, 0, At(40, 32));
    knob.SendMessage(WM_LBUTTONDBLCLK, 0, At(32, 32));
    EXPECT_EQ(knob.GetValue(), 20);
    knob.SendMessage(WM_LBUTTONDBLCLK, 0, At(32, 32));
    // The value from before the press comes back, 70, not the 71 that the press stepped to.
    EXPECT_EQ(knob.GetValue(), 70);
    knob.SendMessage(WM_LBUTTONDBLCLK, 0, At(60, 32));
    EXPECT_EQ(knob.GetValue(), 71) << "a double click in the outer quarter is a press";
    knob.SendMessage(WM_LBUTTONUP, 0, At(60, 32));
}

TEST_F(KnobTest, PictureStripFramesAndPointerTips) {
    Make(100, 0, 0);
    // The frame arithmetic of a strip of 8 x 4 pictures.
    testsupport::ShownMessages shown;
    // The call fails for want of the picture, yet the 8 x 4 layout and the maximum are already in
    // force, and FrameFor below depends on them.
    EXPECT_FALSE(knob.InitPictureStrip(8, 100, 0, "NoSuchKnobStrip", 0, &parent, QVK_PICTURE_STRIP, 8, 4));
    EXPECT_TRUE(shown.Contains("NoSuchKnobStrip.bmp")) << "the missing strip is reported";
    for (int v : {97, 98, 99, 100})
        EXPECT_EQ(knob.FrameFor(v), 31) << v;
    // The expected frames fit v * 32 / 100 rounded down: 96 gives 30.72 and 97 gives 31.04. The
    // maximum would give 32 and is held at 31, the last frame.
    EXPECT_EQ(knob.FrameFor(96), 30);
    EXPECT_EQ(knob.FrameFor(0), 0);
    // Value 0 points to the lower left, the maximum to the lower right.
    const POINT low = knob.PointerTip(0, 64), high = knob.PointerTip(100, 64);
    EXPECT_LT(low.x, 32);
    EXPECT_GT(low.y, 32);
    EXPECT_GT(high.x, 32);
    EXPECT_GT(high.y, 32);
    // The ends of the scale lie at 240 and -60 degrees, mirrored about the vertical, so both tips
    // have the same height.
    EXPECT_EQ(low.y, high.y);
}

TEST_F(KnobTest, MaximaOfZeroOrBelowAreRefused) {
    ASSERT_TRUE(knob.Create("", WS_CHILD | WS_VISIBLE, RECT{0, 0, 64, 64}, &parent, 8));
    EXPECT_FALSE(knob.Init(8, 0, 0, kQVKeyColour, 0, &parent, 0));
    EXPECT_FALSE(knob.Init(8, -5, 0, kQVKeyColour, 0, &parent, 0));
    EXPECT_FALSE(knob.Init(8, 0x10000, 0, kQVKeyColour, 0, &parent, 0)) << "0 as a 16-bit number";
    // The same window takes a valid maximum after three refusals, so a refused Init does not block
    // a later one.
    EXPECT_TRUE(knob.Init(8, 10, 0, kQVKeyColour, 0, &parent, 0));
    knob.UpdateWindow();
}

} // namespace
