// The TN fader of the tempo dialogs (150 x 18, thumb 20 x 18, maximum 100): its geometry, page
// steps at the range's end, the double click between the default and the value before, drags
// with step notifications, clamping, the release notice and a vertical fader of maximum 0.
#include "legacy/TN_Fader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One notification as it reached the parent window. The tests compare id with the fader's control
// id (1234) and value with the position it reports.
struct Note {
    UINT message;
    WPARAM id;
    LPARAM value;
};
// Shared by all tests of the fixture and filled by ParentProc. It is emptied before each counted
// step, so g_notes[0] is the first notification of that step.
std::vector<Note> g_notes;

// Keeps the messages from TNM_FADER_HPOS to TNM_FADER_DRAGEND. The vertical test also reads
// TNM_FADER_VPOS from here, so that value has to lie between the two.
LRESULT CALLBACK ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= TNM_FADER_HPOS && m <= TNM_FADER_DRAGEND)
        g_notes.push_back({m, w, l});
    return DefWindowProcA(h, m, w, l);
}

class FaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "FaderTestParent";
        RegisterClassA(&wc);
        parent = CreateWindowExA(0, "FaderTestParent", "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        // 150 x 18 in the parent. Coordinates sent to the fader later count from its own corner,
        // not from (10, 10).
        ASSERT_TRUE(fader.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(10, 10, 160, 28),
                                 CWnd::FromHandle(parent), 1234));
        // After the id come the maximum 100 and the default 50, which the double click returns to;
        // the fifth argument is the starting value.
        fader.Init(1234, 100, 50, 0, 50, CWnd::FromHandle(parent), nullptr, nullptr, nullptr, TNF_HORIZONTAL);
        fader.SetThumbSize(20, 18);
        // Whatever creating and initialising sent does not count for the test.
        g_notes.clear();
    }
    void TearDown() override {
        fader.DestroyWindow();
        DestroyWindow(parent);
    }
    // SendMessage returns after the fader has handled the message, so g_notes can be read on the
    // next line without a message loop.
    void Send(UINT message, int x, int y) { fader.SendMessage(message, 0, MAKELPARAM(x, y)); }
    HWND parent = nullptr;
    TN_Fader fader;
};

TEST_F(FaderTest, TheThumbStandsOnItsTrack) {
    EXPECT_EQ(fader.TrackStart(), 10);
    EXPECT_EQ(fader.TrackEnd(), 140);
    // The middle of the 20-pixel thumb runs from 10 to 150 - 10 = 140, which is 130 pixels for 100
    // units: 50 lies at 10 + 65 = 75. Values outside the range end at the nearer end of the track.
    const struct { int value, pixel; } cases[] = {{50, 75}, {0, 10}, {100, 140}, {-5, 10}, {250, 140}};
    for (const auto& c : cases) {
        fader.SetPos(c.value, false);
        EXPECT_EQ(fader.ThumbPixel(), c.pixel) << c.value;
    }
    fader.SetPos(-5, false);
    EXPECT_EQ(fader.GetPos(), 0);
    // Covers every SetPos above: with false as second argument none of them notifies.
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(fader.ThumbRect().left, 0);
    EXPECT_EQ(fader.ThumbRect().right, 20);
}

TEST_F(FaderTest, AClickBesideTheThumbStepsWithinTheRange) {
    // dx counts from the thumb's middle. At 50 the thumb covers pixels 65 to 84, so +9 still hits
    // it and +10 is the first pixel beside it. A step is 2 units and is taken whole or not at all:
    // 98 goes to 100, but 99 and 1 stay and send nothing.
    const struct {
        int from, dx, to;
        size_t notes;
    } cases[] = {{98, 20, 100, 1}, {99, 20, 99, 0}, {50, -20, 48, 1},
                 {1, -20, 1, 0},   {50, 9, 50, 0},  {50, 10, 52, 1}};
    for (const auto& c : cases) {
        fader.SetPos(c.from, false);
        g_notes.clear();
        Send(WM_LBUTTONDOWN, fader.ThumbPixel() + c.dx, 9);
        EXPECT_EQ(fader.GetPos(), c.to) << c.from << " " << c.dx;
        ASSERT_EQ(g_notes.size(), c.notes) << c.from << " " << c.dx;
        if (c.notes) {
            EXPECT_EQ(g_notes[0].message, TNM_FADER_HPOS);
            EXPECT_EQ(g_notes[0].id, 1234u);
            EXPECT_EQ(g_notes[0].value, c.to);
        }
        // Ends the press before the next case. The release notifies as well, which is why the list
        // is cleared after SetPos in each round.
        Send(WM_LBUTTONUP, 0, 0);
    }
}

TEST_F(FaderTest, ADoubleClickOnTheThumbTogglesBetweenTheDefaultAndTheValueBefore) {
    fader.SetPos(80, false);
    // From 80 the jump goes to the default 50 and remembers 80, the next one returns to it, and
    // the third goes to 50 again.
    for (int expected : {50, 80, 50}) {
        g_notes.clear();
        Send(WM_LBUTTONDBLCLK, fader.ThumbPixel(), 9);
        EXPECT_EQ(fader.GetPos(), expected);
        ASSERT_EQ(g_notes.size(), 1u);
        EXPECT_EQ(g_notes[0].value, expected);
    }
    // At the default with nothing remembered besides it, the jump still notifies.
    TN_Fader other;
    ASSERT_TRUE(other.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 40, 150, 58), CWnd::FromHandle(parent), 99));
    other.Init(99, 100, 50, 0, 50, CWnd::FromHandle(parent), nullptr, nullptr, nullptr, TNF_HORIZONTAL);
    g_notes.clear();
    // This fader already stands at 50, so the value stays the same and the one notification comes
    // from the jump itself.
    other.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(other.ThumbPixel(), 9));
    EXPECT_EQ(g_notes.size(), 1u);
    other.DestroyWindow();
}

TEST_F(FaderTest, DragsNotifyPerUnitWithStepNotificationsAndEveryReleaseEnds) {
    for (bool steps : {false, true}) {
        // Both rounds start from 10 again; otherwise the second would start at the 13 the first
        // one left.
        fader.Init(1234, 100, 50, 0, 10, CWnd::FromHandle(parent), nullptr, nullptr, nullptr,
                   TNF_HORIZONTAL | (steps ? TNF_STEP_NOTIFICATIONS : 0));
        fader.SetThumbSize(20, 18);
        g_notes.clear();
        const int x = fader.ThumbPixel();
        Send(WM_LBUTTONDOWN, x, 9);
        // 13 lies 3 / 100 of the 130-pixel track further: 3.9 pixels, so 4.
        Send(WM_MOUSEMOVE, x + 4, 9);
        EXPECT_EQ(fader.GetPos(), 13);
        // From 10 to 13 are three units: three notifications with the flag, one without. All of
        // them carry the final 13, not 11 and 12 on the way.
        ASSERT_EQ(g_notes.size(), steps ? 3u : 1u);
        for (const Note& n : g_notes)
            EXPECT_EQ(n.value, 13);
        Send(WM_LBUTTONUP, x + 4, 9);
        ASSERT_EQ(g_notes.back().message, TNM_FADER_DRAGEND);
        EXPECT_EQ(g_notes.back().value, 13);
    }
    // A release without a drag ends too.
    g_notes.clear();
    Send(WM_LBUTTONUP, 0, 0);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].message, TNM_FADER_DRAGEND);
}

TEST_F(FaderTest, AVerticalFaderOfMaximumZeroKeepsItsThumbAtTheTrackStart) {
    TN_Fader vertical;
    ASSERT_TRUE(
        vertical.Create("", WS_CHILD | WS_VISIBLE, CRect(200, 0, 218, 100), CWnd::FromHandle(parent), 7));
    // The starting value 5 lies above the maximum 0 and is cut to 0.
    vertical.Init(7, 0, 0, 0, 5, CWnd::FromHandle(parent), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(vertical.GetPos(), 0);
    EXPECT_EQ(vertical.ThumbPixel(), vertical.TrackStart());
    vertical.Init(7, 100, 0, 0, 100, CWnd::FromHandle(parent), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(vertical.ThumbPixel(), vertical.TrackStart()); // the top is the maximum
    vertical.SetPos(0, false);
    EXPECT_EQ(vertical.ThumbPixel(), vertical.TrackEnd());
    g_notes.clear();
    // With true the move is notified, and a fader without TNF_HORIZONTAL uses the vertical message
    // for it.
    vertical.SetPos(30, true);
    ASSERT_EQ(g_notes.size(), 1u);
    EXPECT_EQ(g_notes[0].message, TNM_FADER_VPOS);
    vertical.DestroyWindow();
}

} // namespace
