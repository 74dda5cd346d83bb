// The legacy fader against a recording parent: the scroll codes and the step protocol of drags,
// page steps, double clicks, the wheel, SetPos during a drag, degenerate ranges, refused set-ups
// and the pixels of its drawing.
#include "QVTestSupport.h"
#include "SOLEN/QV_Fader.h"

#include "DibSurface.h"

#include <gtest/gtest.h>
#include <win32/userinject.h>

using qvtest::At;
using qvtest::Sent;

namespace {

constexpr int kId = 77;

// Each test sets up its own fader on a recording parent, mostly through Make, and drives it with
// Down, Move and Up. These send straight to the window, so their effects are there when the call
// returns.
class FaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.Make());
        // The first 200 columns are the background; the rest is magenta, so a copy taken from too
        // far right would show.
        qvtest::MakeSheet(sheet, 300, 40, [](int x, int) { return x < 200 ? 0x204060u : 0xFF00FFu; });
        // Three 20-pixel thumbs lie side by side, told apart by colour: grey, then green, which is
        // drawn at the default value, then red.
        qvtest::MakeSheet(thumbs, 60, 20, [](int x, int y) {
            if (y == 0 && x % 20 == 0)
                return 0xFF00FFu; // a keyed corner in each thumb
            return x < 20 ? 0xE0E0E0u : x < 40 ? 0x00C000u : 0xC00000u;
        });
    }
    void TearDown() override {
        // Several tests destroy the fader themselves, so there may be no window left here.
        fader.DestroyWindow();
        parent.DestroyWindow();
        qvtest::Pump();
    }
    // A horizontal fader 200 x 20 with 20-pixel thumbs: track end H = 190, half thumb F = 10.
    void Make(int flags, int maximum = 180, int position = 0, int defaultValue = 0) {
        ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 210, 30}, &parent, kId));
        // With the default maximum of 180 the thumb has 190 - 10 = 180 pixels to travel, so one
        // pixel is one value and the thumb's centre is the position + 10. The numbers in the tests
        // rest on this.
        ASSERT_TRUE(fader.Init(kId, maximum, defaultValue, position, &parent, &sheet, &thumbs, flags, 0, 0,
                               200, 20, 20, 20));
    }
    void Down(int x, int y = 10) { fader.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    void Move(int x, int y = 10) { fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
    // Pumping after the release lets anything that was posted reach the recorder before a test
    // looks at it.
    void Up(int x, int y = 10) {
        fader.SendMessage(WM_LBUTTONUP, 0, At(x, y));
        qvtest::Pump();
    }

    qvtest::RecordingWindow parent;
    QV_Fader fader;
    CDIB sheet, thumbs;
};

TEST_F(FaderTest, DragsReportScrollCodesAndComeBackOnlyPastTheTrackEnd) {
    Make(QVF_HORIZONTAL, 180, 90);
    ASSERT_EQ(fader.GetThumbCentre(), 100) << "F + (H - F) * 90 / 180";
    // The press has to hit the thumb to start a drag; beside it, it would be a page step.
    Down(100);
    ASSERT_TRUE(fader.IsDragging());
    ASSERT_EQ(parent.Of(QVM_FADER_DRAGSTART).size(), 1u);
    // The thumb was taken at its centre, so the position is x - 10, held between 0 and 180: 150
    // gives 140, 180 gives 170 and 60 gives 50. Each row goes on from the one before, all in one
    // drag.
    const struct {
        int x;
        int position, code;
    } steps[] = {
        {150, 140, 0}, // 50 pixels: 50 values (one per pixel)
        {250, 180, 6}, // past the right end: clamped, code 6
        {220, 180, 6}, // still beyond: the thumb stays at the end
        {180, 170, 0}, // back inside only once the mouse is back past the end
        {-100, 0, 7},  // past the left end
        {5, 0, 7},     // the drag pixel still left of F
        {60, 50, 0},
    };
    for (const auto& s : steps) {
        parent.sent.clear();
        Move(s.x);
        EXPECT_EQ(fader.GetPos(), s.position) << "x " << s.x;
        const auto scrolls = parent.Of(WM_HSCROLL);
        ASSERT_EQ(scrolls.size(), 1u) << "x " << s.x;
        EXPECT_EQ(LOWORD(scrolls[0].wParam), s.code) << "x " << s.x;
        // The position travels in the upper 16 bits and is read back as a signed number.
        EXPECT_EQ(short(HIWORD(scrolls[0].wParam)), s.position);
        EXPECT_EQ(parent.Messages(), (std::vector<UINT>{WM_HSCROLL, QVM_FADER_HPOS}))
            << "every step, changed or not";
    }
    parent.sent.clear();
    Up(60);
    EXPECT_FALSE(fader.IsDragging());
    const auto order = parent.Messages();
    // The order matters to a parent: the final scroll comes first, then the end of the drag with
    // the value, and the button message last.
    ASSERT_EQ(order, (std::vector<UINT>{WM_HSCROLL, QVM_FADER_DRAGEND, WM_LBUTTONUP}));
    EXPECT_EQ(LOWORD(parent.sent[0].wParam), 4) << "thumb position";
    EXPECT_EQ(parent.sent[1].lParam, 50);
}

TEST_F(FaderTest, StepModeReportsEveryUnitStep) {
    // Horizontal: QVM_FADER_HPOS once per unit, each with the new value, no WM_HSCROLL.
    Make(QVF_HORIZONTAL | QVF_STEP_MODE, 180, 10);
    Down(fader.GetThumbCentre());
    parent.sent.clear();
    Move(fader.GetThumbCentre() + 3);
    EXPECT_EQ(fader.GetPos(), 13);
    const auto hpos = parent.Of(QVM_FADER_HPOS);
    ASSERT_EQ(hpos.size(), 3u);
    // All three messages carry the final value 13, not 11, 12 and 13, so a parent has to count
    // them to follow the steps.
    for (const Sent& s : hpos)
        EXPECT_EQ(s.lParam, 13);
    EXPECT_TRUE(parent.Of(WM_HSCROLL).empty());
    Up(0);
    // The window has to go before Make can create the next one on the same object.
    fader.DestroyWindow();

    // Reporting vertically: begin, the steps as WM_VSCROLL + VPOS, end; nothing between for no change.
    Make(QVF_HORIZONTAL | QVF_STEP_MODE | QVF_REPORT_VERTICAL, 180, 10);
    Down(fader.GetThumbCentre());
    const int start = fader.GetThumbCentre();
    parent.sent.clear();
    Move(start - 2);
    EXPECT_EQ(parent.Messages(), (std::vector<UINT>{QVM_FADER_STEPS_BEGIN, WM_VSCROLL, QVM_FADER_VPOS,
                                                    WM_VSCROLL, QVM_FADER_VPOS, QVM_FADER_STEPS_END}));
    // The opening message announces how many steps follow, without a sign: moving 2 pixels to the
    // left still gives 2.
    EXPECT_EQ(parent.sent[0].lParam, 2);
    parent.sent.clear();
    // Only y changes, which a horizontal fader does not follow, so the frame of begin and end
    // arrives with a count of 0.
    Move(start - 2, 15);
    EXPECT_EQ(parent.Messages(), (std::vector<UINT>{QVM_FADER_STEPS_BEGIN, QVM_FADER_STEPS_END}));
    EXPECT_EQ(parent.sent[0].lParam, 0);
    Up(0);
}

TEST_F(FaderTest, VerticalFaderHasItsMaximumAtTheTop) {
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 30, 210}, &parent, kId));
    ASSERT_TRUE(fader.Init(kId, 180, 0, 0, &parent, &sheet, &thumbs, 0, 0, 0, 20, 200, 20, 20));
    EXPECT_EQ(fader.GetThumbCentre(), 190) << "minimum at the bottom";
    Down(10, 190);
    parent.sent.clear();
    fader.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(10, 100));
    // The mouse went up from 190 to 100, and 90 pixels are 90 values.
    EXPECT_EQ(fader.GetPos(), 90);
    EXPECT_EQ(parent.Messages(), (std::vector<UINT>{WM_VSCROLL, QVM_FADER_VPOS}));
    Up(10, 100);
    // The record was not cleared after the move, so it holds one scroll for the move and one for
    // the release.
    EXPECT_EQ(parent.Of(WM_VSCROLL).size(), 2u);
}

// A page step is 10 and is dropped as a whole when it would pass an end: 175 + 10 = 185 leaves 175
// as it was. The wheel differs, as it goes to the end instead.
TEST_F(FaderTest, PageStepsBesideTheThumbStayInsideTheRange) {
    const struct {
        int position, x, want;
    } cases[] = {
        {90, 190, 100},  // right of the thumb: + page step
        {90, 5, 80},     // left of it: - page step
        {175, 198, 175}, // maximum - 5: the step would leave the range, nothing happens
        {5, 1, 5},
    };
    for (const auto& c : cases) {
        Make(QVF_HORIZONTAL, 180, c.position);
        Down(c.x);
        EXPECT_FALSE(fader.IsDragging());
        EXPECT_EQ(fader.GetPos(), c.want) << "from " << c.position << " at x " << c.x;
        Up(c.x);
        fader.DestroyWindow();
    }
}

TEST_F(FaderTest, DoubleClickTogglesBetweenDefaultAndRemembered) {
    Make(QVF_HORIZONTAL, 180, 40, 100);
    fader.SendMessage(WM_LBUTTONDBLCLK, 0, At(fader.GetThumbCentre(), 10));
    EXPECT_EQ(fader.GetPos(), 100) << "to the default";
    fader.UpdateWindow(); // hit tests use the thumb where it was last painted
    fader.SendMessage(WM_LBUTTONDBLCLK, 0, At(fader.GetThumbCentre(), 10));
    EXPECT_EQ(fader.GetPos(), 40) << "back to the value it had";
    fader.UpdateWindow();
    // At position 40 the thumb reaches from about 40 to 60, so x = 2 misses it.
    fader.SendMessage(WM_LBUTTONDBLCLK, 0, At(2, 10));
    EXPECT_EQ(fader.GetPos(), 40) << "off the thumb nothing happens";
    qvtest::Pump();
    // Three double clicks were sent to the fader, and two of them reach the parent.
    EXPECT_EQ(parent.Of(WM_LBUTTONDBLCLK).size(), 2u);
    fader.DestroyWindow();

    Make(QVF_HORIZONTAL | QVF_NO_DOUBLECLICK, 180, 40, 100);
    fader.SendMessage(WM_LBUTTONDBLCLK, 0, At(fader.GetThumbCentre(), 10));
    EXPECT_EQ(fader.GetPos(), 40);
}

TEST_F(FaderTest, SetPosDuringADragNeedsForceSetPosSilentDoesNot) {
    Make(QVF_HORIZONTAL, 180, 90);
    Down(100);
    parent.sent.clear();
    // With the last argument false the call has no effect while the thumb is held, and it sends
    // nothing either, as the check for an empty record below shows.
    fader.SetPos(20, true, false);
    EXPECT_EQ(fader.GetPos(), 90);
    fader.SetPosSilent(30);
    EXPECT_EQ(fader.GetPos(), 30);
    EXPECT_TRUE(parent.sent.empty()) << "silent";
    fader.SetPos(40, true, true);
    EXPECT_EQ(fader.GetPos(), 40);
    EXPECT_EQ(parent.Messages(), (std::vector<UINT>{WM_HSCROLL, QVM_FADER_HPOS}));
    // Neither force nor the silent call gets a value outside 0 to 180 through, and such values are
    // not cut to the nearest end.
    fader.SetPos(500, true, true);
    fader.SetPosSilent(-1);
    EXPECT_EQ(fader.GetPos(), 40) << "values outside the range are ignored";
    Up(100);
}

TEST_F(FaderTest, EqualEndsPutTheThumbAtTheTrackEndAndDragsReportTheMaximum) {
    Make(QVF_HORIZONTAL, 0, 0);
    // With the maximum equal to the minimum, the usual formula would divide by zero, so this range
    // needs a case of its own.
    EXPECT_EQ(fader.GetThumbCentre(), 190);
    Down(fader.GetThumbCentre());
    Move(20);
    EXPECT_EQ(fader.GetPos(), 0);
    Up(20);
}

TEST_F(FaderTest, WheelStepsByTenAndWithShiftByOneClampedAtTheEnds) {
    Make(QVF_HORIZONTAL, 180, 85);
    // The rows share one fader and each starts from the result of the one before: 85, 95, 96, 95,
    // 85, 95, 105.
    const struct {
        bool shift;
        short delta;
        int want;
    } cases[] = {{false, 120, 95},  {true, 120, 96},  {true, -120, 95},
                 {false, -120, 85}, {false, 120, 95}, {false, 120, 105}};
    for (const auto& c : cases) {
        if (c.shift)
            win32::InjectKey(VK_SHIFT, true);
        qvtest::Pump();
        EXPECT_EQ(fader.SendMessage(QVM_MOUSEWHEEL, WPARAM(int(c.delta)), 0), 1);
        if (c.shift)
            win32::InjectKey(VK_SHIFT, false);
        qvtest::Pump();
        EXPECT_EQ(fader.GetPos(), c.want);
    }
    fader.SetPos(178, false, false);
    // 178 + 10 would be 188, so the wheel stops at 180.
    fader.SendMessage(QVM_MOUSEWHEEL, 120, 0);
    EXPECT_EQ(fader.GetPos(), 180) << "clamped";
}

TEST_F(FaderTest, RangesOutside16BitsAreRefused) {
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 210, 30}, &parent, kId));
    // WM_HSCROLL and WM_VSCROLL have 16 bits for the position, and a signed 16-bit number ends at
    // 32767. 32000 fits and 40000 does not.
    EXPECT_FALSE(
        fader.Init(kId, 40000, 0, 0, &parent, &sheet, &thumbs, QVF_HORIZONTAL, 0, 0, 200, 20, 20, 20));
    EXPECT_TRUE(
        fader.Init(kId, 32000, 0, 0, &parent, &sheet, &thumbs, QVF_HORIZONTAL, 0, 0, 200, 20, 20, 20));
    EXPECT_FALSE(fader.SetRange(-40000, 10));
    // The refused call changed neither end, otherwise the maximum would now be 10.
    EXPECT_EQ(fader.GetMax(), 32000);
}

TEST_F(FaderTest, KeyRepeatsAreDroppedOtherKeysGoToTheParent) {
    Make(QVF_HORIZONTAL);
    fader.SendMessage(WM_KEYDOWN, VK_LEFT, 0x00000001);
    // Bit 30 says that the key was already down, which marks a repeat. The release below has that
    // bit set too but still gets through, so the bit counts for presses alone.
    fader.SendMessage(WM_KEYDOWN, VK_LEFT, 0x40000001);
    fader.SendMessage(WM_KEYUP, VK_LEFT, 0xC0000001);
    EXPECT_EQ(parent.Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
}

TEST_F(FaderTest, DestroyedWhileDraggingLetsTheCaptureGo) {
    Make(QVF_HORIZONTAL, 180, 90);
    Down(100);
    // The drag holds the mouse capture, which is what delivers moves from beyond the window's
    // edge.
    ASSERT_EQ(::GetCapture(), fader.m_hWnd);
    fader.DestroyWindow();
    EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(FaderTest, ALostCaptureEndsTheDragAsAReleaseWould) {
    Make(QVF_HORIZONTAL, 180, 90);
    Down(100);
    parent.sent.clear();
    ::SetCapture(parent.m_hWnd);
    // Windows tells the old holder when another window takes the capture, and that alone has to
    // end the drag, as no button release may follow.
    EXPECT_FALSE(fader.IsDragging());
    ASSERT_EQ(parent.Of(QVM_FADER_DRAGEND).size(), 1u);
    EXPECT_EQ(parent.Of(QVM_FADER_DRAGEND)[0].lParam, 90);
    ::ReleaseCapture();
    parent.sent.clear();
    Up(100);
    // The late release finds no drag to end and sends the parent nothing, not even the button
    // message.
    EXPECT_TRUE(parent.sent.empty()) << "no second end";
}

// The thumb at default, the keyed thumb and the highlighted area in the pixels of DrawFader.
TEST_F(FaderTest, DrawingShowsTheThumbOfTheValueKeyedOverTheBackground) {
    Make(QVF_HORIZONTAL, 180, 0, 0);
    testsupport::DibSurface s(200, 20);
    const RECT client{0, 0, 200, 20};
    fader.DrawFader(s.dc, client);
    // The top byte of each pixel is masked off, so the comparison is by colour alone.
    auto at = [&](int x, int y) { return s.bits[y * s.w + x] & 0xFFFFFF; };
    EXPECT_EQ(at(5, 10), 0x00C000u) << "the thumb at default (position 0 = default)";
    EXPECT_EQ(at(0, 0), 0x204060u) << "its magenta corner shows the background";
    EXPECT_EQ(at(100, 10), 0x204060u);
    fader.SetPos(90, false, false);
    fader.DrawFader(s.dc, client);
    EXPECT_EQ(at(100, 10), 0xE0E0E0u) << "one value away: the normal thumb, centred at 100";
    // At position 90 the thumb covers columns 90 to 109, so 89 is the last column of background to
    // its left.
    EXPECT_EQ(at(89, 10), 0x204060u);
}

TEST_F(FaderTest, TheLevelDisplayFillsFromTheStartToTheThumbAndNoFurther) {
    // A narrow thumb (6 pixels) so that a level past the thumb's centre would show beside it.
    ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{10, 10, 210, 30}, &parent, kId));
    ASSERT_TRUE(fader.Init(kId, 180, 0, 90, &parent, &sheet, &thumbs, QVF_HORIZONTAL, 0, 0, 200, 20, 6, 20));
    CDIB levels;
    // One colour throughout, so it makes no difference to the checks which part of the bitmap is
    // copied where.
    qvtest::MakeSheet(levels, 200, 20, [](int, int) { return 0xA0A000u; });
    const RECT all{0, 0, 200, 20};
    fader.SetLevelBitmap(&levels, &all);
    fader.m_levelHeadWidth = 5;
    // The two widths add up to 105, beyond the thumb's right edge, so a fill that did not stop at
    // the thumb would be caught by the second loop.
    fader.m_levelMiddleWidth = 100;
    testsupport::DibSurface s(200, 20);
    fader.DrawFader(s.dc, RECT{0, 0, 200, 20});
    auto at = [&](int x) { return s.bits[10 * s.w + x] & 0xFFFFFF; };
    // The track now ends at 197, so the centre is 3 + 194 * 90 / 180 = 100 and the thumb covers 97
    // to 102. The loops check the columns on both sides and leave out the thumb itself.
    const int G = fader.GetThumbCentre(), F = 3;
    // Makes sure that the first loop has a real stretch of track to check.
    ASSERT_GT(G, 40);
    for (int x = 0; x < G - F; ++x)
        ASSERT_EQ(at(x), 0xA0A000u) << "the played part at " << x << " (thumb centre " << G << ")";
    for (int x = G + F; x < 200; ++x)
        ASSERT_EQ(at(x), 0x204060u) << "nothing played past the thumb at " << x << " (thumb centre " << G
                                    << ")";
}

} // namespace
